// The home of every test process (tests/sandbox.cpp, tests/sandbox.sh) as CTest meets
// it: a test killed on its timeout leaves its folder, the next test to start removes it,
// and no start ever removes the folder of a test still running, however many start at once.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Kind { Program, Script };

const char* Name(Kind kind) { return kind == Kind::Program ? "a test program" : "a test script"; }
Kind Other(Kind kind) { return kind == Kind::Program ? Kind::Script : Kind::Program; }

// A test process started beside this one, in a process group of its own as CTest starts
// each test: the probe (a program with the sandbox linked in), or tests/sandbox.sh around
// a shell. Either says its home and its temporary folder, then runs until its input closes.
class Started {
public:
    Started(Kind kind, const fs::path& base) {
        // What the group leaves when killed is this process's to reap: the shell under
        // sandbox.sh holds the folder's lock until it has gone.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        std::vector<std::string> args;
        if (kind == Kind::Program)
            args = {ZENK_SANDBOX_PROBE};
        else
            args = {ZENK_SANDBOX_SH, "/bin/sh", "-c", "printf '%s\\n%s\\n' \"$HOME\" \"$TMPDIR\"; exec cat >/dev/null"};
        std::vector<std::string> env = {"TMPDIR=" + base.string()};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.push_back(*e);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const int failed = posix_spawn(&pid_, args[0].c_str(), &actions, &attributes, Pointers(args).data(),
                                       Pointers(env).data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = fdopen(out[0], "r");
        if (failed) pid_ = -1;
    }
    ~Started() {
        if (pid_ > 0) kill();
        if (input_ >= 0) close(input_);
        if (output_) std::fclose(output_);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    // Its home and temporary folder, once it has said them: by then its sandbox is made,
    // and the folders it found left over are removed.
    bool ready() {
        if (pid_ < 0 || !output_) return false;
        if (root.empty()) {
            const std::string home = Line(), tmp = Line();
            if (home.empty() || tmp.empty()) return false;
            root = fs::path(home).parent_path();
            temp = tmp;
        }
        return true;
    }
    // As CTest's timeout ends a test: SIGKILL to the whole group.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        reap();
    }
    // As a test ends: its input closes, it returns from main. Its exit status.
    int end() {
        close(input_);
        input_ = -1;
        return reap();
    }

    fs::path root, temp;

private:
    static std::vector<char*> Pointers(std::vector<std::string>& strings) {
        std::vector<char*> out;
        for (std::string& s : strings) out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    }
    std::string Line() {
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, output_)) return {};
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
    // Waits for every process of the group, the leader's status last.
    int reap() {
        int status = -1, s = 0;
        for (;;) {
            const pid_t r = waitpid(-pid_, &s, 0);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) break;
            if (r == pid_) status = WIFEXITED(s) ? WEXITSTATUS(s) : -WTERMSIG(s);
        }
        pid_ = -1;
        return status;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    FILE* output_ = nullptr;
};

// Where every test process of the run makes its folder, this one's among them.
fs::path SharedBase() { return fs::temp_directory_path().parent_path().parent_path(); }

}  // namespace

// This process's temporary folder is its sandbox's, and so is each started one's.
TEST(Sandbox, TheTemporaryFolderIsInsideTheHome) {
    const fs::path temp = fs::temp_directory_path();
    EXPECT_EQ(temp.parent_path(), fs::path(std::getenv("HOME")).parent_path());
    EXPECT_EQ(temp.parent_path().filename().string().rfind("zenk-home-", 0), 0u) << temp;
    for (Kind kind : {Kind::Program, Kind::Script}) {
        Started s(kind, temp);
        ASSERT_TRUE(s.ready()) << Name(kind);
        EXPECT_EQ(s.temp, s.root / "tmp") << Name(kind);
        EXPECT_EQ(s.root.parent_path(), temp) << Name(kind);
        EXPECT_TRUE(fs::is_directory(s.temp)) << Name(kind);
        EXPECT_EQ(s.end(), 0) << Name(kind);
        EXPECT_FALSE(fs::exists(s.root)) << Name(kind) << ": the folder of a test that ended stays";
    }
}

// In a folder of this test's own, where nothing else starts: the killed test's folder is
// there until the next start, which removes it, and leaves the running test's alone; two
// starting at once each keep their own.
TEST(Sandbox, AKilledTestsFolderGoesAtTheNextStartAndARunningOnesStays) {
    struct Case { Kind killed, running, next; };
    for (auto [killed, running, next] : std::vector<Case>{{Kind::Program, Kind::Script, Kind::Program},
                                                          {Kind::Program, Kind::Program, Kind::Script},
                                                          {Kind::Script, Kind::Program, Kind::Program},
                                                          {Kind::Script, Kind::Script, Kind::Script}}) {
        const std::string what = std::string(Name(killed)) + " killed beside " + Name(running) + ", then " + Name(next);
        const fs::path base = fs::temp_directory_path() / "base";
        fs::create_directory(base);
        Started victim(killed, base), alive(running, base);
        ASSERT_TRUE(victim.ready() && alive.ready()) << what;
        victim.kill();
        EXPECT_TRUE(fs::is_directory(victim.temp)) << what << ": nothing was left to remove";
        Started first(next, base), second(next, base);
        ASSERT_TRUE(first.ready() && second.ready()) << what;
        EXPECT_FALSE(fs::exists(victim.root)) << what << ": the killed test's folder stays";
        for (Started* s : {&alive, &first, &second}) {
            EXPECT_TRUE(fs::is_directory(s->temp)) << what << ": " << s->root << " was taken";
            EXPECT_EQ(s->end(), 0) << what;
        }
        EXPECT_TRUE(fs::is_empty(base)) << what;
        fs::remove_all(base);
    }
}

// A dozen starting at once, again and again: each finds the others' folders while they
// are being made, and takes none of them.
TEST(Sandbox, ManyStartingAtOnceEachKeepItsOwn) {
    const fs::path base = fs::temp_directory_path() / "base";
    fs::create_directory(base);
    for (int round = 0; round < 6; ++round) {
        std::vector<std::unique_ptr<Started>> all;
        for (int i = 0; i < 12; ++i) all.push_back(std::make_unique<Started>(i % 4 ? Kind::Program : Kind::Script, base));
        for (auto& s : all) {
            ASSERT_TRUE(s->ready()) << round << ": a start failed when its folder was taken";
            EXPECT_TRUE(fs::is_directory(s->temp)) << round << ": " << s->root << " was taken";
        }
        for (auto& s : all) EXPECT_EQ(s->end(), 0) << round;
        ASSERT_TRUE(fs::is_empty(base)) << round;
    }
    fs::remove(base);
}

// Where the other tests of the run start too, two at a time and some killed: no start
// removes the folder of one still running, this process's own included.
TEST(Sandbox, StartsBesideOtherTestsNeverTakeARunningOnesFolder) {
    const fs::path base = SharedBase();
    std::vector<std::unique_ptr<Started>> running;
    for (int round = 0; round < 4; ++round) {
        const Kind kind = round % 2 ? Kind::Script : Kind::Program;
        auto killed = std::make_unique<Started>(kind, base);
        running.push_back(std::make_unique<Started>(kind, base));
        running.push_back(std::make_unique<Started>(Other(kind), base));
        ASSERT_TRUE(killed->ready()) << round;
        killed->kill();
        for (auto& s : running) {
            ASSERT_TRUE(s->ready()) << round;
            EXPECT_TRUE(fs::is_directory(s->temp)) << round << ": " << s->root << " was taken";
        }
        EXPECT_TRUE(fs::is_directory(fs::temp_directory_path())) << round << ": this test's own was taken";
    }
    for (auto& s : running) {
        EXPECT_EQ(s->end(), 0) << s->root;
        EXPECT_FALSE(fs::exists(s->root));
    }
}
