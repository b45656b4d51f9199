// zenk-cli-keyring.so: the JRDB member's ID and password as the window saved them in the
// desktop's keyring, for zenk-cli fetch. QtKeychain answers through Qt's event loop, so
// the module starts a Qt Core application for the time of the call; zenk-cli itself
// never loads Qt.
#include <QCoreApplication>
#include <cstring>
#include <optional>
#include <string>

#include "Keyring.h"

// Hands the entry to zenk-cli; the buffers are wiped as soon as it returns.
using TakeEntry = void (*)(void* context, const char* user, unsigned long userSize, const char* password,
                           unsigned long passwordSize);

// 0: the entry was found and handed to `take`. 1: none (no keyring, no entry, or a problem
// written to `problem`, UTF-8, empty when there is nothing worth saying).
extern "C" __attribute__((visibility("default"))) int zenk_keyring_read(TakeEntry take, void* context,
                                                                       unsigned patienceSeconds, char* problem,
                                                                       unsigned problemSize) {
    if (problemSize > 0) problem[0] = '\0';
    static int argc = 1;
    static char name[] = "zenk-cli";
    static char* argv[] = {name, nullptr};
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance()) app.emplace(argc, argv);

    zenk::DesktopKeyring keyring{std::chrono::seconds(patienceSeconds)};
    std::string user, password;
    QString why;
    const bool found = keyring.read(user, password, why);
    if (found) take(context, user.data(), user.size(), password.data(), password.size());
    zenk::WipeSecret(password);
    if (!why.isEmpty() && problemSize > 0) {
        const QByteArray text = why.toUtf8();
        std::strncpy(problem, text.constData(), problemSize - 1);
        problem[problemSize - 1] = '\0';
    }
    return found ? 0 : 1;
}
