#include "unlha.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "paths.h"
#include "text.h"

namespace zenk {

namespace {

// ---- Command line ---------------------------------------------------------------------

struct Argument {
    std::string text;       // Shift_JIS bytes, quotes removed
    bool quoted = false;    // a quoted "-name" is a path, never a switch
};

// Splits at blanks outside double quotes. Shift_JIS trail bytes never take the values of
// a blank or a quote, so the bytes can be scanned one by one.
bool SplitCommandLine(std::string_view line, std::vector<Argument>& args) {
    Argument cur;
    bool inQuotes = false, inArg = false;
    for (char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            cur.quoted = inArg = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (inArg) args.push_back(cur);
            cur = Argument();
            inArg = false;
        } else {
            cur.text += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(cur);
    return !inQuotes;
}

// The command line is Shift_JIS; the file system takes UTF-8.
std::string NativePath(const std::string& sjis) { return ToUtf8(FromSjis(sjis)); }

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The archive as the LHA tools find it: ".lzh" added to a name without an extension, and
// a name stored in another letter case (archives come from DOS and Windows) accepted.
std::string ArchivePath(std::string path) {
    size_t slash = path.rfind(kSep);
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find('.') == std::string::npos) {
        name += ".lzh";
        path += ".lzh";
    }
    if (IsRegularFile(path)) return path;
    std::string found = FindNoCase(folder, name);
    return IsRegularFile(found) ? found : path;
}

// ---- Output text ----------------------------------------------------------------------

class Report {
public:
    void line(std::u16string_view text) { bytes_ += ToSjis(text); bytes_ += '\n'; }
    // A name as it stands in the archive or on the command line, already in bytes.
    void line(std::u16string_view before, const std::string& name, std::u16string_view after = u"") {
        bytes_ += ToSjis(before);
        bytes_ += name;
        bytes_ += ToSjis(after);
        bytes_ += '\n';
    }

    // Copies at most size bytes including the terminating zero, never splitting a
    // double-byte character.
    void copyTo(char* out, uint32_t size) const {
        if (!out || size == 0) return;
        size_t n = 0;
        while (n < bytes_.size()) {
            auto b = static_cast<unsigned char>(bytes_[n]);
            size_t len = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
            if (n + len > size - 1 || n + len > bytes_.size()) break;
            n += len;
        }
        std::memcpy(out, bytes_.data(), n);
        out[n] = '\0';
    }

private:
    std::string bytes_;
};

// ---- Extraction -----------------------------------------------------------------------

// Files extracted so far, each under a temporary name in the destination. They take
// their real names only once the whole archive has come out intact; until then, and
// whatever happens, no half file stands under a real name.
class PendingFiles {
public:
    ~PendingFiles() {
        for (auto& f : files_) unlink(f.temp.c_str());
    }
    void add(std::string temp, std::string target) { files_.push_back({std::move(temp), std::move(target)}); }
    // Renames every file into place; false at the first that cannot be.
    bool commit() {
        while (!files_.empty()) {
            auto& f = files_.front();
            if (rename(f.temp.c_str(), f.target.c_str()) != 0) return false;
            files_.erase(files_.begin());
        }
        return true;
    }

private:
    struct File { std::string temp, target; };
    std::vector<File> files_;
};

// Entries are placed by base name only; a name that tries to climb out of the
// destination or starts at the root is refused outright rather than flattened.
bool UnsafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true;                  // drive letter
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

std::string BaseName(std::string_view name) {
    size_t slash = name.find_last_of('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns) {
    if (patterns.empty()) return true;
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
        return fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    });
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

enum class EntryResult { Extracted, Damaged, WriteFailed, TooLarge };

// Copies the current entry's data into a new temporary file in the destination.
EntryResult ExtractEntry(archive* a, const std::string& dest, std::string& temp) {
    temp = JoinPath(dest, ".unlha-XXXXXX");
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        temp.clear();
        return EntryResult::WriteFailed;
    }
    fchmod(fd, 0644);
    std::vector<char> buf(64 * 1024);
    int64_t total = 0;
    EntryResult result = EntryResult::Extracted;
    for (;;) {
        la_ssize_t n = archive_read_data(a, buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0) { result = EntryResult::Damaged; break; }        // CRC error, truncation
        total += n;
        if (total > kUnlhaMaxEntryBytes) { result = EntryResult::TooLarge; break; }
        if (!WriteAll(fd, buf.data(), size_t(n))) { result = EntryResult::WriteFailed; break; }
    }
    if (close(fd) != 0 && result == EntryResult::Extracted) result = EntryResult::WriteFailed;
    if (result != EntryResult::Extracted) {
        unlink(temp.c_str());
        temp.clear();
    }
    return result;
}

struct ArchiveCloser {
    archive* a;
    ~ArchiveCloser() { archive_read_free(a); }
};

// archiveText and destText are the command line's own Shift_JIS forms, for the report.
int Extract(const std::string& archivePath, const std::string& archiveText, const std::string& dest,
            const std::string& destText, const std::vector<std::string>& patterns, Report& out) {
    int fd = open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.line(u"書庫を開けません: ", archiveText);
        return kUnlhaArchiveMissing;
    }
    // libarchive reads from the descriptor; closing it stays ours, after the reader.
    struct FdCloser { int fd; ~FdCloser() { close(fd); } } fdCloser{fd};
    archive* a = archive_read_new();
    ArchiveCloser closer{a};
    archive_read_support_format_lha(a);
    archive_read_support_filter_none(a);
    if (archive_read_open_fd(a, fd, 64 * 1024) != ARCHIVE_OK) {
        out.line(u"LZH 書庫ではありません: ", archiveText);
        return kUnlhaArchiveDamaged;
    }

    PendingFiles pending;
    std::vector<std::string> extracted;
    bool refused = false;
    for (;;) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            out.line(u"書庫が壊れています: ", archiveText);
            return kUnlhaArchiveDamaged;
        }
        const char* raw = archive_entry_pathname(entry);
        std::string name = raw ? raw : "";
        auto type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) continue;                   // folders are never made
        std::string base = BaseName(name);
        if (type != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
            UnsafeName(name) || base.empty() || base == "." || base == "..") {
            out.line(u"展開しません (書庫の外を指す名前): ", name);
            refused = true;
            continue;
        }
        if (!MatchesAny(base, patterns)) continue;
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > kUnlhaMaxEntryBytes) {
            out.line(u"展開しません (大きすぎます): ", name);
            refused = true;
            continue;
        }
        std::string temp;
        switch (ExtractEntry(a, dest, temp)) {
        case EntryResult::Extracted:
            // A file already there in another letter case is the one to replace, as on
            // the file systems these archives were made for.
            pending.add(temp, FindNoCase(dest, base));
            extracted.push_back(base);
            break;
        case EntryResult::TooLarge:
            out.line(u"展開しません (大きすぎます): ", name);
            refused = true;
            break;
        case EntryResult::Damaged:
            out.line(u"", name, u"  データが壊れています (CRC エラーまたは途中で切れています)");
            out.line(u"書庫のファイルは一つも展開しませんでした");
            return kUnlhaArchiveDamaged;
        case EntryResult::WriteFailed:
            out.line(u"", name, u"  書き込みできません");
            return kUnlhaWriteFailed;
        }
    }
    if (!pending.commit()) {
        out.line(u"書き込みできません: ", destText);
        return kUnlhaWriteFailed;
    }
    for (const auto& name : extracted) out.line(u"", name, u"  展開");
    return refused ? kUnlhaEntryRefused : kUnlhaOk;
}

int RunCommand(const char* szCmdLine, Report& out) {
    std::vector<Argument> args;
    if (!szCmdLine || !SplitCommandLine(szCmdLine, args) || args.empty()) {
        out.line(u"コマンドラインが正しくありません");
        return kUnlhaBadCommand;
    }
    if (args[0].text != "e" && args[0].text != "E") {
        out.line(u"使えないコマンドです: ", args[0].text);
        return kUnlhaBadCommand;
    }
    std::vector<std::string> operands;   // Shift_JIS
    for (size_t i = 1; i < args.size(); ++i) {
        if (!args[i].quoted && args[i].text.starts_with('-')) continue;   // -cmn and the like
        operands.push_back(args[i].text);
    }
    if (operands.empty() || operands[0].empty()) {
        out.line(u"書庫の名前がありません");
        return kUnlhaBadCommand;
    }

    std::string archivePath = ArchivePath(NativePath(operands[0]));
    std::string dest = ".";
    size_t firstPattern = 1;
    if (operands.size() > 1) {
        std::string candidate = NativePath(operands[1]);
        // Name patterns never hold a separator, so anything that does is the destination,
        // even when it does not exist: that must fail, not extract somewhere else.
        if (candidate.find(kSep) != std::string::npos || IsDirectory(candidate)) {
            dest = candidate;
            firstPattern = 2;
        }
    }
    std::vector<std::string> patterns;
    for (size_t i = firstPattern; i < operands.size(); ++i) patterns.push_back(NativePath(operands[i]));

    if (!IsRegularFile(archivePath)) {
        out.line(u"書庫が見つかりません: ", operands[0]);
        return kUnlhaArchiveMissing;
    }
    std::string destText = firstPattern == 2 ? operands[1] : std::string(".");
    if (!IsDirectory(dest)) {
        out.line(u"展開先のフォルダがありません: ", destText);
        return kUnlhaWriteFailed;
    }
    return Extract(archivePath, operands[0], dest, destText, patterns, out);
}

}  // namespace

int Unlha(intptr_t, const char* szCmdLine, char* szOutput, uint32_t dwSize) {
    Report out;
    int result;
    try {
        result = RunCommand(szCmdLine, out);
    } catch (...) {                    // an entry point of a library never throws
        out = Report();
        out.line(u"展開できませんでした");
        result = kUnlhaWriteFailed;
    }
    try {
        out.copyTo(szOutput, dwSize);
    } catch (...) {
    }
    return result;
}

void UnLha::ExecuteCmd(const std::u16string& sCmd, intptr_t hWnd) {
    // A step that fails is passed over, so the caller always gets LastError and Message.
    Message.clear();
    std::string buffer(2048, ' ');
    std::string cmd;
    try {
        cmd = ToSjis(sCmd);
    } catch (...) {
    }
    int result = kUnlhaNotCalled;
    if (entry_) {
        try {
            result = entry_(hWnd, cmd.c_str(), buffer.data(), uint32_t(buffer.size() - 1));
        } catch (...) {
            result = kUnlhaNotCalled;
        }
    }
    LastError = static_cast<int16_t>(result);
    if (result != 0 && LastError == 0) LastError = -1;        // never turn a failure into 0
    try {
        size_t end = buffer.find('\0');
        if (end != std::string::npos) buffer.resize(end);
        std::u16string text = FromSjis(buffer);
        if (text.find(u'\n') == std::u16string::npos) {
            Message = text;
        } else {
            for (char16_t c : text) {
                if (c == u'\n') Message += u'\r';
                Message += c;
            }
        }
    } catch (...) {
    }
}

}  // namespace zenk
