/*
 * Runs a download from JRDB's member area in three stages. The constructor builds the form, fills
 * the ID and password from the keyring, and suggests past years the first time the dialog is used.
 * Download checks the period and credentials, asks about busy hours, and then calls runFetch.
 * runFetch starts fetch::FetchJrdb on a worker thread. A Progress listener holds the latest label,
 * byte count and step under a mutex, and a GUI-thread timer copies them into a QProgressDialog
 * every kRefreshMs. Cancelling reaches the worker only through Progress's atomic flag. After the
 * worker ends, Download shows the summary, saves the credentials when asked, and accepts the
 * dialog on Ok or Failed.
 */
#include "frmDownload.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <string.h>

#include <atomic>
#include <ctime>
#include <exception>
#include <mutex>

#include "Keyring.h"
#include "dialogs.h"
#include "fetch/calendar.h"
#include "widgets.h"

namespace zenk {

namespace {

// Dates go to fetch::FetchRequest as plain yyyyMMdd digits. As strings of equal length these
// compare in date order, and Download relies on that to check the period.
const QString kDateFormat = QStringLiteral("yyyyMMdd");
// Whether the dialog has been used: until then it suggests a few past years for the tables.
const QString kUsedKey = QStringLiteral("JRDB/DownloadUsed");

// A bar of this many steps for a file whose size is known.
constexpr int kSteps = 1000;
// How often the progress dialog shows what the worker thread reported.
constexpr int kRefreshMs = 50;
// A summary longer than this (many years) is cut short in the box.
constexpr int kShownLines = 40;

// A string that does not parse gives an invalid QDate.
QDate DateOf(const std::string& yyyymmdd) { return QDate::fromString(QString::fromStdString(yyyymmdd), kDateFormat); }

// Groups the digits the Japanese way, e.g. 1234567 becomes "1,234,567".
QString Bytes(long long n) { return QLocale(QLocale::Japanese, QLocale::Japan).toString(qlonglong(n)); }

// Reads the year as the first four characters of fetch::JapanDate's string for the current time.
int ThisYearInJapan() { return QString::fromStdString(fetch::JapanDate(std::time(nullptr))).left(4).toInt(); }

// Every FetchStatus has its own case. The empty return after the switch is reached only by a value
// outside the enum.
QString Heading(fetch::FetchStatus status) {
    switch (status) {
        case fetch::FetchStatus::Ok: return QStringLiteral("JRDBからダウンロードしました。");
        case fetch::FetchStatus::Failed: return QStringLiteral("JRDBからのダウンロードでエラーがありました。");
        case fetch::FetchStatus::Refused:
            return QStringLiteral("JRDBが会員IDまたはパスワードを受け付けませんでした。\n"
                                  "会員IDとパスワードを確かめて、もう一度ダウンロードしてください。");
        case fetch::FetchStatus::Busy:
            return QStringLiteral("このデータフォルダーは予想か取り込みに使われています。\n"
                                  "それが終わってからダウンロードしてください。");
        case fetch::FetchStatus::NeedsForce:
            return QStringLiteral("レース当日の 8 時から 19 時までは過去の年のデータをダウンロードしません。");
        case fetch::FetchStatus::Cancelled:
            return QStringLiteral("ダウンロードを取り消しました。書きかけのファイルは残していません。");
    }
    return {};
}

}  // namespace

// What the fetch on the worker thread reports, read by the window every few milliseconds:
// the worker never touches a widget, and a burst of progress costs the window nothing.
struct frmDownload::Progress : fetch::FetchListener {
    // The form is kept only so warning can post to it. Everything else the window polls.
    explicit Progress(frmDownload& form) : form_(form) {}

    // Resets the byte counts so the previous file's bytes never show next to the new name. Setting
    // downloading makes showProgress show bytes rather than import steps.
    void downloadStarted(const std::string& file, int left) override {
        std::lock_guard lock(mutex);
        downloading = true;
        label = QStringLiteral("%1 をダウンロードしています（このあと %2 ファイル）")
                    .arg(QString::fromStdString(file))
                    .arg(left);
        bytes = total = 0;
    }
    // A size of 0 or less means the size is unknown, and showProgress then shows a moving bar.
    void downloadProgress(long long got, long long size) override {
        std::lock_guard lock(mutex);
        bytes = got;
        total = size;
    }
    // Runs showWarning on the window's thread and blocks the worker until the box is closed. It
    // must only be called from the worker: on the GUI thread a blocking queued call would wait on
    // itself.
    void warning(const std::u16string& text) override {
        // Shown before the fetch goes on: the user reads it while nothing has been sent.
        QMetaObject::invokeMethod(
            &form_, [this, text] { form_.showWarning(Q(text)); }, Qt::BlockingQueuedConnection);
    }
    // Switches to the import phase. index is zero-based, so index 2 of count 5 shows "(3/5)", and
    // step/steps place the file on the overall bar.
    void fileStarted(const std::string& display, int index, int count) override {
        std::lock_guard lock(mutex);
        downloading = false;
        label = QStringLiteral("JRDBデータを読んでいます（%1/%2）\n").arg(index + 1).arg(count) +
                QString::fromStdString(display);
        bytes = 0;
        total = 0;
        step = index;
        steps = count;
    }
    // The first argument is not used; only the bytes read so far and the file's size matter.
    void fileProgress(long, long long read, long long size) override {
        std::lock_guard lock(mutex);
        bytes = read;
        total = size;
    }
    // Derived outputs share the step bar with the imported files, so they reset the bytes in the
    // same way.
    void deriving(const std::u16string& what, int index, int count) override {
        std::lock_guard lock(mutex);
        downloading = false;
        label = Q(what) + QStringLiteral("を書き出しています（%1/%2）").arg(index + 1).arg(count);
        bytes = total = 0;
        step = index;
        steps = count;
    }
    // Polled by the fetch on the worker thread. It is set on the GUI thread by runFetch's cancel
    // handler.
    bool cancelled() override { return cancel.load(); }

    // Guards label, downloading, bytes, total, step and steps. cancel is atomic and needs no lock.
    std::mutex mutex;
    QString label;
    bool downloading = true;
    long long bytes = 0, total = 0;
    int step = 0, steps = 0;     // the import's file or meeting, of its count
    std::atomic<bool> cancel{false};

private:
    // A reference, so Progress must not outlive the form. runFetch keeps it on its stack for the
    // whole run.
    frmDownload& form_;
};

// busyHours_ starts as the real check, and setBusyHours can replace it.
frmDownload::frmDownload(QWidget* parent, Dialogs& dialogs, const AppFolder& folder, const QString& settingsFile)
    : QDialog(parent), dialogs_(dialogs), folder_(folder), settingsFile_(settingsFile),
      busyHours_([] { return fetch::InBusyHours(); }) {
    setObjectName(QStringLiteral("frmDownload"));
    setWindowTitle(QStringLiteral("JRDBからダウンロード"));

    auto* intro = new QLabel(QStringLiteral("JRDBの会員ページから、期間内の開催日のデータと過去の年のデータを"
                                            "ダウンロードして取り込みます。"),
                             this);
    intro->setWordWrap(true);

    txtUser = new QLineEdit(this);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    chkSave = new QCheckBox(QStringLiteral("保存する(&S)"), this);
    chkSave->setObjectName(QStringLiteral("chkSave"));
    chkSave->setToolTip(QStringLiteral("会員IDとパスワードをデスクトップのキーリングに保存します。"
                                       "zenk-cli fetch もそれを使います。"));

    std::string from, to;
    // DefaultPeriod gives the two dates as yyyyMMdd strings, which DateOf parses.
    fetch::DefaultPeriod(from, to);
    dtpFrom = new QDateEdit(DateOf(from), this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo = new QDateEdit(DateOf(to), this);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    for (QDateEdit* date : {dtpFrom, dtpTo}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    }

    spnYears = new QSpinBox(this);
    spnYears->setObjectName(QStringLiteral("spnYears"));
    // 0 means no yearly archives, which pastYears returns as {0, 0}.
    spnYears->setRange(0, kMaxPastYears);
    spnYears->setSuffix(QStringLiteral(" 年"));
    lblYears = new QLabel(this);
    lblYears->setObjectName(QStringLiteral("lblYears"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);

    cmdDownload = new QPushButton(QStringLiteral("ダウンロード(&D)"), this);
    cmdDownload->setObjectName(QStringLiteral("cmdDownload"));
    cmdDownload->setDefault(true);
    cmdClose = new QPushButton(QStringLiteral("閉じる"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* password = new QHBoxLayout;
    password->addWidget(txtPassword, 1);
    password->addWidget(chkSave);
    auto* period = new QHBoxLayout;
    period->addWidget(dtpFrom);
    period->addWidget(new QLabel(QStringLiteral("〜"), this));
    period->addWidget(dtpTo);
    period->addStretch();
    auto* years = new QHBoxLayout;
    years->addWidget(spnYears);
    years->addWidget(lblYears, 1);
    auto* form = new QFormLayout;
    // buddy is what the label's mnemonic focuses, and it may differ from the field that is laid
    // out. For example, the password row lays out a layout that also holds the checkbox, but &P
    // focuses txtPassword. The auto parameter takes either a widget or a layout.
    auto addRow = [&](const QString& caption, QWidget* buddy, auto* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(buddy);
        form->addRow(label, field);
    };
    addRow(QStringLiteral("会員ID(&I):"), txtUser, txtUser);
    addRow(QStringLiteral("パスワード(&P):"), txtPassword, password);
    addRow(QStringLiteral("期間(&T):"), dtpFrom, period);
    addRow(QStringLiteral("過去の年(&Y):"), spnYears, years);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDownload);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(lblStatus);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(spnYears, &QSpinBox::valueChanged, this, [this] { showYears(); });
    connect(cmdDownload, &QPushButton::clicked, this, [this] { Download(); });
    // Goes through the reject override, so 閉じる does nothing while a fetch runs.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    // Past years fill the tables; a new user, with an empty folder, is offered a few.
    const bool used = !settingsFile_.isEmpty() &&
                      QSettings(settingsFile_, QSettings::IniFormat).value(kUsedKey).toString() == QLatin1String("True");
    // The dialog counts as used only when the settings file is named and its key reads exactly
    // "True". Otherwise kFirstPastYears years are suggested.
    spnYears->setValue(used ? 0 : kFirstPastYears);
    // valueChanged fires only when the value changes. When it stays 0, the label would stay empty
    // without this call.
    showYears();

    std::string user, secret;
    QString problem;
    // On success the fields are filled and 保存する is ticked. problem can be set either way and goes
    // to lblStatus.
    if (dialogs_.keyring().read(user, secret, problem)) {
        txtUser->setText(QString::fromStdString(user));
        // The secret passes through a QString into the field, and then both temporary copies are
        // wiped. The field keeps its own copy.
        QString typed = QString::fromUtf8(secret.data(), qsizetype(secret.size()));
        txtPassword->setText(typed);
        WipeSecret(typed);
        chkSave->setChecked(true);
    }
    // Wiped whether or not the read succeeded.
    WipeSecret(secret);
    lblStatus->setText(problem);
    // Hidden when there is nothing to say, so the label takes no space.
    lblStatus->setVisible(!problem.isEmpty());
    // Focus goes to the first thing the user must do: the ID when none is filled in, otherwise the
    // download button.
    if (txtUser->text().isEmpty()) txtUser->setFocus();
    else cmdDownload->setFocus();
    // expandedTo keeps the larger value of each dimension: the width is at least Px(6600), and the
    // height stays the size hint's.
    resize(sizeHint().expandedTo(QSize(Px(6600), 0)));
}

frmDownload::~frmDownload() = default;

// Both Escape and 閉じる end here. While running_ is set nothing happens, so the dialog cannot close
// while the worker still reports to it.
void frmDownload::reject() {
    if (!running_) QDialog::reject();
}

// cmdClose is in the list too, so nothing on the form can be changed or started during a fetch.
void frmDownload::setRunning(bool running) {
    running_ = running;
    for (QWidget* w : std::initializer_list<QWidget*>{txtUser, txtPassword, chkSave, dtpFrom, dtpTo, spnYears,
                                                      cmdDownload, cmdClose})
        w->setEnabled(!running);
}

// In 2025 with 3 years this gives {2022, 2024}. The current year is left out. A first year of 0
// marks none.
std::pair<int, int> frmDownload::pastYears() const {
    const int n = spnYears->value();
    if (n <= 0) return {0, 0};
    // Whole years before this one: the current year's results come with the daily data.
    const int year = ThisYearInJapan();
    return {year - n, year - 1};
}

// A pair like {2024, 2024} gives the single-year text.
void frmDownload::showYears() {
    const auto [first, last] = pastYears();
    lblYears->setText(first == 0 ? QStringLiteral("（なし）")
                      : first == last ? QStringLiteral("（%1年の年間データ）").arg(first)
                                      : QStringLiteral("（%1〜%2年の年間データ）").arg(first).arg(last));
}

// runFetch clears warned_ before each run, so a fetch that warns several times shows only one box.
void frmDownload::showWarning(const QString& text) {
    if (warned_) return;
    warned_ = true;
    dialogs_.message(this, text, AppTitle(), QMessageBox::Warning);
}

// There are three cases. Both fields empty falls back to the user's netrc. One field empty asks
// for the missing one and focuses it. Both filled gives Given credentials. Returns false only
// after telling the user what is needed.
bool frmDownload::credentials(fetch::Credentials& out) {
    const std::string user = txtUser->text().trimmed().toStdString();
    QString typed = txtPassword->text();
    if (user.empty() && typed.isEmpty()) {
        // Without either, the user's own ~/.netrc, as zenk-cli reads it.
        std::u16string problem;
        const std::string netrc = fetch::NetrcPath();
        // When the netrc cannot be used and gives no reason, the plain prompt for ID and password
        // is shown instead.
        if (fetch::NetrcUsable(netrc, problem)) {
            out = fetch::Credentials::FromNetrc(netrc);
            return true;
        }
        dialogs_.message(this, problem.empty() ? QStringLiteral("JRDBの会員IDとパスワードを入力してください。") : Q(problem),
                         AppTitle(), QMessageBox::Information);
        txtUser->setFocus();
        return false;
    }
    if (user.empty() || typed.isEmpty()) {
        dialogs_.message(this, user.empty() ? QStringLiteral("JRDBの会員IDを入力してください。")
                                            : QStringLiteral("パスワードを入力してください。"),
                         AppTitle(), QMessageBox::Information);
        (user.empty() ? txtUser : txtPassword)->setFocus();
        return false;
    }
    // The password goes from QString to UTF-8 bytes to std::string, and each copy is wiped right
    // after it is used. Reserving first lets the string be assigned into one buffer, and the whole
    // capacity of that buffer is cleared after Credentials is built.
    QByteArray bytes = typed.toUtf8();
    WipeSecret(typed);
    std::string password;
    password.reserve(size_t(bytes.size()) + 1);
    password.assign(bytes.constData(), size_t(bytes.size()));
    WipeSecret(bytes);
    out = fetch::Credentials(user, password, fetch::CredentialSource::Given);
    explicit_bzero(password.data(), password.capacity());
    return true;
}

// The checks run in a fixed order: period, credentials, then the busy-hours question. Nothing is
// stored or removed until all of them pass.
std::optional<fetch::FetchSummary> frmDownload::Download() {
    if (running_) return std::nullopt;
    fetch::FetchRequest request;
    request.from = dtpFrom->date().toString(kDateFormat).toStdString();
    request.to = dtpTo->date().toString(kDateFormat).toStdString();
    std::tie(request.firstYear, request.lastYear) = pastYears();
    request.baseUrl = baseUrl_;
    // The strings compare as dates, e.g. "20240301" > "20240229".
    if (request.from > request.to) {
        dialogs_.message(this, QStringLiteral("期間の始めが終わりより後になっています。"), AppTitle(),
                         QMessageBox::Information);
        return std::nullopt;
    }
    fetch::Credentials credentials;
    if (!this->credentials(credentials)) return std::nullopt;
    // Asked only when past years are requested. Daily data alone never triggers the question.
    if (request.firstYear != 0 && busyHours_()) {
        const auto answer = dialogs_.message(
            this,
            QStringLiteral("いまはレース当日の 8 時から 19 時の間です。JRDBはこの時間に過去のデータを"
                           "まとめてダウンロードしないよう会員に求めています。\n\n"
                           "それでも過去の年のデータをダウンロードしますか？"),
            AppTitle(), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) return std::nullopt;
    }
    // The window has decided the busy hours by its own clock (and asked where they hold):
    // the engine's second look, for the command line, would answer by the real one.
    request.force = true;
    // Unticked: nothing stays in the keyring, whatever the fetch does.
    if (!chkSave->isChecked()) {
        // With 保存する unticked, any saved entry is removed before the fetch, so even a refused or
        // cancelled run leaves none in the keyring.
        QString problem;
        if (!dialogs_.keyring().remove(problem))
            dialogs_.message(this, QStringLiteral("保存した会員IDとパスワードを削除できませんでした。\n") + problem,
                             AppTitle(), QMessageBox::Warning);
    }
    // Marked as used before the fetch, so the next opening suggests 0 years even if this run fails
    // or is cancelled.
    if (!settingsFile_.isEmpty())
        QSettings(settingsFile_, QSettings::IniFormat).setValue(kUsedKey, QStringLiteral("True"));

    fetch::FetchSummary summary = runFetch(request, credentials);
    showSummary(summary);
    // Runs after the summary box, so a keyring warning appears after the summary.
    keepCredentials(summary);
    // After a refusal the password is selected, ready to be typed again.
    if (summary.status == fetch::FetchStatus::Refused) {
        txtPassword->selectAll();
        txtPassword->setFocus();
    }
    // What came in is in the folder now; the window's list shows it once the dialog closes.
    if (summary.status == fetch::FetchStatus::Ok || summary.status == fetch::FetchStatus::Failed) accept();
    // The summary is returned even when the dialog has already been accepted. Refused, Busy,
    // NeedsForce and Cancelled leave the dialog open.
    return summary;
}

fetch::FetchSummary frmDownload::runFetch(const fetch::FetchRequest& request, const fetch::Credentials& credentials) {
    // A range of 0 to 0 shows a busy bar until the first report arrives.
    QProgressDialog dialog(QStringLiteral("JRDBに接続しています"), QStringLiteral("キャンセル"), 0, 0, this);
    dialog.setObjectName(QStringLiteral("prgDownload"));
    dialog.setWindowTitle(QStringLiteral("JRDBからダウンロード"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    // With auto reset and auto close off, reaching the maximum in one phase does not hide the
    // dialog in the middle of the run.
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    // Lives on this stack until after worker->wait, so the worker never reports into a destroyed
    // listener.
    Progress progress(*this);
    // Set once the worker has ended, after which a late cancel does nothing.
    bool done = false;
    // Cancel only raises the flag, and the fetch stops when it next polls cancelled(). show() is
    // needed because QProgressDialog hides itself on cancel.
    connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        if (done) return;
        progress.cancel = true;
        // Kept in sight until the transfer has stopped and its part file is gone.
        if (auto* button = dialog.findChild<QPushButton*>()) button->setEnabled(false);
        dialog.setLabelText(QStringLiteral("取り消しています…"));
        dialog.show();
    });
    dialog.show();

    setRunning(true);
    warned_ = false;
    fetch::FetchSummary summary;
    // The worker reads copies of folder_ and options_ rather than the members.
    const AppFolder folder = folder_;
    const fetch::FetchOptions options = options_;
    // The lambda captures locals by reference. They stay alive because this function waits for the
    // thread before returning.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            summary = fetch::FetchJrdb(folder, request, credentials, options, progress);
        } catch (const std::exception& e) {
            // The window outlives a fault of the fetch: it is reported like any failure.
            summary = fetch::FetchSummary{};
            summary.status = fetch::FetchStatus::Failed;
            summary.errors.push_back(u"ダウンロードを続けられませんでした: " +
                                     QString::fromLocal8Bit(e.what()).toStdU16String());
        }
    }));
    // A local event loop keeps the timer, the cancel button and the blocking warnings working
    // while this function waits. It quits when the thread finishes.
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer refresh;
    connect(&refresh, &QTimer::timeout, &dialog, [&] { showProgress(dialog, progress); });
    refresh.start(kRefreshMs);
    worker->start();
    loop.exec();
    // The thread is waited on until it has fully ended before the summary is read and the QThread
    // is destroyed.
    worker->wait();
    refresh.stop();
    done = true;
    dialog.hide();
    setRunning(false);
    return summary;
}

// Once the user has cancelled, nothing is drawn, so "取り消しています…" stays. The fields are copied under
// the lock and formatted outside it.
void frmDownload::showProgress(QProgressDialog& dialog, Progress& progress) {
    if (progress.cancel) return;
    QString label;
    long long bytes, total;
    bool downloading;
    int step, steps;
    {
        std::lock_guard lock(progress.mutex);
        label = progress.label;
        bytes = progress.bytes;
        total = progress.total;
        downloading = progress.downloading;
        step = progress.step;
        steps = progress.steps;
    }
    // The label is empty until the first callback, so the connecting text stays until then.
    if (label.isEmpty()) return;
    if (downloading) {
        label += u'\n' + (total > 0 ? QStringLiteral("%1 / %2 バイト").arg(Bytes(bytes), Bytes(total))
                                    : QStringLiteral("%1 バイト").arg(Bytes(bytes)));
        // A file of unknown size shows a moving bar.
        dialog.setRange(0, total > 0 ? kSteps : 0);
        // For example, 250,000 of 1,000,000 bytes gives 250 of 1000. The min keeps the bar at 1000
        // if more bytes arrive than announced.
        if (total > 0) dialog.setValue(int(std::min(bytes, total) * kSteps / total));
    } else {
        // Each step owns kSteps units, and its own progress reaches at most kSteps - 1 of them.
        // With 4 steps, step 1 at 500 of 1000 bytes gives part 499, so the value is 1499 of 4000.
        // A step never reaches the next step's start.
        const long long part = total > 0 ? std::min(bytes, total) * (kSteps - 1) / total : 0;
        dialog.setRange(0, std::max(steps, 1) * kSteps);
        dialog.setValue(int(step * kSteps + part));
    }
    // The label is set only when it changes, rather than on every tick.
    if (dialog.labelText() != label) dialog.setLabelText(label);
}

// Saves nothing when the fields are empty, as when the netrc was used.
void frmDownload::keepCredentials(const fetch::FetchSummary& summary) {
    // Refused credentials are not kept; the ones saved before stay as they were.
    if (!chkSave->isChecked() || summary.status == fetch::FetchStatus::Refused) return;
    const std::string user = txtUser->text().trimmed().toStdString();
    QString typed = txtPassword->text();
    if (user.empty() || typed.isEmpty()) return;
    QByteArray bytes = typed.toUtf8();
    WipeSecret(typed);
    std::string password(bytes.constData(), size_t(bytes.size()));
    WipeSecret(bytes);
    QString problem;
    const bool saved = dialogs_.keyring().save(user, password, problem);
    // Wiped whether or not the save worked.
    WipeSecret(password);
    if (!saved)
        dialogs_.message(this,
                         QStringLiteral("会員IDとパスワードをキーリングに保存できませんでした。ほかの場所にも保存していません。\n") +
                             problem,
                         AppTitle(), QMessageBox::Warning);
}

// At most kShownLines lines are shown. For 45 lines, 40 are shown followed by "ほか 5 行".
void frmDownload::showSummary(const fetch::FetchSummary& summary) {
    const std::vector<std::u16string> lines = summary.lines(false, u"一覧は「詳細を表示」で見られます。");
    QStringList shown;
    for (size_t i = 0; i < lines.size() && i < size_t(kShownLines); ++i) shown << Q(lines[i]);
    if (lines.size() > size_t(kShownLines)) shown << QStringLiteral("ほか %1 行").arg(qsizetype(lines.size()) - kShownLines);
    QString text = Heading(summary.status);
    if (!shown.isEmpty()) text += QStringLiteral("\n\n") + shown.join(u'\n');
    // The courses too thin for a standard time, behind the box's details button as the
    // import shows them.
    QStringList details;
    // Details are filled only when the fetch ran an import and it left some courses without a
    // standard time.
    if (summary.import && !summary.import->thinCourses.empty()) {
        details << QStringLiteral("基準タイムを作らなかったコース（括弧内はレース数）:");
        for (const std::u16string& line : summary.import->thinCourseLines()) details << Q(line);
    }
    // Only Ok shows as information. Every other status shows as a warning.
    dialogs_.messageWithDetails(this, text, details.join(u'\n'), AppTitle(),
                                summary.status == fetch::FetchStatus::Ok ? QMessageBox::Information
                                                                         : QMessageBox::Warning);
}

}  // namespace zenk
