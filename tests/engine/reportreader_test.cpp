// The report reader against the runs that wrote the reports: every record it gives back
// must be what the run held when it wrote the line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "folder/reportfiles.h"
#include "input/racecard.h"
#include "input/torikesi.h"
#include "input_builders.h"
#include "predict/run.h"
#include "report/banner.h"
#include "report/horseline.h"
#include "report/kreport.h"
#include "report/reportreader.h"

namespace fs = std::filesystem;
using namespace zenk;
using namespace zenk::testing;

namespace {

// What the run held after each race: the runners and the tally stay in the state until
// the next race overwrites them, and the run lets events run once per race.
class SnapshotHost : public SilentHost {
public:
    // The host keeps only a reference to the run state, so the state must outlive the host;
    // RunAndCompare declares the state first for this reason.
    explicit SnapshotHost(const RunState& s) : state_(s) {}
    struct Snapshot {
        HorseArray horses;
        int n;
        RaceTally tally;
    };
    // Called once per race, so snapshot i-1 holds race i; it copies the runners, their count and
    // the tally before the next race overwrites them.
    void processEvents() override { races.push_back({state_.Horses, state_.HorseCount, state_.raceTally}); }
    std::vector<Snapshot> races;

private:
    const RunState& state_;
};

std::u16string TrimAll(std::u16string s) {
    while (!s.empty() && (s.back() == u' ' || s.back() == u'　')) s.pop_back();
    return s;
}

// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3 and -2.4 gives -2.
int Rounded(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Runs the meeting with reports kept in memory and checks what the reader makes of them.
void RunAndCompare(const std::string& app, const std::u16string& key, const ScratchCollection& scratches,
                   const MeetingFiles* data) {
    RunState state;
    SnapshotHost host(state);
    MemoryReportStore store;
    RunOptions options;
    // A fixed seed makes each run of the meeting repeat the same picks.
    options.seed = 7;
    options.store = &store;
    options.data = data;
    ASSERT_EQ(RunPrediction(state, app, key, host, scratches, options).outcome, RunOutcome::Done)
        << ToUtf8(key);
    const std::string k8 = ToUtf8(key);
    // Both report paths come from the app folder and the key; for key "9804055" they are
    // WFILE/W9804055.dat and KFILE/K9804055.dab.
    const std::string wPath = app + "/WFILE/W" + k8 + ".dat", kPath = app + "/KFILE/K" + k8 + ".dab";
    ASSERT_EQ(store.files.count(wPath), 1u);
    ReportReadResult read = ParseReports(store.files[wPath], u"W", store.files[kPath], u"K");
    ASSERT_TRUE(read.ok()) << ToUtf8(read.error);
    // One snapshot per race on the card, which the index i-1 below relies on.
    ASSERT_EQ(host.races.size(), size_t(state.RaceCount));

    EXPECT_EQ(read.meeting.banner.place, PlaceName(state.RaceDays(1).place));
    size_t next = 0;
    for (int i = 1; i <= state.RaceCount; ++i) {
        const Race& race = state.Races(i);
        // The races read must be a subsequence of the card, in order; a card race with no report
        // race is skipped, and next only moves on a match.
        if (next >= read.meeting.races.size() || read.meeting.races[next].raceNo != race.raceNo) continue;
        const ReportRace& got = read.meeting.races[next++];
        const SnapshotHost::Snapshot& snap = host.races[size_t(i - 1)];
        const std::string where = k8 + " race " + std::to_string(race.raceNo);
        const RaceDay& day = state.RaceDays(i);

        // Characters 2-3 of the race date are the month and 4-5 the day, so "980405" gives month 4
        // and day 5.
        EXPECT_EQ(got.banner.month, int(Val(day.raceDate.view().substr(2, 2)))) << where;
        EXPECT_EQ(got.banner.day, int(Val(day.raceDate.view().substr(4, 2)))) << where;
        std::u16string name = TrimAll(race.raceName);
        // A blank race name falls back to the text of the race's class code.
        if (name.empty()) name = TrimAll(RaceClassText(race.classCode));
        EXPECT_EQ(got.name, name) << where;
        EXPECT_EQ(got.distance, int(Val(race.distance.view()))) << where;
        // The four-digit start time "1530" is expected back as "15:30".
        EXPECT_EQ(got.startTime, Left(race.startTime.view(), 2) + u":" + Right(race.startTime.view(), 2))
            << where;
        EXPECT_EQ(got.course == u"ダート", race.courseText == kDirtCourse) << where;

        ASSERT_EQ(int(got.runners.size()), snap.n) << where;
        int rated = 0;
        for (int r = 1; r <= snap.n; ++r) {
            const Horse& h = snap.horses(r);
            const ReportRunner& g = got.runners[size_t(r - 1)];
            const std::string at = where + " horse " + std::to_string(r);
            // Counts runners with at least one figure, which feeds the coverage check after the
            // runner loop.
            rated += h.figureCount > 0;
            EXPECT_EQ(g.horse, r) << at;
            EXPECT_EQ(g.bracket, BracketNumber(int16_t(snap.n), int16_t(r))) << at;
            EXPECT_EQ(g.name, TrimAll(h.name.str())) << at;
            EXPECT_EQ(g.jockey, TrimAll(JockeyName(state.tables->kisyuCount(), state.tables->kisyu(),
                                                   race.jockeyCode(r).view())))
                << at;
            // A tolerance of 0.051 lets the report round to one decimal place.
            EXPECT_NEAR(g.weight, race.weight(r), 0.051) << at;
            // Rank 99 must appear exactly for scratched runners, never for a runner that starts.
            EXPECT_EQ(g.markRank == 99, h.scratched == 1) << at;
            // Ranks 1 to 3 must name the horses the tally picked in that order.
            if (g.markRank >= 1 && g.markRank <= 3) {
                EXPECT_EQ(snap.tally.winPick(g.markRank), r) << at;
            }
            EXPECT_EQ(g.minFigure, Rounded(h.minFigure)) << at;
            EXPECT_EQ(g.maxFigure, Rounded(h.maxFigure)) << at;
            for (int col = 0; col < 5; ++col) {
                // Columns run opposite to the slots: column 0 shows slot 5 and column 4 shows slot
                // 1.
                const int slot = 5 - col;
                const ReportRun& run = g.runs[size_t(col)];
                // A run counts as normal only with irregular code "0" and a surface other than
                // "5"; only normal runs can carry a figure.
                const bool normal = h.runIrregular(slot) == u"0" && h.runSurface(slot) != u"5";
                EXPECT_EQ(run.hasFigure, normal && h.runFigure(slot) != 0) << at << " slot " << slot;
                if (run.hasFigure) {
                    // Only the last three digits are kept, so a figure of 1234 reads back as 234.
                    EXPECT_EQ(run.figure, Rounded(h.runFigure(slot)) % 1000) << at;
                }
                if (normal) {
                    EXPECT_EQ(run.surface == u"D", h.runSurface(slot) == u"1") << at;
                } else {
                    // A run that is not normal must show some status text in place of its figure.
                    EXPECT_FALSE(run.status.empty()) << at;
                }
            }
        }
        // The run's own sums, in its own number type and format.
        EXPECT_EQ(got.coverage, int(Val(ThreeDigits(float(double(rated) * 100 / snap.n))))) << where;
        float total = 0;
        // Summed in float over the six win percentages, as the run sums them, so the rounding
        // matches the report.
        for (int p = 1; p <= 6; ++p) total += snap.tally.winPct(p);
        EXPECT_EQ(got.total, int(Val(ThreeDigits(total)))) << where;
        for (int p = 1; p <= 3; ++p) {
            EXPECT_EQ(got.win[size_t(p - 1)].horse, snap.tally.winPick(p)) << where;
            EXPECT_NEAR(got.win[size_t(p - 1)].pct, snap.tally.winPct(p), 0.051) << where;
        }
        for (int p = 1; p <= 6; ++p) {
            const ReportPairPick& pair = got.pairs[size_t(p - 1)];
            // A pair is listed exactly when its percentage is nonzero.
            EXPECT_EQ(pair.present, snap.tally.pairPct(p) != 0) << where << " pair " << p;
            if (!pair.present) continue;
            // The code packs two horse numbers as a*100+b; 1207 gives 12 and 7, which the reader
            // lists smaller first as 7 and 12.
            const int code = snap.tally.pairCode(p);
            EXPECT_EQ(pair.first, std::min(code / 100, code % 100)) << where;
            EXPECT_EQ(pair.second, std::max(code / 100, code % 100)) << where;
            EXPECT_NEAR(pair.pct, snap.tally.pairPct(p), 0.051) << where;
        }
    }
    // next equals the number of races read only if every race read matched a card race.
    EXPECT_EQ(next, read.meeting.races.size()) << k8 << ": every race read belongs to the card";
    // Guards against a meeting where nothing was read, which the loop above would pass.
    EXPECT_GT(read.meeting.races.size(), 0u) << k8;
}

// A meeting of random fields: sizes 2 to 18, turf, dirt and jump races, irregular
// finishes, runs without a time, a second day halfway, a scratched runner.
MeetingFiles WriteRandomMeeting(const TempFolder& app, uint32_t seed, ScratchCollection& scratches) {
    // Seeding the generator from the argument makes each meeting repeat exactly for its seed.
    std::mt19937 gen(seed);
    // Both bounds are included: pick(2, 18) yields 2 to 18.
    auto pick = [&](int lo, int hi) { return lo + int(gen() % uint32_t(hi - lo + 1)); };
    // Pads to two digits: 7 gives "07" and 12 gives "12".
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::string card, horses;
    const int races = pick(3, 12);
    for (int i = 1; i <= races; ++i) {
        CardRace r;
        r.raceNo = two(i);
        const int n = pick(2, 18);
        r.runners = two(n);
        // Races past the halfway mark go to the second day; with 7 races, races/2 is 3, so races 4
        // to 7 fall on 0406.
        r.weekday = i > races / 2 ? "2" : "1";
        r.monthDay = i > races / 2 ? "0406" : "0405";
        // One of five track codes, with "11" listed twice so it comes up more often.
        r.track = std::vector<std::string>{"11", "23", "11", "52", "17"}[size_t(pick(0, 4))];
        r.name = pick(0, 2) == 0 ? u"" : u"テスト特別";
        r.classCode = std::to_string(pick(11, 24));
        r.grade = std::string(1, "ABCDE "[pick(0, 5)]);
        r.conditions[0] = std::vector<std::string>{"005", "010", "100", "701", "703", "999"}[size_t(pick(0, 5))];
        r.distance = pick(0, 1) ? "1200" : "2400";
        // A start time of "1", a digit 0-5 and two minute digits, such as "1347".
        r.startTime = "1" + std::to_string(pick(0, 5)) + two(pick(0, 59));
        r.weights = std::to_string(pick(480, 600));
        // Only "0123" is written to KISYU.DAT below, so "9999" makes the jockey lookup meet a code
        // it lacks.
        r.jockey = pick(0, 1) ? "0123" : "9999";
        card += r.bytes();
        for (int j = 1; j <= n; ++j) {
            HorseRec h;
            h.name = u"ホース" + ToWide(long(j));
            for (PastRun& p : h.runs) {
                p.monthDay = "0329";
                p.time = std::to_string(pick(1100, 1140));
                p.track = pick(0, 3) ? "11" : "23";
                // About one run in seven gets a nonzero irregular code from 1 to 9.
                p.irregular = pick(0, 6) ? "0" : std::to_string(pick(1, 9));
                // About one run in ten gets a time of "0000".
                if (pick(0, 9) == 0) p.time = "0000";
            }
            horses += h.bytes();
        }
        // About one race in four gets a scratched runner.
        if (pick(0, 3) == 0) {
            CTorikesi t;
            t.place = 5;
            // The scratch date follows the same halfway split as the race's monthDay.
            t.TDate = i > races / 2 ? u"980406" : u"980405";
            t.raceNo = int16_t(i);
            // The scratched horse is always one of the race's own runners.
            t.horseNo = int16_t(pick(1, n));
            t.key = u"scratch" + Str(i);
            scratches.add(t);
        }
    }
    // One reference record for each pairing of the two distances used above with the 0/1 argument.
    app.write("KIJUN.DAT", KijunRecord('0', 0, 1200, 723) + KijunRecord('0', 1, 1200, 735) +
                               KijunRecord('0', 0, 2400, 1470) + KijunRecord('0', 1, 2400, 1500));
    app.write("ZENK.DAT", ZenkRecord('0', "980329", 0, 0, '0'));
    app.write("KISYU.DAT", ToSjis(u"0123岡部幸\r\n"));
    return MeetingFiles{card, horses, true, true, {}};
}

}  // namespace

TEST(ReportReader, ReadsBackWhatTheRunWroteForTheSampleMeetings) {
    TempFolder app;
    // ZENK_SAMPLE is a path the build passes in as a macro.
    const std::string sample = ZENK_SAMPLE;
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        fs::copy_file(sample + "/" + table, app.path() + "/" + table);
    // The race data is linked rather than copied, so the sample folder is read in place.
    fs::create_directory_symlink(sample + "/JraData", app.path() + "/JraData");
    int meetings = 0;
    for (auto& e : fs::directory_iterator(sample + "/JraData")) {
        // Only .lzh archives count as meetings; each file's stem is the meeting key.
        if (e.path().extension() != ".lzh") continue;
        ++meetings;
        RunAndCompare(app.path(), FromUtf8(e.path().stem().string()), ScratchCollection{}, nullptr);
    }
    // The sample folder must hold exactly three meetings, so a lost archive fails the test.
    EXPECT_EQ(meetings, 3);
}

TEST(ReportReader, ReadsBackWhatTheRunWroteForRandomMeetings) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        TempFolder app;
        ScratchCollection scratches;
        const MeetingFiles data = WriteRandomMeeting(app, seed, scratches);
        // The trace adds the seed to every failure inside RunAndCompare.
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each seed gets a fresh folder, so the same key never meets an earlier seed's files.
        RunAndCompare(app.path(), u"9804055", scratches, &data);
    }
}

TEST(ReportReader, NoPredictedRaceGivesAMeetingWithoutRaces) {
    // A W report with a banner between rules and no race lines.
    const std::string w = ToSjis(std::u16string(78, u'-') + u"\r\n" +
                                 u" 東京  ９８ 年 ２ 回 ８ 日目 　５月１７日（日）[0061] Ｚ！Zir95 Ver2.0 By ロナ\r\n" +
                                 std::u16string(78, u'-') + u"\r\n" + std::u16string(78, u'-') + u"\r\n");
    // An empty K report is accepted when the W report holds no race.
    ReportReadResult r = ParseReports(w, u"W", "", u"K");
    ASSERT_TRUE(r.ok()) << ToUtf8(r.error);
    EXPECT_TRUE(r.meeting.races.empty());
    EXPECT_EQ(r.meeting.banner.place, u"東京");
    EXPECT_EQ(r.meeting.banner.isoDate(), "1998-05-17");
    EXPECT_EQ(r.meeting.banner.weekday, u"日");
    EXPECT_EQ(r.meeting.banner.kai, u"２");
}

// Damaged and foreign files: a message naming the file and the line, never a crash and
// never a partial meeting.
TEST(ReportReader, DamagedReportsNameTheFileAndLine) {
    TempFolder app;
    ScratchCollection scratches;
    const MeetingFiles data = WriteRandomMeeting(app, 3, scratches);
    RunState state;
    SilentHost host;
    MemoryReportStore store;
    RunOptions options;
    options.seed = 1;
    options.store = &store;
    options.data = &data;
    ASSERT_EQ(RunPrediction(state, app.path(), u"9804055", host, scratches, options).outcome,
              RunOutcome::Done);
    const std::string w = store.files[app.path() + "/WFILE/W9804055.dat"];
    const std::string k = store.files[app.path() + "/KFILE/K9804055.dab"];
    // The intact reports parse, so each failure below comes from its own damage alone.
    ASSERT_TRUE(ParseReports(w, u"W.dat", k, u"K.dab").ok());

    auto lineStart = [](const std::string& s, int line) {   // byte offset of a 1-based line
        size_t at = 0;
        for (int i = 1; i < line; ++i) at = s.find('\n', at) + 1;
        return at;
    };
    struct Case {
        const char* what;
        bool inK;
        std::string bytes;
        std::string want;   // the start of the message
    };
    std::string kHorseCut = k;
    kHorseCut.erase(lineStart(k, 7) + 10, 3);                 // a horse line three bytes short
    std::string kBadFigure = k;
    kBadFigure[lineStart(k, 6) + 52] = 'x';                   // a letter in a figure column
    std::string kTruncated = k.substr(0, k.size() / 2);
    std::string wOtherPick = w;
    wOtherPick[lineStart(w, 4) + 6] = wOtherPick[lineStart(w, 4) + 6] == '9' ? '8' : '9';
    // Cuts at the last rule that starts before the final three bytes, dropping the closing rule
    // and all that follows.
    std::string wNoClose = w.substr(0, w.rfind("-----", w.size() - 3));
    std::vector<Case> cases = {
        {"a horse line cut short", true, kHorseCut, "K.dab の 7 行目: "},
        {"a letter in a figure", true, kBadFigure, "K.dab の 6 行目: "},
        {"a K report cut in half", true, kTruncated, "K.dab の "},
        {"a W pick that is not the K pick", false, wOtherPick, "W.dat の 4 行目: "},
        {"a W report without its closing rule", false, wNoClose, "W.dat の "},
        {"a foreign text file", true, "hello\r\nworld\r\n", "K.dab の 1 行目: "},
        {"binary noise", true, std::string("\x81\x00\xff\r\n\x82", 6), "K.dab の 1 行目: "},
        {"a W report that is empty", false, "", "W.dat の 1 行目: "},
    };
    for (const Case& c : cases) {
        // The damaged file is always paired with the intact other report.
        ReportReadResult r = c.inK ? ParseReports(w, u"W.dat", c.bytes, u"K.dab")
                                   : ParseReports(c.bytes, u"W.dat", k, u"K.dab");
        EXPECT_FALSE(r.ok()) << c.what;
        // rfind at position 0 returns 0 only when the message starts with want.
        EXPECT_EQ(ToUtf8(r.error).rfind(c.want, 0), 0u) << c.what << ": " << ToUtf8(r.error);
        // A failed read must give no races at all, not the races read before the damage.
        EXPECT_TRUE(r.meeting.races.empty()) << c.what;
    }
}

TEST(ReportReader, AMissingReportIsNamed) {
    // The W path is empty and the K path does not exist.
    ZenkFile entry{u"9804055", "", "/nonexistent/K9804055.dab"};
    // With an empty path the message names the key, since there is no path to name.
    EXPECT_EQ(ReadReports(entry).error, u"9804055 の W レポートがありません");
    entry.WFile = "/nonexistent/W9804055.dat";
    // With a path that does not exist, the message must contain that path.
    EXPECT_NE(ReadReports(entry).error.find(u"/nonexistent/W9804055.dat"), std::u16string::npos);
}
