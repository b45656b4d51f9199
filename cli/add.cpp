// zenk-cli add: downloaded archives into JraData, each checked first.
#include <iostream>

#include "command.h"
#include "folder/appfolder.h"
#include "common.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

class Add : public Command {
public:
    Add()
        : Command({
              .name = "add",
              .operands = "FILE...",
              .summary = "check downloaded archives and copy them into {archives}",
              .about = "Copies each downloaded archive FILE into {archives}, where predict finds it. A file is "
                       "taken only when its name is an archive key of 7 characters with the extension {ext} (any "
                       "letter case) and it is an intact LZH archive holding JRA#DEN1.DAT and JRA#UMAJ.DAT. "
                       "Each file taken is named on standard output, each refused one on standard error with "
                       "the reason.",
              .options = {{{"--replace"}, "", "replace an archive of the same key already in {archives} "
                                              "(without it, such a file is refused)"}},
              .examples = "zenk-cli add ~/Downloads/9805175{ext}\n"
                          "zenk-cli add --replace ~/Downloads/*{ext}   newer copies of archives\n",
              .exitStatus = "0 when every file was taken, 1 when any was refused, 2 for a usage error.",
          }) {}

protected:
    int execute(const Arguments& args) const override;
};

}  // namespace

const Command& AddCommand() {
    static const Add command;
    return command;
}

int Add::execute(const Arguments& args) const {
    const bool replace = args.has("--replace");
    const std::vector<std::string>& files = args.operands;
    if (files.empty()) return usageError("no archive named");
    const std::string& appFolder = args.appFolder();

    int status = kOk;
    for (const std::string& file : files) {
        AddResult r = AppFolder(appFolder).addArchive(file, replace);
        if (r.taken()) {
            std::cout << (r.status == AddStatus::Replaced ? "replaced " : "added ") << r.target << "\n";
            continue;
        }
        std::u16string reason = r.reason;
        if (r.status == AddStatus::Exists) reason += u"置き換えるには --replace を付けてください。";
        std::cerr << "zenk-cli: " << file << ": " << ToUtf8(reason) << "\n";
        status = kFailed;
    }
    return status;
}

}  // namespace zenk::cli
