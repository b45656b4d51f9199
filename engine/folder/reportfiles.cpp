#include "folder/reportfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "folder/meetings.h"
#include "folder/names.h"
#include "folder/paths.h"
#include "folder/runlock.h"
#include "text/text.h"

namespace zenk {

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind(kSep);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string(1, kSep) : path.substr(0, slash);
}

std::string Reason(int error) { return std::strerror(error); }

// Writes all bytes to an open file; false with the reason when the disk takes no more.
bool WriteAll(int fd, std::string_view bytes, std::string& error) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = Reason(n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

// A file system that keeps nothing to sync for this kind of file says so; that is no
// failure of the report.
bool NothingToSync(int error) { return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace

bool ReportStore::exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool ReportStore::writeWhole(const std::string& path, std::string_view bytes, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    if (!WriteAll(fd, bytes, error)) {
        ::close(fd);
        return false;
    }
    // The data start for the disk now, without waiting: the sync that follows finds them
    // on their way, and one flush of the disk serves both reports.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(fd) != 0) {
        error = Reason(errno);
        return false;
    }
    return true;
}

bool ReportStore::sync(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    const bool ok = ::fdatasync(fd) == 0 || NothingToSync(errno);
    if (!ok) error = Reason(errno);
    ::close(fd);
    return ok;
}

bool ReportStore::link(const std::string& from, const std::string& to, std::string& error) {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) return true;
    error = Reason(errno);
    return false;
}

bool ReportStore::copy(const std::string& from, const std::string& to, std::string& error) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = Reason(errno);
        return false;
    }
    struct stat st;
    const mode_t mode = ::fstat(in, &st) == 0 ? (st.st_mode & 0777) : 0644;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (out < 0) {
        error = Reason(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = Reason(errno);
            ok = false;
        }
        if (n <= 0 || !(ok = WriteAll(out, std::string_view(buffer, size_t(n)), error))) break;
    }
    if (ok && ::fdatasync(out) != 0 && !NothingToSync(errno)) {
        error = Reason(errno);
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        error = Reason(errno);
        ok = false;
    }
    ::close(in);
    return ok;
}

bool ReportStore::rename(const std::string& from, const std::string& to, std::string& error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = Reason(errno);
    return false;
}

void ReportStore::remove(const std::string& path) { ::unlink(path.c_str()); }

bool ReportStore::syncFolder(const std::string& folder, std::string& error) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || NothingToSync(errno);
    if (!ok) error = Reason(errno);
    ::close(fd);
    return ok;
}

ReportStore& DefaultReportStore() {
    static ReportStore store;
    return store;
}

bool MemoryReportStore::exists(const std::string& path) { return files.count(path) != 0; }

bool MemoryReportStore::writeWhole(const std::string& path, std::string_view bytes, std::string&) {
    files[path] = std::string(bytes);
    return true;
}

bool MemoryReportStore::sync(const std::string&, std::string&) { return true; }

bool MemoryReportStore::link(const std::string& from, const std::string& to, std::string& error) {
    return copy(from, to, error);
}

bool MemoryReportStore::copy(const std::string& from, const std::string& to, std::string& error) {
    auto it = files.find(from);
    if (it == files.end()) {
        error = Reason(ENOENT);
        return false;
    }
    files[to] = it->second;
    return true;
}

bool MemoryReportStore::rename(const std::string& from, const std::string& to, std::string& error) {
    auto it = files.find(from);
    if (it == files.end()) {
        error = Reason(ENOENT);
        return false;
    }
    std::string bytes = std::move(it->second);
    files.erase(it);
    files[to] = std::move(bytes);
    return true;
}

void MemoryReportStore::remove(const std::string& path) { files.erase(path); }

bool MemoryReportStore::syncFolder(const std::string&, std::string&) { return true; }

std::string TemporaryReportPath(const std::string& finalPath) {
    size_t slash = finalPath.rfind(kSep);
    std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    return folder + ".~" + name + "." + std::to_string(::getpid()) + ".tmp";
}

namespace {

// ---- Leftovers of a cut-off run --------------------------------------------------------

enum class LeftoverKind { New, Kept, Back };

struct Leftover {
    std::string report;   // the name of the report it was made for
    LeftoverKind kind;
};

// ".~<report>.<pid>.tmp", with ".old" or ".back" after it for the old K; nothing else.
std::optional<Leftover> ParseLeftover(std::string_view file) {
    if (file.substr(0, 2) != ".~") return std::nullopt;
    LeftoverKind kind = LeftoverKind::New;
    if (EndsWith(file, ".old")) {
        kind = LeftoverKind::Kept;
        file.remove_suffix(4);
    } else if (EndsWith(file, ".back")) {
        kind = LeftoverKind::Back;
        file.remove_suffix(5);
    }
    if (!EndsWith(file, ".tmp")) return std::nullopt;
    file.remove_suffix(4);
    const size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot <= 2 || dot + 1 == file.size()) return std::nullopt;
    for (char c : file.substr(dot + 1))
        if (c < '0' || c > '9') return std::nullopt;
    return Leftover{std::string(file.substr(2, dot - 2)), kind};
}

// The names in a folder, sorted; none when it cannot be read.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool SameName(std::string_view a, std::string_view b) { return SameKey(FromUtf8(a), FromUtf8(b)); }

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind(kSep);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The hidden files of one meeting's replacement, by what they hold.
struct Leftovers {
    std::vector<std::string> wNew;    // the new W, not yet in place
    std::vector<std::string> kNew;    // the new K, not yet in place
    std::vector<std::string> kKept;   // the old K under a second name
    std::vector<std::string> other;   // an old K halfway back, or anything else of this kind
    bool empty() const { return wNew.empty() && kNew.empty() && kKept.empty() && other.empty(); }
};

Leftovers FindLeftovers(const std::string& wPath, const std::string& kPath) {
    Leftovers left;
    auto scan = [&left](const std::string& report, bool isK) {
        const std::string folder = Folder(report);
        const std::string name = BaseName(report);
        for (const std::string& file : Names(folder)) {
            std::optional<Leftover> l = ParseLeftover(file);
            if (!l || !SameName(l->report, name)) continue;
            const std::string path = JoinPath(folder, file);
            if (l->kind == LeftoverKind::New) (isK ? left.kNew : left.wNew).push_back(path);
            else if (l->kind == LeftoverKind::Kept && isK) left.kKept.push_back(path);
            else left.other.push_back(path);
        }
    };
    scan(wPath, false);
    scan(kPath, true);
    return left;
}

// Leaves a consistent pair from whatever step the replacement reached (see the header).
// Every step here is one that a cut leaves recoverable in turn.
void Settle(ReportStore& store, const std::string& wPath, const std::string& kPath, const Leftovers& left) {
    std::string ignored;
    auto removeAll = [&store](const std::vector<std::string>& paths, size_t from = 0) {
        for (size_t i = from; i < paths.size(); ++i) store.remove(paths[i]);
    };
    bool renamed = false;
    removeAll(left.other);
    if (!left.kNew.empty()) {
        // The new K never took its name: the previous reports stand. A K that stood aside
        // under a hidden name (renamed, not linked) returns when no K took its place.
        if (!left.kKept.empty() && !store.exists(kPath))
            renamed = store.rename(left.kKept.front(), kPath, ignored);
        // The hidden W goes first: a hidden W beside no hidden K would say that the new K
        // was in place.
        removeAll(left.wNew);
        removeAll(left.kKept);
        removeAll(left.kNew);
    } else if (!left.wNew.empty() && !left.kKept.empty()) {
        // The new K is in place, the new W is not: the old K returns. It keeps its hidden
        // name until the hidden W is gone, so that a cut here still finds it.
        const std::string& kept = left.kKept.front();
        const std::string back = kept.substr(0, kept.size() - 4) + ".back";
        if ((store.link(kept, back, ignored) || store.copy(kept, back, ignored)) &&
            store.rename(back, kPath, ignored)) {
            renamed = true;
            removeAll(left.wNew);
            removeAll(left.kKept);
        }
        // Where the K in place already was the old K, the rename leaves both names.
        store.remove(back);
    } else if (!left.wNew.empty()) {
        // The new K is in place where there was no K before. The new W was whole and on
        // the disk before K took its name: putting it in place gives the new pair.
        if (store.rename(left.wNew.front(), wPath, ignored)) {
            renamed = true;
            removeAll(left.wNew, 1);
        }
    } else {
        // Both new reports are in place, or none was begun: the old K is done with.
        if (!left.kKept.empty() && !store.exists(kPath))
            renamed = store.rename(left.kKept.front(), kPath, ignored);
        removeAll(left.kKept);
    }
    if (renamed) {
        store.syncFolder(Folder(kPath), ignored);
        store.syncFolder(Folder(wPath), ignored);
    }
}

// The report folders and what their reports are called.
struct ReportFolder {
    const char* name;
    std::string_view prefix;
    std::string_view extension;
    std::string ReportPaths::*path;
};
const ReportFolder kReportFolders[] = {{kWReportFolder, kWReportPrefix, kWReportExtension, &ReportPaths::W},
                                       {kKReportFolder, kKReportPrefix, kKReportExtension, &ReportPaths::K}};

// The key of a report name ("W<key>.dat", "K<key>.dab" in any letter case); none for a
// name that is no report of the folder.
std::optional<std::u16string> ReportKey(const std::string& report, const ReportFolder& folder) {
    const size_t prefix = folder.prefix.size(), extension = folder.extension.size();
    if (report.size() <= prefix + extension) return std::nullopt;
    if (!SameName(report.substr(report.size() - extension), folder.extension)) return std::nullopt;
    return FromUtf8(report.substr(prefix, report.size() - prefix - extension));
}

bool HasLeftovers(const std::string& appFolder) {
    for (const ReportFolder& folder : kReportFolders)
        for (const std::string& file : Names(JoinPath(appFolder, folder.name)))
            if (ParseLeftover(file)) return true;
    return false;
}

}  // namespace

void RecoverReports(const std::string& wPath, const std::string& kPath) {
    Leftovers left = FindLeftovers(wPath, kPath);
    if (!left.empty()) Settle(DefaultReportStore(), wPath, kPath, left);
}

void RecoverAllReports(const std::string& appFolder) {
    // Each meeting with leftovers, with the report names its leftovers were made for; the
    // other report of the meeting is found as the run finds it.
    struct Meeting {
        std::u16string key;
        ReportPaths paths;
    };
    std::vector<Meeting> meetings;
    for (const ReportFolder& folder : kReportFolders) {
        const std::string path = JoinPath(appFolder, folder.name);
        for (const std::string& file : Names(path)) {
            std::optional<Leftover> l = ParseLeftover(file);
            std::optional<std::u16string> key = l ? ReportKey(l->report, folder) : std::nullopt;
            if (!key) continue;
            auto m = std::find_if(meetings.begin(), meetings.end(),
                                  [&](const Meeting& x) { return SameKey(x.key, *key); });
            if (m == meetings.end()) m = meetings.insert(meetings.end(), Meeting{*key, {}});
            if (m->paths.*folder.path == "") m->paths.*folder.path = JoinPath(path, l->report);
        }
    }
    for (Meeting& m : meetings) {
        const ReportPaths found = ReportPathsFor(appFolder, m.key);
        RecoverReports(m.paths.W.empty() ? found.W : m.paths.W, m.paths.K.empty() ? found.K : m.paths.K);
    }
}

void RecoverReportsIfIdle(const std::string& appFolder) {
    if (!HasLeftovers(appFolder)) return;   // the usual case: no lock file is made
    RunLock lock(appFolder, std::chrono::milliseconds(0));
    if (lock.held()) RecoverAllReports(appFolder);
}

namespace {

std::u16string WriteError(const std::string& path, const std::string& reason) {
    return u"予想結果を書き込めませんでした。\n" + FromUtf8(path) + u"\n" + FromUtf8(reason);
}

}  // namespace

bool ReplaceReports(ReportStore& store, const std::string& wPath, std::string_view wBytes,
                    const std::string& kPath, std::string_view kBytes, std::u16string& error) {
    std::vector<ReportReplacement> one(1);
    one[0].wPath = wPath;
    one[0].kPath = kPath;
    one[0].wBytes = wBytes;
    one[0].kBytes = kBytes;
    ReplaceReportGroup(store, one);
    error = std::move(one[0].error);
    return error.empty();
}

namespace {

// One meeting of a group on its way through the steps.
struct Replacing {
    explicit Replacing(ReportReplacement* replacement) : r(replacement) {}
    ReportReplacement* r;
    std::string wNew, kNew, kKept;
    bool hadK = false;
    Leftovers mine;                // its hidden files, for undoing it
    enum { Going, KPlaced, WPlaced, Failed } stage = Going;
    std::string reason;
    std::string failedPath;

    bool going() const { return stage == Going; }
    void fail(const std::string& path) {
        stage = Failed;
        failedPath = path;
    }
};

// Each folder synced once, when the first meeting asks for it; the others are told how
// that went.
class FolderSyncs {
public:
    explicit FolderSyncs(ReportStore& store) : store_(store) {}
    bool synced(const std::string& folder, std::string& reason) {
        auto it = done_.find(folder);
        if (it == done_.end()) {
            std::string why;
            const bool ok = store_.syncFolder(folder, why);
            it = done_.emplace(folder, std::pair{ok, why}).first;
        }
        if (!it->second.first) reason = it->second.second;
        return it->second.first;
    }

private:
    ReportStore& store_;
    std::map<std::string, std::pair<bool, std::string>> done_;
};

// Steps 1 to 10 of the header for a group whose report names are all different.
void ReplaceDistinct(ReportStore& store, std::vector<Replacing>& group) {
    // A folder under a report's name cannot be replaced; finding out only at the second
    // rename would leave one new report beside one old.
    for (Replacing& m : group)
        for (const std::string* path : {&m.r->wPath, &m.r->kPath}) {
            struct stat st;
            if (m.going() && ::lstat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                m.reason = std::strerror(EISDIR);
                m.fail(*path);
            }
        }
    for (Replacing& m : group) {
        if (!m.going()) continue;
        m.wNew = TemporaryReportPath(m.r->wPath);
        m.kNew = TemporaryReportPath(m.r->kPath);
        m.kKept = m.kNew + ".old";
        m.hadK = store.exists(m.r->kPath);
        m.mine = Leftovers{{m.wNew}, {m.kNew}, {}, {}};
        if (m.hadK) m.mine.kKept.push_back(m.kKept);
    }
    auto undo = [&store](Replacing& m, const std::string& path) {
        Settle(store, m.r->wPath, m.r->kPath, m.mine);
        m.fail(path);
    };

    // Steps 1 to 4, each meeting's files written before any is synced, so that all their
    // data are on their way to the disk before the first sync waits. Until a new K takes
    // its name nothing has changed: on failure the meeting's hidden files go.
    for (Replacing& m : group) {
        if (m.going() && !store.writeWhole(m.kNew, m.r->kBytes, m.reason)) undo(m, m.r->kPath);
        if (m.going() && !store.writeWhole(m.wNew, m.r->wBytes, m.reason)) undo(m, m.r->wPath);
    }
    for (Replacing& m : group)
        for (const auto& [temp, path] : {std::pair{&m.kNew, &m.r->kPath}, std::pair{&m.wNew, &m.r->wPath}})
            if (m.going() && !store.sync(*temp, m.reason)) undo(m, *path);

    // Steps 5 and 6. A file system without hard links gets a copy; where linking failed
    // for another reason the copy fails the same way and says why.
    for (Replacing& m : group) {
        if (!m.going()) continue;
        if (m.hadK && !store.link(m.r->kPath, m.kKept, m.reason) && !store.copy(m.r->kPath, m.kKept, m.reason)) {
            undo(m, m.r->kPath);
        } else if (!store.rename(m.kNew, m.r->kPath, m.reason)) {
            undo(m, m.r->kPath);
        } else {
            m.stage = Replacing::KPlaced;
            m.mine.kNew.clear();
        }
    }

    // Steps 7 and 8: each K folder synced once. A new K is in place; a W that cannot
    // follow gives its meeting's old pair back.
    auto giveBack = [&store](Replacing& m, const std::string& path) {
        std::string ignored;
        if (m.hadK) {
            Settle(store, m.r->wPath, m.r->kPath, m.mine);
        } else if (store.rename(m.r->kPath, m.kNew, ignored)) {
            // There was no K: the new one goes back under its hidden name and away.
            m.mine.kNew.push_back(m.kNew);
            Settle(store, m.r->wPath, m.r->kPath, m.mine);
            store.syncFolder(Folder(m.r->kPath), ignored);
        }
        m.fail(path);
    };
    FolderSyncs kFolders(store);
    for (Replacing& m : group) {
        if (m.stage != Replacing::KPlaced) continue;
        if (!kFolders.synced(Folder(m.r->kPath), m.reason)) {
            giveBack(m, m.r->kPath);
        } else if (!store.rename(m.wNew, m.r->wPath, m.reason)) {
            giveBack(m, m.r->wPath);
        } else {
            m.stage = Replacing::WPlaced;
        }
    }

    // Steps 9 and 10: each W folder synced once; the new pairs stand. A W folder that
    // cannot be synced is reported, the new pairs staying: they may not survive a power
    // cut.
    FolderSyncs wFolders(store);
    for (Replacing& m : group) {
        if (m.stage != Replacing::WPlaced) continue;
        if (!wFolders.synced(Folder(m.r->wPath), m.reason)) m.failedPath = m.r->wPath;
        if (m.hadK) store.remove(m.kKept);
    }
    for (Replacing& m : group)
        if (!m.failedPath.empty()) m.r->error = WriteError(m.failedPath, m.reason);
}

}  // namespace

void ReplaceReportGroup(ReportStore& store, std::vector<ReportReplacement>& group) {
    // Two replacements of the same reports would share their hidden files: a meeting
    // already in the group starts the next one.
    for (size_t begin = 0; begin < group.size();) {
        std::vector<Replacing> part;
        size_t end = begin;
        for (; end < group.size(); ++end) {
            ReportReplacement& r = group[end];
            r.error.clear();
            const bool again = std::any_of(part.begin(), part.end(), [&](const Replacing& m) {
                return m.r->wPath == r.wPath || m.r->kPath == r.kPath;
            });
            if (again) break;
            part.emplace_back(&r);
        }
        ReplaceDistinct(store, part);
        begin = end;
    }
}

}  // namespace zenk
