// The first start of the real zenk executable: on a folder without its tables the user is
// told so at once, with the way out. Each start runs on the offscreen platform in a home
// of its own (HOME, the XDG folders, TMPDIR for the single-instance socket); a probe that
// Qt loads into the program as a generic plugin reports the message box it shows.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "gui_test_base.h"

using namespace zenk::testing;

namespace {

// A start that has not shown its message within this time has hung.
constexpr int kStartLimitMs = 30000;

struct Started {
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QJsonObject box;       // the first message box shown; empty when none
    QByteArray errors;     // what the program wrote to stderr
};

// Starts zenk with `arguments` in a home of its own under `root` and waits for it to end.
Started Start(const QTemporaryDir& root, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_FONT_DPI"})
        env.remove(QLatin1String(name));
    const QString home = root.filePath(QStringLiteral("home"));
    const QString runtime = root.filePath(QStringLiteral("run"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TMPDIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(ZENK_PROBE_PLUGINS));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("zenkmessageprobe"));

    QProcess zenk;
    zenk.setProcessEnvironment(env);
    zenk.setWorkingDirectory(home);
    zenk.start(QStringLiteral(ZENK_EXE), arguments);
    Started s;
    if (!zenk.waitForStarted(kStartLimitMs)) return s;
    s.finished = zenk.waitForFinished(kStartLimitMs);
    if (!s.finished) {
        zenk.kill();
        zenk.waitForFinished(5000);
    }
    s.exitCode = zenk.exitCode();
    s.status = zenk.exitStatus();
    s.errors = zenk.readAllStandardError();
    const QByteArray first = zenk.readAllStandardOutput().split('\n').value(0);
    s.box = QJsonDocument::fromJson(first).object();
    return s;
}

}  // namespace

class tst_firststart : public QObject {
    Q_OBJECT
private slots:
    void aFolderWithoutTablesIsToldAtTheFirstStart_data();
    void aFolderWithoutTablesIsToldAtTheFirstStart();
};

void tst_firststart::aFolderWithoutTablesIsToldAtTheFirstStart_data() {
    QTest::addColumn<bool>("chosenFolder");       // --app-folder given, else the per-user folder
    QTest::addColumn<QStringList>("tablesThere");
    QTest::addColumn<QStringList>("named");       // the missing tables the message names first
    QTest::newRow("new user, per-user folder") << false << QStringList{}
                                                << QStringList{"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"};
    QTest::newRow("chosen folder, one table") << true << QStringList{"KIJUN.DAT"}
                                               << QStringList{"ZENK.DAT", "KISYU.DAT"};
}

void tst_firststart::aFolderWithoutTablesIsToldAtTheFirstStart() {
    QFETCH(bool, chosenFolder);
    QFETCH(QStringList, tablesThere);
    QFETCH(QStringList, named);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The per-user folder a first start makes, or one the user names.
    const QString folder = chosenFolder ? root.filePath(QStringLiteral("data"))
                                        : root.filePath(QStringLiteral("home/.local/share/zenk"));
    QStringList arguments;
    if (chosenFolder) {
        QVERIFY(QDir().mkpath(folder));
        arguments << QStringLiteral("--app-folder") << folder;
    }
    for (const QString& table : tablesThere) {
        QFile f(QDir(folder).filePath(table));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    const Started s = Start(root, arguments);
    QVERIFY2(s.finished, "zenk did not end: no message box came up, or it hung");
    QCOMPARE(s.status, QProcess::NormalExit);
    QVERIFY2(!s.box.isEmpty(), s.errors.constData());
    QCOMPARE(s.exitCode, 0);

    QCOMPARE(s.box.value("title").toString(), ProgramTitle());
    QCOMPARE(s.box.value("icon").toInt(), int(QMessageBox::Warning));
    const QString text = s.box.value("text").toString();
    const QString firstLine = text.section(u'\n', 0, 0);
    QVERIFY2(firstLine.contains(folder), qPrintable(text));
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        QVERIFY2(firstLine.contains(QLatin1String(table)) == named.contains(QLatin1String(table)),
                 qPrintable(QLatin1String(table) + QStringLiteral(" in: ") + text));
    QStringList buttons;
    for (const QJsonValue& b : s.box.value("buttons").toArray()) buttons << b.toString();
    QCOMPARE(buttons, (QStringList{"フォルダーを選ぶ(&F)...", "サンプルを開く(&S)", "JRDBからダウンロード(&W)...",
                                   "このまま続ける(&C)"}));
    // The per-user folder is made ready for archives even before its tables come.
    if (!chosenFolder)
        for (const char* sub : {"JraData", "WFILE", "KFILE"})
            QVERIFY2(QFileInfo(QDir(folder).filePath(QLatin1String(sub))).isDir(), sub);
}

QTEST_GUILESS_MAIN(tst_firststart)
#include "tst_firststart.moc"
