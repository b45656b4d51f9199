// zenk-cli list: the archives waiting in JraData and the meetings that have reports.
#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "common.h"
#include "meetings.h"
#include "paths.h"
#include "text.h"

namespace zenk::cli {

namespace {

const char* const kListUsage =
    "usage: zenk-cli list [--app-folder DIR]\n"
    "\n"
    "Lists the archives of JraData and the meetings with reports in WFILE and KFILE, each\n"
    "by its label (key - racecourse). A meeting missing one of its two reports is marked.\n";

// The report files of one folder with the given extension, by key (the name without its
// first letter and extension).
void CollectReports(const std::string& folder, const char* extension, bool isW,
                    std::map<std::u16string, std::pair<bool, bool>>& meetings) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() <= 4 || name[0] == '.' ||
            strcasecmp(name.c_str() + name.size() - 4, extension) != 0)
            continue;
        std::u16string key = RemoveExtension(FromUtf8(name)).substr(1);
        auto& entry = meetings[key];
        (isW ? entry.first : entry.second) = true;
    }
    ::closedir(dir);
}

}  // namespace

int List(std::vector<std::string> args) {
    if (WantsHelp(args)) {
        std::cout << kListUsage;
        return kOk;
    }
    std::string appFolder;
    if (!TakeAppFolder(args, appFolder)) return kUsage;
    if (!args.empty()) return UsageError("unexpected argument " + args.front(), kListUsage);

    std::cout << "JraData:\n";
    for (const std::u16string& name : ArchiveNames(appFolder))
        PrintUtf8(u"  " + MeetingLabel(RemoveExtension(name)) + u"\n");

    std::map<std::u16string, std::pair<bool, bool>> meetings;
    CollectReports(JoinPath(appFolder, "WFILE"), ".dat", true, meetings);
    CollectReports(JoinPath(appFolder, "KFILE"), ".dab", false, meetings);
    std::cout << "Reports:\n";
    for (auto it = meetings.rbegin(); it != meetings.rend(); ++it) {   // newest first
        std::u16string line = u"  " + MeetingLabel(it->first);
        if (!it->second.first) line += u"  (W なし)";
        if (!it->second.second) line += u"  (K なし)";
        PrintUtf8(line + u"\n");
    }
    return kOk;
}

}  // namespace zenk::cli
