/*
 * Checks RaceLine, which lays out a race number, win pick and up to six runner pairs in a
 * 43-character line, and WriteSummaryLine, which writes the win pick and two pairs with
 * percentages into a ReportBuffer as Shift JIS bytes. Tally and Summary build their inputs.
 */
#include "report/raceline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/text.h"

namespace zenk {
namespace {

// Pair i fills slot i+1; a code holds two runner numbers as hundreds and units, so 312 and 1203
// both print as 3-12.
RaceTally Tally(int16_t pick, std::vector<std::pair<int16_t, float>> pairs) {
    RaceTally t;
    t.winPick(1) = pick;
    for (size_t i = 0; i < pairs.size(); ++i) {
        t.pairCode(int(i) + 1) = pairs[i].first;
        t.pairPct(int(i) + 1) = pairs[i].second;
    }
    return t;
}

TEST(RaceLine, SixSlotsOfPairs) {
    struct Case {
        const char* what;
        int16_t raceNo, runners;
        RaceTally tally;
        std::u16string_view picks;   // the line without its trailing blanks
    };
    // Only pairs with a positive percentage and both runners between 1 and the field size print;
    // an 8-runner field shows a pair as two bare digits, a 9-runner field as "3- 9".
    const std::vector<Case> cases = {
        {"16 runners, two pairs", 5, 16, Tally(3, {{312, 12.3f}, {103, 8.0f}}), u" 5R   3  3-12  1- 3"},
        {"no pair above zero", 12, 16, Tally(7, {{102, 0}, {304, 0}}), u"12R   7"},
        {"8 runners: compact slots", 1, 8, Tally(5, {{305, 14.2f}, {108, 3}}), u" 1R   5    35    18"},
        {"9 runners: wide slots", 2, 9, Tally(9, {{309, 20}}), u" 2R   9  3- 9"},
        {"larger number stored first", 3, 12, Tally(3, {{1203, 5}}), u" 3R   3  3-12"},
        {"runners outside the field are dropped", 4, 10,
         Tally(1, {{111, 9}, {102, 8}, {0, 7}, {1, 6}, {203, 5}, {405, -1}}), u" 4R   1  1- 2  2- 3"},
        {"six pairs fill the line", 6, 18,
         Tally(18, {{1718, 9}, {118, 8}, {509, 7}, {203, 6}, {406, 5}, {708, 4}}),
         u" 6R  18 17-18  1-18  5- 9  2- 3  4- 6  7- 8"},
    };
    for (const auto& c : cases) {
        Race race;
        race.raceNo = c.raceNo;
        race.horseCount = c.runners;
        const std::u16string line = RaceLine(race, c.tally);
        // Padding the expected text with blanks to 43 characters makes each case check the full
        // line width.
        EXPECT_EQ(ToUtf8(line), ToUtf8(std::u16string(c.picks) + Spaces(43 - int(c.picks.size()))))
            << c.what;
    }
}

struct Summary {
    int16_t n, pick;
    float pickPct;
    int16_t codeA;
    float pctA;
    int16_t codeB;
    float pctB;

    std::string write() {
        ReportBuffer k;
        WriteSummaryLine(k, n, pick, pickPct, codeA, pctA, codeB, pctB);
        return k.bytes();
    }
};

TEST(WriteSummaryLine, WinPartAndTwoPairs) {
    struct Case { const char* what; Summary s; std::u16string_view want; };
    const std::vector<Case> cases = {
        {"16 runners", {16, 3, 25.3f, 312, 12.3f, 103, 8.0f}, u"   単勝  3 (25.3%)  3-12 (12.3%)  1- 3( 8.0%)"},
        {"8 runners: full-width pair digits", {8, 5, 31.0f, 503, 14.2f, 0, 0},
         u"   単勝  5 (31.0%) ３-５ (14.2%)               "},
        {"no pairs", {16, 12, 9.9f, 0, 0, 0, 0}, u"   単勝 12 ( 9.9%)                             "},
        {"pair A missing hides pair B", {16, 1, 50, 102, 0, 304, 10}, u"   単勝  1 (50.0%)                             "},
        {"two runners: third pick", {2, 3, 0, 0, 0, 0, 0}, u"   単勝  3 ( 0.0%)                             "},
        {"all of the race", {9, 1, 100, 102, 100, 209, 120}, u"   単勝  1 (99.9%)  1- 2 (99.9%)  2- 9(99.9%)"},
        {"rounding half away", {9, 4, 0.05f, 409, 12.25f, 104, 0.1f}, u"   単勝  4 ( 0.1%)  4- 9 (12.3%)  1- 4( 0.1%)"},
    };
    // A zero pair A percentage hides pair B as well; 100 and 120 print as 99.9, 0.05 and 12.25
    // round up to 0.1 and 12.3, and an 8-runner pair uses full-width digits.
    for (auto c : cases) {
        const std::string bytes = c.s.write();
        EXPECT_EQ(ToUtf8(FromSjis(bytes)), ToUtf8(c.want)) << c.what;
        const bool both = c.s.pctA != 0 && c.s.pctB != 0;
        // The byte length depends only on whether both pair percentages are nonzero: 45 with both
        // pairs, 47 otherwise.
        EXPECT_EQ(bytes.size(), both ? 45u : 47u) << c.what;
    }
}

TEST(WriteSummaryLine, ClipsPercentagesWhereTheyAreKept) {
    struct Case { float in, kept; };
    for (auto [in, kept] : std::vector<Case>{{100.0f, 99.9f}, {99.9f, 99.9f}, {99.89f, 99.89f},
                                              {150.0f, 99.9f}, {NAN, 99.9f}, {-1.0f, -1.0f}}) {
        RaceTally t;
        t.winPct(1) = in;
        t.pairPct(1) = in;
        t.pairPct(4) = in;
        ReportBuffer k;
        // WriteSummaryLine clips the tally's own values: 100, 150 and NaN come back as 99.9, while
        // 99.89 and -1 are kept as they were.
        WriteSummaryLine(k, 16, 1, t.winPct(1), 102, t.pairPct(1), 304, t.pairPct(4));
        EXPECT_EQ(t.winPct(1), kept) << in;
        EXPECT_EQ(t.pairPct(1), kept) << in;
        EXPECT_EQ(t.pairPct(4), kept) << in;
    }
}

}  // namespace
}  // namespace zenk
