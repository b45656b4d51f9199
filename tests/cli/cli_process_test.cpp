// zenk-cli predict as separate processes on one application folder: a run killed at any
// moment leaves every report either as it was or whole, never cut short under its real
// name, and the next run works; two runs at once take turns, and one that finds the
// folder busy for too long stops with a clear message.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::vector<std::string> kKeys = {"9805165", "9805175", "9805178"};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of the sample application folder.
struct AppFolder {
    fs::path path;
    AppFolder() {
        std::string tmpl = (fs::temp_directory_path() / "zenk-cli-XXXXXX").string();
        path = mkdtemp(tmpl.data());
        fs::copy(ZENK_SAMPLE, path, fs::copy_options::recursive);
    }
    ~AppFolder() { fs::remove_all(path); }
    fs::path w(const std::string& key) const { return path / "WFILE" / ("W" + key + ".dat"); }
    fs::path k(const std::string& key) const { return path / "KFILE" / ("K" + key + ".dab"); }
};

// A running zenk-cli; its standard error goes to a file.
struct Child {
    pid_t pid = -1;
    fs::path errFile;

    Child(const AppFolder& app, const std::string& tag, std::vector<std::string> keys = kKeys) {
        errFile = app.path.parent_path() / (app.path.filename().string() + "." + tag + ".err");
        std::vector<std::string> args = {ZENK_CLI, "predict", "--app-folder", app.path.string(), "--seed", "7"};
        args.insert(args.end(), keys.begin(), keys.end());
        pid = fork();
        if (pid == 0) {
            int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child() {
        if (pid > 0) { kill(pid, SIGKILL); waitpid(pid, nullptr, 0); }
        fs::remove(errFile);
    }
    // The exit status, or -signal.
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    bool running() const {
        int status;
        return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
    }
    std::string err() const { return ReadAll(errFile); }
};

// The reports of an uninterrupted run with the same seed.
struct Reference {
    std::vector<std::string> w, k;
    Reference() {
        AppFolder app;
        Child c(app, "ref");
        EXPECT_EQ(c.wait(), 0) << c.err();
        for (const auto& key : kKeys) {
            w.push_back(ReadAll(app.w(key)));
            k.push_back(ReadAll(app.k(key)));
            EXPECT_GT(w.back().size(), 100u) << key;
        }
    }
};

const Reference& Ref() {
    static const Reference r;
    return r;
}

// Whether another process holds the folder's run lock.
bool LockHeld(const AppFolder& app) {
    int fd = open((app.path / ".zenk-run.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

}  // namespace

TEST(KilledRun, LeavesEachReportAsItWasOrWholeAndTheNextRunWorks) {
    const Reference& ref = Ref();
    // How long a whole run takes here, to spread the kills over it.
    auto start = std::chrono::steady_clock::now();
    {
        AppFolder app;
        Child c(app, "time");
        ASSERT_EQ(c.wait(), 0) << c.err();
    }
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

    const int kKills = 24;
    int killedMidRun = 0;
    for (int i = 0; i < kKills; ++i) {
        AppFolder app;
        // Every meeting starts with an earlier prediction of its own.
        for (const auto& key : kKeys) {
            std::ofstream(app.w(key), std::ios::binary) << "old W " << key << "\r\n";
            std::ofstream(app.k(key), std::ios::binary) << "old K " << key << "\r\n";
        }
        Child c(app, "kill");
        std::this_thread::sleep_for(whole * i / kKills);
        killedMidRun += c.running();
        kill(c.pid, SIGKILL);
        c.wait();

        for (size_t m = 0; m < kKeys.size(); ++m) {
            const std::string& key = kKeys[m];
            std::string w = ReadAll(app.w(key)), k = ReadAll(app.k(key));
            EXPECT_TRUE(w == "old W " + key + "\r\n" || w == ref.w[m]) << "kill " << i << ": W" << key << " cut short";
            EXPECT_TRUE(k == "old K " + key + "\r\n" || k == ref.k[m]) << "kill " << i << ": K" << key << " cut short";
        }
        // The next run goes through and writes what an uninterrupted run writes.
        Child next(app, "next");
        ASSERT_EQ(next.wait(), 0) << "after kill " << i << ": " << next.err();
        for (size_t m = 0; m < kKeys.size(); ++m) {
            EXPECT_EQ(ReadAll(app.w(kKeys[m])), ref.w[m]) << "after kill " << i;
            EXPECT_EQ(ReadAll(app.k(kKeys[m])), ref.k[m]) << "after kill " << i;
        }
        EXPECT_FALSE(fs::exists(app.path / "JRA#DEN1.DAT")) << "after kill " << i;
        EXPECT_FALSE(fs::exists(app.path / "JRA#UMAJ.DAT")) << "after kill " << i;
    }
    // Most kills must have landed inside a run, or the test shows nothing.
    EXPECT_GE(killedMidRun, kKills / 2);
}

TEST(TwoRuns, OnOneFolderTakeTurnsAndBothWriteWholeReports) {
    const Reference& ref = Ref();
    AppFolder app;
    Child a(app, "a"), b(app, "b");
    EXPECT_EQ(a.wait(), 0) << a.err();
    EXPECT_EQ(b.wait(), 0) << b.err();
    for (size_t m = 0; m < kKeys.size(); ++m) {
        EXPECT_EQ(ReadAll(app.w(kKeys[m])), ref.w[m]);
        EXPECT_EQ(ReadAll(app.k(kKeys[m])), ref.k[m]);
    }
}

TEST(TwoRuns, TheSecondStopsWithAMessageWhenTheFirstHoldsTheFolderTooLong) {
    const Reference& ref = Ref();
    AppFolder app;
    // The first run is caught while it holds the folder and held there: a run that takes
    // longer than the second is willing to wait.
    std::unique_ptr<Child> first;
    for (int attempt = 0; attempt < 20 && !first; ++attempt) {
        auto c = std::make_unique<Child>(app, "first");
        while (c->running() && !LockHeld(app)) std::this_thread::sleep_for(100us);
        if (kill(c->pid, SIGSTOP) == 0 && LockHeld(app)) first = std::move(c);
        else if (c->running()) kill(c->pid, SIGCONT);
    }
    ASSERT_TRUE(first) << "never caught a run holding the folder";

    Child second(app, "second", {"9805175"});
    EXPECT_EQ(second.wait(), 1);
    EXPECT_NE(second.err().find("このフォルダーでは別の予想が実行中です。"), std::string::npos) << second.err();

    kill(first->pid, SIGCONT);
    EXPECT_EQ(first->wait(), 0) << first->err();
    Child again(app, "again", {"9805175"});
    EXPECT_EQ(again.wait(), 0) << again.err();
    EXPECT_EQ(ReadAll(app.w("9805175")), ref.w[1]);
    EXPECT_EQ(ReadAll(app.k("9805175")), ref.k[1]);
}

TEST(ArchiveNames, ThatAreNotSevenCharactersAreRefusedAndTheOthersPredicted) {
    const Reference& ref = Ref();
    AppFolder app;
    for (const char* name : {"98051755.lzh", "980517.lzh", "9805 75.lzh"})
        fs::copy_file(app.path / "JraData" / "9805175.lzh", app.path / "JraData" / name);
    Child c(app, "names", {});
    EXPECT_EQ(c.wait(), 1);
    for (const char* name : {"98051755.lzh", "980517.lzh"})
        EXPECT_NE(c.err().find(std::string("アーカイブ名が7文字ではないため予想できません: ") + name), std::string::npos)
            << c.err();
    EXPECT_EQ(ReadAll(app.w("9805175")), ref.w[1]);
    for (const char* report : {"W98051755.dat", "W980517.dat"})
        EXPECT_FALSE(fs::exists(app.path / "WFILE" / report)) << report;
}

TEST(ArchiveNames, AKeyMayBeGivenWithTheArchiveExtension) {
    const Reference& ref = Ref();
    AppFolder app;
    Child c(app, "extension", {"9805175.LZH"});
    EXPECT_EQ(c.wait(), 0) << c.err();
    EXPECT_EQ(ReadAll(app.w("9805175")), ref.w[1]);
    EXPECT_EQ(ReadAll(app.k("9805175")), ref.k[1]);
}

TEST(List, ShowsArchivesAndReportedMeetingsNewestFirst) {
    AppFolder app;
    std::ofstream(app.w("9805175"), std::ios::binary) << "W";
    std::ofstream(app.k("9805175"), std::ios::binary) << "K";
    std::ofstream(app.w("9805178"), std::ios::binary) << "W";
    std::string command = std::string(ZENK_CLI) + " list --app-folder '" + app.path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out,
              "JraData:\n"
              "  9805165 - 東京\n"
              "  9805175 - 東京\n"
              "  9805178 - 京都\n"
              "Reports:\n"
              "  9805178 - 京都  (K なし)\n"
              "  9805175 - 東京\n");
}
