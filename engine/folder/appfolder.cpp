/*
 * AppFolder holds one data folder's path, with trailing separators trimmed, and derives every
 * other path from it: JraData for archives, the W and K report folders, the tables and the store
 * file, with names looked up through FindNoCase. Archive and table writes go through writeDurably,
 * which writes the whole bytes to a temporary name, syncs them, renames them into place and then
 * syncs the folder, all through DefaultReportStore. Removing reports or archives first takes the
 * run lock, waiting up to `patience`, and returns Busy while another holder keeps it. Adding
 * archives passes through to CheckArchive and AddArchive.
 */
#include "folder/appfolder.h"

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "folder/extract.h"
#include "folder/paths.h"
#include "folder/reportfiles.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace zenk {
namespace {

// Removes the file; one already gone counts as removed. "" when it is gone, else why not.
std::u16string RemoveFile(const std::string& path) {
    // ENOENT counts as success, so removing a report that was never written, or removing one
    // twice, returns "".
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) return {};
    // errno is saved at once, because the string building below may change it before strerror
    // reads it.
    const int error = errno;
    return FromUtf8(path) + u" を削除できませんでした。\n" + FromUtf8(std::strerror(error));
}

// Whether `file` is a temporary copy of `name` that a cut-off write left in its folder:
// TemporaryReportPath's ".~<name>.<pid>.tmp", the name in any letter case.
bool IsLeftoverOf(std::string_view file, std::string_view name) {
    // For example, ".~X.lzh.4321.tmp" loses its affixes to become "X.lzh.4321". The part after the
    // last dot must be all digits ("4321"), and the rest ("X.lzh") must equal `name` in any letter
    // case.
    if (!file.starts_with(".~") || !file.ends_with(".tmp")) return false;
    file.remove_prefix(2);
    file.remove_suffix(4);
    const size_t dot = file.rfind('.');
    // Rejects a pid part that is empty, as in ".~X.lzh..tmp".
    if (dot == std::string_view::npos || dot + 1 == file.size()) return false;
    for (char c : file.substr(dot + 1))
        if (c < '0' || c > '9') return false;
    return SameKey(FromUtf8(file.substr(0, dot)), FromUtf8(name));
}

// Removes what earlier writes of `name` left in `folder` when they were cut off. Only the
// holder of the run lock writes there, so none of them is still being written.
void RemoveLeftovers(const std::string& folder, std::string_view name, ReportStore& store) {
    // Paths are collected first and removed only after closedir, so deleting entries never
    // disturbs the readdir walk.
    std::vector<std::string> leftovers;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (IsLeftoverOf(e->d_name, name)) leftovers.push_back(JoinPath(folder, e->d_name));
        ::closedir(dir);
    }
    for (const std::string& path : leftovers) store.remove(path);
}

}  // namespace

AppFolder::AppFolder(std::string folder) : path_(std::move(folder)) {
    while (path_.size() > 1 && path_.back() == kSep) path_.pop_back();
}

std::string AppFolder::archiveFolder() const { return JoinPath(path_, kArchiveFolder); }

std::string AppFolder::archivePath(std::u16string_view key) const {
    return FindNoCase(archiveFolder(), ToUtf8(std::u16string(key)) + kArchiveExtension);
}

std::string AppFolder::reportFolderW() const { return JoinPath(path_, kWReportFolder); }

std::string AppFolder::reportFolderK() const { return JoinPath(path_, kKReportFolder); }

ReportPaths AppFolder::reportPaths(std::u16string_view key) const { return ReportPathsFor(path_, key); }

std::string AppFolder::tablePath(std::string_view name) const { return FindNoCase(path_, name); }

std::string AppFolder::lockPath() const { return RunLock::LockPath(path_); }
std::string AppFolder::storePath() const { return JoinPath(path_, kStoreFile); }

bool AppFolder::hasStore() const {
    std::error_code ec;
    return fs::exists(storePath(), ec);
}

bool AppFolder::makeFolders() const {
    bool ok = true;
    // Errors from create_directories are ignored. Success is judged by IsFolder afterwards, so
    // folders that already exist count as made, and one failure makes the result false while the
    // rest are still tried.
    for (const std::string& sub : {archiveFolder(), reportFolderW(), reportFolderK()}) {
        std::error_code ec;
        fs::create_directories(sub, ec);
        ok = ok && IsFolder(sub);
    }
    return ok;
}

std::vector<std::string> AppFolder::missingTables() const {
    std::vector<std::string> missing;
    for (const char* name : kTableNames) {
        std::error_code ec;
        // The error_code overload makes an unreadable or absent table count as missing instead of
        // throwing.
        if (!fs::is_regular_file(tablePath(name), ec)) missing.push_back(name);
    }
    return missing;
}

std::u16string AppFolder::missingTablesText(const std::vector<std::string>& missing) const {
    std::u16string names, all;
    for (const std::string& name : missing) {
        if (!names.empty()) names += u"、";
        names += FromUtf8(name);
    }
    for (const char* name : kTableNames) {
        if (!all.empty()) all += u"、";
        all += NameText(name);
    }
    return u"データフォルダー " + FromUtf8(path_) + u" に基準表 " + names + u" がありません。\n基準表 " + all +
           u" はデータフォルダーの直下に置いてください。\n予想する LZH アーカイブはその中の " +
           NameText(kArchiveFolder) + u" フォルダーに入れます。";
}

std::vector<std::string> AppFolder::archiveFiles() const { return ArchiveFiles(path_); }

std::vector<ZenkFile> AppFolder::resultFiles() const { return FindResultFiles(path_); }

std::u16string AppFolder::busyText() const {
    return u"データフォルダー " + FromUtf8(path_) +
           u" では予想を実行中です。予想が終わってからもう一度削除してください。";
}

AddResult AppFolder::checkArchive(const std::string& file) const { return CheckArchive(file, path_); }

AddResult AppFolder::addArchive(const std::string& file, bool replace) const {
    return AddArchive(file, path_, replace);
}

bool AppFolder::replaceReports(ReportStore& store, const ReportPaths& paths, std::string_view wBytes,
                               std::string_view kBytes, std::u16string& error) const {
    return ReplaceReports(store, paths.W, wBytes, paths.K, kBytes, error);
}

ArchiveWrite AppFolder::writeArchive(std::u16string_view key, std::string_view bytes, std::u16string& error) const {
    error.clear();
    if (!IsValidArchiveKey(std::u16string(key))) {
        error = u"アーカイブキー " + std::u16string(key) + u" は開催日 6 桁と場所 1 桁の 7 文字ではありません。";
        return ArchiveWrite::Failed;
    }
    const std::string folder = archiveFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!IsFolder(folder)) {
        // When ec is empty but the path is still no folder, the text falls back to the ENOTDIR
        // message.
        error = FromUtf8(folder) + u" を作成できませんでした。\n" + FromUtf8(ec ? ec.message() : std::strerror(ENOTDIR));
        return ArchiveWrite::Failed;
    }
    const std::string target = archivePath(key);
    ReportStore& store = DefaultReportStore();
    // The leftover name is taken from the target's last path part, so it matches the case the
    // archive already has on disk.
    RemoveLeftovers(folder, target.substr(target.rfind(kSep) + 1), store);
    // Identical bytes return Unchanged before any write or sync is done.
    if (MappedFile old(target); old.opened() && old.bytes() == bytes) return ArchiveWrite::Unchanged;

    if (!writeDurably(folder, target, bytes, error)) return ArchiveWrite::Failed;
    return ArchiveWrite::Written;
}

bool AppFolder::writeDurably(const std::string& folder, const std::string& target, std::string_view bytes,
                             std::u16string& error) const {
    ReportStore& store = DefaultReportStore();
    const std::string temporary = TemporaryReportPath(target);
    std::string reason;
    // Write, sync and rename run in that order, and the first failure stops the chain. The
    // temporary copy is then removed and the target keeps its old content.
    if (!store.writeWhole(temporary, bytes, reason) || !store.sync(temporary, reason) ||
        !store.rename(temporary, target, reason)) {
        store.remove(temporary);
        error = FromUtf8(target) + u" を書き込めませんでした。\n" + FromUtf8(reason);
        return false;
    }
    // By this point the rename has already replaced the target. A failed folder sync still returns
    // false, with a message saying the file was written.
    if (!store.syncFolder(folder, reason)) {
        error = FromUtf8(target) + u" を書き込みましたが、" + FromUtf8(folder) + u" をディスクに書き出せませんでした。\n" +
                FromUtf8(reason);
        return false;
    }
    return true;
}

std::optional<std::string> AppFolder::readTable(std::string_view name) const {
    MappedFile file(tablePath(name));
    if (!file.opened()) return std::nullopt;
    return std::string(file.bytes());
}

bool AppFolder::replaceTable(std::string_view name, std::string_view bytes, bool keepOriginal,
                             std::u16string& error) const {
    error.clear();
    const std::string target = tablePath(name);
    const std::string kept = target + kKeptTableExtension;
    std::error_code ec;
    // The original is kept only once. A later replacement never overwrites an existing kept copy,
    // so it holds the table as it was before the first replacement.
    if (keepOriginal && fs::exists(target, ec) && !fs::exists(kept, ec)) {
        std::optional<std::string> old = readTable(name);
        if (!old || !writeDurably(path_, kept, *old, error)) {
            // A failed readTable leaves `error` empty, so this text fills it in. A failed
            // writeDurably has already set its own message.
            if (error.empty()) error = FromUtf8(target) + u" を読めないので、取っておくことができません。";
            return false;
        }
    }
    return writeDurably(path_, target, bytes, error);
}

RemoveResult AppFolder::removeReports(std::u16string_view key, std::chrono::milliseconds patience) const {
    RunLock held = lock(patience);
    if (!held.held()) return {RemoveStatus::Busy, busyText()};
    const ReportPaths before = reportPaths(key);
    // Interrupted report writes are settled before anything is removed, and the paths are then
    // looked up again.
    RecoverReports(before.W, before.K);
    const ReportPaths paths = reportPaths(key);   // settling may have put another name in place
    std::u16string reason = RemoveFile(paths.W);
    // The K report is removed even when removing W failed; both reasons are joined by a newline.
    if (std::u16string k = RemoveFile(paths.K); !k.empty()) reason += (reason.empty() ? u"" : u"\n") + k;
    if (!reason.empty()) return {RemoveStatus::Failed, reason};
    return {RemoveStatus::Removed, {}};
}

RemoveResult AppFolder::removeArchive(std::u16string_view key, std::chrono::milliseconds patience) const {
    RunLock held = lock(patience);
    if (!held.held()) return {RemoveStatus::Busy, busyText()};
    if (std::u16string reason = RemoveFile(archivePath(key)); !reason.empty()) return {RemoveStatus::Failed, reason};
    return {RemoveStatus::Removed, {}};
}

// Leaves the recovery to RecoverReportsIfIdle, since the caller holds no lock.
void AppFolder::settleLeftovers() const { RecoverReportsIfIdle(path_); }

void AppFolder::settleLeftovers(const RunLock& held) const {
    // With a lock that is not held, nothing is settled.
    if (held.held()) RecoverAllReports(path_);
}

}  // namespace zenk
