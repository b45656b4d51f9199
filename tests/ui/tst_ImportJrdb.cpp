// JRDB data taken in from the window: the file menu's items, the progress dialog that can
// stop the import, the summary, dropped packs, and the folder held while the import runs.
// The packs are made by tools/jrdbgen.py and go through the real import.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "ImportJrdb.h"
#include "folder/runlock.h"
#include "frmYosou.h"
#include "frmZenk.h"
#include "gui_test_base.h"
#include "python.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

// One meeting of 中山 (place 06) on Saturday 3 January 2026: its archive is 2601036. A
// runner's one past run is all the history there is: its course is too thin for a
// standard time.
const char kMeeting[] = R"({
  "meetings": [{
    "date": "20260103", "place": "06", "kai": "1", "nichi": "1",
    "races": [{
      "number": 1, "name": "サンサイミショウリ", "distance": 1200, "surface": "2",
      "runners": [
        {"horse_no": 1, "pedigree": "23100001", "name": "イチバンボシ", "jockey": "01001",
         "previous": [{"place": "06", "date": "20251221", "kai": "5", "nichi": "8", "race": "09",
                       "horse_no": 4, "distance": "1800", "surface": "1", "direction": "1", "inout": "1",
                       "kind": "12", "condition": "A1", "grade": " ", "finish": 2, "irregular": 0,
                       "time": "1482", "weight": 550}]},
        {"horse_no": 2, "pedigree": "23100002", "name": "ニバンボシ", "jockey": "01002"}
      ]
    }]
  }],
  "jockeys": [{"code": "01001", "name": "ヤマダタロウ", "short": "ヤマダ"},
              {"code": "01002", "name": "カワダジロウ", "short": "カワダ"}]
})";
const QString kArchive = QStringLiteral("2601036.lzh");
const QString kLabel = QStringLiteral("2601036 - 中山");

// The meeting as JRDB delivers it: a zip pack in `dir`; "" when the generator failed.
QString MakePack(const QTemporaryDir& dir) {
    const QString name = QStringLiteral("PACI260103.zip");
    const QString description = QDir(dir.path()).filePath(QStringLiteral("meeting.json"));
    QFile out(description);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(kMeeting);
    out.close();
    QProcess gen;
    gen.start(QStringLiteral(ZENK_PYTHON),
              {QStringLiteral(ZENK_JRDBGEN), description, QStringLiteral("--out"), dir.path(), QStringLiteral("--zip"), name});
    if (!gen.waitForFinished(60000) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0) {
        qWarning() << gen.readAllStandardError();
        return {};
    }
    return QDir(dir.path()).filePath(name);
}

// The pack as a download of its own in `dir`, under `name`.
QString CopyPack(const QString& pack, const QTemporaryDir& dir, const QString& name = QStringLiteral("PACI260103.zip")) {
    const QString copy = QDir(dir.path()).filePath(name);
    return QFile::copy(pack, copy) ? copy : QString();
}

// Sends a drag of `paths` and its drop; whether the drop was taken.
bool Drop(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Watches the window while an import runs (the import lets events through as it reads):
// what the progress dialog showed, and what the window allowed meanwhile. `act` runs once,
// the first time the progress dialog is seen.
class ImportWatch {
public:
    ImportWatch(frmZenk& form, std::function<void(QProgressDialog*)> act = {}) : form_(form), act_(std::move(act)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    QProgressDialog* dialog() const { return form_.findChild<QProgressDialog*>(QStringLiteral("prgImport")); }

    bool seen = false;              // the progress dialog was up
    bool modal = false;
    QStringList labels;             // every text it showed, in order
    QString cancelText;
    bool predictionOffered = true;  // 予想 could be pressed meanwhile

private:
    void look() {
        QProgressDialog* d = dialog();
        if (!d || !d->isVisible()) return;
        if (labels.isEmpty() || labels.last() != d->labelText()) labels << d->labelText();
        if (seen) return;
        seen = true;
        modal = d->isModal();
        if (auto* cancel = d->findChild<QPushButton*>()) cancelText = cancel->text();
        predictionOffered = form_.cmdYosou->isEnabled();
        if (act_) act_(d);
    }
    frmZenk& form_;
    std::function<void(QProgressDialog*)> act_;
    QTimer timer_;
};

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

class tst_ImportJrdb : public QObject {
    Q_OBJECT
    QTemporaryDir downloads_;
    QString pack_;   // the meeting's pack, made once; tests copy it where they need it
private slots:
    void initTestCase();
    void fileMenuOffersFilesAndAFolder();
    void chosenPackIsImportedUnderTheProgressDialog();
    void folderChosenIsImported();
    void cancelStopsTheImport();
    void droppedPackIsImported();
    void droppedNamesGoWhereTheyBelong();
    void folderHeldElsewhereIsReported();
};

void tst_ImportJrdb::initTestCase() {
    QVERIFY_PYTHON();
    pack_ = MakePack(downloads_);
    QVERIFY(!pack_.isEmpty());
}

void tst_ImportJrdb::fileMenuOffersFilesAndAFolder() {
    AppFolderFixture app;
    RecordingDialogs d;
    frmZenk form({app.path(), app.settingsFile(), &d});
    QVERIFY(form.Form_Load());
    QCOMPARE(form.mnuFileImport->text(), QStringLiteral("JRDBデータの取り込み(&J)..."));
    QCOMPARE(form.mnuFileImportFolder->text(), QStringLiteral("JRDBデータの取り込み（フォルダー）(&F)..."));
    // Beside the other ways data comes in, before 終了.
    const QList<QAction*> items = form.mnuFile->actions();
    QCOMPARE(items.indexOf(form.mnuFileImport), items.indexOf(form.mnuFileAdd) + 1);
    QCOMPARE(items.indexOf(form.mnuFileImportFolder), items.indexOf(form.mnuFileAdd) + 2);
    QVERIFY(items.indexOf(form.mnuFileImportFolder) < items.indexOf(form.mnuExit));

    // Cancelled dialogs import nothing and say nothing.
    form.mnuFileImport->trigger();
    QCOMPARE(d.fileFilter, QStringLiteral("JRDB データ (*.txt *.lzh *.zip *.TXT *.LZH *.ZIP);;すべてのファイル (*)"));
    form.mnuFileImportFolder->trigger();
    QCOMPARE(d.folderRequests, 1);
    QVERIFY(d.messages.empty());
    QVERIFY(!app.exists(QStringLiteral("zenk.db")));
}

void tst_ImportJrdb::chosenPackIsImportedUnderTheProgressDialog() {
    QTemporaryDir downloads;
    const QString pack = CopyPack(pack_, downloads);
    QVERIFY(!pack.isEmpty());
    AppFolderFixture app;
    RecordingDialogs d;
    frmZenk form({app.path(), app.settingsFile(), &d});
    QVERIFY(form.Form_Load());
    ScratchCollection scratches;
    InstallPredictionDialog(form, scratches);
    QVERIFY(PredictionList(form, d).isEmpty());

    int predictionsOpened = 0;
    ImportWatch watch(form, [&](QProgressDialog*) {
        // A way round the disabled button is refused too: the import holds the folder.
        auto opens = [&](QWidget*) { ++predictionsOpened; };
        form.setPredictionDialog(opens);
        form.cmdYosou_Click();
    });
    bool progressUpAtSummary = true;
    d.onMessage = [&](const RecordingDialogs::Message&) {
        progressUpAtSummary = watch.dialog() && watch.dialog()->isVisible();
    };
    d.filesAnswer = {pack};
    form.mnuFileImport->trigger();

    QVERIFY(watch.seen);
    QVERIFY(watch.modal);
    // It names the file being read, then the step.
    QVERIFY2(!watch.labels.filter(QStringLiteral("PACI260103.zip")).isEmpty(), qPrintable(watch.labels.join(u'|')));
    QCOMPARE(watch.cancelText, QStringLiteral("キャンセル"));
    QVERIFY(!watch.predictionOffered);
    QCOMPARE(predictionsOpened, 0);
    QVERIFY(!progressUpAtSummary);
    QVERIFY(!watch.dialog());

    QCOMPARE(d.messages.size(), size_t(2));
    QVERIFY(d.messages[0].text.contains(QStringLiteral("取り込み中")));
    const RecordingDialogs::Message& summary = d.messages[1];
    QCOMPARE(summary.icon, QMessageBox::Information);
    QCOMPARE(summary.title, ProgramTitle());
    QVERIFY2(summary.text.contains(QStringLiteral("書き出した開催: 1")), qPrintable(summary.text));
    // One race of history is too thin for any standard time: the text counts the courses,
    // the details button lists them.
    static const QRegularExpression counted(QStringLiteral("基準タイムを作らなかったコースが (\\d+) あります"));
    const QRegularExpressionMatch count = counted.match(summary.text);
    QVERIFY2(count.hasMatch(), qPrintable(summary.text));
    QVERIFY2(summary.text.contains(QStringLiteral("一覧は「詳細を表示」で見られます")), qPrintable(summary.text));
    QVERIFY(!summary.text.contains(QStringLiteral("--verbose")));
    QStringList listed = summary.details.split(u'\n');
    QVERIFY2(listed.size() > 1 && listed.takeFirst().startsWith(QStringLiteral("基準タイムを作らなかったコース")),
             qPrintable(summary.details));
    QCOMPARE(listed.size(), count.captured(1).toInt());
    QVERIFY2(!listed.filter(QStringLiteral("中山 ")).isEmpty(), qPrintable(summary.details));
    for (const QString& course : listed) QVERIFY2(!summary.text.contains(course.trimmed()), qPrintable(course));
    QVERIFY(app.hasArchive(kArchive));
    QVERIFY(form.cmdYosou->isEnabled() && form.mnuFileImport->isEnabled());

    // The prediction dialog lists the new meeting at once.
    InstallPredictionDialog(form, scratches);
    QCOMPARE(PredictionList(form, d), QStringList{kLabel});
}

void tst_ImportJrdb::folderChosenIsImported() {
    QTemporaryDir downloads;
    QVERIFY(!CopyPack(pack_, downloads).isEmpty());
    AppFolderFixture app;
    RecordingDialogs d;
    frmZenk form({app.path(), app.settingsFile(), &d});
    QVERIFY(form.Form_Load());
    d.folderAnswers = {downloads.path()};
    form.mnuFileImportFolder->trigger();
    QCOMPARE(d.messages.size(), size_t(1));
    QVERIFY2(d.messages[0].icon == QMessageBox::Information, qPrintable(d.messages[0].text));
    QVERIFY(app.hasArchive(kArchive));
}

void tst_ImportJrdb::cancelStopsTheImport() {
    QTemporaryDir downloads;
    const QString pack = CopyPack(pack_, downloads);
    QVERIFY(!pack.isEmpty());
    AppFolderFixture app;
    RecordingDialogs d;
    frmZenk form({app.path(), app.settingsFile(), &d});
    QVERIFY(form.Form_Load());
    // The user presses キャンセル as soon as the dialog is up: before the first file is stored.
    ImportWatch watch(form, [](QProgressDialog* progress) {
        QPushButton* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    d.filesAnswer = {pack};
    form.mnuFileImport->trigger();
    QVERIFY(watch.seen);
    QCOMPARE(d.messages.size(), size_t(1));
    QCOMPARE(d.messages[0].icon, QMessageBox::Warning);
    QVERIFY2(d.messages[0].text.contains(QStringLiteral("取り消しました")), qPrintable(d.messages[0].text));
    QVERIFY(!app.hasArchive(kArchive));
    QVERIFY(form.cmdYosou->isEnabled());

    // Run again, it ends as one never cut off.
    d.messages.clear();
    form.mnuFileImport->trigger();
    QCOMPARE(d.messages.size(), size_t(1));
    QCOMPARE(d.messages[0].icon, QMessageBox::Information);
    QVERIFY(app.hasArchive(kArchive));
}

void tst_ImportJrdb::droppedPackIsImported() {
    QTemporaryDir downloads;
    const QString pack = CopyPack(pack_, downloads, QStringLiteral("PACI260103.ZIP"));
    QVERIFY(!pack.isEmpty());
    AppFolderFixture app;
    RecordingDialogs d;
    frmZenk form({app.path(), app.settingsFile(), &d});
    QVERIFY(form.Form_Load());
    ImportWatch watch(form);
    QVERIFY(Drop(&form, {pack}));
    // The import starts once the drop is over.
    QVERIFY(!watch.seen && d.messages.empty());
    QTRY_COMPARE_WITH_TIMEOUT(d.messages.size(), size_t(1), 60000);
    QVERIFY(watch.seen);
    QCOMPARE(d.messages[0].icon, QMessageBox::Information);
    QVERIFY(app.hasArchive(kArchive));
}

void tst_ImportJrdb::droppedNamesGoWhereTheyBelong() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("jrdb")));
    struct Case { QString name; bool archive, jrdb; };
    const std::vector<Case> cases{
        {QStringLiteral("PACI260103.zip"), false, true},  {QStringLiteral("PACI260103.LZH"), false, true},
        {QStringLiteral("sed260103.Txt"), false, true},   {QStringLiteral("jrdb"), false, true},   // a folder
        {QStringLiteral("9805175.lzh"), true, false},     {QStringLiteral("9805175.LZH"), true, false},
        {QStringLiteral("notes.doc"), false, false},      {QStringLiteral("PACI260103.zip.part"), false, false},
    };
    for (const Case& c : cases) {
        const QString path = QDir(dir.path()).filePath(c.name);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const DroppedData sorted = SortDropped(&data);
        QCOMPARE(sorted.archives == QStringList{path}, c.archive);
        QCOMPARE(sorted.jrdb == QStringList{path}, c.jrdb);
    }
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.invalid/PACI260103.zip"))});
    QVERIFY(SortDropped(&remote).empty());
}

void tst_ImportJrdb::folderHeldElsewhereIsReported() {
    QTemporaryDir downloads;
    const QString pack = CopyPack(pack_, downloads);
    QVERIFY(!pack.isEmpty());
    AppFolderFixture app;
    RecordingDialogs d;
    frmZenk form({app.path(), app.settingsFile(), &d});
    QVERIFY(form.Form_Load());
    // A prediction from the command line holds the folder throughout.
    RunLock held(app.folder(), std::chrono::milliseconds(0));
    QVERIFY(held.held());
    d.filesAnswer = {pack};
    form.mnuFileImport->trigger();
    QCOMPARE(d.messages.size(), size_t(1));
    QCOMPARE(d.messages[0].icon, QMessageBox::Warning);
    QVERIFY2(d.messages[0].text.contains(QDir::toNativeSeparators(app.path())), qPrintable(d.messages[0].text));
    QVERIFY(!app.hasArchive(kArchive));
    QVERIFY(form.cmdYosou->isEnabled());
}

QTEST_MAIN(tst_ImportJrdb)
#include "tst_ImportJrdb.moc"
