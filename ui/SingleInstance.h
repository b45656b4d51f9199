// Only one instance of the system runs per user: a later start asks the running one to
// come forward and ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace zenk {

// The per-user name the first instance listens on.
QString InstanceName(const QString& appName);

class SingleInstance : public QObject {
public:
    explicit SingleInstance(QString name);

    // Asks a running instance to come forward. True when one answered: this start ends.
    // Otherwise this instance listens from now on; a socket left behind by an instance
    // that crashed is replaced.
    bool handOff();

    // What to do when a later start asks: bring the window forward.
    void onComeForward(std::function<void()> action) { comeForward_ = std::move(action); }

private:
    QString name_;
    QLocalServer server_;
    std::function<void()> comeForward_;
};

// The window the user last worked in, brought to the front: an open modal dialog if there
// is one, else the main window, restored when minimized.
void BringForward(QWidget* mainWindow);

}  // namespace zenk
