// zenk-cli predict in application folders of every name a Linux file name allows: the
// paths never pass through a Shift_JIS command line, so none of them can get lost.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"

namespace fs = std::filesystem;
using zenk::test::ReadAll;
using zenk::test::StartCli;

namespace {

// Runs zenk-cli in `cwd` with the arguments; its exit status, standard error in `err`.
int RunCli(const fs::path& cwd, std::vector<std::string> args, std::string& err) {
    fs::path errFile = cwd / ".cli.err";
    const pid_t pid = StartCli(std::move(args), errFile, cwd);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) status = -1;
    err = ReadAll(errFile);
    fs::remove(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(AnyFolder, PredictWorksInAnApplicationFolderOfAnyName) {
    const std::string longName(200, 'L');
    for (const std::string& name : std::vector<std::string>{"josé", "한국어 폴더", "简体汉字", "say \"hi\"", " two  spaces ", "-app",
                                   "line\nbreak", longName + "/" + longName + "/" + longName + "/" + longName}) {
        std::string tmpl = (fs::temp_directory_path() / "zenk-folder-XXXXXX").string();
        const fs::path outer = mkdtemp(tmpl.data());
        const fs::path app = outer / name;
        fs::create_directories(app);
        fs::copy(ZENK_SAMPLE, app, fs::copy_options::recursive);
        // The folder as the user would type it, relative to where zenk-cli runs.
        std::string err;
        int status = RunCli(outer, {"predict", "--app-folder", name, "--seed", "3", "9805175"}, err);
        EXPECT_EQ(status, 0) << name << ": " << err;
        EXPECT_GT(ReadAll(app / "WFILE" / "W9805175.dat").size(), 0u) << name;
        EXPECT_GT(ReadAll(app / "KFILE" / "K9805175.dab").size(), 0u) << name;
        EXPECT_FALSE(fs::exists(app / "JRA#DEN1.DAT") || fs::exists(app / "JRA#UMAJ.DAT")) << name;
        fs::remove_all(outer);
    }
}

// The folder last chosen in the window is read from the one-line file the window keeps it
// in; zenk-cli needs nothing of the window (no Qt) to find it.
TEST(LastChosenFolder, IsWhereACommandWithoutAFolderWorks) {
    std::string tmpl = (fs::temp_directory_path() / "zenk-last-XXXXXX").string();
    const fs::path home = mkdtemp(tmpl.data());
    const fs::path chosen = home / "競馬 data";
    fs::copy(ZENK_SAMPLE, chosen, fs::copy_options::recursive);
    fs::create_directories(home / "config/zenk");
    std::ofstream(home / "config/zenk/last-folder") << chosen.string() << "\n";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    std::string err;
    EXPECT_EQ(RunCli(home, {"predict", "--seed", "3", "9805175"}, err), 0) << err;
    EXPECT_GT(ReadAll(chosen / "WFILE" / "W9805175.dat").size(), 0u);
    EXPECT_FALSE(fs::exists(home / "data/zenk")) << "the per-user folder was used instead";
    fs::remove_all(home);
}
