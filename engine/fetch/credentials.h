// The JRDB member's ID and password, and where they came from. The password is handed to
// the HTTP library in memory only: never to an argument list, a message, a log or a file
// of ours; its bytes are wiped when the credentials go.
#pragma once

#include <string>

namespace zenk::fetch {

enum class CredentialSource {
    None,       // nothing found: every request goes without authentication
    Given,      // --user with --password-stdin, or typed into the window
    Keyring,    // the desktop keyring, where the window saved them
    Netrc,      // the user's own ~/.netrc, read by the HTTP library itself
};

class Credentials {
public:
    Credentials() = default;
    Credentials(std::string user, std::string password, CredentialSource source);
    // The entry of `netrcFile` for the host asked, read by the HTTP library.
    static Credentials FromNetrc(std::string netrcFile);
    ~Credentials();
    Credentials(const Credentials& other);
    Credentials& operator=(const Credentials& other);

    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    const std::string& netrcFile() const { return netrcFile_; }
    CredentialSource source() const { return source_; }
    bool empty() const { return source_ == CredentialSource::None; }
    // Where they came from, in Japanese, for the message that says they were refused
    // ("--user と標準入力のパスワード", "キーリング", "~/.netrc").
    std::u16string sourceText() const;

private:
    void wipe();
    std::string user_, password_, netrcFile_;
    CredentialSource source_ = CredentialSource::None;
};

// The user's netrc: $NETRC when set (curl's and wget's own convention), else ~/.netrc.
std::string NetrcPath();

// Whether `path` may be used: true when it exists and no one but its owner can read or
// write it. A netrc others can read is refused (as ssh refuses such a key), with the
// Japanese reason in `problem`; a missing one gives false with `problem` empty.
bool NetrcUsable(const std::string& path, std::u16string& problem);

// The first line read from `fd`, without its line end: the password piped to
// --password-stdin, or typed at the terminal without being shown. Empty when there is none.
std::string ReadPasswordLine(int fd);

}  // namespace zenk::fetch
