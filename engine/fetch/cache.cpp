/*
 * Keeps downloads in a folder tree keyed by relative path. A download is written to a .part file,
 * synced and listed in the folder's pending file, then renamed to its final name with its
 * validators in a .meta file beside it. The meta files and the pending list are replaced whole
 * through a synced temporary file and a rename. The pending list holds one relative path per line:
 * pending() turns it into the absolute paths that exist, and imported() drops the paths an import
 * took.
 */
#include "fetch/cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "text/sjis.h"

namespace fs = std::filesystem;

namespace zenk::fetch {

namespace {

constexpr char kMetaExtension[] = ".meta";
constexpr char kPartExtension[] = ".part";

std::u16string U(const std::string& s) { return FromUtf8(s); }

// Writes `text` whole to `path` through a synced temporary file beside it.
bool WriteWhole(const std::string& path, const std::string& text) {
    // The rename over `path` happens only after the write and the fsync both succeeded, so a
    // reader finds either the old text or the new text whole; a short write counts as failure and
    // removes the temporary file.
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

// The file is opened read-only only to fsync it, so a part file's bytes are on disk before it is
// renamed.
bool SyncFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace

DownloadCache::DownloadCache(std::string folder) : folder_(std::move(folder)) {}

std::string DownloadCache::DefaultFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // Only an absolute XDG_CACHE_HOME counts; a relative or empty one falls back to HOME, and an
    // unset or empty HOME falls back to the current folder.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/zenk/jrdb";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.cache/zenk/jrdb";
}

std::string DownloadCache::pathOf(const std::string& relative) const { return folder_ + "/" + relative; }
std::string DownloadCache::partOf(const std::string& relative) const { return pathOf(relative) + kPartExtension; }
std::string DownloadCache::pendingList() const { return folder_ + "/pending"; }

Validators DownloadCache::validators(const std::string& relative) const {
    Validators v;
    std::error_code ec;
    // No validators are read for a file that is not there, so a leftover .meta alone never makes a
    // request conditional.
    if (!fs::is_regular_file(pathOf(relative), ec)) return v;
    std::ifstream in(pathOf(relative) + kMetaExtension);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("etag ", 0) == 0) v.etag = line.substr(5);
        if (line.rfind("last-modified ", 0) == 0) v.lastModified = line.substr(14);
    }
    return v;
}

bool DownloadCache::prepare(const std::string& relative, std::u16string& error) const {
    std::error_code ec;
    fs::create_directories(fs::path(pathOf(relative)).parent_path(), ec);
    if (ec) {
        error = U(fs::path(pathOf(relative)).parent_path().string()) + u": ダウンロード先のフォルダーを作れません（" +
                U(ec.message()) + u"）";
        return false;
    }
    return true;
}

bool DownloadCache::commit(const std::string& relative, const Validators& validators,
                           std::u16string& error) const {
    const std::string part = partOf(relative), target = pathOf(relative);
    std::vector<std::string> pending = readPending();
    // A path already listed is not added twice, so a file downloaded again before its import keeps
    // its place in the list.
    if (std::find(pending.begin(), pending.end(), relative) == pending.end()) pending.push_back(relative);
    // Listed first: once the file has its name it must be imported, whatever stops next.
    if (!SyncFile(part) || !writePending(pending, error) || std::rename(part.c_str(), target.c_str()) != 0) {
        if (error.empty()) error = U(target) + u": ダウンロードしたファイルを置けません";
        // If the pending list was written but the rename failed, the entry stays in the list;
        // pending() skips it as long as no file stands under that name.
        discardPart(relative);
        return false;
    }
    std::string meta;
    if (!validators.etag.empty()) meta += "etag " + validators.etag + "\n";
    if (!validators.lastModified.empty()) meta += "last-modified " + validators.lastModified + "\n";
    // Without its validators the file is only asked for whole again next time.
    if (!WriteWhole(target + kMetaExtension, meta)) std::remove((target + kMetaExtension).c_str());
    // Syncs the folder so the rename and the new meta name survive a crash; a failure here is
    // ignored and the commit still succeeds.
    int dir = ::open(fs::path(target).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void DownloadCache::discardPart(const std::string& relative) const { std::remove(partOf(relative).c_str()); }

std::vector<std::string> DownloadCache::readPending() const {
    std::vector<std::string> relatives;
    std::ifstream in(pendingList());
    std::string line;
    // Blank lines are skipped, and a missing list reads as empty.
    while (std::getline(in, line))
        if (!line.empty()) relatives.push_back(line);
    return relatives;
}

bool DownloadCache::writePending(const std::vector<std::string>& relatives, std::u16string& error) const {
    std::string text;
    for (const std::string& r : relatives) text += r + "\n";
    std::error_code ec;
    // The folder is created first because the list can be written before any download has made it;
    // an error here surfaces as WriteWhole's failure.
    fs::create_directories(folder_, ec);
    if (!WriteWhole(pendingList(), text)) {
        error = U(pendingList()) + u": ダウンロードの記録を書けません";
        return false;
    }
    return true;
}

std::vector<std::string> DownloadCache::pending() const {
    std::vector<std::string> paths;
    std::error_code ec;
    for (const std::string& relative : readPending())
        if (fs::is_regular_file(pathOf(relative), ec)) paths.push_back(pathOf(relative));
    return paths;
}

void DownloadCache::imported(const std::vector<std::string>& paths) const {
    std::vector<std::string> left;
    for (const std::string& relative : readPending())
        if (std::find(paths.begin(), paths.end(), pathOf(relative)) == paths.end()) left.push_back(relative);
    std::u16string error;
    // The error text is dropped: if the list cannot be rewritten, the imported files stay listed
    // and are imported again on the next fetch.
    writePending(left, error);
}

}  // namespace zenk::fetch
