// zenk-cli list: the archives waiting in JraData and the meetings that have reports.
#include <iostream>

#include "common.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "report/reportfiles.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

const char* const kListUsage =
    "usage: zenk-cli list [--app-folder DIR]\n"
    "\n"
    "Lists the archives of JraData and the meetings with reports in WFILE and KFILE, each\n"
    "by its label (key - racecourse), newest meeting first. A meeting missing one of its\n"
    "two reports is marked.\n";

}  // namespace

int List(std::vector<std::string> args) {
    if (WantsHelp(args)) {
        std::cout << kListUsage;
        return kOk;
    }
    std::string appFolder;
    if (!TakeAppFolder(args, appFolder)) return kUsage;
    if (!args.empty()) return UsageError("unexpected argument " + args.front(), kListUsage);

    const AppFolder app(appFolder);
    std::cout << kArchiveFolder << ":\n";
    for (const std::u16string& name : ArchiveNames(appFolder))
        PrintUtf8(u"  " + MeetingLabel(RemoveExtension(name)) + u"\n");

    // The same entries, paired the same way, as the window's result list, after the
    // leftovers of a cut-off run are settled as the window settles them.
    app.settleLeftovers();
    std::cout << "Reports:\n";
    for (const ZenkFile& entry : app.resultFiles()) {
        std::u16string line = u"  " + MeetingLabel(entry.name);
        if (entry.WFile.empty()) line += u"  (W なし)";
        if (entry.KFile.empty()) line += u"  (K なし)";
        PrintUtf8(line + u"\n");
    }
    return kOk;
}

}  // namespace zenk::cli
