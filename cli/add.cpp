// zenk-cli add: downloaded archives into JraData, each checked first.
#include <iostream>

#include "folder/appfolder.h"
#include "common.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

const char* const kAddUsage =
    "usage: zenk-cli add [--app-folder DIR] [--replace] FILE...\n"
    "\n"
    "Copies each FILE into the folder JraData of the application folder. A file is taken\n"
    "only when its name is an archive key of 7 characters with the extension .lzh (any\n"
    "letter case) and it is an intact LZH archive holding JRA#DEN1.DAT and JRA#UMAJ.DAT.\n"
    "An archive of the same key already in JraData is replaced only with --replace.\n"
    "Each refused file is named on standard error with its reason.\n"
    "\n"
    "Exit status: 0 when every file was taken, 1 when any was refused, 2 for a usage error.\n";

}  // namespace

int Add(std::vector<std::string> args) {
    if (WantsHelp(args)) {
        std::cout << kAddUsage;
        return kOk;
    }
    std::string appFolder;
    if (!TakeAppFolder(args, appFolder)) return kUsage;
    bool replace = false;
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (a == "--replace") replace = true;
        else if (a.size() > 1 && a[0] == '-') return UsageError("unknown option " + a, kAddUsage);
        else files.push_back(a);
    }
    if (files.empty()) return UsageError("no archive named", kAddUsage);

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
