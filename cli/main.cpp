// zenk-cli: the prediction engine from a shell, for scripts and batch work.
#include <iostream>
#include <string>
#include <vector>

#include "common.h"

namespace {

const char* const kUsage =
    "usage: zenk-cli COMMAND [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  predict [--app-folder DIR] [--seed N] [--scratch KEY:RACE:HORSE]... [KEY...]\n"
    "                 predict the meetings of the archives in JraData\n"
    "  list [--app-folder DIR]\n"
    "                 the archives of JraData and the meetings with reports\n"
    "  show [--app-folder DIR] KEY [--w|--k]\n"
    "                 print a meeting's reports as UTF-8\n"
    "  export [--app-folder DIR] KEY... [--csv | --json | --pdf] [--races] [-o FILE]\n"
    "                 a meeting's reports as CSV, JSON or the printed pages as PDF\n"
    "  add [--app-folder DIR] [--replace] FILE...\n"
    "                 copy downloaded archives into JraData after checking them\n"
    "  bench [--app-folder DIR] [--rounds N]\n"
    "                 predict the sample meetings with fixed seeds in memory and print\n"
    "                 a signature of all report bytes and the time taken\n"
    "\n"
    "The application folder: --app-folder DIR; else the executable's folder when it holds\n"
    "KIJUN.DAT; else the folder last chosen in the window; else ~/.local/share/zenk.\n"
    "'zenk-cli COMMAND --help' tells more.\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return zenk::cli::kUsage;
    }
    std::string command = args.front();
    args.erase(args.begin());
    if (command == "-h" || command == "--help" || command == "help") {
        std::cout << kUsage;
        return zenk::cli::kOk;
    }
    if (command == "predict") return zenk::cli::Predict(args);
    if (command == "list") return zenk::cli::List(args);
    if (command == "show") return zenk::cli::Show(args);
    if (command == "bench") return zenk::cli::Bench(args);
    if (command == "export") return zenk::cli::Export(args);
    if (command == "add") return zenk::cli::Add(args);
    std::cerr << "zenk-cli: unknown command '" << command << "'\n" << kUsage;
    return zenk::cli::kUsage;
}
