// Meeting names and labels, and the pairing of a meeting's two reports.
//
// Every list of the system (reports, archives) shows a meeting as its name followed by
// the racecourse; this module owns that rule and the scan of the report folders, so the
// window and the command line list meetings the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zenk {

// The file name without its last extension. A "." in the first position, or one before
// the last path separator, is not an extension.
std::u16string RemoveExtension(std::u16string_view name);

// The name followed by " - " and the racecourse its last digit stands for; the name
// unchanged when it does not end in a digit.
std::u16string MeetingLabel(std::u16string_view name);

// An archive key names files: exactly seven characters (the meeting's date yymmdd and
// the place digit), none of which can change a path or a quoted argument. The window, the command line and
// the run all check a key with this.
bool IsValidArchiveKey(const std::u16string& key);

// The archives of the folder JraData of the application folder: the regular files
// "*.lzh" (any letter case), in the order every archive list shows them, by label
// (names with the same label by name). A missing folder gives an empty list.
std::vector<std::string> ArchiveFiles(const std::string& appFolder);

// One label per archive, in the same order.
std::vector<std::u16string> ListArchives(const std::string& appFolder);

// One meeting of the result list: its key and the full paths of its two reports ("" when
// the meeting has no report of that kind).
struct ZenkFile {
    std::u16string name;
    std::string WFile;
    std::string KFile;
};

// Keys compare without regard to letter case, as the report names were made on a system
// where "w9801045.DAT" and "W9801045.dat" are the same file.
bool SameKey(std::u16string_view a, std::u16string_view b);

// Every meeting with a W report ("WFILE/*.dat") or a K report ("KFILE/*.dab"), each
// meeting's two files paired by key, newest first (names descending). Only names are
// read, never the reports. Missing folders count as empty. Of two files of one meeting
// whose names differ only in letter case, the one ReportPathsFor would choose is listed.
std::vector<ZenkFile> FindResultFiles(const std::string& appFolder);

// Where a meeting's two reports are: "WFILE/W<key>.dat" and "KFILE/K<key>.dab" under the
// application folder, each matched without regard to letter case, so that a report made
// as "w9805175.DAT" is found, shown and replaced under its own name. Where several files
// of one meeting differ only in letter case, the one modified last counts (of equal
// times, the first by name). Where there is none, the path with the name as written
// above. The same choice is made by FindResultFiles, the run and every command.
struct ReportPaths {
    std::string W;
    std::string K;
};
ReportPaths ReportPathsFor(const std::string& appFolder, std::u16string_view key);

// The names of the report folders read once, for a batch of runs under the folder's run
// lock: each meeting's reports are found by the rule above without reading the folders
// again. Only the batch's own runs change the folders meanwhile, each its own meeting.
class ReportNames {
public:
    explicit ReportNames(const std::string& appFolder);
    ReportPaths find(std::u16string_view key) const;

private:
    std::string appFolder_;
    // W, K: every name with its letters folded, sorted by the folded form (a batch over
    // thousands of meetings keeps two names per meeting here, so they are kept compact).
    std::vector<std::pair<std::string, std::string>> names_[2];
};

// Whether a list line stands for its own entry. A line is looked up by its label's first
// 7 characters, the length of an archive key: a shorter key whose label carries a
// racecourse text names no meeting, and a longer key would name another meeting's
// reports, so it is bound to its own entry instead.
bool LabelNamesEntry(std::u16string_view label, const ZenkFile& entry);

}  // namespace zenk
