// zenk-cli predict as separate processes on one application folder: a run killed at any
// moment leaves every report either as it was or whole, never cut short under its real
// name, and the next run works; two runs at once take turns, and one that finds the
// folder busy for too long stops with a clear message.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_support.h"

namespace fs = std::filesystem;
using zenk::test::ReadAll;
using zenk::test::StartCli;
using namespace std::chrono_literals;

namespace {

const std::vector<std::string> kKeys = {"9805165", "9805175", "9805178"};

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

// A running zenk-cli; its standard error goes to a file. It is reaped once, and never
// signalled after: its process id may belong to another process by then.
struct Child {
    pid_t pid = -1;
    fs::path errFile;

    Child(const AppFolder& app, const std::string& tag, std::vector<std::string> keys = kKeys)
        : Child(app, tag, "predict", [&] {
              std::vector<std::string> args = {"--seed", "7"};
              args.insert(args.end(), keys.begin(), keys.end());
              return args;
          }()) {}
    Child(const AppFolder& app, const std::string& tag, const std::string& command, std::vector<std::string> more) {
        errFile = app.path.parent_path() / (app.path.filename().string() + "." + tag + ".err");
        std::vector<std::string> args = {command, "--app-folder", app.path.string()};
        args.insert(args.end(), more.begin(), more.end());
        pid = StartCli(std::move(args), errFile);
    }
    ~Child() {
        signal(SIGKILL);
        wait();
        fs::remove(errFile);
    }
    // Signals the process unless it was reaped; a process that has ended but was not
    // reaped yet takes the signal harmlessly.
    void signal(int sig) const {
        if (!reaped_ && pid > 0) kill(pid, sig);
    }
    // The exit status, or -signal.
    int wait() {
        if (!reaped_ && pid > 0) reap(0);
        return status_;
    }
    bool running() {
        return !reaped_ && pid > 0 && !reap(WNOHANG);
    }
    std::string err() const { return ReadAll(errFile); }

private:
    bool reap(int flags) {
        int status = 0;
        pid_t r;
        do r = waitpid(pid, &status, flags);
        while (r < 0 && errno == EINTR);
        if (r == 0) return false;
        reaped_ = true;
        status_ = r < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return true;
    }
    bool reaped_ = false;
    int status_ = -1;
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

std::string Old(char kind, const std::string& key) { return std::string("old ") + kind + " " + key + "\r\n"; }

// The hidden files of a report replacement left in the report folders, by name.
std::string HiddenReportFiles(const AppFolder& app) {
    std::string names;
    for (const char* folder : {"WFILE", "KFILE"})
        for (const auto& e : fs::directory_iterator(app.path / folder))
            if (e.path().filename().string().rfind(".~", 0) == 0) names += " " + e.path().filename().string();
    return names;
}

// Looks at both reports of every meeting, again and again, while a run goes on: each
// name must hold the meeting's old report or the whole new one every time, never
// nothing and never a part. stop() gives what was wrong, "" when nothing was.
class Watcher {
public:
    Watcher(const AppFolder& app, const Reference& ref) : app_(app), ref_(ref), thread_([this] { watch(); }) {}
    ~Watcher() { stop(); }
    std::string stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return fault_;
    }

private:
    void watch() {
        while (!done_ && fault_.empty()) {
            for (size_t m = 0; m < kKeys.size(); ++m) {
                look(app_.w(kKeys[m]), Old('W', kKeys[m]), ref_.w[m]);
                look(app_.k(kKeys[m]), Old('K', kKeys[m]), ref_.k[m]);
            }
            std::this_thread::sleep_for(50us);
        }
    }
    void look(const fs::path& path, const std::string& old, const std::string& whole) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            fault_ = path.filename().string() + " absent";
            return;
        }
        std::stringstream s;
        s << in.rdbuf();
        if (s.str() != old && s.str() != whole)
            fault_ = path.filename().string() + " holds " + std::to_string(s.str().size()) + " bytes";
    }

    const AppFolder& app_;
    const Reference& ref_;
    std::atomic<bool> done_{false};
    std::string fault_;
    std::thread thread_;
};

// The steps of a report replacement as they happen: inotify's events for the report
// folders, where only the replacement creates, writes, renames and removes files. A kill
// made right after the n-th step lands inside the replacement however slow or fast the
// machine is at the moment.
class ReplacementSteps {
public:
    explicit ReplacementSteps(const AppFolder& app) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << "inotify";
        for (const char* folder : {"WFILE", "KFILE"})
            inotify_add_watch(fd_, (app.path / folder).c_str(),
                              IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE);
    }
    ~ReplacementSteps() { close(fd_); }
    ReplacementSteps(const ReplacementSteps&) = delete;
    ReplacementSteps& operator=(const ReplacementSteps&) = delete;

    // Waits until `n` steps were taken or the run ended; the steps seen.
    int waitFor(int n, Child& run) {
        while (count() < n) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 2) == 0 && !run.running()) break;
        }
        return seen_;
    }
    // The steps seen so far.
    int count() {
        alignas(inotify_event) char buffer[8192];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++seen_;
        return seen_;
    }

private:
    int fd_;
    int seen_ = 0;
};

// Whether a killed run had begun to replace the reports: a hidden file of the replacement
// is left, or a report name already holds something other than its old report.
bool ReplacementBegan(const AppFolder& app) {
    if (!HiddenReportFiles(app).empty()) return true;
    for (const auto& key : kKeys)
        if (ReadAll(app.w(key)) != Old('W', key) || ReadAll(app.k(key)) != Old('K', key)) return true;
    return false;
}

// What a command prints on standard output; its exit status in `status`.
std::string Output(const std::string& arguments, int& status) {
    FILE* pipe = popen((std::string(ZENK_CLI) + " " + arguments).c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

// Set while a test wants a forked child of this process to stall as it would on a lock
// that another thread held at the fork (an allocator's, say): such a lock stays held in
// the child forever.
std::atomic<bool> stallForkedChild{false};
void StallForkedChild() {
    if (stallForkedChild)
        for (;;) pause();
}

}  // namespace

// zenk-cli is started with nothing of this process run in the child before it: the
// killed-run test starts runs while its watching thread allocates all the time.
TEST(StartCli, RunsNothingOfTheTestInTheChild) {
    static const bool registered = pthread_atfork(nullptr, nullptr, StallForkedChild) == 0;
    ASSERT_TRUE(registered);
    AppFolder app;
    stallForkedChild = true;
    Child c(app, "list", "list", {});
    stallForkedChild = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (c.running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(c.running()) << "the child never reached zenk-cli";
    EXPECT_EQ(c.wait(), 0) << c.err();
}

TEST(KilledRun, NeverLeavesAReportNameEmptyOrTornAndTheNextStartSettlesIt) {
    const Reference& ref = Ref();
    // A whole run, timed and with its replacement steps counted, to spread the kills over
    // it: every other kill falls at a moment of the run (most of them in the start-up,
    // which takes most of the time), the others right after a step of the replacement.
    // Kills are made until enough of them landed while a run was going on: a burst of
    // load that makes runs slower or faster changes how many kills it takes, not the result.
    auto start = std::chrono::steady_clock::now();
    int steps = 0;
    {
        AppFolder app;
        ReplacementSteps replacement(app);
        Child c(app, "time");
        ASSERT_EQ(c.wait(), 0) << c.err();
        steps = replacement.count();
    }
    double span = double(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    ASSERT_GT(steps, 0) << "no replacement step seen";

    const int kWanted = 16, kMostTries = 400;
    int landed = 0, landedInReplacement = 0, tries = 0;
    for (; landed < kWanted && tries < kMostTries && !HasFailure(); ++tries) {
        const std::string at = "kill " + std::to_string(tries);
        AppFolder app;
        // Every meeting starts with an earlier prediction of its own.
        for (const auto& key : kKeys) {
            std::ofstream(app.w(key), std::ios::binary) << "old W " << key << "\r\n";
            std::ofstream(app.k(key), std::ios::binary) << "old K " << key << "\r\n";
        }
        int status;
        std::string seen;
        {
            ReplacementSteps replacement(app);
            Watcher watch(app, ref);
            Child c(app, "kill");
            // Steps of the golden ratio spread the kills evenly over the run, or over the
            // steps of the replacement.
            const double fraction = std::fmod(tries / 2 * 0.6180339887498949, 1.0);
            if (tries % 2 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(int64_t(span * fraction)));
            else
                replacement.waitFor(1 + int(fraction * steps), c);
            c.signal(SIGKILL);
            status = c.wait();
            seen = watch.stop();
            if (status != -SIGKILL) {
                EXPECT_EQ(status, 0) << at << ": " << c.err();
                if (tries % 2 == 0) span *= 0.8;   // the run ended before the kill: runs are quicker than measured
            }
        }
        if (status == -SIGKILL) {
            ++landed;
            landedInReplacement += ReplacementBegan(app);
        }
        EXPECT_EQ(seen, "") << at << ": while the run went on";
        for (size_t m = 0; m < kKeys.size(); ++m) {
            const std::string& key = kKeys[m];
            std::string w = ReadAll(app.w(key)), k = ReadAll(app.k(key));
            EXPECT_TRUE(w == Old('W', key) || w == ref.w[m]) << at << ": W" << key << " cut short";
            EXPECT_TRUE(k == Old('K', key) || k == ref.k[m]) << at << ": K" << key << " cut short";
        }

        // The next start (here: listing the reports) leaves each meeting its old pair or
        // its new pair, and nothing hidden.
        Child list(app, "list", "list", {});
        ASSERT_EQ(list.wait(), 0) << at << ": " << list.err();
        for (size_t m = 0; m < kKeys.size(); ++m) {
            const std::string& key = kKeys[m];
            std::string w = ReadAll(app.w(key)), k = ReadAll(app.k(key));
            EXPECT_TRUE((w == Old('W', key) && k == Old('K', key)) || (w == ref.w[m] && k == ref.k[m]))
                << at << ": " << key << " has one old and one new report";
        }
        EXPECT_EQ(HiddenReportFiles(app), "") << at;

        // The next run goes through and writes what an uninterrupted run writes.
        Child next(app, "next");
        ASSERT_EQ(next.wait(), 0) << "after " << at << ": " << next.err();
        for (size_t m = 0; m < kKeys.size(); ++m) {
            EXPECT_EQ(ReadAll(app.w(kKeys[m])), ref.w[m]) << "after " << at;
            EXPECT_EQ(ReadAll(app.k(kKeys[m])), ref.k[m]) << "after " << at;
        }
        EXPECT_FALSE(fs::exists(app.path / "JRA#DEN1.DAT")) << "after " << at;
        EXPECT_FALSE(fs::exists(app.path / "JRA#UMAJ.DAT")) << "after " << at;
    }
    // Kills must have landed inside runs, and a fair share of them once the reports were
    // being replaced, where a cut can tear them; or the test shows nothing.
    EXPECT_GE(landed, kWanted) << "in " << tries << " tries";
    EXPECT_GE(4 * landedInReplacement, landed) << landedInReplacement << " of " << landed
                                               << " kills landed after the replacement began";
    RecordProperty("tries", tries);
    RecordProperty("landed_in_replacement", landedInReplacement);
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
        c->signal(SIGSTOP);
        if (c->running() && LockHeld(app)) first = std::move(c);
        else c->signal(SIGCONT);
    }
    ASSERT_TRUE(first) << "never caught a run holding the folder";

    Child second(app, "second", {"9805175"});
    EXPECT_EQ(second.wait(), 1);
    EXPECT_NE(second.err().find("このフォルダーでは別の予想か取り込みが実行中です。"), std::string::npos) << second.err();

    first->signal(SIGCONT);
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

TEST(Predict, SaysOnStandardErrorWhereTheTablesAreThin) {
    AppFolder app;
    {
        // The sample's tables hold its meetings: not a word.
        Child c(app, "sample", {});
        EXPECT_EQ(c.wait(), 0) << c.err();
        EXPECT_EQ(c.err(), "");
    }
    // KIJUN.DAT cut to its first ten entries: most past runs have no standard time now.
    const std::string kijun = ReadAll(app.path / "KIJUN.DAT");
    ASSERT_GT(kijun.size(), 200u);
    std::ofstream(app.path / "KIJUN.DAT", std::ios::binary | std::ios::trunc) << kijun.substr(0, 200);
    Child c(app, "thin", {});
    EXPECT_EQ(c.wait(), 0) << c.err();
    const std::string err = c.err();
    for (const char* meeting : {"注意: 9805165 - 東京: ", "注意: 9805175 - 東京: ", "注意: 9805178 - 京都: "})
        EXPECT_NE(err.find(meeting), std::string::npos) << meeting << "\n" << err;
    EXPECT_NE(err.find("KIJUN.DAT にそのコースと距離の基準タイムがないため"), std::string::npos) << err;
    EXPECT_TRUE(fs::exists(app.w("9805175")));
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

TEST(Show, FindsAReportWhateverTheLetterCaseOfItsName) {
    for (const char* name : {"w9805175.DAT", "W9805175.DAT", "w9805175.dat", "W9805175.dat"}) {
        AppFolder app;
        std::ofstream(app.path / "WFILE" / name, std::ios::binary) << "W of " << name << "\r\n";
        std::ofstream(app.path / "KFILE" / "k9805175.Dab", std::ios::binary) << "K\r\n";
        int status = -1;
        std::string out = Output("show --app-folder '" + app.path.string() + "' 9805175", status);
        EXPECT_EQ(status, 0) << name;
        EXPECT_EQ(out, std::string("W of ") + name + "\nK\n") << name;
    }
}

TEST(CutOffRun, IsSettledForEveryMeetingByEachCommand) {
    struct Case { const char* command; std::vector<std::string> args; };
    for (const Case& c : std::vector<Case>{{"list", {}}, {"show", {"9805175"}}, {"predict", {"9805178"}}}) {
        AppFolder app;
        // Two meetings cut off between the renames: the new K in place, the new W hidden.
        for (const char* key : {"9805165", "9805175"}) {
            std::ofstream(app.w(key), std::ios::binary) << Old('W', key);
            std::ofstream(app.k(key), std::ios::binary) << "new K";
            std::ofstream(app.path / "KFILE" / (".~K" + std::string(key) + ".dab.4242.tmp.old"), std::ios::binary)
                << Old('K', key);
            std::ofstream(app.path / "WFILE" / (".~W" + std::string(key) + ".dat.4242.tmp"), std::ios::binary) << "new W";
        }
        Child run(app, c.command, c.command, c.args);
        EXPECT_EQ(run.wait(), 0) << c.command << ": " << run.err();
        for (const char* key : {"9805165", "9805175"}) {
            EXPECT_EQ(ReadAll(app.w(key)), Old('W', key)) << c.command;
            EXPECT_EQ(ReadAll(app.k(key)), Old('K', key)) << c.command;
        }
        EXPECT_EQ(HiddenReportFiles(app), "") << c.command;
    }
}
