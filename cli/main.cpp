// zenk-cli: the prediction engine from a shell, for scripts and batch work.
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "common.h"

int main(int argc, char** argv) {
    using namespace zenk::cli;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << ToolHelp();
        return kUsage;
    }
    const std::string name = args.front();
    args.erase(args.begin());
    if (name == "-h" || name == "--help" || name == "help") {
        // "zenk-cli help predict" is "zenk-cli predict --help".
        const Command* command = name == "help" && !args.empty() ? FindCommand(args.front()) : nullptr;
        std::cout << (command ? command->help() : ToolHelp());
        return kOk;
    }
    if (name == "-V" || name == "--version") {
        std::cout << "zenk-cli " << ZENK_VERSION << "\n";   // the project's version, as the window's About box
        return kOk;
    }
    if (const Command* command = FindCommand(name)) return command->run(std::move(args));
    std::cerr << "zenk-cli: unknown command '" << name << "'\n" << ToolHelp();
    return kUsage;
}
