// The application folder and everything done to it. The window and the command line ask
// it for every path under the folder and go through it for every change of the folder's
// files, so that a change made from one front end keeps to the folder's run lock like a
// prediction running from the other.
//
//   <folder>/KIJUN.DAT, ZENK.DAT, KISYU.DAT   the reference tables
//   <folder>/JraData/<key>.lzh                 the meetings' archives
//   <folder>/WFILE/W<key>.dat                  each meeting's W report
//   <folder>/KFILE/K<key>.dab                  each meeting's K report
//   <folder>/.zenk-run.lock                    the run lock
//
// Names are matched without regard to letter case wherever they are looked up (data made
// on DOS or Windows comes in any case).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folder/addarchive.h"
#include "folder/meetings.h"
#include "folder/names.h"
#include "folder/runlock.h"

namespace zenk {

class ReportStore;

enum class RemoveStatus {
    Removed,   // gone (or already gone before)
    Busy,      // a run holds the folder's lock; nothing was removed
    Failed,    // a file could not be removed; `reason` names it
};

// What became of a meeting archive written into JraData (writeArchive).
enum class ArchiveWrite {
    Written,     // the new bytes stand under the key's name, on the disk
    Unchanged,   // the archive there already held exactly these bytes; it was left alone
    Failed,      // nothing was written; the error names the file and the reason
};

struct RemoveResult {
    RemoveStatus status = RemoveStatus::Failed;
    std::u16string reason;   // what to tell the user, in Japanese; "" when removed

    bool removed() const { return status == RemoveStatus::Removed; }
};

class AppFolder {
public:
    // How long a deletion waits for a run that holds the folder's lock: long enough for a
    // command that only settles leftovers, short enough for a window that waits on it.
    static constexpr std::chrono::milliseconds kRemovalPatience{500};

    // `folder` as given (absolute or relative), any trailing separators dropped.
    explicit AppFolder(std::string folder);

    const std::string& path() const { return path_; }

    // ---- Paths ----
    std::string archiveFolder() const;                         // <folder>/JraData
    std::string archivePath(std::u16string_view key) const;    // JraData/<key>.lzh, any case
    std::string reportFolderW() const;                         // <folder>/WFILE
    std::string reportFolderK() const;                         // <folder>/KFILE
    ReportPaths reportPaths(std::u16string_view key) const;    // the rule of ReportPathsFor
    std::string tablePath(std::string_view name) const;        // a reference table, any case
    std::string lockPath() const;
    std::string storePath() const;                             // <folder>/zenk.db
    bool hasStore() const;                                     // whether it exists

    // ---- What the folder holds ----
    // Makes the folder with its archive and report folders. False when one could not be made.
    bool makeFolders() const;
    // The reference tables missing from the folder, by their names in kTableNames.
    std::vector<std::string> missingTables() const;
    // The Japanese explanation of missing tables: which are missing and where they belong.
    std::u16string missingTablesText(const std::vector<std::string>& missing) const;
    std::vector<std::string> archiveFiles() const;             // ArchiveFiles
    std::vector<ZenkFile> resultFiles() const;                  // FindResultFiles

    // ---- The run lock ----
    // Waits up to `patience` for the folder's run lock; see held().
    RunLock lock(std::chrono::milliseconds patience) const { return RunLock(path_, patience); }
    // What a deletion says while a run holds the lock.
    std::u16string busyText() const;

    // ---- Changes ----
    AddResult checkArchive(const std::string& file) const;
    AddResult addArchive(const std::string& file, bool replace) const;
    // Puts a meeting's two new reports in place (ReplaceReports). The caller holds the lock.
    bool replaceReports(ReportStore& store, const ReportPaths& paths, std::string_view wBytes,
                        std::string_view kBytes, std::u16string& error) const;
    // Puts the archive `bytes` in JraData as the archive of `key` (a made archive, the JRDB
    // import's), making JraData when it is missing. The caller holds the run lock. An
    // archive of that key already there (any letter case) keeps its name: left alone when
    // it holds these very bytes, otherwise replaced in one step by a synced temporary copy
    // beside it, so that the name always holds the old archive or the whole new one. On
    // failure the old archive stays and no temporary file is left; only when JraData itself
    // cannot be synced after the rename does the new archive stay, reported as Failed, as it
    // may not survive a power cut. `error` is the Japanese message for Failed, else "".
    ArchiveWrite writeArchive(std::u16string_view key, std::string_view bytes, std::u16string& error) const;
    // The bytes of a reference table; none when it is missing or cannot be read.
    std::optional<std::string> readTable(std::string_view name) const;
    // Puts new bytes in place of a reference table, durably, as writeArchive does. With
    // `keepOriginal`, the first time a table is replaced the one it replaces is kept beside
    // it under the extension kKeptTableExtension, as it was: the table someone made before
    // any import, not one an import wrote. The caller holds the lock.
    bool replaceTable(std::string_view name, std::string_view bytes, bool keepOriginal, std::u16string& error) const;
    // Removes both reports of the meeting `key`, under the run lock. A cut-off run's
    // leftovers of that meeting are settled first, so that no kept old report returns later
    // in place of the removed ones.
    RemoveResult removeReports(std::u16string_view key,
                               std::chrono::milliseconds patience = kRemovalPatience) const;
    // Removes the archive of `key` from JraData, under the run lock.
    RemoveResult removeArchive(std::u16string_view key,
                               std::chrono::milliseconds patience = kRemovalPatience) const;
    // Settles every meeting's leftovers of a cut-off run when no run holds the lock
    // (RecoverReportsIfIdle); while one does, leaves them to it.
    void settleLeftovers() const;
    // The same under a lock the caller holds for a batch of runs (RecoverAllReports).
    void settleLeftovers(const RunLock& held) const;

private:
    // Writes target whole under a temporary name in its folder and renames it, syncing
    // file and folder; false with the reason in error, target as it was.
    bool writeDurably(const std::string& folder, const std::string& target, std::string_view bytes,
                      std::u16string& error) const;

    std::string path_;
};

}  // namespace zenk
