/*
 * Tests the prediction run end to end and step by step, against temporary application folders.
 * Meeting builds race card and horse records as bytes, and WriteTables supplies the tables a run
 * reads. Fixture holds the run's state, host, scratches and options, runs over in-memory data or
 * an archive, and reads back the W and K reports. The tests cover byte-exact golden reports across
 * seeds, skip rules, scratches and remarks. They also cover failures that must leave the old
 * reports in place, waiting on the folder lock, tidying of half-finished commits, and folders of
 * any name. FailingStore fails the n-th write or rename to stand in for a full or read-only disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "base/datafile.h"
#include "folder/reportfiles.h"
#include "folder/runlock.h"
#include "input/racecard.h"
#include "input/tables.h"
#include "input/torikesi.h"
#include "input_builders.h"
#include "predict/run.h"
#include "predict/runsteps.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

// A run whose every runner has five equal figures: its low and high figures are equal,
// so every trial ends the same way whatever the seed, and the exchange rules alone
// decide the ties.
struct Meeting {
    // One CardRace per race in the order added. `runners[i]` is the field of `races[i]`, so the
    // two vectors always grow together.
    std::vector<CardRace> races;
    std::vector<std::vector<HorseRec>> runners;   // per race

    // Adds a race of runners finishing in the given times (msss, the same in all five runs).
    CardRace& add(std::vector<std::string> times, std::string track = "11") {
        CardRace r;
        // Race numbers are two digits: races.size() is 2 before the third race is pushed, which
        // gives "03". A tenth race gives "10".
        r.raceNo = (races.size() + 1 < 10 ? "0" : "") + std::to_string(races.size() + 1);
        // The runner count is zero-padded the same way: eight times give "08".
        r.runners = (times.size() < 10 ? "0" : "") + std::to_string(times.size());
        r.track = track;
        r.weekday = "1";
        r.monthDay = "0405";
        r.name = u"テスト特別";
        // Built from the index before the push, so the first race starts at "1005" and the second
        // at "1105".
        r.startTime = "1" + std::to_string(races.size()) + "05";
        races.push_back(r);
        std::vector<HorseRec> field;
        for (size_t j = 0; j < times.size(); ++j) {
            HorseRec h;
            // Names run ホース1, ホース2, …, and MeetingReports later counts K lines containing ホース to
            // find the runners.
            h.name = u"ホース" + ToWide(long(j + 1));
            // Every past run of the horse gets the same date and time, which is what makes its
            // figures equal.
            for (PastRun& p : h.runs) {
                p.monthDay = "0329";
                p.time = times[j];
            }
            field.push_back(h);
        }
        runners.push_back(field);
        // Returns a reference so the caller can change fields, as GoldenMeeting does with
        // conditions. The next add may reallocate `races` and leave the reference dangling.
        return races.back();
    }

    // Concatenates every race's card bytes, then every horse's bytes field by field in race order,
    // and marks both files present.
    MeetingFiles files() const {
        MeetingFiles f;
        for (const CardRace& r : races) f.raceCard += r.bytes();
        for (const auto& field : runners)
            for (const HorseRec& h : field) f.horses += h.bytes();
        f.hasRaceCard = f.hasHorses = true;
        return f;
    }
};

// Tables for the 東京 turf 1200 m runs of 980329: standard time 72.3 s, no correction.
void WriteTables(const TempFolder& app) {
    app.write("KIJUN.DAT", KijunRecord('0', 0, 1200, 723) + KijunRecord('0', 1, 1200, 735));
    app.write("ZENK.DAT", ZenkRecord('0', "980329", 0, 0, '0'));
    // Two jockey lines in Shift_JIS, each ending in CR LF.
    std::string kisyu = ToSjis(u"0123岡部幸\r\n0456武　　　　　　豊\r\n");
    app.write("KISYU.DAT", kisyu);
    // The report folders and the archive folder start empty. MissingReportFolderIsAClearFailure
    // removes KFILE to show the run does not create it.
    std::filesystem::create_directory(app.path() + "/WFILE");
    std::filesystem::create_directory(app.path() + "/KFILE");
    std::filesystem::create_directory(app.path() + "/JraData");
}

// Reads a file whole as bytes. For a missing file the stream copies nothing, so the result is an
// empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Decodes Shift_JIS and splits on CR LF, dropping the terminators. Text after the last CR LF is
// not returned and fails the expectation: "a\r\nb" gives {"a"} and a failure.
std::vector<std::u16string> Lines(const std::string& bytes) {
    std::vector<std::u16string> lines;
    std::u16string text = FromSjis(bytes);
    size_t start = 0;
    for (size_t at; (at = text.find(u"\r\n", start)) != std::u16string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

// Each Fixture owns its own temporary folder, so tests never see each other's reports.
struct Fixture {
    TempFolder app;
    RecordingHost host;
    RunState state;
    ScratchCollection scratches;
    RunOptions options;
    MeetingFiles data;
    // The seven-character meeting key. It names the reports W9804055.dat and K9804055.dab read by
    // w() and k().
    const std::u16string key = u"9804055";

    Fixture() {
        WriteTables(app);
        // Seed 1 by default. Tests that need another seed set it before calling run.
        options.seed = 1;
    }
    // Runs over the meeting's data files as bytes, without an archive.
    RunSummary run(const Meeting& m) {
        // Kept as a member because options.data points at it, so it must outlive the RunPrediction
        // call.
        data = m.files();
        options.data = &data;
        return RunPrediction(state, app.path(), key, host, scratches, options);
    }
    // Runs over the archive JraData/<key>.lzh.
    RunSummary runArchive() {
        // With no in-memory data the run looks for the archive. None is written in these tests, so
        // the run stops at extraction after its tidying.
        options.data = nullptr;
        return RunPrediction(state, app.path(), key, host, scratches, options);
    }
    std::string w() const { return ReadAll(app.path() + "/WFILE/W9804055.dat"); }
    std::string k() const { return ReadAll(app.path() + "/KFILE/K9804055.dab"); }
    // Checks the extracted data files are absent from the folder. Tests expect this after success
    // and after failure alike.
    bool dataFilesGone() const {
        return !std::filesystem::exists(app.path() + "/JRA#DEN1.DAT") &&
               !std::filesystem::exists(app.path() + "/JRA#UMAJ.DAT");
    }
};

// Three races: ten runners with tied times, a jump race, eight runners.
Meeting GoldenMeeting() {
    Meeting m;
    // Ten runners whose times tie: three at 1120 and two at 1118.
    m.add({"1123", "1120", "1120", "1125", "1118", "1120", "1130", "1118", "1121", "1123"});
    // Track "52" makes this a jump race, the one race skipped in the golden run.
    m.add({"1123", "1120", "1120"}, "52");
    // Sets the third race's first condition through the reference returned by add.
    m.add({"1124", "1122", "1122", "1119", "1126", "1122", "1121", "1127"}).conditions[0] = "005";
    return m;
}

}  // namespace

TEST(RunPrediction, GoldenReportsAreByteExactWhateverTheSeed) {
    // Each seed gets a fresh Fixture. Because the figures are equal, all three seeds must produce
    // the same golden bytes.
    for (uint64_t seed : {1u, 2u, 99u}) {
        Fixture f;
        f.options.seed = seed;
        RunSummary s = f.run(GoldenMeeting());
        ASSERT_EQ(s.outcome, RunOutcome::Done) << ToUtf8(s.error);
        // With the variable set, each seed's output overwrites the golden files before the
        // comparison, so in that mode the comparisons pass against the run just made.
        if (std::getenv("ZENK_UPDATE_GOLDEN")) {   // after a deliberate change of the reports
            std::filesystem::create_directories(ZENK_FIXTURES "/golden");
            std::ofstream(ZENK_FIXTURES "/golden/W9804055.dat", std::ios::binary) << f.w();
            std::ofstream(ZENK_FIXTURES "/golden/K9804055.dab", std::ios::binary) << f.k();
        }
        // Three races read, two predicted, and the jump race skipped.
        EXPECT_EQ(s.racesRead, 3);
        EXPECT_EQ(s.racesPredicted, 2);
        EXPECT_EQ(s.racesSkipped, 1);
        EXPECT_EQ(f.w(), ReadAll(ZENK_FIXTURES "/golden/W9804055.dat")) << "seed " << seed;
        EXPECT_EQ(f.k(), ReadAll(ZENK_FIXTURES "/golden/K9804055.dab")) << "seed " << seed;
        EXPECT_TRUE(f.dataFilesGone());
        // A successful run sends no message to the host.
        EXPECT_TRUE(f.host.messages.empty());
    }
}

TEST(RunPrediction, FixedSeedReproducesARandomMeeting) {
    Meeting m;
    // Single runs: low and high figures five apart, so the draws decide.
    m.add({"1123", "1120", "1121", "1125", "1118", "1122"});
    for (HorseRec& h : m.runners[0])
        for (int k = 1; k < 5; ++k) h.runs[k].time = "    ";
    // a and b share seed 1 and c uses seed 2. Each has its own folder, so the reports are compared
    // across folders.
    Fixture a, b, c;
    c.options.seed = 2;
    a.run(m);
    b.run(m);
    c.run(m);
    // The same seed must reproduce both reports byte for byte.
    EXPECT_EQ(a.k(), b.k());
    EXPECT_EQ(a.w(), b.w());
    // Only K must change with the seed; W is not compared here.
    EXPECT_NE(a.k(), c.k());
}

TEST(RunPrediction, NewDayBannerStandsBeforeItsFirstPredictedRace) {
    Meeting m;
    // Eight three-runner races, all on one day until races 7 and 8 are moved below.
    for (int i = 1; i <= 8; ++i) m.add({"1123", "1120", "1121"});
    m.races[6].track = "52";   // race 7, the first of the second day, is a jump race
    m.races[6].weekday = "2";
    m.races[7].weekday = "2";
    // Both day-two races get the new date, so the banner belongs to the second day.
    m.races[6].monthDay = m.races[7].monthDay = "0406";
    Fixture f;
    ASSERT_EQ(f.run(m).outcome, RunOutcome::Done);
    // Layout: w[0..2] is the opening block, w[3..8] races 1–6, w[9..12] the new day's block, w[13]
    // race 8 and w[14] the closing rule.
    std::vector<std::u16string> w = Lines(f.w());
    const std::u16string rule(78, u'-');
    // Opening block, races 1-6, the new day's block, race 8, closing rule.
    ASSERT_EQ(w.size(), 3u + 6 + 4 + 1 + 1);
    EXPECT_EQ(w[9], rule);
    EXPECT_EQ(w[10], rule);
    // Race 7 is skipped, so the banner for 4月6日 (日) must appear at w[11], just before race 8,
    // rather than where race 7 would have stood.
    EXPECT_NE(w[11].find(u"　４月　６日（日）"), std::u16string::npos) << ToUtf8(w[11]);
    EXPECT_EQ(w[12], rule);
    EXPECT_EQ(w[13].substr(0, 3), u" 8R");
}

TEST(RunPrediction, ScratchedRunnerTakesNoPart) {
    Meeting m;
    m.add({"1120", "1110", "1121", "1125"});
    Fixture f;
    // Scratches runner 2 of race 1, whose 1110 is the fastest time in the field.
    CTorikesi t = *MakeScratch(u"9804055 - 東京", 1, 2);
    f.scratches.add(t);
    // The field has four runners, so horse 9 matches nobody and must change nothing.
    CTorikesi outside = *MakeScratch(u"9804055 - 東京", 1, 9);   // beyond the field: ignored
    f.scratches.add(outside);
    // The key 9804065 belongs to another meeting, so this scratch must not apply here.
    CTorikesi otherDay = *MakeScratch(u"9804065 - 東京", 1, 1);
    f.scratches.add(otherDay);
    ASSERT_EQ(f.run(m).outcome, RunOutcome::Done);
    std::vector<std::u16string> k = Lines(f.k());
    // K's runner lines start at k[5] for horse 1, so k[6] is horse 2.
    const std::u16string& line2 = k[6];
    EXPECT_NE(line2.find(u"取消"), std::u16string::npos) << ToUtf8(line2);
    // The scratched runner's line ends with a minimum and a maximum of zero.
    EXPECT_EQ(line2.substr(line2.size() - 12), u" Mn  0 Mx  0");
    // With 1110 gone, horse 1's 1120 beats horse 3's 1121 and horse 4's 1125, so it takes the ◎
    // mark.
    EXPECT_NE(k[5].find(u"◎1 "), std::u16string::npos) << ToUtf8(k[5]);   // horse 1 now wins
}

TEST(RunPrediction, SkipsRacesWithTooLittleDataOrTooFewRunners) {
    Meeting m;
    // 8 runners, 2 with figures: coverage 25, not enough. 3 with figures: 37.5, predicted.
    m.add({"1123", "1120", "    ", "    ", "    ", "    ", "    ", "    "});
    m.add({"1123", "1120", "1121", "    ", "    ", "    ", "    ", "    "});
    m.add({"1123"});   // one runner: no second place to count
    Fixture f;
    RunSummary s = f.run(m);
    ASSERT_EQ(s.outcome, RunOutcome::Done);
    EXPECT_EQ(s.racesPredicted, 1);
    std::vector<std::u16string> w = Lines(f.w());
    // Only race 2 is predicted: three opening lines, one race line and the closing rule make five.
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[3].substr(0, 3), u" 2R");
    std::vector<std::u16string> k = Lines(f.k());
    // The second-to-last K line shows race 2's coverage. 37.5 is printed rounded as 38%.
    EXPECT_EQ(k[k.size() - 2].substr(k[k.size() - 2].size() - 8), u" Da: 38%");
}

TEST(RunPrediction, SaysWhenTheStandardTimesMissMoreThanATenthOfThePastRuns) {
    // Two races of five runners: 50 past runs, every one on 東京 turf 1200 m, which the
    // table holds. `missing` of them are moved to 1700 m, which it does not hold; `aside`
    // more are runs it is not meant to hold (another organiser's course, a jump, a run
    // with an incident, one without a time), at 1700 m too.
    struct Case { int missing, aside; bool remark; const char* counts; };
    // Each case gives how many of the 50 runs lose their standard time, how many are set aside,
    // and whether a remark with those counts is expected.
    for (auto [missing, aside, remark, counts] : std::vector<Case>{
             {0, 0, false, ""},
             {5, 0, false, ""},                             // exactly a tenth
             {6, 0, true, "50 走のうち 6 走（12%）"},
             {4, 8, false, ""},                             // 4 of 42
             {5, 2, true, "48 走のうち 5 走（10%）"},        // 5 of 48: over a tenth
         }) {
        Meeting m;
        m.add({"1123", "1120", "1121", "1125", "1118"});
        m.add({"1123", "1120", "1121", "1125", "1118"});
        std::vector<PastRun*> runs;
        for (auto& field : m.runners)
            for (HorseRec& h : field)
                for (PastRun& p : h.runs) runs.push_back(&p);
        for (int i = 0; i < missing + aside; ++i) {
            // 7 and 50 share no factor, so i*7 % 50 picks distinct runs: 0, 7, 14, 21, 28, 35, 42,
            // 49, 6, 13 and so on. Indices of 25 and above fall in the second race.
            PastRun& p = *runs[size_t(i * 7 % 50)];   // spread over both races
            p.distance = "1700";
            // The first `missing` runs only move to 1700 m. The later ones also get one reason to
            // be set aside.
            if (i < missing) continue;
            // i % 4 rotates the four set-aside kinds. With missing 5 and aside 2, i=5 becomes a
            // jump and i=6 a run with an incident.
            switch (i % 4) {
                case 0: p.place = "42"; break;
                case 1: p.track = "52"; break;
                case 2: p.irregular = "1"; break;
                case 3: p.time = "    "; break;
            }
        }
        Fixture f;
        ASSERT_EQ(f.run(m).outcome, RunOutcome::Done) << missing << "/" << aside;
        // Set-aside runs leave the count: 4 of 42 is 9.5% and 5 of 50 is exactly 10%, so neither
        // is remarked. 5 of 48 is 10.4% and 6 of 50 is 12%, so each gets one remark.
        ASSERT_EQ(f.host.remarks.size(), remark ? 1u : 0u) << missing << "/" << aside;
        // A remark goes to host.remarks and does not stop the run or add a message.
        EXPECT_TRUE(f.host.messages.empty());
        if (!remark) continue;
        const std::string text = ToUtf8(f.host.remarks[0]);
        // The remark must name the meeting, give the counts, name the table, and mention `fetch
        // --years`.
        for (const std::string& part : {std::string("9804055 - 東京: "), std::string(counts), std::string("KIJUN.DAT"),
                                        std::string("fetch --years")})
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

// The only race is a jump race, so no race is predicted.
TEST(RunPrediction, MeetingWithoutPredictedRaceGivesFourLineWAndEmptyK) {
    Meeting m;
    m.add({"1123", "1120"}, "52");
    Fixture f;
    ASSERT_EQ(f.run(m).outcome, RunOutcome::Done);
    // W keeps its three opening lines and closing rule, and K is written empty.
    EXPECT_EQ(Lines(f.w()).size(), 4u);
    EXPECT_EQ(f.k(), "");
}

namespace {

// Fails the n-th file operation it is asked for, as a full disk would.
class FailingStore : public ReportStore {
public:
    // `failAt` counts writes and renames together from 1. Since `calls_` is at least 1 after its
    // increment, a failAt of 0 never fails.
    explicit FailingStore(int failAt) : failAt_(failAt) {}
    bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) override {
        if (++calls_ == failAt_) {
            // Writes half the bytes, then reports failure, as a disk that fills mid-write would.
            ReportStore::writeWhole(path, bytes.substr(0, bytes.size() / 2), error);
            error = "No space left on device";
            return false;
        }
        return ReportStore::writeWhole(path, bytes, error);
    }
    // A failing rename touches no file.
    bool rename(const std::string& from, const std::string& to, std::string& error) override {
        if (++calls_ == failAt_) {
            error = "Read-only file system";
            return false;
        }
        return ReportStore::rename(from, to, error);
    }

private:
    int failAt_;
    int calls_ = 0;
};

}  // namespace

TEST(RunPrediction, AFailedWriteLeavesThePreviousReportsAndNoTemporaryFiles) {
    // Fail the W write, the K write, and the K rename in turn.
    for (int failAt : {1, 2, 3}) {
        Fixture f;
        f.app.write("WFILE/W9804055.dat", "old W");
        f.app.write("KFILE/K9804055.dab", "old K");
        FailingStore store(failAt);
        f.options.store = &store;
        RunSummary s = f.run(GoldenMeeting());
        EXPECT_EQ(s.outcome, RunOutcome::Failed) << failAt;
        // Both old reports must survive every one of the three failures.
        EXPECT_EQ(f.w(), "old W") << failAt;
        EXPECT_EQ(f.k(), "old K") << failAt;
        // One message, and it must say the report cannot be written.
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_NE(f.host.messages[0].text.find(u"書き込めません"), std::u16string::npos);
        EXPECT_TRUE(f.dataFilesGone());
        // Each folder holds only its old report afterwards, so any temporary file the run wrote
        // has been removed.
        for (const char* folder : {"/WFILE", "/KFILE"})
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.app.path() + folder),
                                    std::filesystem::directory_iterator()),
                      1)
                << folder << " after failure " << failAt;
    }
}

TEST(RunPrediction, MissingReportFolderIsAClearFailure) {
    Fixture f;
    // With KFILE gone the K report cannot be placed, and the run must then leave W unchanged too.
    std::filesystem::remove(f.app.path() + "/KFILE");
    f.app.write("WFILE/W9804055.dat", "old W");
    RunSummary s = f.run(GoldenMeeting());
    EXPECT_EQ(s.outcome, RunOutcome::Failed);
    EXPECT_EQ(f.w(), "old W");
    EXPECT_FALSE(std::filesystem::exists(f.app.path() + "/KFILE"));   // not created by the run
    EXPECT_TRUE(f.dataFilesGone());
}

TEST(RunPrediction, BadDataStopsTheRunWithAMessageAndKeepsOldReports) {
    struct Case { const char* what; std::string card, horses; };
    Meeting m = GoldenMeeting();
    std::string card, horses;
    for (const CardRace& r : m.races) card += r.bytes();
    for (const auto& field : m.runners)
        for (const HorseRec& h : field) horses += h.bytes();
    // Three bad inputs: an empty card, horse bytes cut to five 1825-byte records when the card
    // lists 21 runners, and a card of fourteen copies of race 1.
    for (const auto& [what, cardBytes, horseBytes] : std::vector<Case>{
             {"empty race card", "", horses},
             {"horse file shorter than the card says", card, horses.substr(0, 1825 * 5)},
             {"14 races", [&] { std::string c; for (int i = 0; i < 14; ++i) c += m.races[0].bytes(); return c; }(), horses},
         }) {
        Fixture f;
        f.app.write("WFILE/W9804055.dat", "old W");
        // Fills raceCard, horses, and both present flags, leaving the last member at its default.
        f.data = MeetingFiles{cardBytes, horseBytes, true, true, {}};
        f.options.data = &f.data;
        // Calls RunPrediction directly, since f.run would rebuild `data` from a Meeting and
        // overwrite the bad bytes.
        RunSummary s = RunPrediction(f.state, f.app.path(), f.key, f.host, f.scratches, f.options);
        EXPECT_EQ(s.outcome, RunOutcome::Failed) << what;
        EXPECT_FALSE(s.error.empty()) << what;
        EXPECT_EQ(f.w(), "old W") << what;
        // No K report existed, and none may be created.
        EXPECT_FALSE(std::filesystem::exists(f.app.path() + "/KFILE/K9804055.dab")) << what;
        EXPECT_TRUE(f.dataFilesGone()) << what;
    }
}

TEST(RunPrediction, ArchiveThatCannotBeExtractedChangesNothing) {
    Fixture f;
    f.app.write("WFILE/W9804055.dat", "old W");
    RunSummary s = f.runArchive();
    // The folder has no archive for the key, so nothing is extracted and the run leaves W as it
    // was and writes no K.
    EXPECT_EQ(s.outcome, RunOutcome::NotExtracted);
    EXPECT_EQ(f.w(), "old W");
    EXPECT_FALSE(std::filesystem::exists(f.app.path() + "/KFILE/K9804055.dab"));
}

TEST(RunPrediction, RefusesKeysThatCouldNameAnotherFile) {
    // Six and eight characters, path parts and a quote: each must fail with exactly one message.
    for (std::u16string key : {u"980405", u"98040551", u"../../x", u"98\"0405", u"980/405"}) {
        Fixture f;
        RunSummary s = RunPrediction(f.state, f.app.path(), key, f.host, f.scratches, f.options);
        EXPECT_EQ(s.outcome, RunOutcome::Failed) << ToUtf8(key);
        EXPECT_EQ(f.host.messages.size(), 1u) << ToUtf8(key);
    }
}

TEST(RunPrediction, WaitsForAnotherRunOnTheSameFolderThenGivesUp) {
    Fixture f;
    f.options.lockPatience = std::chrono::milliseconds(100);
    // Takes the folder lock first without waiting. The run then waits its 100 ms lockPatience and
    // gives up.
    RunLock other(f.app.path(), std::chrono::milliseconds(0));
    ASSERT_TRUE(other.held());
    RunSummary s = f.run(GoldenMeeting());
    EXPECT_EQ(s.outcome, RunOutcome::Failed);
    EXPECT_NE(s.error.find(u"別の予想か取り込みが実行中"), std::u16string::npos);
}

TEST(RunPrediction, TidiesUpAfterARunCutOffWhilePuttingReportsInPlace) {
    Fixture f;
    // The tidying comes first; the missing archive stops the run.
    f.app.write("KFILE/.~K9804055.dab.4242.tmp.old", "old K");   // stood aside, no K in its place
    // Leftover temporaries of this meeting must be deleted.
    f.app.write("KFILE/.~K9804055.dab.4242.tmp", "half a new K");
    f.app.write("WFILE/.~W9804055.dat.4242.tmp", "half a new W");
    f.app.write("WFILE/W9804055.dat", "old W");
    // A temporary for key 9804056 is left alone, because tidying touches only the key being run.
    f.app.write("WFILE/.~W9804056.dat.4242.tmp", "another meeting's");
    // The run stops at the missing archive, but the tidying has already run by then.
    f.runArchive();
    EXPECT_EQ(f.k(), "old K");
    EXPECT_EQ(f.w(), "old W");
    EXPECT_FALSE(std::filesystem::exists(f.app.path() + "/KFILE/.~K9804055.dab.4242.tmp"));
    EXPECT_FALSE(std::filesystem::exists(f.app.path() + "/WFILE/.~W9804055.dat.4242.tmp"));
    EXPECT_TRUE(std::filesystem::exists(f.app.path() + "/WFILE/.~W9804056.dat.4242.tmp"));
}

TEST(RunPrediction, AfterACutBetweenTheTwoRenamesTheOldPairReturns) {
    // Cut after the new K was put in place and before the new W: old K stood aside.
    Fixture f;
    // New K in place, old K stood aside and new W still temporary: the commit is undone, so the
    // old pair returns.
    f.app.write("KFILE/K9804055.dab", "new K");
    f.app.write("KFILE/.~K9804055.dab.4242.tmp.old", "old K");
    f.app.write("WFILE/.~W9804055.dat.4242.tmp", "new W");
    f.app.write("WFILE/W9804055.dat", "old W");
    f.runArchive();
    EXPECT_EQ(f.k(), "old K");
    EXPECT_EQ(f.w(), "old W");

    // Cut after both were in place, before the old K was removed: the new pair stays.
    Fixture g;
    // Both new reports are in place and no W temporary remains. The new pair is kept and only the
    // stood-aside K is removed.
    g.app.write("KFILE/K9804055.dab", "new K");
    g.app.write("KFILE/.~K9804055.dab.4242.tmp.old", "old K");
    g.app.write("WFILE/W9804055.dat", "new W");
    g.runArchive();
    EXPECT_EQ(g.k(), "new K");
    EXPECT_EQ(g.w(), "new W");
    EXPECT_FALSE(std::filesystem::exists(g.app.path() + "/KFILE/.~K9804055.dab.4242.tmp.old"));
}

// ---- The steps of a run -----------------------------------------------------------------

namespace {

// Every name under a folder, the run's lock file left out.
std::set<std::string> TreeNames(const std::string& root) {
    // Collects every entry's path relative to root, recursively.
    std::set<std::string> names;
    for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::string rel = std::filesystem::relative(e.path(), root).string();
        // Compares the file name only, so a lock file at any depth is left out.
        if (e.path().filename() != ".zenk-run.lock") names.insert(rel);
    }
    return names;
}

// An application folder holding the sample tables and the sample meeting's archive.
void WriteSampleFolder(const std::string& app, const std::string& archiveName = "9805175.lzh") {
    namespace fs = std::filesystem;
    // Creates the three folders, copies the three sample tables, and places the sample archive
    // under the given name.
    for (const char* sub : {"WFILE", "KFILE", "JraData"}) fs::create_directories(app + "/" + sub);
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        fs::copy_file(std::string(ZENK_SAMPLE) + "/" + table, app + "/" + table);
    fs::copy_file(ZENK_SAMPLE "/JraData/9805175.lzh", app + "/JraData/" + archiveName);
}

}  // namespace

TEST(OpenMeeting, TakesTheDataFilesIntoMemoryAndWritesNothingIntoTheFolder) {
    TempFolder app;
    // The archive's name in another letter case: archives come from DOS and Windows.
    WriteSampleFolder(app.path(), "9805175.LZH");
    // A snapshot of the folder before opening, used to prove OpenMeeting writes nothing into it.
    const std::set<std::string> before = TreeNames(app.path());
    RecordingHost host;
    RunState s;
    OpenedMeeting m = OpenMeeting(s, app.path(), u"9805175", host, RunOptions());
    ASSERT_TRUE(m.ok()) << ToUtf8(m.summary.error);
    EXPECT_TRUE(m.lock && m.lock->held());
    // The meeting's data points into RunState's files rather than to a separate copy.
    ASSERT_EQ(m.files, &s.files);
    // Twelve races of 584 card bytes each.
    EXPECT_EQ(m.files->raceCard.size(), 12u * 584);
    EXPECT_GT(m.files->horses.size(), 0u);
    EXPECT_EQ(s.RaceCount, 12);
    EXPECT_EQ(m.summary.racesRead, 12);
    ASSERT_TRUE(s.tables);
    EXPECT_GT(s.tables->kijun().size(), 0u);
    EXPECT_EQ(m.wPath, app.path() + "/WFILE/W9805175.dat");
    // Extraction went into memory: the folder tree is exactly as before, the lock excepted.
    EXPECT_EQ(TreeNames(app.path()), before);
    EXPECT_TRUE(host.messages.empty());
}

TEST(OpenMeeting, StopsWithAMessageAtTheFirstStepThatFails) {
    // `arrange` changes the sample folder before OpenMeeting runs. `want` and `message` give the
    // expected outcome and message text.
    struct Case { const char* what; std::u16string key; std::function<void(const std::string&)> arrange;
                  RunOutcome want; std::u16string message; };
    auto none = [](const std::string&) {};
    // Each case fails at a different step, and exactly one message names it.
    for (const Case& c : std::vector<Case>{
             {"key of six characters", u"980517", none, RunOutcome::Failed, u"7文字"},
             {"no archive", u"9805176", none, RunOutcome::NotExtracted, u"書庫が見つかりません"},
             {"damaged archive", u"9805175",
              [](const std::string& app) {
                  std::filesystem::copy_file(ZENK_FIXTURES "/lzh/truncated.lzh", app + "/JraData/9805175.lzh",
                                             std::filesystem::copy_options::overwrite_existing);
              },
              RunOutcome::NotExtracted, u"書庫が壊れています"},
             {"archive without the data files", u"9805175",
              [](const std::string& app) {
                  std::filesystem::copy_file(ZENK_FIXTURES "/lzh/lh5_l1.lzh", app + "/JraData/9805175.lzh",
                                             std::filesystem::copy_options::overwrite_existing);
              },
              RunOutcome::Failed, u"JRA#DEN1.DAT と JRA#UMAJ.DAT が見つかりません"},
         }) {
        TempFolder app;
        WriteSampleFolder(app.path());
        c.arrange(app.path());
        RecordingHost host;
        RunState s;
        OpenedMeeting m = OpenMeeting(s, app.path(), c.key, host, RunOptions());
        EXPECT_FALSE(m.ok()) << c.what;
        EXPECT_EQ(m.summary.outcome, c.want) << c.what;
        ASSERT_EQ(host.messages.size(), 1u) << c.what;
        EXPECT_NE(host.messages[0].text.find(c.message), std::u16string::npos)
            << c.what << ": " << ToUtf8(host.messages[0].text);
    }
}

TEST(PredictRace, DecidesOnCoverageAndRaceKind) {
    struct Case { const char* what; float coverage; int n; const char16_t* course; bool want; };
    for (const Case& c : std::vector<Case>{
             {"2 of 8 rated: 25 %", 25, 8, kTurfCourse, false},
             {"3 of 8 rated: 37.5 %", 37.5f, 8, kTurfCourse, true},
             {"jump race fully rated", 100, 8, kJumpCourse, false},
             {"a single runner", 100, 1, kTurfCourse, false},
         }) {
        Race race;
        race.courseText = c.course;
        // A jump race or a single runner is never predicted, whatever the coverage. Otherwise 25
        // is too low and 37.5 is enough.
        EXPECT_EQ(IsPredictable(race, c.n, c.coverage), c.want) << c.what;
    }
    RunState s;
    for (int r = 1; r <= 8; ++r) s.Horses(r).figureCount = r <= 3 ? 2 : 0;
    EXPECT_FLOAT_EQ(Coverage(s, 8), 37.5f);
    // With no runners, coverage is 0.
    EXPECT_FLOAT_EQ(Coverage(s, 0), 0.f);
}

TEST(PredictRace, ReadsRatesSimulatesAndRanksOneRace) {
    Meeting meeting = GoldenMeeting();
    Fixture f;
    f.data = meeting.files();
    f.options.data = &f.data;
    OpenedMeeting m = OpenMeeting(f.state, f.app.path(), f.key, f.host, f.options);
    ASSERT_TRUE(m.ok()) << ToUtf8(m.summary.error);

    // Race 2 is asked for before race 1: the jump race is left out but still reports progress
    // once.
    RacePrediction jump = PredictRace(f.state, m, 2, f.scratches, f.options, f.host);
    EXPECT_FALSE(jump.predicted);
    EXPECT_EQ(f.host.progressHistory.size(), 1u) << "progress shown for a race left out too";

    RacePrediction flat = PredictRace(f.state, m, 1, f.scratches, f.options, f.host);
    EXPECT_TRUE(flat.predicted);
    EXPECT_FLOAT_EQ(flat.coverage, 100.f);
    // Predicting race 1 loads its ten runners into the state.
    EXPECT_EQ(f.state.HorseCount, 10);
    int wins = 0;
    // Win counts over the ten runners must add to 1000.
    for (int j = 1; j <= 10; ++j) wins += f.state.winCount(j);
    EXPECT_EQ(wins, 1000);

    // A horse file shorter than the card says gives the reason instead.
    f.data.horses.resize(1825 * 3);
    RacePrediction cut = PredictRace(f.state, m, 3, f.scratches, f.options, f.host);
    EXPECT_FALSE(cut.error.empty());
}

TEST(MeetingReports, OpenAddARaceAndFinish) {
    Meeting meeting = GoldenMeeting();
    Fixture f;
    f.data = meeting.files();
    f.options.data = &f.data;
    OpenedMeeting m = OpenMeeting(f.state, f.app.path(), f.key, f.host, f.options);
    ASSERT_TRUE(m.ok());
    // Building the reports writes W's opening block at once; K stays empty until a race is added.
    MeetingReports reports(f.state);
    EXPECT_EQ(Lines(reports.w()).size(), 3u);   // rule, banner, rule
    EXPECT_EQ(reports.k(), "");
    ASSERT_TRUE(PredictRace(f.state, m, 1, f.scratches, f.options, f.host).predicted);
    // Adds race 1 with coverage 100, after PredictRace has filled the state for it.
    reports.addRace(f.state, 1, 100);
    // finish appends the closing rule seen at w[4].
    reports.finish();
    std::vector<std::u16string> w = Lines(reports.w());
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[3].substr(0, 3), u" 1R");
    EXPECT_EQ(w[4], std::u16string(78, u'-'));
    int runnerLines = 0;
    // Counts the K lines that name a runner: one for each of the ten horses.
    for (const std::u16string& line : Lines(reports.k())) runnerLines += line.find(u"ホース") != std::u16string::npos;
    EXPECT_EQ(runnerLines, 10);
}

TEST(CommitReports, PutsBothInPlaceOrLeavesBothAsTheyWere) {
    // failAt 0 never fails, 1 fails the W write, and 2 fails the K write.
    for (int failAt : {0, 1, 2}) {
        Meeting meeting = GoldenMeeting();
        Fixture f;
        f.app.write("WFILE/W9804055.dat", "old W");
        f.app.write("KFILE/K9804055.dab", "old K");
        f.data = meeting.files();
        f.options.data = &f.data;
        FailingStore store(failAt);
        f.options.store = &store;
        OpenedMeeting m = OpenMeeting(f.state, f.app.path(), f.key, f.host, f.options);
        ASSERT_TRUE(m.ok());
        MeetingReports reports(f.state);
        // No races are added, so W holds only the opening block and closing rule and K is empty.
        reports.finish();
        // CommitReports continues from the summary OpenMeeting produced and returns the final
        // outcome.
        RunSummary s = CommitReports(m, reports, f.host, f.options, m.summary);
        if (failAt == 0) {
            EXPECT_EQ(s.outcome, RunOutcome::Done);
            // On success the files hold exactly the in-memory reports, and the empty K replaces
            // "old K".
            EXPECT_EQ(f.w(), reports.w());
            EXPECT_EQ(f.k(), "");
        } else {
            EXPECT_EQ(s.outcome, RunOutcome::Failed) << failAt;
            EXPECT_EQ(f.w(), "old W") << failAt;
            EXPECT_EQ(f.k(), "old K") << failAt;
        }
    }
}

// ---- Any application folder ---------------------------------------------------------------

TEST(RunPrediction, WorksInAnApplicationFolderOfAnyName) {
    // Names no Shift_JIS command line could carry, and names that would break one.
    const std::string longName(200, 'L');
    struct Case { const char* what; std::string path; };
    // Each name becomes one folder level, except the long path, which nests five 200-character
    // levels.
    std::vector<Case> cases = {
        {"plain", "app"},
        {"Shift_JIS characters", "東京の予想"},
        {"outside Shift_JIS: josé", "josé"},
        {"Korean", "한국어 폴더"},
        {"Chinese-only characters", "简体汉字"},
        {"double quotes", "say \"hi\""},
        {"spaces, leading and trailing", " two  spaces "},
        {"leading dash", "-app"},
        {"backslash and apostrophe", "back\\slash's"},
        {"line break", "line\nbreak"},
        {"not UTF-8", "\xff\xfe bytes"},
        {"long path", longName + "/" + longName + "/" + longName + "/" + longName + "/" + longName},
    };
    std::string reference;
    for (const Case& c : cases) {
        TempFolder outer;
        // The app folder sits inside `outer`, so TreeNames over outer also sees the app folder's
        // own entries.
        const std::string app = outer.path() + "/" + c.path;
        std::filesystem::create_directories(app);
        WriteSampleFolder(app);
        const std::set<std::string> before = TreeNames(outer.path());
        RecordingHost host;
        RunState state;
        RunOptions options;
        options.seed = 1;
        RunSummary s = RunPrediction(state, app, u"9805175", host, ScratchCollection(), options);
        ASSERT_EQ(s.outcome, RunOutcome::Done) << c.what << ": " << ToUtf8(s.error);
        EXPECT_EQ(s.racesRead, 12) << c.what;
        std::string reports = ReadAll(app + "/WFILE/W9805175.dat") + ReadAll(app + "/KFILE/K9805175.dab");
        // The first case's reports are the reference, and every folder name must give the same
        // bytes.
        if (reference.empty()) reference = reports;
        EXPECT_EQ(reports, reference) << c.what;
        // Nothing but the two reports (and the lock) is new.
        std::set<std::string> after = TreeNames(outer.path());
        // Removing the names that existed before leaves only what the run created.
        for (const std::string& name : before) after.erase(name);
        const std::string rel = std::filesystem::relative(app, outer.path()).string();
        // Exactly the two reports are new: no extracted data files or temporaries remain.
        EXPECT_EQ(after, (std::set<std::string>{rel + "/WFILE/W9805175.dat", rel + "/KFILE/K9805175.dab"}))
            << c.what;
    }
}
