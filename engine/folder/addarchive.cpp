#include "folder/addarchive.h"

#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "folder/extract.h"
#include "folder/meetings.h"
#include "folder/names.h"
#include "folder/paths.h"
#include "folder/reportfiles.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace zenk {
namespace {

std::u16string CannotCopyText() { return NameText(kArchiveFolder) + u" にコピーできません。"; }

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind(kSep);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary folder inside JraData, removed with everything in it when it goes out of
// scope. Inside JraData, so the finished copy reaches its name by a rename on the same
// file system; a folder, so the archive list never shows it.
class StagingFolder {
public:
    explicit StagingFolder(const std::string& jraData) {
        std::string pattern = JoinPath(jraData, ".adding-XXXXXX");
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~StagingFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Copies `from` to the new file `to` and flushes it to the disk.
bool CopyFile(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    if (out >= 0) ok = fsync(out) == 0 && ok, ok = close(out) == 0 && ok;
    close(in);
    return ok;
}

// Renames without replacing; false when `to` exists.
bool RenameNew(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that flag: a link fails on an existing name just the same.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

// The archive of `key` already in JraData, any letter case; "" when there is none.
std::string ExistingArchive(const std::string& appFolder, const std::u16string& key) {
    for (const std::string& file : ArchiveFiles(appFolder))
        if (SameKey(RemoveExtension(FromUtf8(file)), key)) return JoinPath(JoinPath(appFolder, kArchiveFolder), file);
    return {};
}

// The name check and the state of JraData; status Added when the name is good and the key
// is new.
AddResult CheckName(const std::string& file, const std::string& appFolder) {
    AddResult r;
    const std::string name = BaseName(file);
    const size_t dot = name.rfind('.');
    r.key = FromUtf8(dot == std::string::npos ? name : name.substr(0, dot));
    const std::string jraData = JoinPath(appFolder, kArchiveFolder);
    if (dot == std::string::npos || strcasecmp(name.c_str() + dot, kArchiveExtension) != 0 || !IsValidArchiveKey(r.key)) {
        r.status = AddStatus::BadName;
        r.reason = u"ファイル名がアーカイブキー（開催日 6 桁と場所 1 桁の 7 文字）に " + NameText(kArchiveExtension) +
                   u" を付けた形ではありません。";
        return r;
    }
    r.target = ExistingArchive(appFolder, r.key);
    std::error_code ec;
    if (!r.target.empty() && fs::equivalent(file, r.target, ec)) {
        r.status = AddStatus::AlreadyThere;
        r.reason = NameText(kArchiveFolder) + u" にあるアーカイブそのものです。";
        return r;
    }
    if (!r.target.empty()) {
        r.status = AddStatus::Exists;
        r.reason = u"同じキーのアーカイブが " + NameText(kArchiveFolder) + u" にあります。";
        return r;
    }
    r.target = JoinPath(jraData, name);
    r.status = AddStatus::Added;
    return r;
}

// Takes the meeting files of `archive` out into memory, as a prediction does, and tells
// what is wrong with it; "" when both came out intact.
std::u16string CheckContent(const std::string& archive) {
    MeetingFiles files;
    const ExtractResult result = ExtractMeetingFiles(archive, files);
    if (result.code == kUnlhaArchiveMissing) return u"ファイルを読めません。";
    if (result.code != kUnlhaOk) return u"LZH アーカイブとして読めません（壊れているか、LZH ではありません）。";
    std::u16string missing;
    for (auto [name, present] : {std::pair{kRaceCardFile, files.hasRaceCard}, std::pair{kHorseFile, files.hasHorses}}) {
        if (present) continue;
        if (!missing.empty()) missing += u"、";
        missing += FromUtf8(name);
    }
    if (!missing.empty()) return u"開催のデータ " + missing + u" が入っていません。";
    return {};
}

// The result of a content check as a status and its reason.
AddResult Classified(AddResult r, const std::u16string& problem) {
    if (!problem.empty()) {
        r.status = problem == u"ファイルを読めません。" ? AddStatus::Unreadable
                   : problem.find(u"LZH") != std::u16string::npos ? AddStatus::NotArchive
                                                                  : AddStatus::NoMeetingData;
        r.reason = problem;
    }
    return r;
}

// The content check over a private copy; the copy is left at `copy` for the caller.
AddResult CheckCopy(const std::string& file, AddResult r, const std::string& copy) {
    if (!CopyFile(file, copy)) {
        struct stat st;
        bool readable = access(file.c_str(), R_OK) == 0 && stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        r.status = readable ? AddStatus::CopyFailed : AddStatus::Unreadable;
        r.reason = readable ? CannotCopyText() : u"ファイルを読めません。";
        return r;
    }
    return Classified(r, CheckContent(copy));
}

}  // namespace

AddResult CheckArchive(const std::string& file, const std::string& appFolder) {
    AddResult r = CheckName(file, appFolder);
    if (r.status != AddStatus::Added && r.status != AddStatus::Exists) return r;
    return Classified(r, CheckContent(file));
}

AddResult AddArchive(const std::string& file, const std::string& appFolder, bool replace) {
    AddResult r = CheckName(file, appFolder);
    if (r.status == AddStatus::Exists && replace) r.status = AddStatus::Replaced;
    if (r.status != AddStatus::Added && r.status != AddStatus::Replaced) return r;
    const std::string jraData = JoinPath(appFolder, kArchiveFolder);
    std::error_code ec;
    fs::create_directories(jraData, ec);
    StagingFolder staging(jraData);
    if (staging.path().empty()) {
        r.status = AddStatus::CopyFailed;
        r.reason = CannotCopyText();
        return r;
    }
    const std::string copy = JoinPath(staging.path(), std::string("archive") + kArchiveExtension);
    r = CheckCopy(file, r, copy);
    if (!r.taken()) return r;
    bool moved = r.status == AddStatus::Replaced ? rename(copy.c_str(), r.target.c_str()) == 0
                                                 : RenameNew(copy, r.target);
    if (!moved) {
        bool exists = r.status == AddStatus::Added && errno == EEXIST;
        r.status = exists ? AddStatus::Exists : AddStatus::CopyFailed;
        r.reason = exists ? u"同じキーのアーカイブが " + NameText(kArchiveFolder) + u" にあります。" : CannotCopyText();
        return r;
    }
    // The new name on the disk too: without it a power cut could leave JraData without
    // the archive the user was told was added.
    std::string ignored;
    DefaultReportStore().syncFolder(jraData, ignored);
    return r;
}

}  // namespace zenk
