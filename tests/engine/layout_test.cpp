// The report layout against the writers and the reader: every column the layout names is
// where the writers put it, and is what the reader reads back from there.
#include "report/layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "report/banner.h"
#include "report/horseline.h"
#include "report/kreport.h"
#include "report/raceline.h"
#include "report/reportreader.h"
#include "text/text.h"

namespace zenk {
namespace {

// The last runner, number 12, is the one the layout test reads, and is the only one that may carry
// a mark.
constexpr int16_t kRunners = 12;

// Holds the inputs of one race and the W and K report bytes the writers produce from them, so
// tests can slice the printed columns.
struct Meeting {
    RaceDay day;
    Race race;
    Horse horse;
    KisyuArray kisyu;
    RaceTally tally;
    std::string w, k;

    // One race of twelve runners, all like the last one, which has a run of every kind.
    explicit Meeting(int16_t markRank = 3) {
        day.place = 5;
        day.raceDate = u"980517";
        day.kai = u"2";
        day.nichi = u"8";
        day.weekday = 2;
        race.raceNo = 11;
        race.raceName = u"東京優駿";
        race.gradeText = u"Ｇ１";
        race.conditionText = u"オープン";
        race.courseText = u"（ダート）";
        race.distance = u"2400";
        race.startTime = u"1535";
        race.horseCount = kRunners;
        horse.name = u"トウカイテイオー　";
        kisyu(1).code = u"0123";
        kisyu(1).name = u"岡部幸";
        for (int16_t h = 1; h <= kRunners; ++h) {
            race.jockeyCode(h) = u"0123";
            race.weight(h) = 57.5f;
        }
        // Slots are printed from 5 down to 1. The five runs cover a plain figure (87.5 prints as
        // 88), surface '1' (D105), irregular '4' (競中), surface '5' (障害) and a figure of 0 ("-").
        setRun(5, u'0', u'0', 87.5);   // printed first: the oldest run
        setRun(4, u'0', u'1', 105);
        setRun(3, u'4', u'0', 80);
        setRun(2, u'0', u'5', 70);
        setRun(1, u'0', u'0', 0);
        horse.minFigure = 61.5;
        horse.maxFigure = 105;
        const int16_t picks[] = {3, 12, 1};
        const float pcts[] = {32.1f, 20.0f, 9.5f};
        for (int i = 1; i <= 3; ++i) {
            tally.winPick(i) = picks[i - 1];
            tally.winPct(i) = pcts[i - 1];
        }
        const int16_t pairs[] = {312, 103, 112, 1204, 0, 0};
        const float pairPcts[] = {12.3f, 8.0f, 6.5f, 4.0f, 0, 0};
        for (int i = 1; i <= 6; ++i) {
            tally.pairCode(i) = pairs[i - 1];
            tally.pairPct(i) = pairPcts[i - 1];
        }

        const std::u16string banner = MeetingBanner(day, kBannerCode, kProgramBanner);
        ReportBuffer kb;
        WriteRaceHeading(kb, race, banner);
        // Only the last horse line gets markRank, so MarksRoundTrip can vary one mark while the
        // other lines stay the same.
        for (int16_t h = 1; h <= kRunners; ++h)
            WriteHorseLine(kb, horse, race, h, kRunners, 1, kisyu, h == kRunners ? markRank : 0);
        // WriteRaceClosing can change the tally it gets, as the clipping test shows, so it works
        // on a copy and RaceLine gets the unaltered tally.
        RaceTally written = tally;
        WriteRaceClosing(kb, written, race, 75);
        k = kb.take();
        ReportBuffer wb;
        wb.writeLine(kWRule);
        wb.writeLine(banner);
        wb.writeLine(kWRule);
        wb.writeLine(RaceLine(race, tally));
        wb.writeLine(kWRule);
        w = wb.take();
    }
    void setRun(int slot, char16_t irregular, char16_t surface, double figure) {
        horse.runIrregular(slot) = std::u16string(1, irregular);
        horse.runSurface(slot) = std::u16string(1, surface);
        horse.runFigure(slot) = figure;
    }
};

// The Shift_JIS lines of a report, without their line ends.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    // Splits at each CRLF, the line end the report buffers put after every line.
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find("\r\n", at);
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::u16string Slice(const std::string& line, Column c) {
    // Column start and width are 0-based byte offsets into the Shift_JIS line. The slice is
    // decoded only after it is cut.
    return FromSjis(std::string_view(line).substr(size_t(c.start), size_t(c.width)));
}

std::string Num(double v) {
    char buf[32];
    // %g drops trailing zeros, so 57.5 prints as "57.5" and 4.0 as "4", matching the wanted
    // strings.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string RunText(const ReportRun& run) {
    // A run reads as its surface text followed by its figure, or by its status when it has no
    // figure. For example, D and 105 give "D105".
    return ToUtf8(run.surface) + (run.hasFigure ? std::to_string(run.figure) : ToUtf8(run.status));
}

// Each case slices the written line at a layout column, compares it with the text the writers
// should print there, and compares the reader's value with the one written.
TEST(ReportLayout, WriterAndReaderAgreeOnEveryColumn) {
    const Meeting m;
    const ReportReadResult read = ParseReports(m.w, u"W", m.k, u"K");
    ASSERT_TRUE(read.ok()) << ToUtf8(read.error);
    ASSERT_EQ(read.meeting.races.size(), 1u);
    const ReportRace& race = read.meeting.races[0];
    ASSERT_EQ(race.runners.size(), size_t(kRunners));
    const ReportRunner& r = race.runners.back();
    const std::vector<std::string> k = Lines(m.k), w = Lines(m.w);
    // Double rule, banner, rule, heading, blank, the horse lines, rule, three summary lines.
    const std::string& heading = k[3];
    const std::string& horse = k[4 + kRunners];
    const std::string& summary = k[4 + kRunners + 2];
    const std::string& raceLine = w[3];

    using H = HorseLineLayout;
    using R = HeadingLayout;
    using S = SummaryLayout;
    using W = RaceLineLayout;
    struct Case {
        const char* what;
        const std::string& line;
        Column column;
        std::u16string printed;
        std::string read, want;   // the reader's value, and the one written
    };
    // The reader trims padding and the full-width space from the name and drops the course's
    // parentheses. pairs[3] is the fourth pair, printed "4-12".
    const std::vector<Case> cases = {
        {"horse: bracket", horse, H::bracket, u"８", std::to_string(r.bracket), "8"},
        {"horse: number", horse, H::horse, u"12", std::to_string(r.horse), "12"},
        {"horse: name", horse, H::name, u"トウカイテイオー　", ToUtf8(r.name), "トウカイテイオー"},
        {"horse: jockey", horse, H::jockey, u"岡部幸", ToUtf8(r.jockey), "岡部幸"},
        {"horse: mark", horse, H::mark, u"▲3 ", ToUtf8(r.mark), "▲3"},
        {"horse: weight", horse, H::weight, u"57.5", Num(r.weight), "57.5"},
        {"horse: run 1", horse, H::runs[0], u"  88 ", RunText(r.runs[0]), "88"},
        {"horse: run 2", horse, H::runs[1], u"D105 ", RunText(r.runs[1]), "D105"},
        {"horse: run 3", horse, H::runs[2], u"競中 ", RunText(r.runs[2]), "競中"},
        {"horse: run 4", horse, H::runs[3], u"障害 ", RunText(r.runs[3]), "障害"},
        {"horse: run 5", horse, H::runs[4], u"   - ", RunText(r.runs[4]), "-"},
        {"horse: min", horse, H::min, u" 62", std::to_string(r.minFigure), "62"},
        {"horse: max", horse, H::max, u"105", std::to_string(r.maxFigure), "105"},
        {"heading: race", heading, R::raceNo, u"１１", std::to_string(race.raceNo), "11"},
        {"heading: name", heading, R::name, u"東京優駿" + std::u16string(32, u' '), ToUtf8(race.name), "東京優駿"},
        {"heading: grade", heading, R::grade, u"Ｇ１", ToUtf8(race.grade), "Ｇ１"},
        {"heading: condition", heading, R::condition, u"  オープン", ToUtf8(race.condition), "オープン"},
        {"heading: course", heading, R::course, u"（ダート）", ToUtf8(race.course), "ダート"},
        {"heading: distance", heading, R::distance, u"2400", std::to_string(race.distance), "2400"},
        {"summary: win pick", summary, S::winPick, u" 3", std::to_string(race.win[0].horse), "3"},
        {"summary: win pct", summary, S::winPct, u"32.1", Num(race.win[0].pct), "32.1"},
        {"summary: pair A", summary, S::pairA, u" 3-12 (12.3%) ",
         Num(race.pairs[0].first) + "-" + Num(race.pairs[0].second) + " " + Num(race.pairs[0].pct), "3-12 12.3"},
        {"summary: pair B", summary, S::pairB, u" 4-12( 4.0%)",
         Num(race.pairs[3].first) + "-" + Num(race.pairs[3].second) + " " + Num(race.pairs[3].pct), "4-12 4"},
        // The W line is checked against the K report as it is read: that it read is the check.
        {"W: race", raceLine, W::raceNo, u"11", "", ""},
        {"W: win pick", raceLine, W::winPick, u" 3", "", ""},
        {"W: pair 1", raceLine, W::pairSlot(0), u"  3-12", "", ""},
        {"W: pair 4", raceLine, W::pairSlot(3), u"  4-12", "", ""},
        {"W: pair 5", raceLine, W::pairSlot(4), u"      ", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(Slice(c.line, c.column)), ToUtf8(c.printed)) << c.what;
        EXPECT_EQ(c.read, c.want) << c.what;
    }
    // Each line must fill exactly its layout's width, so no column can fall past the end.
    EXPECT_EQ(SjisWidth(FromSjis(horse)), H::kWidth);
    EXPECT_EQ(SjisWidth(FromSjis(heading)), R::kWidth);
    EXPECT_EQ(SjisWidth(FromSjis(raceLine)), W::kWidth);
}

TEST(ReportLayout, MarksRoundTrip) {
    // The ranks cover no mark, the ranks with glyphs, 9, and the scratched rank.
    for (int rank : {0, 1, 2, 3, 4, 5, 9, int(kScratchedRank)}) {
        const Meeting m{int16_t(rank)};
        const std::u16string line = FromSjis(Lines(m.k)[4 + kRunners]);
        const std::optional<ReportRunner> r = ReadRunnerLine(line);
        ASSERT_TRUE(r) << rank;
        EXPECT_EQ(r->markKind, MarkOfRank(rank)) << rank;
        EXPECT_EQ(r->markRank, rank) << rank;
        EXPECT_EQ(r->scratched(), rank == kScratchedRank) << rank;
        const std::u16string_view glyph = GlyphOf(r->markKind);
        // markAt is a UTF-16 index into the decoded line, while the layout's mark column is a byte
        // slice. Both must start with the glyph.
        EXPECT_EQ(std::u16string_view(line).substr(size_t(r->markAt), glyph.size()), glyph) << rank;
        EXPECT_EQ(Slice(Lines(m.k)[4 + kRunners], HorseLineLayout::mark).substr(0, glyph.size()), glyph) << rank;
    }
    EXPECT_EQ(MarkOfRank(0), Mark::None);
    EXPECT_EQ(GlyphOf(Mark::None), u"");
    // MarkAt and GlyphOf must invert each other for every entry in kMarkGlyphs.
    for (const MarkGlyph& g : kMarkGlyphs) {
        EXPECT_EQ(MarkAt(g.glyph), g.mark) << ToUtf8(g.glyph);
        EXPECT_EQ(GlyphOf(g.mark), g.glyph) << ToUtf8(g.glyph);
    }
}

// A line the writers never write is no runner and no heading: a mark that is not the one
// of its rank, a column one byte out of place, and the other lines of a report.
TEST(ReportLayout, LinesOutOfLayoutAreNotRead) {
    const Meeting m(1);
    const std::vector<std::string> k = Lines(m.k);
    const std::u16string horse = FromSjis(k[4 + kRunners]);
    ASSERT_TRUE(ReadRunnerLine(horse));
    ASSERT_TRUE(ReadHeadingLine(FromSjis(k[3])));
    EXPECT_EQ(ReadHeadingLine(FromSjis(k[3]))->raceNo, 11);
    // Replaces text at a UTF-16 index of the decoded horse line, so each case changes one spot of
    // a line that reads.
    auto with = [&](size_t at, std::u16string_view replace) {
        std::u16string s = horse;
        return s.replace(at, replace.size(), replace);
    };
    // Index of the mark glyph in the line with rank 1.
    const size_t mark = size_t(ReadRunnerLine(horse)->markAt);
    struct Case { const char* what; std::u16string line; };
    const std::vector<Case> cases = {
        {"◎ with rank 2", with(mark, u"◎2")},
        {"△ with rank 1", with(mark, u"△1")},
        {"an unknown glyph", with(mark, u"☆1")},
        {"the weight a byte to the left", with(mark + 2, u"57.5  ")},
        {"a space in front", u" " + horse},
        {"a space at the end", horse + u" "},
        {"the summary line", FromSjis(k[4 + kRunners + 2])},
        {"the rule", FromSjis(k[2])},
        {"the heading", FromSjis(k[3])},
        {"an empty line", u""},
    };
    // Every case must be refused as a runner line.
    for (const Case& c : cases) EXPECT_FALSE(ReadRunnerLine(c.line)) << c.what;
    EXPECT_FALSE(ReadHeadingLine(horse));
    // The heading reader also refuses a horse line and a heading shifted by one space.
    EXPECT_FALSE(ReadHeadingLine(u" " + FromSjis(k[3])));
}

}  // namespace
}  // namespace zenk
