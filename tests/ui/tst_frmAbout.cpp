/*
 * Checks the about dialog: its captions, sizes and default button, the version line that
 * VersionLine builds, the system information button, and RegistryFile reading an ini file laid out
 * like the registry. Each test gives the dialog its own RecordingDialogs, which records the
 * messages shown and the programs started, answers registry lookups from fakeRegistry and decides
 * through startSucceeds whether a start works. So the button's choice of program, and its message
 * when none can be started, are checked without a registry or a real program.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "frmAbout.h"
#include "registry.h"
#include "gui_test_base.h"

using namespace zenk;
using namespace zenk::testing;

namespace {
// Registry entries are written as key and value name joined by '|', the form fakeRegistry's keys
// take; kUnavailable is the text shown whenever nothing could be started.
const QString kMsinfo = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH");
const QString kLocation = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location|MSINFO");
const QString kUnavailable = QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません");
}  // namespace

class tst_frmAbout : public QObject {
    Q_OBJECT
private slots:
    void showsTitleVersionAndNotices();
    void versionLineJoinsThreeNumbers_data();
    void versionLineJoinsThreeNumbers();
    void sysInfoStartsTheRegisteredProgram_data();
    void sysInfoStartsTheRegisteredProgram();
    void registryFileReadsKeysLaidOutLikeTheRegistry();
};

void tst_frmAbout::showsTitleVersionAndNotices() {
    RecordingDialogs d;
    // The version is passed in so that the version caption can be compared exactly.
    frmAbout about(nullptr, d, QStringLiteral("2.0.4"));
    QCOMPARE(about.windowTitle(), QStringLiteral("Ｚ！ for Windows95のﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(about.lblTitle->text(), QStringLiteral("Ｚ！ for Windows95"));
    QCOMPARE(about.lblVersion->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ 2.0.4"));
    // The disclaimer's lines are joined with CRLF, so splitting on it must give exactly five.
    QCOMPARE(about.lblDisclaimer->text().split(QStringLiteral("\r\n")).size(), 5);
    QVERIFY(!about.lblDescription->text().isEmpty() && !about.Label1->text().isEmpty());
    QVERIFY(about.width() >= 382);    // wider only where a caption needs it
    QVERIFY(about.height() >= 246);   // taller only where the fonts need it
    QVERIFY(about.cmdOK->isDefault());
    about.show();
    QVERIFY(QTest::qWaitForWindowActive(&about));
    // Enter on the focused system information button presses it, not "OK".
    about.cmdSysInfo->setFocus();
    QTest::keyClick(about.cmdSysInfo, Qt::Key_Return);
    // With nothing in fakeRegistry no program can start, so one recorded kUnavailable message
    // proves Return pressed the focused button; had it reached OK, the dialog would have closed
    // without a message.
    QCOMPARE(d.messages.size(), size_t(1));
    QCOMPARE(d.messages[0].text, kUnavailable);
    QVERIFY(about.isVisible());
    // Escape closes the dialog like OK.
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
}

void tst_frmAbout::versionLineJoinsThreeNumbers_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("line");
    QTest::newRow("three parts") << "2.0.4" << "ﾊﾞｰｼﾞｮﾝ 2.0.4";
    // Missing parts become 0 and each part is read as a number, so "02.00.10" gives 2.0.10.
    QTest::newRow("two parts") << "2.1" << "ﾊﾞｰｼﾞｮﾝ 2.1.0";
    QTest::newRow("leading zeros") << "02.00.10" << "ﾊﾞｰｼﾞｮﾝ 2.0.10";
}

void tst_frmAbout::versionLineJoinsThreeNumbers() {
    QFETCH(QString, version);
    QFETCH(QString, line);
    QCOMPARE(VersionLine(version), line);
}

void tst_frmAbout::sysInfoStartsTheRegisteredProgram_data() {
    QTest::addColumn<QString>("msinfoPath");      // "" when not registered
    QTest::addColumn<QString>("location");        // "" when not registered
    QTest::addColumn<bool>("programFileExists");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<QString>("started");         // "" when nothing starts
    // A registered PATH is started as it stands, without checking that a file exists there; the
    // location is used only when MSINFO32.EXE is in it.
    QTest::newRow("registered path") << "/opt/info" << "" << false << true << "/opt/info";
    QTest::newRow("registered path fails to start") << "/opt/info" << "" << false << false << "/opt/info";
    QTest::newRow("location with the program") << "" << "LOC" << true << true << "LOC/MSINFO32.EXE";
    QTest::newRow("location without the program") << "" << "LOC" << false << true << "";
    QTest::newRow("nothing registered") << "" << "" << false << true << "";
}

void tst_frmAbout::sysInfoStartsTheRegisteredProgram() {
    QFETCH(QString, msinfoPath);
    QFETCH(QString, location);
    QFETCH(bool, programFileExists);
    QFETCH(bool, startSucceeds);
    QFETCH(QString, started);
    QTemporaryDir folder;
    if (programFileExists) {
        QFile program(folder.filePath(QStringLiteral("MSINFO32.EXE")));
        QVERIFY(program.open(QIODevice::WriteOnly));
    }
    // LOC stands in both columns for the temporary folder, so the expected path names the file
    // just created.
    location.replace(QStringLiteral("LOC"), folder.path());
    started.replace(QStringLiteral("LOC"), folder.path());
    RecordingDialogs d;
    d.startSucceeds = startSucceeds;
    if (!msinfoPath.isEmpty()) d.fakeRegistry.values[kMsinfo] = msinfoPath;
    if (!location.isEmpty()) d.fakeRegistry.values[kLocation] = location;
    frmAbout about(nullptr, d);
    about.show();
    QTest::mouseClick(about.cmdSysInfo, Qt::LeftButton);
    // Compares the last program started, or an empty string when none was.
    QCOMPARE(d.started.isEmpty() ? QString() : d.started.last(), started);
    // The message comes when nothing was started or the start failed: for "registered path fails
    // to start", started is "/opt/info" and startSucceeds is false, so one message is expected.
    bool shown = started.isEmpty() || !startSucceeds;
    QCOMPARE(d.messages.size(), size_t(shown ? 1 : 0));
    if (shown) {
        QCOMPARE(d.messages[0].text, kUnavailable);
        QCOMPARE(d.messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QVERIFY(about.isVisible());   // the dialog stays open
}

void tst_frmAbout::registryFileReadsKeysLaidOutLikeTheRegistry() {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("registry.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Section names carry the HKEY_LOCAL_MACHINE root before the key path; the second value is
    // quoted and must come back without its quotes.
    file.write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n"
               "PATH=/usr/bin/sysinfo, with  comma,x\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n"
               "QUOTED=\"/opt/a, b\"\n");
    file.close();
    RegistryFile registry(path);
    // Presetting "stale" shows that a found value replaces what the output held.
    QString value = QStringLiteral("stale");
    QVERIFY(registry.GetKeyValue(KeyRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                 QStringLiteral("PATH"), value));
    // A value with commas is one text, blanks and all.
    QCOMPARE(value, QStringLiteral("/usr/bin/sysinfo, with  comma,x"));
    QVERIFY(registry.GetKeyValue(KeyRoot::LocalMachine, QStringLiteral("SOFTWARE\\Other"), QStringLiteral("QUOTED"), value));
    QCOMPARE(value, QStringLiteral("/opt/a, b"));
    struct Miss { KeyRoot root; const char* key; const char* name; };
    // Misses cover a wrong root, an absent key and an absent value name; each must return false
    // and leave the output empty.
    for (Miss miss : {Miss{KeyRoot::CurrentUser, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"},
                      Miss{KeyRoot::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO"},
                      Miss{KeyRoot::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "OTHER"}}) {
        value = QStringLiteral("stale");
        QVERIFY(!registry.GetKeyValue(miss.root, QLatin1String(miss.key), QLatin1String(miss.name), value));
        QCOMPARE(value, QString());
    }
    // A file that does not exist makes every lookup fail.
    RegistryFile absent(folder.filePath(QStringLiteral("absent.ini")));
    QVERIFY(!absent.GetKeyValue(KeyRoot::LocalMachine, QStringLiteral("SOFTWARE"), QStringLiteral("PATH"), value));
}

QTEST_MAIN(tst_frmAbout)
#include "tst_frmAbout.moc"
