/*
 * Implements the part every command shares. run turns the words after the command's name into an
 * Arguments: each word starting with a dash is matched first against the command's own options,
 * then against --app-folder and --help, and the rest become operands. The result goes to the
 * command's execute. synopsis, help and ToolHelp build their text from the Description, replacing
 * folder tokens with Expanded and filling paragraphs to 79 columns with Wrapped. ReadSeedAndJobs
 * and ReadValueThreshold turn option values into numbers for the predicting commands, and Commands
 * holds one static instance of each command in the order the tool's help lists them.
 */
#include "command.h"

#include <iostream>
#include <sstream>

#include "common.h"
#include "folder/names.h"

namespace zenk::cli {

namespace {

// Where every command but bench reads and writes; the tool's help and each command's say it.
const char* const kFolderText =
    "The application folder is DIR given with --app-folder; else the folder of zenk-cli itself when it holds "
    "{kijun}; else the folder last chosen in the window (zenk); else ~/.local/share/zenk ($XDG_DATA_HOME/zenk), "
    "made on first use. It holds the reference tables {tables}, the downloaded archives in {archives}, the W "
    "reports in {wreports} and the K reports in {kreports}.";

// The width of the help texts, and the column where an option's help starts.
constexpr size_t kWidth = 79;
// An option label goes on the same line as its help only when it leaves at least two spaces before
// this column; otherwise the help starts at this column on the next line.
constexpr size_t kHelpColumn = 28;

// values returns a reference, so an option that was not given needs an empty vector that outlives
// the call.
const std::vector<std::string> kNone;

// The help texts name the parts of the application folder by these tokens, so that they
// say what the folder's names say.
std::string Expanded(std::string text) {
    // Reads the first three entries of kTableNames to give "A, B and C".
    const std::string tables = std::string(kTableNames[0]) + ", " + kTableNames[1] + " and " + kTableNames[2];
    const std::pair<std::string, std::string> names[] = {
        {"{archives}", kArchiveFolder},
        {"{ext}", kArchiveExtension},
        {"{wreports}", kWReportFolder},
        {"{kreports}", kKReportFolder},
        {"{wreport}", std::string(kWReportFolder) + "/" + kWReportPrefix + "<KEY>" + kWReportExtension},
        {"{kreport}", std::string(kKReportFolder) + "/" + kKReportPrefix + "<KEY>" + kKReportExtension},
        {"{kijun}", kKijunTable},
        {"{tables}", tables},
    };
    // Every occurrence of one token is replaced before the next token is looked at, and find
    // starts again from the beginning of the text after each replacement.
    for (const auto& [token, name] : names)
        for (size_t at; (at = text.find(token)) != std::string::npos;) text.replace(at, token.size(), name);
    return text;
}

// Characters, not bytes: the texts hold a little UTF-8.
size_t Columns(const std::string& text) {
    size_t n = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each character counts
    // once whatever its length: "中山" is 6 bytes and 2 columns.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// Each line of `text` as a paragraph filled to `width`, every line after `indent`.
std::string Wrapped(const std::string& text, size_t width, const std::string& indent) {
    std::string out;
    std::istringstream paragraphs(Expanded(text));
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        std::istringstream words(paragraph);
        std::string line;
        for (std::string word; words >> word;) {
            // A line is broken only when it already holds a word, so a word longer than the width
            // still gets a line of its own instead of an empty line before it.
            if (!line.empty() && Columns(indent + line + " " + word) > width) {
                out += indent + line + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        // An empty paragraph gives an empty line, which keeps the breaks between paragraphs
        // without adding trailing indentation.
        out += (line.empty() ? "" : indent + line) + "\n";
    }
    return out;
}

// Each line of `text` as it is, after `indent`.
std::string Indented(const std::string& text, const std::string& indent) {
    std::string out;
    std::istringstream lines(Expanded(text));
    // Empty lines stay bare, without the indent.
    for (std::string line; std::getline(lines, line);) out += (line.empty() ? "" : indent + line) + "\n";
    return out;
}

// "  -j N, --jobs N            predict N meetings at a time ...", its further help lines
// under the first.
std::string OptionLines(const Option& o) {
    // For names {"-j", "--jobs"} with value "N", the label is "-j N, --jobs N"; with two leading
    // spaces that is 16 characters, which is then padded to column 28.
    std::string label;
    for (const std::string& name : o.names)
        label += (label.empty() ? "" : ", ") + name + (o.value.empty() ? "" : " " + o.value);
    label = "  " + label;
    const std::string column(kHelpColumn, ' ');
    // A label of up to 26 characters is padded to kHelpColumn; a longer one gets a line of its
    // own, and the help then starts at column 28 of the next line.
    std::string out = label.size() + 2 <= kHelpColumn ? label + std::string(kHelpColumn - label.size(), ' ')
                                                     : label + "\n" + column;
    // Wrapped indents the first help line as well, so cutting the first kHelpColumn characters
    // makes it follow the label or the padding directly.
    return out + Wrapped(o.help, kWidth, column).substr(kHelpColumn);
}

// What every command takes besides its own options.
std::vector<Option> SharedOptions(const Description& d) {
    // --app-folder must stay first, because run recognises it by comparing the matched option's
    // address with shared.front().
    return {{{"--app-folder"}, "DIR", d.folderHelp, "a folder"}, {{"-h", "--help"}, "", "show this help"}};
}

// Whether `arg` gives option `o`: by one of its names, or with its value attached
// ("--output=FILE", "-j4"), which then goes to `value`.
bool Matches(const Option& o, const std::string& arg, std::string& value, bool& attached) {
    for (const std::string& name : o.names) {
        if (arg == name) return true;
        if (o.value.empty()) continue;
        // A long name also accepts "--name=VALUE" and a two-character name accepts an attached
        // value such as "-j4", but only for options that take a value; a switch like "-h" matches
        // only exactly, so "-hx" is an unknown option.
        if (name.rfind("--", 0) == 0 && arg.rfind(name + "=", 0) == 0) {
            value = arg.substr(name.size() + 1);
            // The assignment sets attached and also returns true.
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
        // The option is copied because TakeAppFolder erases what it takes from its vector and this
        // method is const. When no --app-folder was given the vector is empty and the search uses
        // its other places; the result is cached in folder_, so the search runs at most once per
        // Arguments.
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
        // Adjacent options that share a nonzero group are merged into one bracket showing only
        // their first names, so chances gives "[--csv | --json]". The "..." then follows from the
        // first option of the group.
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
    // Continuation lines line up under the first option: for chances this is 16 + 7 + 1 = 24
    // spaces.
    const std::string hang(std::string("usage: zenk-cli ").size() + d_.name.size() + 1, ' ');
    // While the part after lineStart is longer than 79 characters, the last " [" that starts
    // within the first 80 characters of that part becomes a line break plus the hang. The loop
    // stops when no such break lies beyond the hang, so an option too long for any line ends the
    // loop instead of repeating it.
    for (size_t lineStart = 0; out.size() - lineStart > kWidth;) {
        const size_t at = out.rfind(" [", lineStart + kWidth);
        if (at == std::string::npos || at <= lineStart + hang.size()) break;
        out.replace(at, 1, "\n" + hang);
        lineStart = at + 1;
    }
    out += "\n\n" + Wrapped(d_.about, kWidth, "") + "\noptions:\n";
    for (const Option& o : d_.options) out += OptionLines(o);
    for (const Option& o : SharedOptions(d_)) out += OptionLines(o);
    // bench sets folderOnlyWhenNamed, so its help leaves out the text about the application
    // folder.
    if (!d_.folderOnlyWhenNamed) out += "\n" + Wrapped(kFolderText, kWidth, "");
    if (!d_.examples.empty()) out += "\nexamples:\n" + Indented(d_.examples, "  ");
    return out + "\nexit status:\n" + Wrapped(d_.exitStatus, kWidth, "  ");
}

int Command::usageError(const std::string& text) const {
    std::cerr << "zenk-cli: " << text << "\n"
              << "usage: zenk-cli " << synopsis() << "\n"
              << "'zenk-cli " << d_.name << " --help' tells more.\n";
    return kUsage;
}

int Command::run(std::vector<std::string> args) const {
    // Help is looked for in every word before any parsing, so "-h" anywhere wins, even after an
    // unknown option or where it would be an option's value, as in "--seed -h".
    if (WantsHelp(args)) {
        std::cout << help();
        return kOk;
    }
    const std::vector<Option> shared = SharedOptions(d_);
    Arguments given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A word not starting with '-', including an empty one, is an operand; a lone "-" is read
        // as an option and becomes an unknown one.
        if (a.empty() || a[0] != '-') {
            given.operands.push_back(a);
            continue;
        }
        const Option* option = nullptr;
        std::string value;
        bool attached = false;
        // The command's own options are searched before the shared ones, and only the first match
        // is kept.
        for (const std::vector<Option>* list : {&d_.options, &shared})
            for (const Option& o : *list)
                if (!option && Matches(o, a, value, attached)) option = &o;
        if (!option) return usageError("unknown option " + a);
        // The next word is taken as the value even when it starts with a dash, so "--seed -5"
        // gives "-5", which ParseWhole then refuses as below its minimum.
        if (!option->value.empty() && !attached) {
            if (i + 1 >= args.size()) return usageError(a + " needs " + option->needs);
            value = args[++i];
        }
        if (option != &shared.front()) {
            // Values are stored under the option's first name, so "--jobs 4" is read back as
            // values("-j").
            given.add(option->names.front(), std::move(value));
        } else if (value.empty()) {
            return usageError("--app-folder needs a folder");
        } else if (!given.appFolderNamed()) {
            // The name and value are kept as a pair so that TakeAppFolder can read them later,
            // when appFolder is first asked for.
            given.folderOption_ = {"--app-folder", std::move(value)};
        } else {
            return usageError("only one --app-folder, please");
        }
    }
    return execute(given);
}

std::string ReadSeedAndJobs(const Arguments& args, uint64_t& seed, int& threads) {
    // Each value given is checked in turn: any bad one returns its message, and otherwise the last
    // one given is the one that counts.
    for (const std::string& v : args.values("--seed")) {
        long n = 0;
        if (!ParseWhole(v, 0, 999999999999999999L, n)) return "--seed needs a whole number: " + v;
        seed = uint64_t(n);
    }
    // "-j" is the first name of -j/--jobs, which is the key run stores both spellings under.
    for (const std::string& v : args.values("-j")) {
        long n = 0;
        if (!ParseWhole(v, 1, 256, n)) return "-j needs a number of jobs from 1 to 256: " + v;
        threads = int(n);
    }
    return {};
}

std::string ReadValueThreshold(const Arguments& args, double& yen) {
    for (const std::string& v : args.values("--value-threshold")) {
        long n = 0;
        // Whole yen from 0 to 1000000; a fraction such as "99.5" fails because ParseWhole needs
        // the whole text to be read.
        if (!ParseWhole(v, 0, 1000000, n)) return "--value-threshold needs a whole number of yen: " + v;
        yen = double(n);
    }
    return {};
}

const std::vector<const Command*>& Commands() {
    // The list is built on the first call; each entry is the function-local static instance that
    // its command's factory returns.
    static const std::vector<const Command*> commands = {&PredictCommand(), &ListCommand(),   &ShowCommand(),
                                                         &ExportCommand(),  &AddCommand(),    &ImportCommand(),  &FetchCommand(),
                                                         &ResultsCommand(), &BenchCommand(), &BacktestCommand(),
                                                         &ChancesCommand()};
    return commands;
}

const Command* FindCommand(const std::string& name) {
    for (const Command* c : Commands())
        if (c->name() == name) return c;
    // Unknown names give nullptr, which the caller has to handle.
    return nullptr;
}

std::string ToolHelp() {
    std::string out =
        "usage: zenk-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
        "       zenk-cli --version\n"
        "\n" +
        Wrapped("Predicts the races of JRA meetings from their downloaded archives, as the window zenk "
                "does, for scripts and batch work.", kWidth, "") +
        "\n"
        "commands:\n";
    for (const Command* c : Commands())
        out += "  " + c->synopsis() + "\n" + Wrapped(c->summary(), kWidth, std::string(17, ' '));
    return out + "\nEvery command also takes --app-folder DIR and -h, --help.\n" + Wrapped(kFolderText, kWidth, "") +
           "\n'zenk-cli COMMAND --help' tells more about a command.\n";
}

}  // namespace zenk::cli
