#include "folder/unlha.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "folder/names.h"
#include "folder/paths.h"
#include "text/text.h"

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
        name += kArchiveExtension;
        path += kArchiveExtension;
    }
    if (IsRegularFile(path)) return path;
    std::string found = FindNoCase(folder, name);
    return IsRegularFile(found) ? found : path;
}

// ---- Output text ----------------------------------------------------------------------

class Report {
public:
    void line(std::u16string_view text) { bytes_ += ToSjis(text); bytes_ += '\n'; }
    // A line already in Shift_JIS.
    void bytes(const std::string& sjis) { bytes_ += sjis; bytes_ += '\n'; }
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

// ---- Extraction to a folder -------------------------------------------------------------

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

// Writes each file under a temporary name in the destination. The files take their real
// names only in commit(), once the whole archive came out intact; until then, and
// whatever happens, no half file stands under a real name.
class FolderSink : public ExtractSink {
public:
    FolderSink(std::string dest, const std::vector<std::string>& patterns)
        : dest_(std::move(dest)), patterns_(patterns) {}
    ~FolderSink() override {
        drop();
        discard();
    }

    bool wants(const std::string& base) override { return MatchesAny(base, patterns_); }
    bool begin(const std::string& base) override {
        drop();
        temp_ = JoinPath(dest_, ".unlha-XXXXXX");
        fd_ = mkstemp(temp_.data());
        if (fd_ < 0) {
            temp_.clear();
            return false;
        }
        fchmod(fd_, 0644);
        base_ = base;
        return true;
    }
    bool write(const char* data, size_t size) override { return WriteAll(fd_, data, size); }
    bool end(bool keep) override {
        if (!keep) {
            drop();
            return true;
        }
        bool closed = close(fd_) == 0;
        fd_ = -1;
        if (!closed) {
            drop();
            return false;
        }
        // A file already there in another letter case is the one to replace, as on the
        // file systems these archives were made for.
        files_.push_back({temp_, FindNoCase(dest_, base_)});
        temp_.clear();
        return true;
    }
    void discard() override {
        drop();
        for (auto& f : files_) unlink(f.temp.c_str());
        files_.clear();
    }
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
    // The file begun, if any, goes.
    void drop() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        if (!temp_.empty()) unlink(temp_.c_str());
        temp_.clear();
    }
    struct File { std::string temp, target; };
    std::string dest_;
    const std::vector<std::string>& patterns_;
    std::vector<File> files_;
    std::string temp_, base_;
    int fd_ = -1;
};

// archiveText and destText are the command line's own Shift_JIS forms, for the report.
int Extract(const std::string& archivePath, const std::string& archiveText, const std::string& dest,
            const std::string& destText, const std::vector<std::string>& patterns, Report& out) {
    MappedFile archive(archivePath);
    if (!archive.opened()) {
        out.line(u"書庫を開けません: ", archiveText);
        return kUnlhaArchiveMissing;
    }
    FolderSink sink(dest, patterns);
    ExtractResult result = DecodeArchive(archive.bytes(), sink);
    if (result.code == kUnlhaOk || result.code == kUnlhaEntryRefused) {
        if (!sink.commit()) {
            out.line(u"書き込みできません: ", destText);
            return kUnlhaWriteFailed;
        }
    }
    for (const ExtractNote& note : result.notes) out.bytes(NoteText(note));
    if (result.code == kUnlhaArchiveDamaged) {
        out.line(u"", archiveText, u"  書庫が壊れています");
        out.line(u"書庫のファイルは一つも展開しませんでした");
    }
    return result.code;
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

int Unlha(const char* szCmdLine, char* szOutput, uint32_t dwSize) {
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

void UnLha::ExecuteCmd(const std::u16string& sCmd) {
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
            result = entry_(cmd.c_str(), buffer.data(), uint32_t(buffer.size() - 1));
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
