// The JRDB member's ID and password in the desktop's keyring: the Secret Service (GNOME
// keyring and the like), or KWallet on KDE, through QtKeychain. One entry, service "zenk",
// key "jrdb-member", holding the ID, a line feed and the password. Nothing of it is ever
// kept anywhere else: no settings, no file, no log, no message.
//
// Qt Core only (no widgets), so that zenk-cli's keyring module reads the same entry the
// same way.
#pragma once

#include <QString>
#include <chrono>
#include <string>

class QByteArray;

namespace zenk {

inline constexpr char kKeyringService[] = "zenk";
inline constexpr char kKeyringKey[] = "jrdb-member";

// The entry's text, and the entry read back; false when the text holds no line feed or
// no ID (an entry not written by us).
std::string KeyringEntryText(const std::string& user, const std::string& password);
bool SplitKeyringEntry(const std::string& text, std::string& user, std::string& password);

// Overwrites bytes that held a password, in a way the compiler may not drop.
void WipeSecret(std::string& text);
void WipeSecret(QString& text);
void WipeSecret(QByteArray& bytes);

// What the window asks of the keyring; tests answer it from memory (Dialogs::keyring).
class Keyring {
public:
    virtual ~Keyring() = default;
    // True with the saved ID and password. False when nothing was found; `problem` then
    // says why when that is worth telling (the keyring refused or did not answer), and is
    // empty when there is simply no keyring or no entry.
    virtual bool read(std::string& user, std::string& password, QString& problem) = 0;
    // Saves (replaces) the entry; false with the reason.
    virtual bool save(const std::string& user, const std::string& password, QString& problem) = 0;
    // Removes the entry; true when there is none afterwards (none before counts).
    virtual bool remove(QString& problem) = 0;
};

// The desktop's keyring. Each call waits for the keyring's answer in a local event loop
// (the window stays drawn), at most `patience`: a locked keyring asks the user to unlock
// it first.
class DesktopKeyring : public Keyring {
public:
    explicit DesktopKeyring(std::chrono::milliseconds patience = std::chrono::minutes(2)) : patience_(patience) {}
    bool read(std::string& user, std::string& password, QString& problem) override;
    bool save(const std::string& user, const std::string& password, QString& problem) override;
    bool remove(QString& problem) override;

private:
    std::chrono::milliseconds patience_;
};

}  // namespace zenk
