/*
 * Starts the program from a temporary folder and checks four things: a second start hands over to
 * the running one and ends with code 0, the running instance's minimized window comes forward
 * restored, an open modal dialog comes forward with its window, and a socket file left with nobody
 * listening does not block the next start. Sandbox points TMPDIR, HOME and the XDG folders of each
 * child at its own folder, and the test waits for the running instance's socket file at
 * socketPath(). Stop asks a child to end and kills it after five seconds.
 */
#include <QDialog>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "SingleInstance.h"

using namespace zenk;

namespace {

// Every start in these tests meets only the instances of its own temporary folder, and
// keeps its settings and runtime files there too.
struct Sandbox {
    Sandbox() {
        // The test process's own TMPDIR is saved and changed too, so a SingleInstance made in this
        // process shares the path with the children started from the same box.
        saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", dir.path().toUtf8());
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QLatin1String(name), dir.path());
        // Offscreen, so the children open their windows without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // The process's own temporary folder again (tests/sandbox.cpp's).
    ~Sandbox() { qputenv("TMPDIR", saved); }
    QString socketPath() const { return dir.filePath(InstanceName(QStringLiteral("zenk"))); }
    void start(QProcess& p) const {
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZENK_EXE), {QStringLiteral("--app-folder"), dir.path()});
        QVERIFY(p.waitForStarted());
    }
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QByteArray saved;
};

void Stop(QProcess& p) {
    p.terminate();
    if (!p.waitForFinished(5000)) p.kill();
}

}  // namespace

class tst_SingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsOverAndEnds();
    void runningInstanceComesForwardRestored();
    void openDialogComesForwardFirst();
    void staleSocketDoesNotBlockTheNextStart();
};

void tst_SingleInstance::secondStartHandsOverAndEnds() {
    Sandbox box;
    QProcess first, second;
    box.start(first);
    // The second is started only once the first has its socket file, so it has an instance to hand
    // over to.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(box.socketPath()), 10000);
    box.start(second);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    Stop(first);
}

void tst_SingleInstance::runningInstanceComesForwardRestored() {
    Sandbox box;
    QMainWindow window;
    // The window is minimized first, so that after the hand-over the test can see that
    // BringForward restored it.
    window.showMinimized();
    SingleInstance instance(InstanceName(QStringLiteral("zenk")));
    int asked = 0;
    instance.onComeForward([&] { ++asked; BringForward(&window); });
    QVERIFY(!instance.handOff());   // nobody runs: this one listens

    QProcess later;
    box.start(later);
    // The later start asks exactly once, and it ends with code 0 after asking.
    QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 10000);
    QVERIFY(!window.isMinimized());
    QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 10000);
    QCOMPARE(later.exitCode(), 0);
}

void tst_SingleInstance::openDialogComesForwardFirst() {
    QMainWindow window;
    window.show();
    QDialog dialog(&window);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // The window itself is shown normally and only the modal dialog is minimized, so the check is
    // that BringForward on the window also restores the dialog.
    dialog.setWindowState(Qt::WindowMinimized);
    BringForward(&window);
    QVERIFY(!dialog.isMinimized());
    QVERIFY(dialog.isVisible());
}

void tst_SingleInstance::staleSocketDoesNotBlockTheNextStart() {
    Sandbox box;
    // What a crashed instance leaves: a socket file nobody listens on.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QByteArray path = box.socketPath().toUtf8();
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    // Binding creates the socket file, and closing it without listen leaves a file with no
    // listener behind it.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    QVERIFY(QFile::exists(box.socketPath()));

    QProcess first, second;
    box.start(first);
    // waitForFinished gives false if the process still runs after 1.5 s, so the first start did
    // not take the stale file for a running instance.
    QVERIFY(!first.waitForFinished(1500));   // it keeps running with its window
    box.start(second);
    // The second then hands over to the first, which shows that the first took over the socket
    // path.
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    Stop(first);
}

QTEST_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
