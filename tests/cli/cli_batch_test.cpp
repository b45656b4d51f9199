// zenk-cli predict -j N: meetings predicted side by side give the same progress lines,
// messages and, with a fixed seed, the same reports as one after another.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cli_support.h"

namespace fs = std::filesystem;
using zenk::test::ReadAll;

namespace {

// A fresh copy of the sample application folder, always at the same path (messages name
// it), with each sample archive also under six more dates (more meetings than a batch puts
// in place at once), a damaged archive and a name that is no archive key among them.
fs::path MakeFolder(const fs::path& root) {
    const fs::path app = root / "app";
    fs::remove_all(app);
    fs::copy(ZENK_SAMPLE, app, fs::copy_options::recursive);
    const fs::path data = app / "JraData";
    for (const char* month : {"06", "07", "08", "09", "10", "11"})
        for (const char* meeting : {"165", "175", "178"})
            fs::copy_file(data / (std::string("9805") + meeting + ".lzh"),
                          data / (std::string("98") + month + meeting + ".lzh"));
    std::ofstream(data / "9807011.lzh", std::ios::binary) << "not an archive";
    // An earlier report under a name in another letter case, to be replaced where it is.
    std::ofstream(app / "WFILE" / "w9805165.DAT", std::ios::binary) << "old";
    fs::copy_file(data / "9805175.lzh", data / "980511.lzh");
    return app;
}

struct Result {
    int status = -1;
    std::string out, err;
    std::map<std::string, std::string> reports;   // file name -> bytes
};

Result Predict(const fs::path& app, const std::string& jobs) {
    const fs::path out = app.string() + ".out", err = app.string() + ".err";
    const std::string command = std::string(ZENK_CLI) + " predict --seed 11 -j " + jobs + " --app-folder '" +
                                app.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
    Result r;
    int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    for (const char* folder : {"WFILE", "KFILE"})
        for (const auto& e : fs::directory_iterator(app / folder))
            r.reports[std::string(folder) + "/" + e.path().filename().string()] = ReadAll(e.path());
    return r;
}

TEST(Batch, SideBySideGivesWhatOneAfterAnotherGives) {
    const fs::path root = fs::temp_directory_path() / ("zenk-batch-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const Result serial = Predict(MakeFolder(root), "1");
    // Some meetings fail and one name is refused; the rest are predicted.
    EXPECT_EQ(serial.status, 1);
    EXPECT_NE(serial.out.find("9807011 - 札幌: failed"), std::string::npos) << serial.out;
    EXPECT_NE(serial.err.find("980511.lzh"), std::string::npos) << serial.err;
    EXPECT_EQ(serial.reports.size(), 2 * 21 + 2u);   // 21 meetings and the two placeholders
    EXPECT_EQ(serial.reports.count("WFILE/W9805165.dat"), 0u);
    ASSERT_EQ(serial.reports.count("WFILE/w9805165.DAT"), 1u);
    EXPECT_NE(serial.reports.at("WFILE/w9805165.DAT"), "old");
    for (const char* jobs : {"2", "3", "16"}) {
        const Result side = Predict(MakeFolder(root), jobs);
        EXPECT_EQ(side.status, serial.status) << jobs;
        EXPECT_EQ(side.out, serial.out) << jobs;
        EXPECT_EQ(side.err, serial.err) << jobs;
        EXPECT_TRUE(side.reports == serial.reports) << jobs;
    }
    fs::remove_all(root);
}

TEST(Batch, RefusesABadNumberOfJobs) {
    for (const char* jobs : {"0", "x", "257", "-1"}) {
        const std::string command = std::string(ZENK_CLI) + " predict -j " + jobs + " >/dev/null 2>&1";
        int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2) << jobs;
    }
}

}  // namespace
