// The member's ID and password in a real desktop keyring: gnome-keyring's Secret Service
// in a private D-Bus session that tests/ui/keyring-session.sh starts. The download dialog
// saves them, fills them in next time and forgets them when 保存する is unticked;
// zenk-cli's keyring module reads them, and zenk-cli fetch logs in with them; no file
// holds the password in the clear. Without a keyring (no session bus), nothing is read,
// nothing is said, and saving says it could not.
//
// The session cases run under keyring-session.sh, the other without a bus; ctest names
// the cases each run takes.
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Keyring.h"
#include "fetch/fetch.h"
#include "frmDownload.h"
#include "gui_test_base.h"
#include "keyring.h"
#include "memberarea.h"
#include "server.h"
#include "widgets.h"

using namespace zenk;
using namespace zenk::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const char kUser[] = "member01";
// Not ASCII throughout, so that the entry's text goes through as UTF-8 both ways.
const char kPassword[] = "zk-7310-Secret-pw-\xe7\xab\xb6\xe9\xa6\xac";

// The window's desktop, with the real keyring behind it.
class DesktopKeyringDialogs : public RecordingDialogs {
public:
    Keyring& keyring() override { return desktop; }
    DesktopKeyring desktop{30s};
};

// The files under the folders a test and its keyring use whose bytes hold `secret`.
QStringList FilesHolding(const QStringList& folders, const std::string& secret, int* looked = nullptr) {
    QStringList out;
    for (const QString& folder : folders) {
        if (folder.isEmpty() || !fs::exists(folder.toStdString())) continue;
        for (const auto& e : fs::recursive_directory_iterator(folder.toStdString())) {
            if (!e.is_regular_file()) continue;
            if (looked) ++*looked;
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.find(secret) != std::string::npos) out << QString::fromStdString(e.path().string());
        }
    }
    return out;
}

// Every folder the test, the programs it starts and the keyring write in.
QStringList OwnFolders(const QStringList& more) {
    QStringList folders = more;
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                          "XDG_RUNTIME_DIR", "ZENK_KEYRING_ROOT"})
        folders << qEnvironmentVariable(v);
    return folders;
}

void PointAt(frmDownload& dialog, const test::JrdbServer& server) {
    dialog.setBaseUrl(server.baseUrl());
    fetch::FetchOptions options;
    options.http.pause = 0ms;
    options.http.connectTimeout = 5s;
    options.http.stallTimeout = 20s;
    dialog.setFetchOptions(options);
    dialog.setBusyHours([] { return false; });
}

// zenk-cli fetch of the first generated day, with no --user: the credentials come from
// the keyring, or from nowhere. Its exit status; its output in `output`.
int CliFetch(const QString& appFolder, const test::JrdbServer& server, QString& output) {
    QProcess cli;
    cli.setProgram(QStringLiteral(ZENK_CLI));
    cli.setArguments({QStringLiteral("fetch"), QStringLiteral("--from"), QStringLiteral("250104"), QStringLiteral("--to"),
                      QStringLiteral("250104"), QStringLiteral("--base-url"), QString::fromStdString(server.baseUrl()),
                      QStringLiteral("--app-folder"), appFolder});
    cli.start();
    cli.closeWriteChannel();
    if (!cli.waitForFinished(90000)) {
        cli.kill();
        cli.waitForFinished();
        return -1;
    }
    output = QString::fromUtf8(cli.readAllStandardOutput()) + QString::fromUtf8(cli.readAllStandardError());
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

}  // namespace

class tst_Keyring : public QObject {
    Q_OBJECT
    QTemporaryDir area_;
    fs::path root_;

private slots:
    void initTestCase();
    void savedByTheWindowReadByTheCommandLine();
    void withoutAKeyringNothingIsReadOrSaid();
};

void tst_Keyring::initTestCase() {
    QVERIFY(area_.isValid());
    const fs::path base = area_.path().toStdString();
    QVERIFY(test::GenerateDays(base / "gen", 2));
    root_ = base / "root";
    test::BuildMemberArea(base / "gen", root_);
}

void tst_Keyring::savedByTheWindowReadByTheCommandLine() {
    if (qEnvironmentVariableIsEmpty("ZENK_KEYRING_ROOT"))
        QSKIP("needs the keyring of tests/ui/keyring-session.sh");
    QTemporaryDir logs;
    test::JrdbServer server({root_, std::string(kUser) + ":" + kPassword, {},
                             fs::path(logs.path().toStdString()) / "requests.log", 120});
    QVERIFY(server.ok());
    std::u16string said;
    QVERIFY(!cli::KeyringCredentialsFrom(ZENK_KEYRING_MODULE, said));
    QVERIFY(said.empty());

    // Typed once, with 保存する.
    AppFolderFixture app;
    DesktopKeyringDialogs d;
    {
        frmDownload dialog(nullptr, d, AppFolder(app.folder()), app.settingsFile());
        QVERIFY(dialog.txtUser->text().isEmpty() && !dialog.chkSave->isChecked());
        PointAt(dialog, server);
        dialog.show();
        dialog.txtUser->setText(QLatin1String(kUser));
        dialog.txtPassword->setText(QString::fromUtf8(kPassword));
        dialog.chkSave->setChecked(true);
        dialog.dtpFrom->setDate(QDate(2025, 1, 4));
        dialog.dtpTo->setDate(QDate(2025, 1, 4));
        dialog.spnYears->setValue(0);
        const std::optional<fetch::FetchSummary> summary = dialog.Download();
        QVERIFY(summary);
        QVERIFY2(summary->status == fetch::FetchStatus::Ok, qPrintable(d.texts().join(u'\n')));
    }

    // zenk-cli's module reads them back...
    std::optional<fetch::Credentials> saved = cli::KeyringCredentialsFrom(ZENK_KEYRING_MODULE, said);
    QVERIFY2(saved, qPrintable(Q(said)));
    QCOMPARE(saved->user(), std::string(kUser));
    QVERIFY(saved->password() == kPassword);
    QVERIFY(saved->source() == fetch::CredentialSource::Keyring);
    // ...and zenk-cli fetch, with no --user, logs in with them.
    AppFolderFixture other;
    const size_t before = server.requests().size();
    QString output;
    QCOMPARE(CliFetch(other.path(), server, output), 0);
    const std::vector<test::JrdbServer::Request> requests = server.requests();
    QVERIFY(requests.size() > before);
    for (size_t i = before; i < requests.size(); ++i) QVERIFY2(requests[i].auth && requests[i].status != 401, requests[i].path.c_str());
    QVERIFY(!output.contains(QString::fromUtf8(kPassword)));

    // In the clear nowhere: the keyring keeps it encrypted in its own file.
    const QString keyringFile = qEnvironmentVariable("ZENK_KEYRING_ROOT") + QStringLiteral("/data/keyrings/login.keyring");
    QVERIFY(QFile::exists(keyringFile));
    int looked = 0;
    const QStringList holding = FilesHolding(OwnFolders({app.path(), other.path(), area_.path()}), kPassword, &looked);
    QVERIFY2(holding.isEmpty(), qPrintable(holding.join(u' ')));
    QVERIFY(looked > 10);

    // Next time the dialog is filled in; unticked, the keyring forgets them.
    {
        frmDownload dialog(nullptr, d, AppFolder(app.folder()), app.settingsFile());
        QCOMPARE(dialog.txtUser->text(), QString::fromLatin1(kUser));
        QCOMPARE(dialog.txtPassword->text(), QString::fromUtf8(kPassword));
        QVERIFY(dialog.chkSave->isChecked());
        QVERIFY(!dialog.lblStatus->isVisible());
        PointAt(dialog, server);
        dialog.show();
        dialog.chkSave->setChecked(false);
        dialog.dtpFrom->setDate(QDate(2025, 1, 4));
        dialog.dtpTo->setDate(QDate(2025, 1, 4));
        QVERIFY(dialog.Download());
    }
    QVERIFY(!cli::KeyringCredentialsFrom(ZENK_KEYRING_MODULE, said));
    QVERIFY2(said.empty(), qPrintable(Q(said)));
    frmDownload again(nullptr, d, AppFolder(app.folder()), app.settingsFile());
    QVERIFY(again.txtUser->text().isEmpty() && again.txtPassword->text().isEmpty() && !again.chkSave->isChecked());
}

void tst_Keyring::withoutAKeyringNothingIsReadOrSaid() {
    if (!qEnvironmentVariableIsEmpty("ZENK_KEYRING_ROOT")) QSKIP("runs where the session has no bus");
    if (!qgetenv("DBUS_SESSION_BUS_ADDRESS").contains("nonexistent")) QSKIP("needs DBUS_SESSION_BUS_ADDRESS pointing nowhere");
    DesktopKeyring keyring(30s);
    std::string user, password;
    QString problem;
    QVERIFY(!keyring.read(user, password, problem));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(keyring.remove(problem));
    QVERIFY(!keyring.save(kUser, kPassword, problem));
    QVERIFY2(problem.contains(QStringLiteral("キーリング")), qPrintable(problem));
    std::u16string said;
    QVERIFY(!cli::KeyringCredentialsFrom(ZENK_KEYRING_MODULE, said));
    QVERIFY2(said.empty(), qPrintable(Q(said)));

    // The window says nothing on opening; asked to save, it says it could not, and the
    // password goes nowhere else.
    test::JrdbServer server({root_, std::string(kUser) + ":" + kPassword, {}, {}, 120});
    QVERIFY(server.ok());
    AppFolderFixture app;
    DesktopKeyringDialogs d;
    frmDownload dialog(nullptr, d, AppFolder(app.folder()), app.settingsFile());
    QVERIFY(dialog.lblStatus->text().isEmpty());
    PointAt(dialog, server);
    dialog.show();
    dialog.txtUser->setText(QLatin1String(kUser));
    dialog.txtPassword->setText(QString::fromUtf8(kPassword));
    dialog.chkSave->setChecked(true);
    dialog.dtpFrom->setDate(QDate(2025, 1, 4));
    dialog.dtpTo->setDate(QDate(2025, 1, 4));
    QVERIFY(dialog.Download());
    QCOMPARE(d.messages.back().icon, QMessageBox::Warning);
    QVERIFY2(d.messages.back().text.contains(QStringLiteral("キーリングに保存できませんでした")), qPrintable(d.messages.back().text));
    const QStringList holding = FilesHolding(OwnFolders({app.path(), area_.path()}), kPassword);
    QVERIFY2(holding.isEmpty(), qPrintable(holding.join(u' ')));

    // zenk-cli fetch finds no credentials and says nothing of a keyring.
    QString output;
    QCOMPARE(CliFetch(app.path(), server, output), 3);
    QVERIFY2(!output.contains(QStringLiteral("デスクトップのキーリング")), qPrintable(output));
}

QTEST_MAIN(tst_Keyring)
#include "tst_Keyring.moc"
