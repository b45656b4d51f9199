// Replacing a meeting's two reports: at every step each report name holds a whole report,
// the old one or the new one, and a replacement that fails or is cut off at any step
// leaves, after the next start settles it, one consistent pair.
#include "folder/reportfiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "folder/runlock.h"
#include "input_builders.h"

using namespace zenk;
using namespace zenk::testing;
namespace fs = std::filesystem;

namespace {

std::optional<std::string> Read(const std::string& path) {
    if (!fs::exists(fs::symlink_status(path))) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Lines(const char* text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += std::string(text) + " " + std::to_string(i) + "\r\n";
    return out;
}

const std::string kOldW = "old W\r\n", kOldK = "old K\r\n";
const std::string kNewW = Lines("new W", 200), kNewK = Lines("new K", 900);

// The real file system, one step at a time: each step can be made to fail, or the
// replacement stopped for good at a step as a killed process stops (a write it was in
// leaves part of its bytes). After every step that ran, `check` looks at the folders.
class StepStore : public ReportStore {
public:
    enum class Mode { Normal, FailAt, StopAt };
    Mode mode = Mode::Normal;
    int at = 0;                 // the step that fails or is cut, counting from 1
    int stopAfterFailure = 0;   // with FailAt: also stop for good this many steps later
    bool noLinks = false;       // a file system without hard links (FAT, exFAT)
    bool toDisk = false;        // syncs reach the disk; the tables leave them out for speed
    std::function<void(const std::string& step)> check;
    std::vector<std::string> steps;   // what was asked, in order

    bool exists(const std::string& path) override { return ReportStore::exists(path); }
    bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) override {
        return step("write " + Name(path), error, [&] { return ReportStore::writeWhole(path, bytes, error); },
                    [&] { ReportStore::writeWhole(path, bytes.substr(0, bytes.size() / 2), error); });
    }
    bool sync(const std::string& path, std::string& error) override {
        return step("sync " + Name(path), error, [&] { return !toDisk || ReportStore::sync(path, error); });
    }
    bool link(const std::string& from, const std::string& to, std::string& error) override {
        return step("link " + Name(from) + " " + Name(to), error, [&] {
            if (!noLinks) return ReportStore::link(from, to, error);
            error = std::strerror(EPERM);
            return false;
        });
    }
    bool copy(const std::string& from, const std::string& to, std::string& error) override {
        return step("copy " + Name(from) + " " + Name(to), error, [&] { return ReportStore::copy(from, to, error); },
                    [&] { ReportStore::writeWhole(to, Read(from).value_or("").substr(0, 3), error); });
    }
    bool rename(const std::string& from, const std::string& to, std::string& error) override {
        return step("rename " + Name(from) + " " + Name(to), error, [&] { return ReportStore::rename(from, to, error); });
    }
    void remove(const std::string& path) override {
        std::string error;
        step("remove " + Name(path), error, [&] { ReportStore::remove(path); return true; });
    }
    bool syncFolder(const std::string& folder, std::string& error) override {
        return step("syncFolder " + Name(folder), error,
                    [&] { return !toDisk || ReportStore::syncFolder(folder, error); });
    }

    // The file name with the process id of a temporary name left out, so that the steps
    // read the same in every run.
    static std::string Name(const std::string& path) {
        std::string name = fs::path(path).filename().string();
        const std::string pid = "." + std::to_string(::getpid()) + ".";
        if (size_t p = name.find(pid); p != std::string::npos) name.replace(p, pid.size(), ".");
        return name;
    }

private:
    template <class Do, class Cut = void (*)()>
    bool step(const std::string& what, std::string& error, Do run, Cut cut = [] {}) {
        const int n = int(steps.size()) + 1;
        steps.push_back(what);
        const bool stopped = (mode == Mode::StopAt && n > at) ||
                             (mode == Mode::FailAt && stopAfterFailure > 0 && n >= at + stopAfterFailure);
        if (stopped || (mode == Mode::StopAt && n == at)) {
            if (n == at) cut();
            error = "stopped";
            return false;
        }
        if (mode == Mode::FailAt && n == at) {
            cut();
            error = std::strerror(EIO);
            return false;
        }
        const bool ok = run();
        if (check) check(what);
        return ok;
    }
};

// One meeting's reports in an application folder, with its old reports.
struct Reports {
    std::string wPath, kPath;
    bool hadW, hadK;

    Reports(const std::string& app, const std::string& key, bool oldW, bool oldK)
        : wPath(app + "/WFILE/W" + key + ".dat"), kPath(app + "/KFILE/K" + key + ".dab"), hadW(oldW), hadK(oldK) {
        fs::create_directories(app + "/WFILE");
        fs::create_directories(app + "/KFILE");
        if (oldW) std::ofstream(wPath, std::ios::binary) << kOldW;
        if (oldK) std::ofstream(kPath, std::ios::binary) << kOldK;
    }
    std::optional<std::string> w() const { return Read(wPath); }
    std::optional<std::string> k() const { return Read(kPath); }
    std::optional<std::string> oldW() const { return hadW ? std::optional(kOldW) : std::nullopt; }
    std::optional<std::string> oldK() const { return hadK ? std::optional(kOldK) : std::nullopt; }
    bool oldPair() const { return w() == oldW() && k() == oldK(); }
    bool newPair() const { return w() == kNewW && k() == kNewK; }
    // Each name holds its old report or its new one, whole; a name that held a report
    // still holds one.
    std::string torn() const {
        std::string what;
        if (w() != oldW() && w() != kNewW) what += " W is " + (w() ? std::to_string(w()->size()) + " bytes" : "absent");
        if (k() != oldK() && k() != kNewK) what += " K is " + (k() ? std::to_string(k()->size()) + " bytes" : "absent");
        return what;
    }
    ReportReplacement replacement() const { return {wPath, kPath, kNewW, kNewK, {}}; }
};

// The hidden files in an application folder's report folders.
std::vector<std::string> LeftoversIn(const std::string& app) {
    std::vector<std::string> found;
    for (const char* folder : {"/WFILE", "/KFILE"})
        for (const auto& e : fs::directory_iterator(app + folder))
            if (e.path().filename().string().rfind(".~", 0) == 0) found.push_back(e.path().filename().string());
    return found;
}

struct AppFolder {
    TempFolder app;
};

// An application folder's report folders, with the old reports of one meeting.
struct Meeting : AppFolder, Reports {
    Meeting(bool oldW, bool oldK) : Reports(app.path(), "9805175", oldW, oldK) {}
    std::vector<std::string> leftovers() const { return LeftoversIn(app.path()); }
    bool replace(ReportStore& store, std::u16string& error) {
        return ReplaceReports(store, wPath, kNewW, kPath, kNewK, error);
    }
};

struct Scenario {
    const char* what;
    bool oldW, oldK, noLinks;
};
const std::vector<Scenario> kScenarios = {
    {"both old reports", true, true, false},
    {"both old reports, no hard links", true, true, true},
    {"only an old W", true, false, false},
    {"only an old K", false, true, false},
    {"a new meeting", false, false, false},
};

// The steps of an undisturbed replacement, each name checked after every one of them.
std::vector<std::string> Steps(const Scenario& s) {
    Meeting m(s.oldW, s.oldK);
    StepStore store;
    store.noLinks = s.noLinks;
    store.toDisk = true;
    store.check = [&](const std::string& step) { EXPECT_EQ(m.torn(), "") << s.what << ", after " << step; };
    std::u16string error;
    EXPECT_TRUE(m.replace(store, error)) << s.what << ": " << ToUtf8(error);
    EXPECT_TRUE(m.newPair()) << s.what;
    EXPECT_TRUE(m.leftovers().empty()) << s.what;
    return store.steps;
}

int IndexOf(const std::vector<std::string>& steps, const std::string& step) {
    auto it = std::find(steps.begin(), steps.end(), step);
    return it == steps.end() ? 0 : int(it - steps.begin()) + 1;
}

}  // namespace

TEST(ReplaceReports, SyncsEachNewReportBeforeItTakesItsNameAndKeepsTheOldKUntilTheWIsInPlace) {
    const std::vector<std::string> want = {
        "write .~K9805175.dab.tmp",
        "write .~W9805175.dat.tmp",
        "sync .~K9805175.dab.tmp",
        "sync .~W9805175.dat.tmp",
        "link K9805175.dab .~K9805175.dab.tmp.old",
        "rename .~K9805175.dab.tmp K9805175.dab",
        "syncFolder KFILE",
        "rename .~W9805175.dat.tmp W9805175.dat",
        "syncFolder WFILE",
        "remove .~K9805175.dab.tmp.old",
    };
    EXPECT_EQ(Steps(kScenarios[0]), want);
    // Without hard links the old K is copied; without an old K nothing is kept.
    std::vector<std::string> copied = want;
    copied.insert(copied.begin() + 5, "copy K9805175.dab .~K9805175.dab.tmp.old");
    EXPECT_EQ(Steps(kScenarios[1]), copied);
    std::vector<std::string> fresh = want;
    fresh.erase(fresh.begin() + 9);
    fresh.erase(fresh.begin() + 4);
    EXPECT_EQ(Steps(kScenarios[4]), fresh);
}

TEST(ReplaceReports, AFailureAtAnyStepLeavesAConsistentPairThatTheNextStartKeeps) {
    for (const Scenario& s : kScenarios) {
        const std::vector<std::string> steps = Steps(s);
        const int wPlaced = IndexOf(steps, "rename .~W9805175.dat.tmp W9805175.dat");
        ASSERT_GT(wPlaced, 0);
        // A failure alone, and a failure whose undoing is then cut off 1 to 4 steps later.
        for (int later : {0, 1, 2, 3, 4}) {
            for (int n = 1; n <= int(steps.size()); ++n) {
                const std::string what = std::string(s.what) + ", " + steps[size_t(n - 1)] + " fails" +
                                         (later ? ", cut " + std::to_string(later) + " steps later" : "");
                Meeting m(s.oldW, s.oldK);
                StepStore store;
                store.noLinks = s.noLinks;
                store.mode = StepStore::Mode::FailAt;
                store.at = n;
                store.stopAfterFailure = later;
                store.check = [&](const std::string& step) { EXPECT_EQ(m.torn(), "") << what << ", after " << step; };
                std::u16string error;
                const bool ok = m.replace(store, error);
                EXPECT_EQ(m.torn(), "") << what;
                if (later == 0) {
                    // A link that fails is made good by a copy; the kept old K that cannot
                    // be removed is settled by the next start. Any other failure is
                    // reported, with the old pair in place unless the new W already was.
                    const std::string& failed = steps[size_t(n - 1)];
                    EXPECT_EQ(ok, failed.rfind("link", 0) == 0 || failed.rfind("remove", 0) == 0) << what;
                    EXPECT_EQ(ok, error.empty()) << what;
                    EXPECT_TRUE(ok || n > wPlaced ? m.newPair() : m.oldPair()) << what;
                }
                const bool wasNew = m.newPair(), wasOld = m.oldPair();
                RecoverReportsIfIdle(m.app.path());
                EXPECT_TRUE(m.leftovers().empty()) << what;
                EXPECT_TRUE(m.oldPair() || m.newPair()) << what << ":" << m.torn();
                if (wasNew || wasOld) {
                    EXPECT_EQ(m.newPair(), wasNew) << what << ": the next start changed the pair";
                }
            }
        }
    }
}

TEST(ReplaceReports, CutOffForGoodAtAnyStepLeavesWholeReportsAndTheNextStartAConsistentPair) {
    for (const Scenario& s : kScenarios) {
        const std::vector<std::string> steps = Steps(s);
        const int kPlaced = IndexOf(steps, "rename .~K9805175.dab.tmp K9805175.dab");
        const int wPlaced = IndexOf(steps, "rename .~W9805175.dat.tmp W9805175.dat");
        for (int n = 1; n <= int(steps.size()) + 1; ++n) {
            const std::string what = std::string(s.what) + ", cut at " +
                                     (n <= int(steps.size()) ? steps[size_t(n - 1)] : "the end");
            Meeting m(s.oldW, s.oldK);
            StepStore store;
            store.noLinks = s.noLinks;
            store.mode = StepStore::Mode::StopAt;
            store.at = n;
            store.check = [&](const std::string& step) { EXPECT_EQ(m.torn(), "") << what << ", after " << step; };
            std::u16string error;
            m.replace(store, error);
            EXPECT_EQ(m.torn(), "") << what;

            // The next start: the old pair, unless the new W was in place, or the new K
            // was where there had been no K (then the whole new W completes the pair).
            RecoverReportsIfIdle(m.app.path());
            const bool wantNew = n > wPlaced || (!s.oldK && n > kPlaced);
            EXPECT_TRUE(wantNew ? m.newPair() : m.oldPair()) << what << ":" << m.torn();
            EXPECT_TRUE(m.leftovers().empty()) << what;
        }
    }
}

// Meetings of every kind put in place together, in one application folder.
struct Group : AppFolder {
    std::vector<Reports> meetings;
    Group() {
        meetings.emplace_back(app.path(), "9805175", true, true);
        meetings.emplace_back(app.path(), "9805176", false, true);
        meetings.emplace_back(app.path(), "9805177", true, false);
        meetings.emplace_back(app.path(), "9805178", false, false);
    }
    std::vector<ReportReplacement> replacements() const {
        std::vector<ReportReplacement> group;
        for (const Reports& r : meetings) group.push_back(r.replacement());
        return group;
    }
    std::string torn() const {
        std::string what;
        for (const Reports& r : meetings)
            if (std::string t = r.torn(); !t.empty()) what += " " + fs::path(r.wPath).stem().string() + ":" + t;
        return what;
    }
};

TEST(ReplaceReportGroup, TakesEachStepForEveryMeetingBeforeTheNextAndSyncsEachFolderOnce) {
    Group g;
    StepStore store;
    store.toDisk = true;
    store.check = [&](const std::string& step) { EXPECT_EQ(g.torn(), "") << "after " << step; };
    std::vector<ReportReplacement> group = g.replacements();
    ReplaceReportGroup(store, group);
    for (size_t i = 0; i < group.size(); ++i) {
        EXPECT_EQ(ToUtf8(group[i].error), "") << i;
        EXPECT_TRUE(g.meetings[i].newPair()) << i;
    }
    EXPECT_TRUE(LeftoversIn(g.app.path()).empty());
    auto count = [&](const std::string& step) { return std::count(store.steps.begin(), store.steps.end(), step); };
    EXPECT_EQ(count("syncFolder KFILE"), 1);
    EXPECT_EQ(count("syncFolder WFILE"), 1);
    // Every new report is synced before any K takes its name, every K is in place and
    // its folder synced before any W takes its name.
    auto first = [&](const std::string& prefix) {
        return std::find_if(store.steps.begin(), store.steps.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }) - store.steps.begin();
    };
    auto last = [&](const std::string& prefix) {
        return store.steps.rend() - std::find_if(store.steps.rbegin(), store.steps.rend(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }) - 1;
    };
    EXPECT_LT(last("sync .~"), first("rename .~K"));
    EXPECT_LT(last("rename .~K"), first("syncFolder KFILE"));
    EXPECT_LT(first("syncFolder KFILE"), first("rename .~W"));
    EXPECT_LT(last("rename .~W"), first("syncFolder WFILE"));
    EXPECT_LT(first("syncFolder WFILE"), first("remove"));
}

// A group failing, or cut off for good, at any step: every name holds a whole report at
// every step; a meeting that was told it succeeded has its new pair; the next start
// leaves every meeting with one consistent pair and keeps a pair that already was.
TEST(ReplaceReportGroup, AFailureOrACutAtAnyStepLeavesEveryMeetingAConsistentPair) {
    for (bool noLinks : {false, true}) {
        std::vector<std::string> steps;
        {
            Group g;
            StepStore store;
            store.noLinks = noLinks;
            std::vector<ReportReplacement> group = g.replacements();
            ReplaceReportGroup(store, group);
            steps = store.steps;
        }
        struct Disturbance {
            StepStore::Mode mode;
            int later;
        };
        for (Disturbance d : {Disturbance{StepStore::Mode::FailAt, 0}, Disturbance{StepStore::Mode::FailAt, 2},
                              Disturbance{StepStore::Mode::StopAt, 0}}) {
            for (int n = 1; n <= int(steps.size()) + 1; ++n) {
                const std::string what = std::string(noLinks ? "no hard links, " : "") +
                                         (n <= int(steps.size()) ? steps[size_t(n - 1)] : "the end") +
                                         (d.mode == StepStore::Mode::StopAt ? " cut" : " fails") +
                                         (d.later ? ", cut " + std::to_string(d.later) + " steps later" : "");
                Group g;
                StepStore store;
                store.noLinks = noLinks;
                store.mode = d.mode;
                store.at = n;
                store.stopAfterFailure = d.later;
                store.check = [&](const std::string& step) { EXPECT_EQ(g.torn(), "") << what << ", after " << step; };
                std::vector<ReportReplacement> group = g.replacements();
                ReplaceReportGroup(store, group);
                EXPECT_EQ(g.torn(), "") << what;
                std::vector<bool> wasNew, wasOld;
                for (size_t i = 0; i < group.size(); ++i) {
                    const Reports& r = g.meetings[i];
                    if (d.mode == StepStore::Mode::FailAt && d.later == 0 && group[i].error.empty()) {
                        EXPECT_TRUE(r.newPair()) << what << ", meeting " << i << " was told it succeeded";
                    }
                    wasNew.push_back(r.newPair());
                    wasOld.push_back(r.oldPair());
                }
                RecoverReportsIfIdle(g.app.path());
                EXPECT_TRUE(LeftoversIn(g.app.path()).empty()) << what;
                for (size_t i = 0; i < group.size(); ++i) {
                    const Reports& r = g.meetings[i];
                    EXPECT_TRUE(r.oldPair() || r.newPair()) << what << ", meeting " << i << ":" << r.torn();
                    if (wasNew[i] || wasOld[i]) {
                        EXPECT_EQ(r.newPair(), wasNew[i]) << what << ", meeting " << i;
                    }
                }
            }
        }
    }
}

TEST(ReplaceReportGroup, PutsTheSameReportsTwiceInTurnNotSideBySide) {
    AppFolder f;
    Reports r(f.app.path(), "9805175", true, true);
    std::vector<ReportReplacement> group = {r.replacement(), r.replacement()};
    group[1].kBytes = "second K\r\n";
    StepStore store;
    ReplaceReportGroup(store, group);
    EXPECT_EQ(ToUtf8(group[0].error) + ToUtf8(group[1].error), "");
    EXPECT_EQ(r.w(), kNewW);
    EXPECT_EQ(r.k(), "second K\r\n");
    EXPECT_TRUE(LeftoversIn(f.app.path()).empty());
}

TEST(RecoverReports, SettlesEveryMeetingButNeverWhileARunHoldsTheFolder) {
    Meeting a(true, true);
    // Two meetings cut off between the two renames: the new K in place, the new W hidden.
    auto cutBetweenRenames = [&](const std::string& key) {
        a.app.write("KFILE/K" + key + ".dab", kNewK);
        a.app.write("KFILE/.~K" + key + ".dab.4242.tmp.old", kOldK);
        a.app.write("WFILE/.~W" + key + ".dat.4242.tmp", kNewW);
        a.app.write("WFILE/W" + key + ".dat", kOldW);
    };
    cutBetweenRenames("9805175");
    cutBetweenRenames("9805178");
    {
        RunLock run(a.app.path(), std::chrono::milliseconds(0));
        ASSERT_TRUE(run.held());
        RecoverReportsIfIdle(a.app.path());
        EXPECT_EQ(a.leftovers().size(), 4u) << "a running run's files were touched";
    }
    RecoverReportsIfIdle(a.app.path());
    EXPECT_TRUE(a.leftovers().empty());
    for (const std::string key : {"9805175", "9805178"}) {
        EXPECT_EQ(Read(a.app.path() + "/WFILE/W" + key + ".dat"), kOldW) << key;
        EXPECT_EQ(Read(a.app.path() + "/KFILE/K" + key + ".dab"), kOldK) << key;
    }
}

TEST(RecoverReports, FindsTheLeftoversOfAReportNamedInAnyLetterCase) {
    Meeting m(false, false);
    m.app.write("WFILE/w9805175.DAT", kOldW);
    m.app.write("KFILE/k9805175.DAB", kNewK);
    m.app.write("KFILE/.~k9805175.DAB.4242.tmp.old", kOldK);
    m.app.write("WFILE/.~w9805175.DAT.4242.tmp", kNewW);
    m.app.write("WFILE/.~notes.txt", "not a leftover");
    RecoverReportsIfIdle(m.app.path());
    EXPECT_EQ(Read(m.app.path() + "/KFILE/k9805175.DAB"), kOldK);
    EXPECT_EQ(Read(m.app.path() + "/WFILE/w9805175.DAT"), kOldW);
    EXPECT_EQ(m.leftovers(), std::vector<std::string>{".~notes.txt"});
    EXPECT_FALSE(m.w() || m.k()) << "a second report beside the first";
}

TEST(MemoryReportStore, HoldsTheReportsUnderTheirNamesOnly) {
    MemoryReportStore store;
    std::u16string error;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ReplaceReports(store, "/nowhere/WFILE/W1.dat", "w", "/nowhere/KFILE/K1.dab", "k", error));
        EXPECT_EQ(store.files, (std::map<std::string, std::string>{{"/nowhere/KFILE/K1.dab", "k"},
                                                                   {"/nowhere/WFILE/W1.dat", "w"}}));
    }
}
