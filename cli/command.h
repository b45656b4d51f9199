// One zenk-cli command: its name, what it is for, its options and its work. The shared
// part reads what every command takes alike (-h/--help, --app-folder DIR) and the
// command's own options, writes its help and answers a usage error the same way for every
// command; a command only describes itself and does its work on the arguments read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zenk::cli {

// An option of a command, as its help shows it: "-j N, --jobs N".
struct Option {
    std::vector<std::string> names;   // as typed; the first one names it in Arguments
    std::string value;                // what it takes ("N", "FILE"); empty for a switch
    std::string help;                 // what it does, a paragraph (see Description)
    std::string needs = "a value";    // ends "-j needs ..." when the value is missing
    bool repeatable = false;          // "..." in the usage line
    int group = 0;                    // consecutive options of one group exclude each other
};

// What was given to one run of a command, once read.
class Arguments {
public:
    // The application folder, looked for at the first call. A command asks for it once
    // its arguments proved right, so that a usage error leaves the disk alone (the
    // per-user folder is made when it is the one found).
    const std::string& appFolder() const;
    bool appFolderNamed() const { return !folderOption_.empty(); }
    std::vector<std::string> operands;    // the arguments that are no option, in order

    // The values given to an option (by its first name), in order; a switch given twice
    // has two empty values.
    const std::vector<std::string>& values(const std::string& option) const;
    bool has(const std::string& option) const { return !values(option).empty(); }
    size_t count(const std::string& option) const { return values(option).size(); }
    void add(const std::string& option, std::string value) { given_[option].push_back(std::move(value)); }

private:
    friend class Command;
    std::map<std::string, std::vector<std::string>> given_;
    std::vector<std::string> folderOption_;   // "--app-folder DIR" when given
    mutable std::string folder_;
};

// What a command says about itself; its help and the tool's help are made from it. The
// texts but the examples are paragraphs, one a line, filled to the width of the help; all
// of them name the parts of the application folder by tokens, so that they say what the
// folder's names say: {archives} (JraData), {ext} (.lzh), {wreports} and {kreports} (the
// report folders), {wreport} and {kreport} (a meeting's reports, by <KEY>), {kijun} (the
// table a portable folder holds) and {tables} (all three).
struct Description {
    std::string name{};                  // "predict"
    std::string operands{};              // after the options in the usage line: "[KEY...]"
    std::string summary{};               // one line in the tool's list of commands
    std::string about{};                 // what it does, what it reads and writes
    std::vector<Option> options{};       // its own; --app-folder and --help are added
    std::string examples{};              // command lines, each with what it does, as they stand
    std::string exitStatus = "0 on success, 1 when it failed, 2 for a usage error.";
    // How --app-folder reads for this command; the application folder by default.
    std::string folderHelp = "the application folder (see below)";
    bool folderOnlyWhenNamed = false;    // the command has a folder of its own otherwise
                                         // (its help then leaves out the application folder)
};

class Command {
public:
    explicit Command(Description d) : d_(std::move(d)) {}
    virtual ~Command() = default;

    const std::string& name() const { return d_.name; }
    const std::string& summary() const { return d_.summary; }
    // "predict [-j N] [--seed N] [--scratch KEY:RACE:HORSE]... [KEY...]", from its options.
    std::string synopsis() const;
    // The whole text of "zenk-cli NAME --help".
    std::string help() const;

    // Reads args (what follows the command's name) and does the work; the exit status.
    int run(std::vector<std::string> args) const;

protected:
    virtual int execute(const Arguments& args) const = 0;
    // "zenk-cli: TEXT", the usage line and where to read more, on standard error; kUsage.
    int usageError(const std::string& text) const;

private:
    Description d_;
};

// Every command, in the order the tool's help lists them.
const std::vector<const Command*>& Commands();
const Command* FindCommand(const std::string& name);

// "zenk-cli --help": the commands with their usage lines and summaries.
std::string ToolHelp();

// --seed N and -j N as the commands that predict stored meetings read them; the usage
// message when one is wrong, empty when both are right (or not given).
std::string ReadSeedAndJobs(const Arguments& args, uint64_t& seed, int& threads);
// --value-threshold YEN: the expected return per 100 yen that makes a value pick.
std::string ReadValueThreshold(const Arguments& args, double& yen);

// Each command, defined in its own file.
const Command& PredictCommand();
const Command& ListCommand();
const Command& ShowCommand();
const Command& ExportCommand();
const Command& AddCommand();
const Command& ImportCommand();
const Command& FetchCommand();
const Command& ResultsCommand();
const Command& BenchCommand();
const Command& BacktestCommand();
const Command& ChancesCommand();

}  // namespace zenk::cli
