#include "command.h"

#include <iostream>

#include "common.h"

namespace zenk::cli {

namespace {

// Where every command but bench reads and writes; the tool's help and each command's say it.
const char* const kFolderText =
    "The application folder is DIR given with --app-folder; else the folder of\n"
    "zenk-cli itself when it holds KIJUN.DAT; else the folder last chosen in the\n"
    "window (zenk); else ~/.local/share/zenk ($XDG_DATA_HOME/zenk), made on first\n"
    "use. It holds the reference tables KIJUN.DAT, ZENK.DAT and KISYU.DAT, the\n"
    "downloaded archives in JraData, the W reports in WFILE and the K reports in\n"
    "KFILE.\n";

// The column where an option's help starts.
constexpr size_t kHelpColumn = 28;

const std::vector<std::string> kNone;

std::string Indented(const std::string& text, const std::string& indent) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        out += (line.empty() ? "" : indent + line) + "\n";
        start = end + 1;
    }
    return out;
}

// "  -j N, --jobs N            predict N meetings at a time ...", its further help lines
// under the first.
std::string OptionLines(const Option& o) {
    std::string label;
    for (const std::string& name : o.names)
        label += (label.empty() ? "" : ", ") + name + (o.value.empty() ? "" : " " + o.value);
    label = "  " + label;
    const std::string column(kHelpColumn, ' ');
    std::string out = label.size() + 2 <= kHelpColumn ? label + std::string(kHelpColumn - label.size(), ' ')
                                                     : label + "\n" + column;
    const std::string lines = Indented(o.help, column);
    return out + lines.substr(kHelpColumn);
}

// What every command takes besides its own options.
std::vector<Option> SharedOptions(const Description& d) {
    return {{{"--app-folder"}, "DIR", d.folderHelp, "a folder"}, {{"-h", "--help"}, "", "show this help"}};
}

// Whether `arg` gives option `o`: by one of its names, or with its value attached
// ("--output=FILE", "-j4"), which then goes to `value`.
bool Matches(const Option& o, const std::string& arg, std::string& value, bool& attached) {
    for (const std::string& name : o.names) {
        if (arg == name) return true;
        if (o.value.empty()) continue;
        if (name.rfind("--", 0) == 0 && arg.rfind(name + "=", 0) == 0) {
            value = arg.substr(name.size() + 1);
            return attached = true;
        }
        if (name.size() == 2 && arg.size() > 2 && arg.rfind(name, 0) == 0) {
            value = arg.substr(2);
            return attached = true;
        }
    }
    return false;
}

}  // namespace

const std::string& Arguments::appFolder() const {
    // The option's folder is never empty here: the reading of the arguments refused that.
    if (folder_.empty()) {
        std::vector<std::string> option = folderOption_;
        TakeAppFolder(option, folder_);
    }
    return folder_;
}

const std::vector<std::string>& Arguments::values(const std::string& option) const {
    auto it = given_.find(option);
    return it == given_.end() ? kNone : it->second;
}

std::string Command::synopsis() const {
    std::string out = d_.name;
    const std::vector<Option>& options = d_.options;
    for (size_t i = 0; i < options.size(); ++i) {
        const Option& o = options[i];
        std::string item = o.names.front() + (o.value.empty() ? "" : " " + o.value);
        while (o.group != 0 && i + 1 < options.size() && options[i + 1].group == o.group)
            item += " | " + options[++i].names.front();
        out += " [" + item + "]" + (o.repeatable ? "..." : "");
    }
    if (!d_.operands.empty()) out += " " + d_.operands;
    return out;
}

std::string Command::help() const {
    // The usage line, broken before an option where it would pass the 80th column.
    std::string out = "usage: zenk-cli " + synopsis();
    const std::string hang(std::string("usage: zenk-cli ").size() + d_.name.size() + 1, ' ');
    for (size_t lineStart = 0; out.size() - lineStart > 80;) {
        const size_t at = out.rfind(" [", lineStart + 80);
        if (at == std::string::npos || at <= lineStart + hang.size()) break;
        out.replace(at, 1, "\n" + hang);
        lineStart = at + 1;
    }
    out += "\n\n" + d_.about + "\noptions:\n";
    for (const Option& o : d_.options) out += OptionLines(o);
    for (const Option& o : SharedOptions(d_)) out += OptionLines(o);
    if (!d_.folderOnlyWhenNamed) out += std::string("\n") + kFolderText;
    if (!d_.examples.empty()) out += "\nexamples:\n" + Indented(d_.examples, "  ");
    return out + "\nexit status:\n" + Indented(d_.exitStatus, "  ");
}

int Command::usageError(const std::string& text) const {
    std::cerr << "zenk-cli: " << text << "\n"
              << "usage: zenk-cli " << synopsis() << "\n"
              << "'zenk-cli " << d_.name << " --help' tells more.\n";
    return kUsage;
}

int Command::run(std::vector<std::string> args) const {
    if (WantsHelp(args)) {
        std::cout << help();
        return kOk;
    }
    const std::vector<Option> shared = SharedOptions(d_);
    Arguments given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.empty() || a[0] != '-') {
            given.operands.push_back(a);
            continue;
        }
        const Option* option = nullptr;
        std::string value;
        bool attached = false;
        for (const std::vector<Option>* list : {&d_.options, &shared})
            for (const Option& o : *list)
                if (!option && Matches(o, a, value, attached)) option = &o;
        if (!option) return usageError("unknown option " + a);
        if (!option->value.empty() && !attached) {
            if (i + 1 >= args.size()) return usageError(a + " needs " + option->needs);
            value = args[++i];
        }
        if (option != &shared.front()) {
            given.add(option->names.front(), std::move(value));
        } else if (value.empty()) {
            return usageError("--app-folder needs a folder");
        } else if (!given.appFolderNamed()) {
            given.folderOption_ = {"--app-folder", std::move(value)};
        } else {
            return usageError("only one --app-folder, please");
        }
    }
    return execute(given);
}

const std::vector<const Command*>& Commands() {
    static const std::vector<const Command*> commands = {&PredictCommand(), &ListCommand(), &ShowCommand(),
                                                         &ExportCommand(), &AddCommand(), &BenchCommand()};
    return commands;
}

const Command* FindCommand(const std::string& name) {
    for (const Command* c : Commands())
        if (c->name() == name) return c;
    return nullptr;
}

std::string ToolHelp() {
    std::string out =
        "usage: zenk-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
        "       zenk-cli --version\n"
        "\n"
        "Predicts the races of JRA meetings from their downloaded archives, as the window\n"
        "zenk does, for scripts and batch work.\n"
        "\n"
        "commands:\n";
    for (const Command* c : Commands()) out += "  " + c->synopsis() + "\n" + std::string(17, ' ') + c->summary() + "\n";
    return out + "\nEvery command also takes --app-folder DIR and -h, --help.\n" + kFolderText +
           "\n'zenk-cli COMMAND --help' tells more about a command.\n";
}

}  // namespace zenk::cli
