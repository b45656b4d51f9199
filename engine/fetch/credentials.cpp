/*
 * Holds the member ID and password, wiping the password's bytes on destruction and before each
 * copy-assignment. Also finds and vets the user's netrc file by its mode and owner, and reads a
 * password line from a descriptor with terminal echo turned off.
 */
#include "fetch/credentials.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/sjis.h"

namespace zenk::fetch {

namespace {

// Overwrites a string's bytes in a way the compiler may not drop as a dead store.
void Wipe(std::string& s) {
    if (!s.empty()) explicit_bzero(s.data(), s.size());
    // clear and shrink_to_fit then release the already zeroed buffer.
    s.clear();
    s.shrink_to_fit();
}

}  // namespace

Credentials::Credentials(std::string user, std::string password, CredentialSource source)
    : user_(std::move(user)), password_(std::move(password)), source_(source) {}

Credentials Credentials::FromNetrc(std::string netrcFile) {
    Credentials c;
    c.netrcFile_ = std::move(netrcFile);
    c.source_ = CredentialSource::Netrc;
    return c;
}

Credentials::~Credentials() { wipe(); }

Credentials::Credentials(const Credentials& other)
    : user_(other.user_), password_(other.password_), netrcFile_(other.netrcFile_), source_(other.source_) {}

Credentials& Credentials::operator=(const Credentials& other) {
    if (this != &other) {
        // The old password is wiped before the copy overwrites it; each copy wipes its own bytes
        // when it is destroyed.
        wipe();
        user_ = other.user_;
        password_ = other.password_;
        netrcFile_ = other.netrcFile_;
        source_ = other.source_;
    }
    return *this;
}

void Credentials::wipe() { Wipe(password_); }

std::u16string Credentials::sourceText() const {
    switch (source_) {
        case CredentialSource::None: return u"（会員IDとパスワードなし）";
        case CredentialSource::Given: return u"指定された会員IDとパスワード";
        case CredentialSource::Keyring: return u"キーリングに保存した会員IDとパスワード";
        case CredentialSource::Netrc: return FromUtf8(netrcFile_) + u" の会員IDとパスワード";
    }
    // Reached only for a value outside the enumerators.
    return u"";
}

std::string NetrcPath() {
    if (const char* netrc = std::getenv("NETRC"); netrc && *netrc) return netrc;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.netrc";
}

bool NetrcUsable(const std::string& path, std::u16string& problem) {
    problem.clear();
    struct stat st {};
    // Any stat failure, not only a missing file, gives false with `problem` left empty.
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        problem = FromUtf8(path) + u" はファイルではないので読みません。";
        return false;
    }
    // Any permission bit for group or others, even a lone execute bit, refuses the file.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        problem = FromUtf8(path) + u" は本人以外も読み書きできるので使いません。"
                                   u"パスワードを守るため chmod 600 " + FromUtf8(path) + u" としてください。";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        problem = FromUtf8(path) + u" は本人のファイルではないので使いません。";
        return false;
    }
    return true;
}

std::string ReadPasswordLine(int fd) {
    // Typed at a terminal, the password is not shown.
    termios saved{};
    const bool terminal = ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
        std::fputs("パスワード: ", stderr);
        std::fflush(stderr);
    }
    std::string line;
    line.reserve(256);   // grown in place, so no copy of a password is left behind in freed memory
    char c;
    while (true) {
        // Reads one byte at a time, so nothing past the line end is taken from the descriptor.
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        // End of input or a read error ends the line as it stands.
        if (n <= 0 || c == '\n') break;
        line += c;
    }
    if (terminal) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        // With echo off, the typed line end was not shown, so a newline is written here.
        std::fputs("\n", stderr);
    }
    // Drops the carriage return of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    c = 0;
    return line;
}

}  // namespace zenk::fetch
