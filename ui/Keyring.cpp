#include "Keyring.h"

#include <qt6keychain/keychain.h>
#include <string.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace zenk {

namespace {

// What a keyring job answered.
struct Answer {
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString message;
    QByteArray data;   // the entry's text, for a read
};

// Starts `job` and waits for its answer, at most `patience`. A job that has not answered
// by then is left to end by itself (the keyring still holds a pointer to it) and removes
// itself when it does; its late answer is wiped unread.
std::shared_ptr<Answer> Run(QKeychain::Job* job, std::chrono::milliseconds patience) {
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    job->setAutoDelete(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [answer, waiting](QKeychain::Job* j) {
        answer->done = true;
        answer->error = j->error();
        answer->message = j->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j); read && j->error() == QKeychain::NoError)
            answer->data = read->binaryData();
        if (waiting) {
            waiting->quit();
        } else {
            WipeSecret(answer->data);
        }
    });
    QTimer::singleShot(patience, &loop, &QEventLoop::quit);
    job->start();
    if (!answer->done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (answer->done) {
        delete job;
    } else {
        job->setAutoDelete(true);
    }
    return answer;
}

// Whether the session offers a keyring at all (running, or started on demand): without
// one, a failed read is no news.
bool KeyringOnTheBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    for (const char* name : {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5", "org.kde.kwalletd"}) {
        const QString service = QLatin1String(name);
        if (bus.interface()->isServiceRegistered(service).value()) return true;
        if (activatable.isValid() && activatable.value().contains(service)) return true;
    }
    return false;
}

QString NoAnswerText() {
    return QStringLiteral("デスクトップのキーリングが応答しません。");
}

QString RefusedText() {
    return QStringLiteral("デスクトップのキーリングが使えません（ロックされたままか、利用が拒否されました）。");
}

}  // namespace

std::string KeyringEntryText(const std::string& user, const std::string& password) {
    std::string text;
    text.reserve(user.size() + 1 + password.size());
    text += user;
    text += '\n';
    text += password;
    return text;
}

bool SplitKeyringEntry(const std::string& text, std::string& user, std::string& password) {
    const size_t feed = text.find('\n');
    if (feed == std::string::npos || feed == 0) return false;
    user.assign(text, 0, feed);
    password.reserve(text.size() - feed);
    password.assign(text, feed + 1, std::string::npos);
    return true;
}

void WipeSecret(std::string& text) {
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

// Only a buffer of its own is wiped: one shared with another copy (the password field's
// text, say) still serves that copy, whose owner wipes or drops it; text in the program's
// read-only data (a literal) is no copy of anything typed.
void WipeSecret(QString& text) {
    if (!text.isEmpty() && text.data_ptr().isMutable() && !text.data_ptr().needsDetach())
        explicit_bzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void WipeSecret(QByteArray& bytes) {
    if (!bytes.isEmpty() && bytes.data_ptr().isMutable() && !bytes.data_ptr().needsDetach())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

bool DesktopKeyring::read(std::string& user, std::string& password, QString& problem) {
    problem.clear();
    if (!QDBusConnection::sessionBus().isConnected()) return false;
    auto* job = new QKeychain::ReadPasswordJob(QLatin1String(kKeyringService));
    job->setKey(QLatin1String(kKeyringKey));
    const std::shared_ptr<Answer> answer = Run(job, patience_);
    if (!answer->done) {
        problem = NoAnswerText();
        return false;
    }
    switch (answer->error) {
        case QKeychain::NoError: {
            std::string entry(answer->data.constData(), size_t(answer->data.size()));
            WipeSecret(answer->data);
            const bool ok = SplitKeyringEntry(entry, user, password);
            WipeSecret(entry);
            if (!ok) problem = QStringLiteral("デスクトップのキーリングの JRDB 会員情報が読めない形です。");
            return ok;
        }
        case QKeychain::EntryNotFound:
        case QKeychain::NoBackendAvailable:
            return false;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            problem = RefusedText();
            return false;
        default:
            if (KeyringOnTheBus()) problem = QStringLiteral("デスクトップのキーリングを読めません: ") + answer->message;
            return false;
    }
}

bool DesktopKeyring::save(const std::string& user, const std::string& password, QString& problem) {
    problem.clear();
    if (!QDBusConnection::sessionBus().isConnected()) {
        problem = QStringLiteral("デスクトップのキーリングがありません（D-Bus のセッションがありません）。");
        return false;
    }
    auto* job = new QKeychain::WritePasswordJob(QLatin1String(kKeyringService));
    job->setKey(QLatin1String(kKeyringKey));
    // Never the plain-text store QtKeychain offers where no keyring is: the password goes
    // to the keyring or nowhere.
    job->setInsecureFallback(false);
    std::string text = KeyringEntryText(user, password);
    QString data = QString::fromUtf8(text.data(), qsizetype(text.size()));
    WipeSecret(text);
    job->setTextData(data);
    WipeSecret(data);
    const std::shared_ptr<Answer> answer = Run(job, patience_);
    if (!answer->done) {
        problem = NoAnswerText();
        return false;
    }
    if (answer->error == QKeychain::NoError) return true;
    if (answer->error == QKeychain::AccessDenied || answer->error == QKeychain::AccessDeniedByUser) {
        problem = RefusedText();
    } else if (answer->error == QKeychain::NoBackendAvailable || !KeyringOnTheBus()) {
        problem = QStringLiteral("デスクトップのキーリングがありません。");
    } else {
        problem = QStringLiteral("デスクトップのキーリングに保存できません: ") + answer->message;
    }
    return false;
}

bool DesktopKeyring::remove(QString& problem) {
    problem.clear();
    if (!QDBusConnection::sessionBus().isConnected()) return true;   // no keyring, so no entry
    auto* job = new QKeychain::DeletePasswordJob(QLatin1String(kKeyringService));
    job->setKey(QLatin1String(kKeyringKey));
    job->setInsecureFallback(false);
    const std::shared_ptr<Answer> answer = Run(job, patience_);
    if (!answer->done) {
        problem = NoAnswerText();
        return false;
    }
    switch (answer->error) {
        case QKeychain::NoError:
        case QKeychain::EntryNotFound:
        case QKeychain::NoBackendAvailable:
            return true;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            problem = RefusedText();
            return false;
        default:
            if (!KeyringOnTheBus()) return true;
            problem = QStringLiteral("デスクトップのキーリングから削除できません: ") + answer->message;
            return false;
    }
}

}  // namespace zenk
