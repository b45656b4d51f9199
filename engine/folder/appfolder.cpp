#include "folder/appfolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "folder/paths.h"
#include "report/reportfiles.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace zenk {
namespace {

// Removes the file; one already gone counts as removed. "" when it is gone, else why not.
std::u16string RemoveFile(const std::string& path) {
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) return {};
    const int error = errno;
    return FromUtf8(path) + u" を削除できませんでした。\n" + FromUtf8(std::strerror(error));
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

bool AppFolder::makeFolders() const {
    bool ok = true;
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

RemoveResult AppFolder::removeReports(std::u16string_view key, std::chrono::milliseconds patience) const {
    RunLock held = lock(patience);
    if (!held.held()) return {RemoveStatus::Busy, busyText()};
    const ReportPaths before = reportPaths(key);
    RecoverReports(before.W, before.K);
    const ReportPaths paths = reportPaths(key);   // settling may have put another name in place
    std::u16string reason = RemoveFile(paths.W);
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

void AppFolder::settleLeftovers() const { RecoverReportsIfIdle(path_); }

void AppFolder::settleLeftovers(const RunLock& held) const {
    if (held.held()) RecoverAllReports(path_);
}

}  // namespace zenk
