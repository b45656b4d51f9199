/*
 * Keeps one running instance per user. handOff takes a lock file in the temp folder so that starts
 * at the same moment take turns, then tries to connect to the local server under the per-user
 * name. If a server answers, it sends the come-forward line and returns true. Otherwise it clears
 * any leftover socket and listens itself. The listening instance reads each connection, runs
 * comeForward_ when the line arrives, then hangs up. BringForward is the usual comeForward_
 * action.
 */
#include "SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>
#include <unistd.h>

namespace zenk {
namespace {

const QByteArray kComeForward = QByteArrayLiteral("come-forward\n");
constexpr int kWaitMs = 2000;

}  // namespace

QString InstanceName(const QString& appName) {
    // The user id makes the name per user: "zenk" for uid 1000 gives "zenk-1000".
    return appName + QStringLiteral("-") + QString::number(getuid());
}

SingleInstance::SingleInstance(QString name) : name_(std::move(name)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Matches the message without its newline. When no action was registered, the
                // caller is still hung up on.
                if (socket->readAll().contains(kComeForward.trimmed()) && comeForward_) comeForward_();
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::handOff() {
    // Two starts at the same moment take turns, so exactly one of them listens.
    QLockFile lock(QDir(QDir::tempPath()).filePath(name_ + QStringLiteral(".lock")));
    lock.setStaleLockTime(kWaitMs * 5);
    // The result is not checked: after 4000 ms without the lock the start goes on anyway. A lock
    // older than 10000 ms counts as stale.
    lock.tryLock(kWaitMs * 2);

    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(kWaitMs)) {
        socket.write(kComeForward);
        socket.waitForBytesWritten(kWaitMs);
        socket.waitForReadyRead(200);   // the running instance hangs up once it has acted
        socket.disconnectFromServer();
        return true;
    }
    // Nobody answers: any socket file under the name is a crashed instance's.
    QLocalServer::removeServer(name_);
    // The lock is still held here and is released when `lock` leaves scope on return, so a start
    // waiting for it connects to this server.
    server_.listen(name_);
    return false;
}

void BringForward(QWidget* mainWindow) {
    QWidget* window = QApplication::activeModalWidget();
    if (!window) window = mainWindow;
    if (!window) return;
    // The main window is restored too when a modal dialog is the one raised, because the dialog
    // belongs over it.
    for (QWidget* w : {mainWindow, window})
        if (w && w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace zenk
