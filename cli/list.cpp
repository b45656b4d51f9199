// zenk-cli list: the archives waiting in JraData and the meetings that have reports.
#include <iostream>

#include "command.h"
#include "common.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "folder/reportfiles.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

class List : public Command {
public:
    List()
        : Command({
              .name = "list",
              .summary = "list the archives in {archives} and the meetings with reports",
              .about = "Lists the downloaded archives in {archives} and then the meetings that have reports in "
                       "{wreports} and {kreports}, each by its key and racecourse, newest meeting first. A "
                       "meeting that lacks one of its two reports is marked as such.",
              .examples = "zenk-cli list\n"
                          "zenk-cli list --app-folder ~/keiba\n",
          }) {}

protected:
    int execute(const Arguments& args) const override;
};

}  // namespace

const Command& ListCommand() {
    static const List command;
    return command;
}

int List::execute(const Arguments& args) const {
    if (!args.operands.empty()) return usageError("unexpected argument " + args.operands.front());
    const std::string& appFolder = args.appFolder();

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
