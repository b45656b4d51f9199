// Putting a meeting's two reports in place so that each report name always holds a whole
// report, the previous one or the new one: never a partial one, never none, not even
// after the process is killed or the power fails.
//
// The replacement, step by step (ReplaceReports):
//    1. the new K is written to a hidden temporary file beside the K report;
//    2. the new W is written to a hidden temporary file beside the W report;
//    3. the new K's data are synced to the disk (fdatasync);
//    4. the new W's data are synced;
//    5. the old K gets a second, hidden name: a hard link, or a copy (synced) where the
//       file system has no hard links (FAT, exFAT, some network shares);
//    6. the new K is renamed over the K report;
//    7. the K folder is synced, so the new K and the kept old K are on the disk;
//    8. the new W is renamed over the W report: from here the new pair stands;
//    9. the W folder is synced;
//   10. the kept old K is removed.
// A rename replaces a name in one step, so neither name is ever absent. Until step 8 the
// old K is kept: a W that cannot be put in place gives the old pair back.
//
// A run cut off at any step leaves hidden leftovers beside the reports:
// ".~<report>.<pid>.tmp" (a new report), ".~K<key>.dab.<pid>.tmp.old" (the kept old K)
// and ".~K<key>.dab.<pid>.tmp.back" (the old K on its way back). RecoverReports reads
// from them how far the run got and leaves a consistent pair:
//   - a new K still under its hidden name never took the K name: the old pair stands, the
//     leftovers go;
//   - a new K in place and the new W still hidden: the kept old K returns, so the old
//     pair stands. Where there was no K before, the new W (whole: it was synced before K
//     took its name) is put in place instead, so the new pair stands;
//   - both new reports in place: the kept old K goes.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zenk {

// The file operations of the replacement, one step each; tests replace it to inject a
// full disk or a read-only folder, or to stop the replacement for good at any step as a
// killed process would.
class ReportStore {
public:
    virtual ~ReportStore() = default;
    // Whether anything stands under the name (a link is not followed).
    virtual bool exists(const std::string& path);
    // Creates or empties the file and writes all bytes; false when any could not be written.
    virtual bool writeWhole(const std::string& path, std::string_view bytes, std::string& error);
    // Puts the file's data on the disk (fdatasync).
    virtual bool sync(const std::string& path, std::string& error);
    // A second name for the file (a hard link; a symbolic link is linked as itself).
    virtual bool link(const std::string& from, const std::string& to, std::string& error);
    // A whole copy of the file's bytes under a new name, synced to the disk.
    virtual bool copy(const std::string& from, const std::string& to, std::string& error);
    // Replaces `to` in one step.
    virtual bool rename(const std::string& from, const std::string& to, std::string& error);
    virtual void remove(const std::string& path);
    // Puts the folder's entries (names made, renamed, removed) on the disk.
    virtual bool syncFolder(const std::string& folder, std::string& error);
};

// The real file system.
ReportStore& DefaultReportStore();

// Reports kept in memory, by path: for measuring and checking runs without touching the
// report folders.
class MemoryReportStore : public ReportStore {
public:
    bool exists(const std::string& path) override;
    bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) override;
    bool sync(const std::string& path, std::string& error) override;
    bool link(const std::string& from, const std::string& to, std::string& error) override;
    bool copy(const std::string& from, const std::string& to, std::string& error) override;
    bool rename(const std::string& from, const std::string& to, std::string& error) override;
    void remove(const std::string& path) override;
    bool syncFolder(const std::string& folder, std::string& error) override;
    std::map<std::string, std::string> files;
};

// The temporary name a report is written under before it replaces `finalPath`: a hidden
// file in the same folder that no listing of reports picks up.
std::string TemporaryReportPath(const std::string& finalPath);

// Leaves a consistent pair of reports after a run that was cut off while putting these
// reports in place (see above); leftovers are found whatever the letter case of the
// report's name. Call only while holding the folder's run lock: a running run's hidden
// files look the same.
void RecoverReports(const std::string& wPath, const std::string& kPath);

// The same for every meeting of the application folder that has leftovers. Call only
// while holding the folder's run lock.
void RecoverAllReports(const std::string& appFolder);

// For the window and the commands that do not predict: when the report folders hold
// leftovers and no run holds the folder's lock, recovers every meeting; while a run
// holds it, does nothing (that run recovers when it starts, the next list shows it).
void RecoverReportsIfIdle(const std::string& appFolder);

// One meeting's reports for ReplaceReportGroup.
struct ReportReplacement {
    std::string wPath, kPath;
    std::string_view wBytes, kBytes;
    std::u16string error;   // after: empty when the new pair stands and is on the disk
};

// Puts the reports of several meetings in place, in the steps above, each step taken for
// every meeting of the group before the next step: each folder is then synced once for
// the group, not once for each meeting, and every new file is on its way to the disk
// before the first is synced. Each meeting's steps keep their order, so a cut-off group
// leaves each meeting where a cut-off replacement of its own would. Each meeting succeeds
// or fails on its own, as ReplaceReports does.
void ReplaceReportGroup(ReportStore& store, std::vector<ReportReplacement>& group);

// Writes both reports and puts them in place (steps above). On failure returns false
// with a message naming the file and the reason; the previous reports are untouched,
// except when the W folder cannot be synced after the new pair stood: then the new pair
// stays and the failure is reported, as it may not survive a power cut.
bool ReplaceReports(ReportStore& store, const std::string& wPath, std::string_view wBytes,
                    const std::string& kPath, std::string_view kBytes, std::u16string& error);

}  // namespace zenk
