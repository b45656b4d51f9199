// zenk-cli add given a download that is damaged but of full length: refused with its
// reason, and JraData as it was, the archive of the same key kept even with --replace.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_support.h"

namespace fs = std::filesystem;
using zenk::test::ReadAll;
using zenk::test::StartCli;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "zenk-cli-add-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Add, RefusesAFullLengthArchiveWithOneByteFlippedAndKeepsTheOneThere) {
    const std::string good = ReadAll(fs::path(ZENK_SAMPLE) / "JraData/9805175.lzh");
    ASSERT_EQ(good.size(), 14515u);
    // A byte of the first header's method, of the first file's data, of the last file's
    // data (the sample's layout is described in the engine's addarchive test).
    for (size_t at : {3, 760, 8000}) {
        TempDir tmp;
        // Nothing of the user's own folders is read or written.
        setenv("HOME", tmp.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (tmp.path / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (tmp.path / "data").c_str(), 1);
        const fs::path app = tmp.path / "app";
        fs::copy(ZENK_SAMPLE, app, fs::copy_options::recursive);
        const std::vector<std::string> before = Entries(app / "JraData");
        std::string flipped = good;
        flipped[at] = char(flipped[at] ^ 0xFF);
        fs::create_directories(tmp.path / "downloads");
        const fs::path download = tmp.path / "downloads/9805175.lzh";
        std::ofstream(download, std::ios::binary) << flipped;

        const fs::path errFile = tmp.path / "err.txt";
        const pid_t pid = StartCli({"add", "--app-folder", app.string(), "--replace", download.string()}, errFile);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string err = ReadAll(errFile);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "byte " << at << ": " << err;
        EXPECT_NE(err.find(download.string() + ": LZH アーカイブとして読めません"), std::string::npos)
            << "byte " << at << ": " << err;
        EXPECT_EQ(Entries(app / "JraData"), before) << "byte " << at;
        EXPECT_EQ(ReadAll(app / "JraData/9805175.lzh"), good) << "byte " << at;
    }
}
