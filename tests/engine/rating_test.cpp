/*
 * Tests speed figures: StandardTime finds a course's standard time in the kijun entries,
 * TrackCorrection picks a day or per-race correction from the zenk entries, RateRun combines them
 * with a run's time and weight, SettleFigures turns run figures into a horse's low and high, and
 * RateHorse does all of it from a raw record. The fixture keeps the tables and a RecordingHost
 * that collects progress text and messages, and TableIndex must answer as the plain scan does.
 */
#include "predict/rating.h"

#include <gtest/gtest.h>

#include "input_builders.h"

namespace zenk {
namespace {

using testing::HorseRec;
using testing::RecordingHost;
using testing::U8;

KijunData Kijun(std::u16string place, std::u16string surface, std::u16string distance, float time,
                std::u16string flag = u"0", float newTime = 0, std::u16string changeDate = u"      ") {
    // Defaults describe an entry without a replacement: flag "0", no new time, blank change date.
    KijunData e;
    e.place = place, e.surface = surface, e.distance = distance, e.standardTime = time;
    e.changeFlag = flag, e.newStandardTime = newTime, e.changeDate = changeDate;
    return e;
}

ZenkData Zenk(std::u16string place, std::u16string date, int turf, int dirt, std::u16string perRace,
              std::vector<int> races = {}) {
    ZenkData e;
    e.place = place, e.raceDate = date, e.turfCorrection = int16_t(turf), e.dirtCorrection = int16_t(dirt);
    e.perRace = perRace;
    // Race corrections fill slots from 1 in order; TrackCorrection reads them only when perRace is
    // "1".
    for (size_t r = 0; r < races.size(); ++r) e.raceCorrection(int(r + 1)) = int16_t(races[r]);
    return e;
}

// One run set up as the copy step leaves it.
void SetRun(Horse& h, int k, std::u16string place, std::u16string surface, std::u16string distance,
            float time, float weight, std::u16string date = u"980405", int raceNo = 5,
            std::u16string irregular = u"0") {
    // Times are in tenths of a second; the defaults are a normal finish in race 5 on 980405, the
    // date the fixture's zenk entries use.
    h.runPlace(k) = place, h.runSurface(k) = surface, h.runDistance(k) = distance, h.runTime(k) = time;
    h.runWeight(k) = weight, h.runDate(k) = date, h.runRaceNo(k) = int16_t(raceNo), h.runIrregular(k) = irregular;
}

class RatingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Place 05 gets a turf 1200 standard of 72.3 seconds and a dirt 1600 one of 98.0.
        kijun(1) = Kijun(u"05", u"0", u"1200", 723);
        kijun(2) = Kijun(u"05", u"1", u"1600", 980);
        kijunCount = 2;
    }
    // The kijun entries 1..kijunCount and the zenk entries 1..zenkCount, scanned.
    LookupTables tables(int zenkCount) const { return {kijun.first(kijunCount), zenk.first(zenkCount)}; }
    KijunArray kijun;
    ZenkArray zenk;
    int kijunCount = 0;
    RecordingHost host;
};

TEST_F(RatingTest, FigureFromStandardTimeCorrectionAndWeight) {
    struct Case { float time, weight; int correction; double want; };
    // The figure is 80 at the standard time with weight 55, plus 1.38 per tenth faster, plus the
    // correction, plus 2 per unit of weight over 55: time 716, weight 57 and correction -3 give 7
    // × 1.38 + 80 − 3 + 4.
    const std::vector<Case> cases{
        {716, 57, -3, 7 * double(1.38f) + 80 - 3 + 4},   // E is kept in single precision: 90.66
        {723, 55, 0, 80},
        {733, 55, 0, 80 - 10 * double(1.38f)},           // one second slower: 66.2
        {723, 54.5f, 0, 79},
    };
    for (auto [time, weight, correction, want] : cases) {
        zenk(1) = Zenk(u"05", u"980405", correction, 0, u"0");
        Horse h;
        SetRun(h, 1, u"05", u"0", u"1200", time, weight);
        RateRun(h, 1, tables(1), host);
        EXPECT_DOUBLE_EQ(h.runFigure(1), want) << time << " " << weight << " " << correction;
    }
    EXPECT_NEAR(7 * double(1.38f) + 81, 90.66, 1e-6);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(RatingTest, RunsWithoutAFigureWarnOnlyForTimedNormalFlatFinishes) {
    struct Case { const char* what; std::u16string surface, distance; float time; std::u16string irregular;
                  std::u16string progress; size_t corrections; };
    // Only a timed, normal, flat run with no standard time writes 基準不明 progress, naming place,
    // surface, distance, the time in seconds and the irregular code; jump runs, irregular finishes
    // and untimed runs stay silent.
    const std::vector<Case> cases{
        {"no standard time", u"0", u"1000", 723, u"0", u"基準不明  05 0 1000 72.3 0", 0},
        {"sub-second time", u"1", u"1000", 5, u"0", u"基準不明  05 1 1000 .5 0", 0},
        {"jump run", u"5", u"3000", 2000, u"0", u"", 0},
        {"irregular finish", u"0", u"1000", 723, u"4", u"", 0},
        {"no time", u"0", u"1000", 0, u"0", u"", 0},
        // A known standard time without a time: still no figure, but the correction is looked up.
        {"known course, no time", u"0", u"1200", 0, u"0", u"Zenk.DAT 5R 980405 東京", 1},
    };
    for (const Case& c : cases) {
        host = {};
        Horse h;
        // Starting from 77 shows that a figure RateRun cannot compute is cleared to 0.
        h.runFigure(1) = 77;
        SetRun(h, 1, u"05", c.surface, c.distance, c.time, 55, u"980405", 5, c.irregular);
        // With no zenk entries, the one case that reaches the correction lookup gets a
        // missing-data message.
        RateRun(h, 1, tables(0), host);
        EXPECT_EQ(h.runFigure(1), 0) << c.what;
        EXPECT_EQ(host.progressText, c.progress) << c.what << ": " << U8(host.progressText);
        EXPECT_EQ(host.messages.size(), c.corrections) << c.what;
    }
}

TEST_F(RatingTest, MissingCorrectionWarnsAndRatesWithZero) {
    // The only zenk entry is for the day after the run, so the lookup misses.
    zenk(1) = Zenk(u"05", u"980406", 5, 5, u"0");
    Horse h;
    SetRun(h, 1, u"05", u"0", u"1200", 723, 55, u"980405", 5);
    RateRun(h, 1, tables(1), host);
    // A missing correction counts as 0, leaving the plain 80 of a standard time at weight 55.
    EXPECT_EQ(h.runFigure(1), 80);
    EXPECT_EQ(host.progressText, u"Zenk.DAT 5R 980405 東京");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, u"Zenk.DAT 5R 980405 東京");
    // The same text, naming file, race, run date and the place name of code 05, goes to the
    // progress line and to an exclamation message.
    EXPECT_EQ(host.messages[0].title, u"データ不足");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
}

TEST_F(RatingTest, TrackCorrectionPicksDayOrRaceValue) {
    zenk(1) = Zenk(u"05", u"980405", -3, 4, u"0");
    zenk(2) = Zenk(u"06", u"980405", 999, 2, u"0");
    std::vector<int> perRace{1, 2, 3, 4, 999, 6, 7, 8, 9, 10, 11, 999};
    zenk(3) = Zenk(u"08", u"980405", 7, -6, u"1", perRace);
    zenk(4) = Zenk(u"05", u"980405", 50, 50, u"0");   // shadowed by the first entry
    // Without per-race values, surface "0" takes the turf value, "1" the dirt value and any other
    // 0, and a day value of 999 counts as 0. With perRace "1", a race slot holds for any surface
    // unless it is 999; then, as for races outside 1 to 12, the day value by surface applies.
    struct Case { std::u16string place, surface; int raceNo; int want; };
    const std::vector<Case> cases{
        {u"05", u"0", 5, -3}, {u"05", u"1", 5, 4}, {u"05", u"5", 5, 0}, {u"05", u"-", 5, 0},
        {u"06", u"0", 1, 0},                       // 999 as a day value is no correction
        {u"06", u"1", 1, 2},
        {u"08", u"0", 3, 3}, {u"08", u"5", 3, 3},  // a race value holds for any surface
        {u"08", u"1", 5, -6}, {u"08", u"0", 5, 7}, {u"08", u"5", 5, 0},
        {u"08", u"1", 12, -6},
        {u"08", u"1", 13, -6}, {u"08", u"0", 0, 7}, {u"08", u"0", -1, 7},   // no slot: the day value
    };
    for (auto [place, surface, raceNo, want] : cases)
        EXPECT_EQ(TrackCorrection(tables(4), place, u"980405", surface, raceNo, host), want)
            << U8(place) << " surface " << U8(surface) << " race " << raceNo;
    EXPECT_TRUE(host.messages.empty());
}

TEST(StandardTime, ReplacementHoldsFromItsDateAcrossTheCentury) {
    KijunArray table;
    // A change takes effect from its date only with flag "1", a nonzero new time and a date;
    // entries 3 to 5 each lack one of these and keep 725, and entry 6 loses to entry 1.
    table(1) = Kijun(u"05", u"0", u"1200", 725, u"1", 720, u"980101");
    table(2) = Kijun(u"06", u"0", u"1200", 725, u"1", 720, u"000105");
    table(3) = Kijun(u"08", u"0", u"1200", 725, u"0", 720, u"980101");   // no change flag
    table(4) = Kijun(u"09", u"0", u"1200", 725, u"1", 0, u"980101");     // no new time
    table(5) = Kijun(u"10", u"0", u"1200", 725, u"1", 720, u"      ");   // undated change
    table(6) = Kijun(u"05", u"0", u"1200", 999);                         // shadowed
    const LookupTables six{table.first(6), {}};
    // Years 00 to 49 count as after 98 and 50 as before 00; a blank or non-numeric run date keeps
    // the old time.
    struct Case { std::u16string place, date; float want; };
    const std::vector<Case> cases{
        {u"05", u"971228", 725}, {u"05", u"980101", 720}, {u"05", u"991231", 720},
        {u"05", u"000105", 720}, {u"05", u"491231", 720},   // 2000s come after 1998
        {u"06", u"991231", 725}, {u"06", u"000104", 725}, {u"06", u"000105", 720}, {u"06", u"010101", 720},
        {u"06", u"500101", 725},                            // 1950
        {u"08", u"990101", 725}, {u"09", u"990101", 725},
        {u"10", u"990101", 725},
        {u"05", u"      ", 725}, {u"05", u"98010A", 725},   // a run date that is no date
    };
    for (auto [place, date, want] : cases)
        EXPECT_EQ(StandardTime(six, place, u"0", u"1200", date), want) << U8(place) << " " << U8(date);
    // A surface or distance without an entry, or no entries at all, gives 0.
    EXPECT_EQ(StandardTime(six, u"05", u"1", u"1200", u"980101"), 0);
    EXPECT_EQ(StandardTime(six, u"05", u"0", u"1000", u"980101"), 0);
    EXPECT_EQ(StandardTime({table.first(0), {}}, u"05", u"0", u"1200", u"980101"), 0);
}

TEST(SettleFigures, LowAndHighFromTheRunFigures) {
    struct Case { const char* what; std::vector<double> figures; std::u16string surfaces; char16_t flag;
                  double min, max; float count; };
    // With flag '1' a dirt figure is discounted, 100 counting as 92, but not below the lowest turf
    // figure, so turf 95 and dirt 100 give 95 and 95; a blank flag leaves dirt as it is. A single
    // figure is widened by 5 each way, so 85 gives 80 to 90 and a lone dirt 100 gives 87 to 97;
    // several give their lowest and highest.
    const std::vector<Case> cases{
        {"one figure", {85, 0, 0, 0, 0}, u"00000", u' ', 80, 90, 1},
        {"no figures", {0, 0, 0, 0, 0}, u"00000", u'1', 0, 0, 0},
        {"dirt discounted", {90, 100, 0, 0, 0}, u"01000", u'1', 90, 92, 2},
        {"turf floor", {95, 100, 0, 0, 0}, u"01000", u'1', 95, 95, 2},
        {"no discount off high turf", {95, 100, 0, 0, 0}, u"01000", u' ', 95, 100, 2},
        {"one dirt figure discounted", {0, 100, 0, 0, 0}, u"01000", u'1', 87, 97, 1},
        {"lowest turf is the floor", {95, 88, 100, 0, 0}, u"00100", u'1', 88, 95, 3},
        {"spread", {70, 85, 90, 75, 80}, u"00-50", u' ', 70, 90, 5},
    };
    for (const Case& c : cases) {
        Horse h;
        // Set to 1 to show that SettleFigures clears it.
        h.scratched = 1;
        for (int k = 1; k <= 5; ++k) {
            h.runFigure(k) = c.figures[size_t(k - 1)];
            h.runSurface(k) = std::u16string(1, c.surfaces[size_t(k - 1)]);
        }
        SettleFigures(h, c.flag);
        EXPECT_NEAR(h.minFigure, c.min, 1e-9) << c.what;
        EXPECT_NEAR(h.maxFigure, c.max, 1e-9) << c.what;
        EXPECT_EQ(h.figureCount, c.count) << c.what;
        EXPECT_EQ(h.scratched, 0) << c.what;
    }
}

TEST_F(RatingTest, RateHorseRewritesEveryFigureFromTheRecord) {
    zenk(1) = Zenk(u"05", u"980405", 0, 0, u"0");
    HorseRec rec;
    rec.runs[0].time = "1123";                      // 723: at the standard time
    // The first record time is the standard 723; the second, with weight "570", rates as time 716
    // at weight 57.
    rec.runs[1].time = "1116", rec.runs[1].weight = "570";
    for (int k = 2; k < 5; ++k) rec.runs[k].time = "    ";   // runs 3 to 5 carry no time
    Horse h;
    // Filling with 99 shows that RateHorse rewrites every figure and the low and high.
    for (int k = 1; k <= 5; ++k) h.runFigure(k) = 99;
    h.minFigure = h.maxFigure = 99;
    FixedText<1> flag(u" ");
    RateHorse(h, rec.bytes(), tables(1), flag, host);
    EXPECT_EQ(h.runFigure(1), 80);
    EXPECT_DOUBLE_EQ(h.runFigure(2), 7 * double(1.38f) + 84);
    for (int k = 3; k <= 5; ++k) {
        EXPECT_EQ(h.runTime(k), 0) << k;
        EXPECT_EQ(h.runFigure(k), 0) << k;
    }
    // Two figures give their own low and high, without the 5-point widening of a single one.
    EXPECT_EQ(h.figureCount, 2);
    EXPECT_EQ(h.minFigure, 80);
    EXPECT_DOUBLE_EQ(h.maxFigure, h.runFigure(2));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.progressText, u"");
}

// The index must answer exactly as the scan from entry 1 does, duplicates included.
TEST(TableIndex, AgreesWithTheScanOnEveryKey) {
    KijunArray kijun;
    ZenkArray zenk;
    const std::u16string places[] = {u"05", u"06", u"08", u"  "};
    const std::u16string dates[] = {u"980405", u"980406", u"000105"};
    // Each key gets two entries, 16 kijun and 24 zenk in all; only the second copies switch
    // per-race slots on, so an index that picked the later copy would disagree with the scan.
    int nk = 0, nz = 0;
    for (int rep = 0; rep < 2; ++rep)   // every key twice, the second copy with other values
        for (const auto& p : places) {
            for (const auto& s : {u"0", u"1"}) {
                ++nk;
                kijun(nk) = Kijun(p, s, u"1200", float(700 + nk), u"1", float(650 + nk), u"980401");
            }
            for (const auto& d : dates) {
                ++nz;
                zenk(nz) = Zenk(p, d, nz, -nz, rep ? u"1" : u"0", {nz, 999, -nz});
            }
        }
    const TableIndex index(kijun.first(nk), zenk.first(nz));
    const LookupTables scanned{kijun.first(nk), zenk.first(nz)};
    const LookupTables indexed{kijun.first(nk), zenk.first(nz), &index};
    RecordingHost scanHost, indexHost;
    // The queries add keys with no entry, wrong-length places and dates, and race 13 beyond the
    // slots, so misses and fallbacks are compared too.
    for (const auto& p : {u"05", u"06", u"08", u"  ", u"10", u"5", u"050"})
        for (const auto& s : {u"0", u"1", u"5"})
            for (const auto& d : {u"980405", u"980406", u"000105", u"990101", u"98040"}) {
                EXPECT_EQ(StandardTime(indexed, p, s, u"1200", d), StandardTime(scanned, p, s, u"1200", d))
                    << U8(p) << U8(s) << U8(d);
                for (int race : {1, 2, 3, 13})
                    EXPECT_EQ(TrackCorrection(indexed, p, d, s, race, indexHost),
                              TrackCorrection(scanned, p, d, s, race, scanHost))
                        << U8(p) << U8(s) << U8(d) << race;
            }
    EXPECT_EQ(indexHost.messages.size(), scanHost.messages.size());
    // Without scan messages the missing-correction path would go unchecked.
    EXPECT_FALSE(scanHost.messages.empty());

    // Built for other entries, it is not used: the scan over the given entries decides.
    const LookupTables firstOnly{kijun.first(1), zenk.first(1), &index};
    // The index covers all entries, but this view holds only the first of each, turf at 05 and
    // 980405, so a dirt standard time is 0 and 980406 misses with a message.
    EXPECT_EQ(StandardTime(firstOnly, u"05", u"1", u"1200", u"980101"), 0);
    EXPECT_EQ(TrackCorrection(firstOnly, u"05", u"980406", u"0", 1, indexHost), 0);
    EXPECT_EQ(indexHost.messages.back().text, u"Zenk.DAT 1R 980406 東京");
}

}  // namespace
}  // namespace zenk
