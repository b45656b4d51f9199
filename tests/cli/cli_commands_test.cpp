// zenk-cli's commands as a user meets them: the tool's help lists each command with the
// usage line of its own help, --version names the project's version, and every command
// reads the shared options and answers a usage error alike, before it touches any folder.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"

namespace fs = std::filesystem;
using zenk::test::Outcome;
using zenk::test::ReadAll;

extern char** environ;

namespace {

const std::vector<std::string> kCommands = {"predict", "list", "show", "export", "add", "import", "fetch", "results", "bench", "backtest",
                                           "chances"};

// A temporary folder with an empty home in it: zenk-cli runs with that home and no XDG
// folders, so that whatever it would make for the user lands there and shows.
class Sandbox {
public:
    Sandbox() {
        std::string tmpl = (fs::temp_directory_path() / "zenk-commands-XXXXXX").string();
        root_ = mkdtemp(tmpl.data());
        fs::create_directory(home());
    }
    ~Sandbox() { fs::remove_all(root_); }
    fs::path root() const { return root_; }
    fs::path home() const { return root_ / "home"; }
    bool homeUntouched() const { return fs::is_empty(home()); }

    Outcome cli(std::vector<std::string> args) const {
        args.insert(args.begin(), ZENK_CLI);
        std::vector<std::string> env = {"HOME=" + home().string()};
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("HOME=", 0) != 0 && v.rfind("XDG_", 0) != 0) env.push_back(v);
        }
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        for (auto& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const fs::path out = root_ / "out", err = root_ / "err";
        const pid_t pid = fork();
        if (pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || chdir(root_.c_str()) != 0) _exit(126);
            dup2(o, 1);
            dup2(e, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
    }

private:
    fs::path root_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The usage line a command's help starts with, joined when it is broken over lines, and
// without "usage: zenk-cli ".
std::string UsageOfHelp(const std::string& help) {
    std::string usage;
    for (const std::string& line : Lines(help)) {
        if (line.empty()) break;
        usage += (usage.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));
    }
    const std::string prefix = "usage: zenk-cli ";
    return usage.rfind(prefix, 0) == 0 ? usage.substr(prefix.size()) : "no usage line: " + usage;
}

}  // namespace

TEST(ToolHelp, ListsEveryCommandWithTheUsageLineOfItsOwnHelp) {
    Sandbox box;
    const Outcome help = box.cli({"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    // The same text for "help", and on standard error for no command at all.
    EXPECT_EQ(box.cli({"help"}).out, help.out);
    const Outcome none = box.cli({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, help.out);

    // The entries of the list of commands: a line of two blanks and a name.
    std::set<std::string> listed;
    bool inList = false;
    for (const std::string& line : Lines(help.out)) {
        if (line == "commands:") inList = true;
        else if (line.empty()) inList = false;
        else if (inList && line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ')
            listed.insert(line.substr(2, line.find(' ', 2) - 2));
    }
    EXPECT_EQ(listed, std::set<std::string>(kCommands.begin(), kCommands.end())) << help.out;

    for (const std::string& name : kCommands) {
        const Outcome own = box.cli({name, "--help"});
        EXPECT_EQ(own.status, 0) << name;
        const std::string usage = UsageOfHelp(own.out);
        EXPECT_EQ(usage.rfind(name + " ", 0) == 0 || usage == name, true) << name << ": " << usage;
        EXPECT_NE(help.out.find("\n  " + usage + "\n"), std::string::npos) << name << ": " << usage;
        // The folder's parts are named in the help by tokens, each replaced by the name.
        EXPECT_EQ(own.out.find('{'), std::string::npos) << name << ": " << own.out;
        // "-h" and "help NAME" give the same help.
        EXPECT_EQ(box.cli({name, "-h"}).out, own.out) << name;
        EXPECT_EQ(box.cli({"help", name}).out, own.out) << name;
    }
    EXPECT_TRUE(box.homeUntouched());
}

TEST(ToolHelp, AnUnknownCommandIsAUsageError) {
    Sandbox box;
    const Outcome r = box.cli({"frobnicate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zenk-cli: unknown command 'frobnicate'\n" + box.cli({"--help"}).out);
    EXPECT_EQ(r.out, "");
}

TEST(Version, IsTheProjectVersion) {
    Sandbox box;
    for (const char* option : {"--version", "-V"}) {
        const Outcome r = box.cli({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out, std::string("zenk-cli ") + ZENK_VERSION + "\n") << option;
        EXPECT_EQ(r.err, "") << option;
    }
}

// The options every command shares, and their errors, the same for each command. None of
// them makes the per-user folder.
TEST(SharedOptions, AreReadAlikeByEveryCommand) {
    Sandbox box;
    const std::string folder = box.root().string();
    struct Case { std::vector<std::string> args; std::string error; };
    const std::vector<Case> cases = {
        {{"--no-such-option"}, "unknown option --no-such-option"},
        {{"-"}, "unknown option -"},
        {{"--app-folder"}, "--app-folder needs a folder"},
        {{"--app-folder="}, "--app-folder needs a folder"},
        {{"--app-folder", ""}, "--app-folder needs a folder"},
        {{"--app-folder", folder, "--app-folder=" + folder}, "only one --app-folder, please"},
    };
    for (const std::string& name : kCommands) {
        const std::string usage = UsageOfHelp(box.cli({name, "--help"}).out);
        for (const Case& c : cases) {
            std::vector<std::string> args = {name};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const std::string shown = name + " " + c.args.front();
            const Outcome r = box.cli(args);
            EXPECT_EQ(r.status, 2) << shown;
            EXPECT_EQ(r.out, "") << shown;
            const std::vector<std::string> lines = Lines(r.err);
            ASSERT_EQ(lines.size(), 3u) << shown << ": " << r.err;
            EXPECT_EQ(lines[0], "zenk-cli: " + c.error) << shown;
            EXPECT_EQ(lines[1], "usage: zenk-cli " + usage) << shown;
            EXPECT_EQ(lines[2], "'zenk-cli " + name + " --help' tells more.") << shown;
        }
    }
    EXPECT_TRUE(box.homeUntouched());
}

// Each command's own usage errors keep their messages, and are found before the
// application folder is looked for: the per-user folder is not made for them.
TEST(CommandOptions, KeepTheirMessagesAndLeaveTheDiskAlone) {
    Sandbox box;
    struct Case { std::vector<std::string> args; std::string error; };
    const std::vector<Case> cases = {
        {{"predict", "-j"}, "-j needs a value"},
        {{"predict", "--jobs", "0"}, "-j needs a number of jobs from 1 to 256: 0"},
        {{"predict", "-j257"}, "-j needs a number of jobs from 1 to 256: 257"},
        {{"predict", "--jobs=x"}, "-j needs a number of jobs from 1 to 256: x"},
        {{"predict", "--seed"}, "--seed needs a value"},
        {{"predict", "--seed", "-1"}, "--seed needs a whole number: -1"},
        {{"predict", "--scratch", "9805175:14:1"}, "--scratch needs KEY:RACE:HORSE (race 1-13): 9805175:14:1"},
        {{"list", "9805175"}, "unexpected argument 9805175"},
        {{"show"}, "KEY is missing"},
        {{"show", "9805175", "9805178"}, "only one KEY, please"},
        {{"show", "9805175", "--w", "--k"}, "--w and --k together: leave both out for both"},
        {{"show", "../9805175"}, "not a meeting key: ../9805175"},
        {{"export"}, "KEY is missing"},
        {{"export", "9805175", "-o"}, "-o needs a FILE"},
        {{"export", "9805175", "--csv", "--json"}, "choose one of --csv, --json and --pdf"},
        {{"export", "9805175", "--json", "--races"}, "--races goes with --csv"},
        {{"export", "9805175", "--pdf"}, "--pdf takes one KEY and -o FILE"},
        {{"add"}, "no archive named"},
        {{"add", "--replace"}, "no archive named"},
        {{"bench", "--rounds"}, "--rounds needs a value"},
        {{"bench", "--rounds", "0"}, "--rounds needs a positive number"},
        {{"bench", "--rounds", "2x"}, "--rounds needs a positive number"},
        {{"bench", "extra"}, "unexpected argument extra"},
        {{"backtest", "--by", "weather"}, "--by needs course, surface, distance or class: weather"},
        {{"backtest", "--by"}, "--by needs a value"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        const Outcome r = box.cli(c.args);
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(Lines(r.err).at(0), "zenk-cli: " + c.error) << shown << ": " << r.err;
        EXPECT_TRUE(box.homeUntouched()) << shown;
    }
}

// The value of an option may be attached ("--seed=3", "-j1"), as for --app-folder.
TEST(CommandOptions, TakeTheirValuesAttached) {
    Sandbox box;
    const fs::path app = box.root() / "app";
    fs::copy(ZENK_SAMPLE, app, fs::copy_options::recursive);
    const Outcome r = box.cli({"predict", "--app-folder=" + app.string(), "-j1", "--seed=3", "9805175.lzh"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "9805175 - 東京: 12 races read, 11 predicted, 1 skipped\n");
    const Outcome e = box.cli({"export", "--app-folder", app.string(), "9805175", "--output=" + (box.root() / "x.csv").string()});
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_GT(ReadAll(box.root() / "x.csv").size(), 100u);
    EXPECT_TRUE(box.homeUntouched());
}

// bench works on the bundled sample unless given a folder, and makes no folder of the user.
TEST(Bench, OnTheSampleLeavesTheHomeAlone) {
    Sandbox box;
    const Outcome r = box.cli({"bench"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("meetings 3 ", 0), 0u) << r.out;
    EXPECT_TRUE(box.homeUntouched());
}
