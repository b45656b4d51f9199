#include "reportfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "paths.h"
#include "text.h"

namespace zenk {

bool ReportStore::writeWhole(const std::string& path, std::string_view bytes, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    // No fsync: what must hold is that a failed or killed run never leaves a partial
    // report under the real name, which the rename gives; flushing every report to the
    // disk would cost more than predicting the meeting.
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool ReportStore::rename(const std::string& from, const std::string& to, std::string& error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
}

void ReportStore::remove(const std::string& path) { ::unlink(path.c_str()); }

ReportStore& DefaultReportStore() {
    static ReportStore store;
    return store;
}

bool MemoryReportStore::writeWhole(const std::string& path, std::string_view bytes, std::string&) {
    files[path] = std::string(bytes);
    return true;
}

bool MemoryReportStore::rename(const std::string& from, const std::string& to, std::string& error) {
    auto it = files.find(from);
    if (it == files.end()) {
        error = std::strerror(ENOENT);
        return false;
    }
    files[to] = std::move(it->second);
    files.erase(from);
    return true;
}

void MemoryReportStore::remove(const std::string& path) { files.erase(path); }

std::string TemporaryReportPath(const std::string& finalPath) {
    size_t slash = finalPath.rfind(kSep);
    std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    return folder + ".~" + name + "." + std::to_string(::getpid()) + ".tmp";
}

namespace {

// The leftovers of a cut-off run for one report: its hidden temporary names (see
// TemporaryReportPath), ".~<name>.<pid>.tmp" and, for a K report standing aside,
// ".~<name>.<pid>.tmp.old".
std::vector<std::string> Leftovers(const std::string& finalPath) {
    std::vector<std::string> paths;
    const size_t slash = finalPath.rfind(kSep);
    const std::string folder = slash == std::string::npos ? "." : finalPath.substr(0, slash);
    const std::string prefix = ".~" + finalPath.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return paths;
    while (dirent* e = ::readdir(dir))
        if (std::string_view(e->d_name).rfind(prefix, 0) == 0) paths.push_back(JoinPath(folder, e->d_name));
    ::closedir(dir);
    return paths;
}

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void RecoverReports(const std::string& wPath, const std::string& kPath) {
    // The new W is renamed into place last. While its temporary file still stands, the
    // cut-off run had not finished, and a K report that stood aside is the one that
    // belongs with the W in place: it returns, over a new K if one was already put there.
    const std::vector<std::string> wLeft = Leftovers(wPath);
    const bool wNotPlaced = !wLeft.empty();
    struct stat st;
    for (const std::string& path : Leftovers(kPath)) {
        const bool stoodAside = EndsWith(path, ".old");
        const bool kMissing = ::lstat(kPath.c_str(), &st) != 0;
        if (stoodAside && (kMissing || wNotPlaced) && std::rename(path.c_str(), kPath.c_str()) == 0)
            continue;
        ::unlink(path.c_str());
    }
    for (const std::string& path : wLeft) ::unlink(path.c_str());
}

namespace {

std::u16string WriteError(const std::string& path, const std::string& reason) {
    return u"予想結果を書き込めませんでした。\n" + FromUtf8(path) + u"\n" + FromUtf8(reason);
}

}  // namespace

bool ReplaceReports(ReportStore& store, const std::string& wPath, std::string_view wBytes,
                    const std::string& kPath, std::string_view kBytes, std::u16string& error) {
    const std::string wTemp = TemporaryReportPath(wPath);
    const std::string kTemp = TemporaryReportPath(kPath);
    std::string reason;
    // A folder under a report's name cannot be replaced; finding out only at the second
    // rename would leave one new report beside one old.
    for (const std::string* path : {&wPath, &kPath}) {
        struct stat st;
        if (::lstat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            error = WriteError(*path, std::strerror(EISDIR));
            return false;
        }
    }
    if (!store.writeWhole(wTemp, wBytes, reason)) {
        store.remove(wTemp);
        error = WriteError(wPath, reason);
        return false;
    }
    if (!store.writeWhole(kTemp, kBytes, reason)) {
        store.remove(wTemp);
        store.remove(kTemp);
        error = WriteError(kPath, reason);
        return false;
    }
    // The old K stands aside under a hidden name until the new W is in place too, so that
    // a W that cannot be put in place takes the new K back out and the old one returns.
    const std::string kOld = kTemp + ".old";
    struct stat st;
    const bool hadK = ::lstat(kPath.c_str(), &st) == 0;
    if (hadK && !store.rename(kPath, kOld, reason)) {
        store.remove(wTemp);
        store.remove(kTemp);
        error = WriteError(kPath, reason);
        return false;
    }
    if (!store.rename(kTemp, kPath, reason)) {
        if (hadK) store.rename(kOld, kPath, reason);
        store.remove(wTemp);
        store.remove(kTemp);
        error = WriteError(kPath, reason);
        return false;
    }
    if (!store.rename(wTemp, wPath, reason)) {
        std::string ignored;
        if (hadK) store.rename(kOld, kPath, ignored);
        else store.remove(kPath);
        store.remove(wTemp);
        error = WriteError(wPath, reason);
        return false;
    }
    if (hadK) store.remove(kOld);
    return true;
}

}  // namespace zenk
