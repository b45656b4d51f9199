// ﾌｧｲﾙ → JRDBからダウンロード: the dialog's fields, the fetch from a member area on
// 127.0.0.1 (tests/fetch/jrdbserver.py) into the folder, the progress dialog and its
// キャンセル, a refused password, the busy hours' question, a folder held by a prediction,
// the first-start choice, and the keyring (in memory here; tst_Keyring uses a real one).
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "fetch/fetch.h"
#include "folder/runlock.h"
#include "frmDownload.h"
#include "frmYosou.h"
#include "frmZenk.h"
#include "gui_test_base.h"
#include "memberarea.h"
#include "server.h"
#include "widgets.h"

using namespace zenk;
using namespace zenk::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const char kUser[] = "member01";
// Distinctive enough to be searched for in every file the tests leave.
const char kPassword[] = "zk-7310-Secret-pw";

// The generated days: the first Saturday of 2025 and the Sunday after (and one more).
const QDate kFrom(2025, 1, 4), kTo(2025, 1, 5);

// The dialog pointed at `server`: no pause between requests, short waits, and no busy
// hours unless a test says so.
void PointAt(frmDownload& dialog, const test::JrdbServer& server) {
    dialog.setBaseUrl(server.baseUrl());
    fetch::FetchOptions options;
    options.http.pause = 0ms;
    options.http.connectTimeout = 5s;
    // Longer than a test waits for a cancel to take: a transfer given up instead of
    // cancelled shows as a failure.
    options.http.stallTimeout = 20s;
    options.http.retryPause = 10ms;
    dialog.setFetchOptions(options);
    dialog.setBusyHours([] { return false; });
}

// The member's entries typed into the dialog, for the generated days.
void Fill(frmDownload& dialog, const QString& password, bool save, int years = 0) {
    dialog.txtUser->setText(QLatin1String(kUser));
    dialog.txtPassword->setText(password);
    dialog.chkSave->setChecked(save);
    dialog.dtpFrom->setDate(kFrom);
    dialog.dtpTo->setDate(kTo);
    dialog.spnYears->setValue(years);
}

// Watches a download dialog while it fetches (the fetch runs on a worker thread; the
// window lives meanwhile): what the progress dialog showed, and what the main window
// allowed. `act` is called on the progress dialog until it answers true.
class ProgressWatch {
public:
    ProgressWatch(QWidget& dialog, frmZenk* form = nullptr, std::function<bool(QProgressDialog*)> act = {})
        : dialog_(dialog), form_(form), act_(std::move(act)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    QProgressDialog* progress() const { return dialog_.findChild<QProgressDialog*>(QStringLiteral("prgDownload")); }

    bool seen = false;
    bool modal = false;
    QStringList labels;             // every text it showed, in order
    bool mainWindowOff = false;     // the main window's download, import and 予想 were off
    bool acted = false;

private:
    void look() {
        QProgressDialog* p = progress();
        if (!p || !p->isVisible()) return;
        if (labels.isEmpty() || labels.last() != p->labelText()) labels << p->labelText();
        if (!seen) {
            seen = true;
            modal = p->isModal();
            if (form_)
                mainWindowOff = !form_->mnuFileDownload->isEnabled() && !form_->mnuFileImport->isEnabled() &&
                                !form_->cmdYosou->isEnabled();
        }
        if (act_ && !acted) acted = act_(p);
    }
    QWidget& dialog_;
    frmZenk* form_;
    std::function<bool(QProgressDialog*)> act_;
    QTimer timer_;
};

// Every file under `dir`, relative, sorted.
QStringList FilesUnder(const QString& dir) {
    QStringList out;
    if (!fs::exists(dir.toStdString())) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir.toStdString()))
        if (e.is_regular_file()) out << QString::fromStdString(fs::relative(e.path(), dir.toStdString()).string());
    out.sort();
    return out;
}

// The files under `dir` whose bytes hold `secret`.
QStringList FilesHolding(const QString& dir, const std::string& secret) {
    QStringList out;
    for (const QString& name : FilesUnder(dir)) {
        std::ifstream in(fs::path(dir.toStdString()) / name.toStdString(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(secret) != std::string::npos) out << name;
    }
    return out;
}

// The labels the prediction dialog lists when 予想 opens it.
QStringList PredictionList(frmZenk& form, RecordingDialogs& d) {
    QStringList labels;
    d.onModal = [&](QDialog* dialog) {
        auto* yosou = static_cast<frmYosou*>(dialog);
        yosou->show();
        for (int i = 0; i < yosou->lstJraData->count(); ++i) labels << yosou->lstJraData->item(i)->text();
        yosou->reject();
    };
    QTest::mouseClick(form.cmdYosou, Qt::LeftButton);
    d.onModal = nullptr;
    return labels;
}

}  // namespace

class tst_frmDownload : public QObject {
    Q_OBJECT
    QTemporaryDir area_;   // the generated days and the member area laid out from them
    fs::path root_;

    // A test's own download cache (where XDG_CACHE_HOME points), server and folder.
    struct Setup {
        explicit Setup(const fs::path& root, const std::string& credentials = std::string(kUser) + ":" + kPassword)
            : server({root, credentials, fs::path(temp.path().toStdString()) / "faults.json",
                      fs::path(temp.path().toStdString()) / "requests.log", 120}) {
            qputenv("XDG_CACHE_HOME", temp.filePath(QStringLiteral("cache")).toUtf8());
        }
        QString cache() const { return temp.filePath(QStringLiteral("cache/zenk/jrdb")); }
        QTemporaryDir temp;
        test::JrdbServer server;
        AppFolderFixture app;
        RecordingDialogs d;
    };

private slots:
    void initTestCase();
    void menuItemOpensTheDialogAsTheUserLeftIt_data();
    void menuItemOpensTheDialogAsTheUserLeftIt();
    void fetchImportsUnderTheProgressDialogAndRefreshesTheWindow();
    void cancelMidTransferLeavesNothingPartial();
    void refusedPasswordIsAWarningAndIsNotSaved();
    void busyHoursAskBeforePastYears_data();
    void busyHoursAskBeforePastYears();
    void folderHeldByAPredictionIsReported();
    void missingFieldsAreAskedFor();
    void firstStartOffersTheDownload();
};

void tst_frmDownload::initTestCase() {
    QVERIFY(area_.isValid());
    const fs::path base = area_.path().toStdString();
    QVERIFY(test::GenerateDays(base / "gen", 3));
    root_ = base / "root";
    const test::MemberArea area = test::BuildMemberArea(base / "gen", root_);
    QVERIFY(area.dates.front() == "20250104");
}

void tst_frmDownload::menuItemOpensTheDialogAsTheUserLeftIt_data() {
    QTest::addColumn<bool>("used");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("years");
    QTest::newRow("first use: a few past years suggested") << false << false << kFirstPastYears;
    QTest::newRow("used before: none") << true << false << 0;
    QTest::newRow("saved in the keyring: filled in") << true << true << 0;
}

void tst_frmDownload::menuItemOpensTheDialogAsTheUserLeftIt() {
    QFETCH(bool, used);
    QFETCH(bool, saved);
    QFETCH(int, years);
    AppFolderFixture app;
    RecordingDialogs d;
    if (used) QSettings(app.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("JRDB/DownloadUsed"), "True");
    if (saved) d.memoryKeyring.entry.emplace(kUser, kPassword);
    frmZenk form({app.path(), app.settingsFile(), &d});
    QVERIFY(form.Form_Load());
    QCOMPARE(form.mnuFileDownload->text(), QStringLiteral("JRDBからダウンロード(&W)..."));
    // With the other ways data comes in.
    const QList<QAction*> items = form.mnuFile->actions();
    QCOMPARE(items.indexOf(form.mnuFileDownload), items.indexOf(form.mnuFileImportFolder) + 1);

    bool opened = false;
    d.onModal = [&](QDialog* dialog) {
        opened = true;
        auto* download = static_cast<frmDownload*>(dialog);
        download->show();
        QCOMPARE(download->objectName(), QStringLiteral("frmDownload"));
        QCOMPARE(download->windowTitle(), QStringLiteral("JRDBからダウンロード"));
        QCOMPARE(download->txtPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(download->txtUser->text(), saved ? QString::fromLatin1(kUser) : QString());
        QCOMPARE(download->txtPassword->text(), saved ? QString::fromLatin1(kPassword) : QString());
        QCOMPARE(download->chkSave->isChecked(), saved);
        // This week: the default period of zenk-cli fetch.
        std::string from, to;
        fetch::DefaultPeriod(from, to);
        QCOMPARE(download->dtpFrom->date().toString(QStringLiteral("yyyyMMdd")).toStdString(), from);
        QCOMPARE(download->dtpTo->date().toString(QStringLiteral("yyyyMMdd")).toStdString(), to);
        QCOMPARE(download->spnYears->value(), years);
        QCOMPARE(download->spnYears->maximum(), kMaxPastYears);
        // Whole years before this one, named beside the number.
        const int thisYear = QString::fromStdString(fetch::JapanDate(std::time(nullptr))).left(4).toInt();
        download->spnYears->setValue(2);
        QCOMPARE(download->pastYears(), std::make_pair(thisYear - 2, thisYear - 1));
        QVERIFY2(download->lblYears->text().contains(QString::number(thisYear - 2)) &&
                     download->lblYears->text().contains(QString::number(thisYear - 1)),
                 qPrintable(download->lblYears->text()));
        download->spnYears->setValue(0);
        QCOMPARE(download->pastYears(), std::make_pair(0, 0));
        QTest::mouseClick(download->cmdClose, Qt::LeftButton);
        QVERIFY(!download->isVisible());
    };
    form.mnuFileDownload->trigger();
    QVERIFY(opened);
    // Opening it asks nothing and writes nothing.
    QVERIFY(d.messages.empty());
    QCOMPARE(d.memoryKeyring.saves + d.memoryKeyring.removals, 0);
}

void tst_frmDownload::fetchImportsUnderTheProgressDialogAndRefreshesTheWindow() {
    Setup s(root_);
    QVERIFY(s.server.ok());
    frmZenk form({s.app.path(), s.app.settingsFile(), &s.d});
    QVERIFY(form.Form_Load());
    ScratchCollection scratches;
    InstallPredictionDialog(form, scratches);
    QVERIFY(PredictionList(form, s.d).isEmpty());
    form.setDownloadPreparation([&](frmDownload& dialog) { PointAt(dialog, s.server); });

    std::optional<fetch::FetchSummary> summary;
    bool accepted = false;
    std::unique_ptr<ProgressWatch> watch;
    s.d.onModal = [&](QDialog* dialog) {
        auto* download = static_cast<frmDownload*>(dialog);
        download->show();
        Fill(*download, QLatin1String(kPassword), true);
        watch = std::make_unique<ProgressWatch>(*download, &form);
        summary = download->Download();
        accepted = download->result() == QDialog::Accepted && !download->isVisible();
    };
    form.mnuFileDownload->trigger();
    s.d.onModal = nullptr;

    QVERIFY(summary);
    QVERIFY2(summary->status == fetch::FetchStatus::Ok, qPrintable(s.d.texts().join(u'\n')));
    QVERIFY(accepted);
    // The progress dialog stood over the dialog while the main window kept off the folder.
    QVERIFY(watch->seen);
    QVERIFY(watch->modal);
    QVERIFY(watch->mainWindowOff);

    // The password's trip over http:// is said once, then the summary.
    QCOMPARE(s.d.messages.size(), size_t(2));
    QCOMPARE(s.d.messages[0].icon, QMessageBox::Warning);
    QVERIFY2(s.d.messages[0].text.contains(QStringLiteral("http://")), qPrintable(s.d.messages[0].text));
    const RecordingDialogs::Message& box = s.d.messages[1];
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, ProgramTitle());
    QVERIFY2(box.text.startsWith(QStringLiteral("JRDBからダウンロードしました。")), qPrintable(box.text));
    for (const std::u16string& line : summary->lines(false, u"一覧は「詳細を表示」で見られます。"))
        QVERIFY2(box.text.contains(Q(line)), qPrintable(Q(line)));

    // Imported: the meetings are offered for prediction at once, and the window says so.
    QVERIFY(summary->import && !summary->import->meetings.empty());
    const QStringList offered = PredictionList(form, s.d);
    QCOMPARE(offered.size(), qsizetype(summary->import->meetings.size()));
    QVERIFY(form.statusBar()->currentMessage().contains(QStringLiteral("ダウンロードしました")));
    QVERIFY(form.mnuFileDownload->isEnabled() && form.cmdYosou->isEnabled());

    // 保存する: in the keyring, and nowhere else.
    QVERIFY(s.d.memoryKeyring.entry == std::make_optional(std::make_pair(std::string(kUser), std::string(kPassword))));
    for (const QString& dir : {s.app.path(), s.temp.path()})
        QVERIFY2(FilesHolding(dir, kPassword).isEmpty(), qPrintable(FilesHolding(dir, kPassword).join(u' ')));
    QVERIFY(QFile::exists(s.app.settingsFile()));
    // Every request carried the credentials.
    for (const test::JrdbServer::Request& r : s.server.requests()) QVERIFY2(r.auth, r.path.c_str());
}

void tst_frmDownload::cancelMidTransferLeavesNothingPartial() {
    Setup s(root_);
    QVERIFY(s.server.ok());
    // The first pack stalls after its first bytes.
    s.server.setFaults(R"({"/member/data/Paci/PACI250104.lzh": {"fault": "stall"}})");
    frmDownload dialog(nullptr, s.d, AppFolder(s.app.folder()), s.app.settingsFile());
    PointAt(dialog, s.server);
    dialog.show();
    Fill(dialog, QLatin1String(kPassword), false);
    QString cancelText, labelAtCancel;
    ProgressWatch watch(dialog, nullptr, [&](QProgressDialog* p) {
        // Under way: the stalled file is named and some of its bytes came.
        const QString label = p->labelText();
        if (!label.contains(QStringLiteral("PACI250104.lzh")) || label.section(u'\n', 1).startsWith(u'0')) return false;
        QPushButton* cancel = p->findChild<QPushButton*>();
        if (!cancel) return false;
        labelAtCancel = label;
        cancelText = cancel->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
        return true;
    });
    const std::optional<fetch::FetchSummary> summary = dialog.Download();

    QVERIFY2(watch.acted, qPrintable(watch.labels.join(u'|')));
    QCOMPARE(cancelText, QStringLiteral("キャンセル"));
    // It named the file, the files after it and the bytes so far of the whole.
    static const QRegularExpression shown(QStringLiteral(
        "^PACI250104\\.lzh をダウンロードしています（このあと [0-9]+ ファイル）\\n[1-9][0-9,]* / [1-9][0-9,]* バイト$"));
    QVERIFY2(shown.match(labelAtCancel).hasMatch(), qPrintable(labelAtCancel));
    QVERIFY(summary);
    QVERIFY2(summary->status == fetch::FetchStatus::Cancelled, qPrintable(s.d.texts().join(u'\n')));
    // It said so, and stays open for another try.
    QCOMPARE(s.d.messages.back().icon, QMessageBox::Warning);
    QVERIFY2(s.d.messages.back().text.contains(QStringLiteral("取り消しました")), qPrintable(s.d.messages.back().text));
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.running() && dialog.cmdDownload->isEnabled());
    QVERIFY(!watch.progress() || !watch.progress()->isVisible());
    // Nothing partial in the cache, and nothing in the folder.
    const QStringList cached = FilesUnder(s.cache());
    QVERIFY2(cached.filter(QStringLiteral("PACI250104")).isEmpty(), qPrintable(cached.join(u' ')));
    QVERIFY2(cached.filter(QStringLiteral(".part")).isEmpty(), qPrintable(cached.join(u' ')));
    QVERIFY(FilesUnder(s.app.file(QStringLiteral("JraData"))).isEmpty());
    // Unticked: nothing was saved, and whatever was saved before is gone.
    QCOMPARE(s.d.memoryKeyring.saves, 0);
    QCOMPARE(s.d.memoryKeyring.removals, 1);
}

void tst_frmDownload::refusedPasswordIsAWarningAndIsNotSaved() {
    Setup s(root_);
    QVERIFY(s.server.ok());
    s.d.memoryKeyring.entry.emplace(kUser, "the-one-saved-before");
    frmDownload dialog(nullptr, s.d, AppFolder(s.app.folder()), s.app.settingsFile());
    PointAt(dialog, s.server);
    dialog.show();
    Fill(dialog, QStringLiteral("wrong-password"), true);
    const std::optional<fetch::FetchSummary> summary = dialog.Download();

    QVERIFY(summary);
    QVERIFY(summary->status == fetch::FetchStatus::Refused);
    const RecordingDialogs::Message& box = s.d.messages.back();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.text.startsWith(QStringLiteral("JRDBが会員IDまたはパスワードを受け付けませんでした。")), qPrintable(box.text));
    // The dialog stays, the password ready to be typed again; the saved one is kept.
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.txtPassword->hasSelectedText());
    QCOMPARE(s.d.memoryKeyring.saves, 0);
    QCOMPARE(s.d.memoryKeyring.entry->second, std::string("the-one-saved-before"));
    // Stopped at once: no file asked for after the first refusal.
    QVERIFY(s.server.requests().size() <= 2);
    QVERIFY(FilesUnder(s.app.file(QStringLiteral("JraData"))).isEmpty());
    QVERIFY(FilesUnder(s.cache()).filter(QStringLiteral(".lzh")).isEmpty());
}

void tst_frmDownload::busyHoursAskBeforePastYears_data() {
    QTest::addColumn<int>("years");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("past years, declined") << 1 << QMessageBox::No << true << false;
    QTest::newRow("past years, confirmed") << 1 << QMessageBox::Yes << true << true;
    QTest::newRow("this week only: nothing to ask") << 0 << QMessageBox::No << false << true;
}

void tst_frmDownload::busyHoursAskBeforePastYears() {
    QFETCH(int, years);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, asked);
    QFETCH(bool, fetched);
    Setup s(root_);
    QVERIFY(s.server.ok());
    frmDownload dialog(nullptr, s.d, AppFolder(s.app.folder()), s.app.settingsFile());
    PointAt(dialog, s.server);
    dialog.setBusyHours([] { return true; });
    dialog.show();
    Fill(dialog, QLatin1String(kPassword), false, years);
    s.d.answers = {answer};
    const std::optional<fetch::FetchSummary> summary = dialog.Download();

    QCOMPARE(!s.d.messages.empty() && s.d.messages[0].text.contains(QStringLiteral("8 時から 19 時")), asked);
    if (asked) {
        QCOMPARE(s.d.messages[0].icon, QMessageBox::Question);
        QCOMPARE(s.d.messages[0].defaultButton, QMessageBox::No);
    }
    QCOMPARE(bool(summary), fetched);
    QCOMPARE(!s.server.requests().empty(), fetched);
    // Confirmed, the fetch goes ahead whatever the time: the window asked already.
    if (summary) QVERIFY2(summary->status == fetch::FetchStatus::Ok, qPrintable(s.d.texts().join(u'\n')));
}

void tst_frmDownload::folderHeldByAPredictionIsReported() {
    Setup s(root_);
    QVERIFY(s.server.ok());
    frmDownload dialog(nullptr, s.d, AppFolder(s.app.folder()), s.app.settingsFile());
    PointAt(dialog, s.server);
    dialog.show();
    Fill(dialog, QLatin1String(kPassword), false);
    std::optional<fetch::FetchSummary> summary;
    {
        RunLock held(s.app.folder(), 0ms);   // as a prediction holds it
        QVERIFY(held.held());
        summary = dialog.Download();
    }
    QVERIFY(summary);
    QVERIFY(summary->status == fetch::FetchStatus::Busy);
    const RecordingDialogs::Message& box = s.d.messages.back();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.text.contains(QStringLiteral("予想か取り込み")), qPrintable(box.text));
    QVERIFY(dialog.isVisible());
    QVERIFY(s.server.requests().empty());
}

void tst_frmDownload::missingFieldsAreAskedFor() {
    struct Case {
        QString user, password;
        QDate from, to;
        QString said;
    };
    for (const Case& c : std::vector<Case>{
             {"", "", kFrom, kTo, "会員IDとパスワードを入力してください"},
             {"", kPassword, kFrom, kTo, "会員IDを入力してください"},
             {kUser, "", kFrom, kTo, "パスワードを入力してください"},
             {kUser, kPassword, kTo, kFrom, "期間の始めが終わりより後"},
         }) {
        AppFolderFixture app;
        RecordingDialogs d;
        frmDownload dialog(nullptr, d, AppFolder(app.folder()), app.settingsFile());
        dialog.setBaseUrl("http://127.0.0.1:9/member/");   // never reached
        dialog.show();
        dialog.txtUser->setText(c.user);
        dialog.txtPassword->setText(c.password);
        dialog.dtpFrom->setDate(c.from);
        dialog.dtpTo->setDate(c.to);
        QVERIFY(!dialog.Download());
        QCOMPARE(d.messages.size(), size_t(1));
        QVERIFY2(d.messages[0].text.contains(c.said), qPrintable(d.messages[0].text));
        QCOMPARE(d.messages[0].icon, QMessageBox::Information);
        QVERIFY(dialog.isVisible());
        // Nothing counts as a use until a fetch starts.
        QVERIFY(!QSettings(app.settingsFile(), QSettings::IniFormat).contains(QStringLiteral("JRDB/DownloadUsed")));
    }
}

void tst_frmDownload::firstStartOffersTheDownload() {
    // A new member's empty folder: the first-start message's download fills its tables.
    Setup s(root_);
    QVERIFY(s.server.ok());
    s.d.choiceAnswers = {2};
    frmZenk form({s.app.path(), s.app.settingsFile(), &s.d});
    QVERIFY(form.Form_Load());
    form.setDownloadPreparation([&](frmDownload& dialog) { PointAt(dialog, s.server); });
    s.d.onModal = [&](QDialog* dialog) {
        auto* download = static_cast<frmDownload*>(dialog);
        download->show();
        Fill(*download, QLatin1String(kPassword), false);
        download->Download();
    };
    const bool ready = form.CheckDataFolder();
    s.d.onModal = nullptr;

    QCOMPARE(s.d.choices.size(), size_t(1));
    QCOMPARE(s.d.choices[0].buttons,
             (QStringList{"フォルダーを選ぶ(&F)...", "サンプルを開く(&S)", "JRDBからダウンロード(&W)...", "このまま続ける(&C)"}));
    QCOMPARE(s.d.modals, QStringList{QStringLiteral("frmDownload")});
    QVERIFY2(ready, qPrintable(s.d.texts().join(u'\n')));
    QVERIFY(AppFolder(s.app.folder()).missingTables().empty());
}

QTEST_MAIN(tst_frmDownload)
#include "tst_frmDownload.moc"
