// zenk-cli fetch as a member runs it, against a stand-in for JRDB's member area on
// 127.0.0.1 (tests/fetch/jrdbserver.py) serving four generated race days: what comes in
// equals an import of the same files, a second fetch asks for nothing again, every fault
// of the server or the network ends in a clear line and never in a partial file, and the
// password shows up nowhere.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "appdump.h"
#include "cli_support.h"
#include "memberarea.h"
#include "server.h"

namespace fs = std::filesystem;
using zenk::test::FolderOutcome;
using zenk::test::JrdbServer;
using zenk::test::MemberArea;
using zenk::test::Outcome;
using zenk::test::OutcomeNames;
using zenk::test::ReadAll;

namespace {

using Clock = std::chrono::steady_clock;

const std::string kUser = "m0012345";
const std::string kPassword = "Kaba-Uma-93kq";
// The generator's four race days: two weekends of January 2025.
const char kFrom[] = "250104";
const char kTo[] = "250112";

// The credentials as an Authorization header carries them: a leak of these is a leak too.
std::string Base64(const std::string& in) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        unsigned n = unsigned(static_cast<unsigned char>(in[i])) << 16;
        if (i + 1 < in.size()) n |= unsigned(static_cast<unsigned char>(in[i + 1])) << 8;
        if (i + 2 < in.size()) n |= unsigned(static_cast<unsigned char>(in[i + 2]));
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += i + 1 < in.size() ? table[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? table[n & 63] : '=';
    }
    return out;
}

// A started zenk-cli: its pid, and where its output goes.
struct Started {
    pid_t pid = -1;
    fs::path out, err;
};

// Four race days laid out as JRDB's member area, served on 127.0.0.1, and zenk-cli run in
// a home of the test's own (HOME and the XDG folders under the test's folder, so that the
// cache is looked at and searched with the rest).
class FetchCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(zenk::test::GenerateDays(root() / "gen", 4));
        area = zenk::test::BuildMemberArea(root() / "gen", member());
        ASSERT_EQ(area.dates, (std::vector<std::string>{"20250104", "20250105", "20250111", "20250112"}));
        for (const char* d : {"home", "cache", "config", "data", "state"}) fs::create_directories(root() / d);
        StartServer();
    }

    fs::path root() const { return folder.root(); }
    fs::path member() const { return root() / "member"; }
    fs::path app() const { return root() / "app"; }
    fs::path cache() const { return root() / "cache/zenk/jrdb"; }

    void StartServer() {
        server.reset();
        server = std::make_unique<JrdbServer>(zenk::test::ServerOptions{.root = member(),
                                                                         .credentials = kUser + ":" + kPassword,
                                                                         .faults = root() / "faults.json",
                                                                         .log = root() / "requests.jsonl"});
        ASSERT_TRUE(server->ok());
    }
    void Faults(const std::string& json) const { server->setFaults(json); }
    void ForgetRequests() const { fs::remove(root() / "requests.jsonl"); }
    std::vector<JrdbServer::Request> Requests() const { return server->requests(); }

    // zenk-cli fetch for the four days (and --years when given), the password on its
    // standard input, no pause between requests and short retry pauses.
    std::vector<std::string> FetchArgs(const std::string& from = kFrom, const std::string& to = kTo,
                                       const std::string& years = "") const {
        std::vector<std::string> args = {"fetch",   "--base-url", server->baseUrl(), "--from",          from,
                                         "--to",    to,           "--user",          kUser,             "--password-stdin",
                                         "--app-folder", app().string()};
        if (!years.empty()) args.insert(args.end(), {"--years", years, "--force"});
        return args;
    }

    Started Start(std::vector<std::string> args, const std::string& input,
                  const std::map<std::string, std::string>& extraEnv = {}) const {
        Started s{-1, root() / "out", root() / "err"};
        args.insert(args.begin(), ZENK_CLI);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            auto eq = kv.find('=');
            if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        env.erase("NETRC");
        env["HOME"] = (root() / "home").string();
        env["XDG_CACHE_HOME"] = (root() / "cache").string();
        env["XDG_CONFIG_HOME"] = (root() / "config").string();
        env["XDG_DATA_HOME"] = (root() / "data").string();
        env["XDG_STATE_HOME"] = (root() / "state").string();
        env["ZENK_FETCH_PAUSE_MS"] = "0";
        env["ZENK_FETCH_RETRY_PAUSE_MS"] = "10";
        env["ZENK_FETCH_STALL_SECONDS"] = "1";
        env["ZENK_FETCH_CONNECT_SECONDS"] = "5";
        for (const auto& [k, v] : extraEnv) env[k] = v;
        std::vector<std::string> envText;
        for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);

        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0) return s;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&s.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) s.pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        if (!input.empty() && write(in[1], input.data(), input.size()) != ssize_t(input.size())) {
            ADD_FAILURE() << "the password did not go to zenk-cli";
        }
        close(in[1]);
        return s;
    }

    // Waits for a started zenk-cli (killed when it takes longer than any fetch here may).
    Outcome Wait(const Started& s) const {
        int status = 0;
        const auto limit = Clock::now() + std::chrono::seconds(90);
        while (waitpid(s.pid, &status, WNOHANG) == 0) {
            if (Clock::now() > limit) {
                kill(s.pid, SIGKILL);
                waitpid(s.pid, &status, 0);
                ADD_FAILURE() << "zenk-cli fetch did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(s.out), ReadAll(s.err)};
    }

    Outcome Run(const std::vector<std::string>& args, const std::string& password = kPassword) const {
        return Wait(Start(args, password + "\n"));
    }

    // Waits until the server saw a request to `path` (the stalled one); false after a bound.
    bool SeenRequest(const std::string& path) const {
        const auto limit = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < limit) {
            for (const auto& r : Requests())
                if (r.path == path) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // An application folder that imported `files` of the member area with zenk-cli import.
    std::map<std::string, std::string> Imported(const std::vector<fs::path>& files, const std::string& name) const {
        std::string command = "import";
        for (const fs::path& f : files) command += " '" + (member() / f).string() + "'";
        const Outcome o = folder.run(std::string("'") + ZENK_CLI + "' " + command + " --app-folder '" +
                                     (root() / name).string() + "'");
        EXPECT_EQ(o.status, 0) << o.out << o.err;
        return FolderOutcome((root() / name).string());
    }
    // What the fetch of the four days brings: their daily packs and the newest KZA.
    std::vector<fs::path> DailyFiles() const {
        std::vector<fs::path> files;
        for (const std::string& d : area.dates)
            for (const char* kind : {"PACI", "SED", "HJC"}) files.push_back(MemberArea::daily(kind, d));
        files.push_back(MemberArea::daily("KZA", area.dates.front()));
        return files;
    }

    // Every regular file under `dir` whose name ends with `suffix`, relative.
    static std::vector<std::string> FilesEnding(const fs::path& dir, const std::string& suffix) {
        std::vector<std::string> out;
        if (!fs::exists(dir)) return out;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(fs::relative(e.path(), dir).string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Every archive the cache holds under its final name is whole: byte for byte the
    // member area's.
    void ExpectCacheHoldsOnlyWholeFiles() const {
        for (const std::string& rel : FilesEnding(cache(), ".lzh"))
            EXPECT_EQ(ReadAll(cache() / rel), ReadAll(member() / rel)) << rel << " in the cache is not whole";
        for (const std::string& rel : FilesEnding(cache(), ".zip"))
            EXPECT_EQ(ReadAll(cache() / rel), ReadAll(member() / rel)) << rel << " in the cache is not whole";
    }

    zenk::test::CliFolder folder{"zenk-fetch"};
    MemberArea area;
    std::unique_ptr<JrdbServer> server;
};

std::string Show(const Outcome& o) { return "exit " + std::to_string(o.status) + "\n" + o.out + o.err; }

std::string Log(const std::vector<JrdbServer::Request>& requests) {
    std::string out;
    for (const auto& r : requests)
        out += std::to_string(r.status) + " " + r.path + (r.fault.empty() ? "" : " (" + r.fault + ")") + "\n";
    return out;
}

bool IsIndex(const std::string& path) { return path.ends_with("/") || path.ends_with("/index.html"); }

TEST_F(FetchCli, ARefusedPasswordStopsAtOnceWithExit3AndWritesNothing) {
    const Outcome o = Run(FetchArgs(kFrom, kTo, "2025"), "not-" + kPassword);
    EXPECT_EQ(o.status, 3) << Show(o);
    EXPECT_NE(o.err.find("パスワード"), std::string::npos) << Show(o);
    // No retry storm: the first refusal ends the fetch.
    EXPECT_LE(Requests().size(), 2u) << Log(Requests());
    EXPECT_EQ(FilesEnding(cache(), ""), std::vector<std::string>{}) << "the cache";
    for (const std::string& f : FilesEnding(app(), ""))
        EXPECT_EQ(f, ".zenk-run.lock") << "written to the application folder";
}

TEST_F(FetchCli, WhatComesInEqualsAnImportOfTheSameFiles) {
    struct Case {
        const char *from, *to, *years;
        std::vector<fs::path> files;   // what `zenk-cli import` is given
    };
    std::vector<fs::path> yearly;
    for (const char* kind : {"BAC", "KYI", "KAB", "ZED", "SED", "HJC"}) yearly.push_back(MemberArea::yearly(kind, 2025));
    yearly.push_back(MemberArea::daily("KZA", "20250104"));
    for (const Case& c : std::vector<Case>{
             {kFrom, kTo, "", DailyFiles()},
             // A weekend with nothing published, the year's archives, and the newest jockey
             // master up to that weekend.
             {"250301", "250302", "2025", yearly},
         }) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to + " " + c.years);
        fs::remove_all(app());
        fs::remove_all(cache());
        const auto expected = Imported(c.files, "reference");
        const Outcome o = Run(FetchArgs(c.from, c.to, c.years));
        EXPECT_EQ(o.status, 0) << Show(o);
        const auto outcome = FolderOutcome(app().string());
        EXPECT_EQ(OutcomeNames(outcome), OutcomeNames(expected));
        EXPECT_TRUE(outcome == expected);
        EXPECT_GT(outcome.size(), 4u) << OutcomeNames(outcome);
        fs::remove_all(root() / "reference");
    }
}

TEST_F(FetchCli, ASecondFetchAsksForNothingAgainAndChangesNothing) {
    ASSERT_EQ(Run(FetchArgs(kFrom, kTo, "2025")).status, 0);
    const auto before = FolderOutcome(app().string());
    std::map<fs::path, fs::file_time_type> times;
    for (const auto& e : fs::recursive_directory_iterator(app()))
        // The store's shared-memory index changes as it is read (by this test too).
        if (e.is_regular_file() && e.path().filename() != ".zenk-run.lock" && !e.path().string().ends_with("-shm"))
            times[e.path()] = e.last_write_time();
    ASSERT_FALSE(times.empty());
    ForgetRequests();

    const Outcome again = Run(FetchArgs(kFrom, kTo, "2025"));
    EXPECT_EQ(again.status, 0) << Show(again);
    const auto log = Requests();
    int notModified = 0;
    for (const auto& r : log) {
        // Index pages are read again (they name what is new); every archive is asked for
        // conditionally and answered 304.
        if (IsIndex(r.path)) continue;
        EXPECT_EQ(r.status, 304) << r.path;
        EXPECT_FALSE(r.ifNoneMatch.empty() && r.ifModifiedSince.empty()) << r.path;
        ++notModified;
    }
    EXPECT_EQ(notModified, int(DailyFiles().size()) + 6) << Log(log);
    for (const auto& [path, time] : times) EXPECT_EQ(fs::last_write_time(path), time) << path;
    EXPECT_TRUE(FolderOutcome(app().string()) == before);
}

TEST_F(FetchCli, WhatIsNotPublishedYetIsOneLineNotAFailure) {
    // The last day's payouts are not out yet; a file the index lists is gone (404).
    fs::remove(member() / MemberArea::daily("HJC", "20250112"));
    Faults(R"({"/member/data/Sed/SED250111.lzh": {"fault": "status", "status": 404}})");
    const Outcome o = Run(FetchArgs());
    EXPECT_EQ(o.status, 0) << Show(o);
    size_t lines = 0;
    for (size_t at = o.out.find("公開されていない"); at != std::string::npos; at = o.out.find("公開されていない", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << Show(o);
    EXPECT_NE(o.out.find("HJC 2025-01-12"), std::string::npos) << Show(o);
    EXPECT_NE(o.out.find("SED250111"), std::string::npos) << Show(o);
    EXPECT_EQ(o.err.find("zenk-cli:"), std::string::npos) << Show(o);

    // A period before anything is published: a note, exit 0, nothing imported.
    fs::remove_all(root() / "app2");
    const Outcome none = Run({"fetch", "--base-url", server->baseUrl(), "--from", "250301", "--to", "250302", "--user",
                              kUser, "--password-stdin", "--app-folder", (root() / "app2").string()});
    EXPECT_EQ(none.status, 0) << Show(none);
    EXPECT_NE(none.out.find("2025-03-01"), std::string::npos) << Show(none);
    EXPECT_FALSE(fs::exists(root() / "app2/zenk.db"));
}

TEST_F(FetchCli, CutStalledAndFailingTransfersAreTriedAgainAndComeInWhole) {
    const auto expected = Imported(DailyFiles(), "reference");
    Faults(R"({"/member/data/Paci/PACI250104.lzh": {"fault": "cut", "times": 1},
               "/member/data/Sed/SED250105.lzh": {"fault": "status", "status": 503, "times": 2},
               "/member/data/Hjc/HJC250111.lzh": {"fault": "stall", "times": 1}})");
    const Outcome o = Run(FetchArgs());
    EXPECT_EQ(o.status, 0) << Show(o);
    std::map<std::string, std::string> faults;
    for (const auto& r : Requests()) faults[r.path] += r.fault.empty() ? std::to_string(r.status) + " " : r.fault + " ";
    EXPECT_EQ(faults["/member/data/Paci/PACI250104.lzh"], "cut 206 ");
    EXPECT_EQ(faults["/member/data/Sed/SED250105.lzh"], "status status 200 ");
    EXPECT_EQ(faults["/member/data/Hjc/HJC250111.lzh"].substr(0, 6), "stall ");
    EXPECT_TRUE(FolderOutcome(app().string()) == expected);
    ExpectCacheHoldsOnlyWholeFiles();
    EXPECT_EQ(FilesEnding(cache(), ".part"), std::vector<std::string>{});
}

TEST_F(FetchCli, AFileThatCannotBeHadFailsTheFetchAndTheRestComesIn) {
    const auto expected = Imported(DailyFiles(), "reference");
    const std::string port = std::to_string(server->port());
    // A login page in place of the archive, a redirect to another host (localhost is this
    // server under another name: the credentials must not go there), a server error that
    // lasts.
    Faults(R"({"/member/data/Paci/PACI250111.lzh": {"fault": "html"},
               "/member/data/Sed/SED250111.lzh": {"fault": "redirect", "location": "http://localhost:)" + port +
           R"(/member/data/Sed/SED250111.lzh"},
               "/member/data/Hjc/HJC250112.lzh": {"fault": "status", "status": 500}})");
    const Outcome o = Run(FetchArgs());
    EXPECT_EQ(o.status, 1) << Show(o);
    for (const char* file : {"PACI250111", "SED250111", "HJC250112"})
        EXPECT_NE(o.err.find(file), std::string::npos) << file << "\n" << Show(o);
    int toLocalhost = 0;
    for (const auto& r : Requests()) toLocalhost += r.path == "/member/data/Sed/SED250111.lzh" && r.fault.empty();
    EXPECT_EQ(toLocalhost, 0) << "the redirect to another host was followed\n" << Log(Requests());
    for (const char* kind : {"PACI", "SED"})
        EXPECT_FALSE(fs::exists(cache() / MemberArea::daily(kind, "20250111"))) << kind;
    EXPECT_FALSE(fs::exists(cache() / MemberArea::daily("HJC", "20250112")));
    ExpectCacheHoldsOnlyWholeFiles();
    // The others came in: the first weekend's meetings are there.
    EXPECT_TRUE(fs::exists(app() / "zenk.db"));
    EXPECT_FALSE(FolderOutcome(app().string()) == expected);

    Faults("{}");
    const Outcome again = Run(FetchArgs());
    EXPECT_EQ(again.status, 0) << Show(again);
    // As one import of everything, but for the tables the first import made, which the
    // second keeps beside its own (.orig), as two imports do.
    auto outcome = FolderOutcome(app().string());
    std::erase_if(outcome, [](const auto& entry) { return entry.first.ends_with(".orig"); });
    EXPECT_EQ(OutcomeNames(outcome), OutcomeNames(expected));
    EXPECT_TRUE(outcome == expected);
}

TEST_F(FetchCli, AFetchKilledMidTransferLeavesNoPartFileAsAFileAndARunAgainCompletes) {
    const auto expected = Imported(DailyFiles(), "reference");
    const std::string stalled = "/member/data/Sed/SED250111.lzh";
    Faults(R"({")" + stalled + R"(": {"fault": "stall"}})");
    const Started s = Start(FetchArgs(), kPassword + "\n", {{"ZENK_FETCH_STALL_SECONDS", "60"}});
    ASSERT_GT(s.pid, 0);
    ASSERT_TRUE(SeenRequest(stalled)) << Log(Requests());
    kill(s.pid, SIGKILL);
    Wait(s);
    EXPECT_FALSE(fs::exists(cache() / MemberArea::daily("SED", "20250111")));
    ExpectCacheHoldsOnlyWholeFiles();

    Faults("{}");
    const Outcome again = Run(FetchArgs());
    EXPECT_EQ(again.status, 0) << Show(again);
    EXPECT_TRUE(FolderOutcome(app().string()) == expected);
    EXPECT_EQ(FilesEnding(cache(), ".part"), std::vector<std::string>{});
}

// The password reaches the server in the Authorization header and nowhere else: not an
// argument list (zenk-cli's, its children's, the server's), not the output, not a file
// under the test's folders (the cache, the application folder, the home and its XDG
// folders, the server's log).
TEST_F(FetchCli, ThePasswordAppearsInNoArgumentListOutputOrFile) {
    const std::vector<std::string> secrets = {kPassword, Base64(kUser + ":" + kPassword)};
    auto expectNone = [&](const std::string& text, const std::string& where) {
        for (const std::string& s : secrets) EXPECT_EQ(text.find(s), std::string::npos) << "in " << where;
    };
    for (const std::string& a : server->arguments()) expectNone(a, "the server's arguments");

    // A stall holds zenk-cli mid-fetch while its processes are looked at.
    const std::string stalled = "/member/data/Paci/PACI250105.lzh";
    Faults(R"({")" + stalled + R"(": {"fault": "stall", "times": 1}})");
    const std::vector<std::string> args = FetchArgs(kFrom, kTo, "2025");
    for (const std::string& a : args) expectNone(a, "zenk-cli's arguments");
    const Started s = Start(args, kPassword + "\n", {{"ZENK_FETCH_STALL_SECONDS", "3"}});
    ASSERT_TRUE(SeenRequest(stalled));
    int looked = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // zenk-cli and its children (the stat's fourth field is the parent).
        const std::string stat = ReadAll(e.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        const int parent = std::atoi(stat.c_str() + close + 4);
        if (pid != std::to_string(s.pid) && parent != s.pid) continue;
        expectNone(ReadAll(e.path() / "cmdline"), "the arguments of process " + pid);
        expectNone(ReadAll(e.path() / "environ"), "the environment of process " + pid);
        ++looked;
    }
    EXPECT_GE(looked, 1);
    const Outcome o = Wait(s);
    EXPECT_EQ(o.status, 0) << Show(o);
    expectNone(o.out + o.err, "the output");

    // Refused, and over http://: the messages for both.
    const Outcome refused = Run(FetchArgs(), kPassword + "x");
    EXPECT_EQ(refused.status, 3) << Show(refused);
    expectNone(refused.out + refused.err, "the output of a refused fetch");

    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root())) {
        if (!e.is_regular_file()) continue;
        expectNone(ReadAll(e.path()), e.path().string());
        ++files;
    }
    EXPECT_GT(files, 20u);
}

}  // namespace
