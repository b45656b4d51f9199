/*
 * Checks the K report's race-block writers. RaceHeadingLine lays out the race number, name, grade,
 * condition, course and distance in fixed Shift_JIS widths. WriteRaceHeading and WriteRaceClosing
 * add rules, a banner, that heading line and three summary lines to a ReportBuffer, and
 * ThreeDigits formats the percentages. HeadingRace fixes the grade, course and distance, so a
 * heading case varies only in number, name, class and condition. The clipping test shows that
 * WriteRaceClosing alters the RaceTally it is given.
 */
#include "report/kreport.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/text.h"

namespace zenk {
namespace {

// The grade, course and distance are fixed, so every heading shares the columns after the name and
// condition.
Race HeadingRace(int16_t raceNo, std::u16string_view name, int16_t classCode,
                 std::u16string_view condition) {
    Race r;
    r.raceNo = raceNo;
    r.raceName = name;
    r.classCode = classCode;
    r.gradeText = u"　　";
    r.conditionText = condition;
    r.courseText = u"（　芝　）";
    r.distance = u"1600";
    return r;
}

TEST(RaceHeadingLine, NameAndConditionColumns) {
    struct Case { const char* what; Race race; std::u16string_view want; };
    // An empty or all-space name is replaced by the class text: class 13 prints サラ４歳以上 and class
    // 99 prints blanks. Trailing spaces of a name are dropped before padding.
    const std::vector<Case> cases = {
        {"empty name takes the class", HeadingRace(3, u"", 13, u"   未勝利 "),
         u"　３Ｒ サラ４歳以上                            　　   未勝利 （　芝　） 1600m"},
        {"blank name takes the class", HeadingRace(3, u"   ", 99, u""),
         u"　３Ｒ                                         　　          （　芝　） 1600m"},
        {"ten full-width characters", HeadingRace(11, u"東京優駿日本ダービー", 13, u"５００万"),
         u"１１Ｒ 東京優駿日本ダービー                    　　  ５００万（　芝　） 1600m"},
        {"trailing spaces of the name go", HeadingRace(12, u"NHK杯  ", 13, u"１６００万"),
         u"１２Ｒ NHK杯                                   　　１６００万（　芝　） 1600m"},
    };
    for (const auto& c : cases) {
        const std::u16string line = RaceHeadingLine(c.race);
        EXPECT_EQ(ToUtf8(line), ToUtf8(c.want)) << c.what;
        // race number, "Ｒ ", name column, grade, condition column, track, distance
        EXPECT_EQ(SjisWidth(line), 4 + 3 + 40 + 4 + 10 + 10 + 6) << c.what;
    }
}

TEST(ThreeDigits, WholeNumberInThreeCharacters) {
    struct Case { float value; std::u16string_view want; };
    // Rounds to a whole number and right-aligns it in three characters: 37.5 gives " 38" and 99.9
    // gives "100". 1234 keeps only its last three digits, "234".
    for (auto [value, want] : std::vector<Case>{{0, u"  0"}, {37.5f, u" 38"}, {100, u"100"},
                                                 {99.9f, u"100"}, {0.4f, u"  0"}, {1234, u"234"}})
        EXPECT_EQ(ThreeDigits(value), want) << value;
}

TEST(WriteRaceBlock, HeadingAndClosingLines) {
    Race race = HeadingRace(5, u"", 13, u"   未勝利 ");
    race.horseCount = 16;
    race.startTime = u"1535";
    RaceTally t;
    t.winPick(1) = 3; t.winPct(1) = 33.3f;
    t.winPick(2) = 1; t.winPct(2) = 33.3f;
    t.winPick(3) = 7; t.winPct(3) = 33.4f;
    // A pair code is first × 100 + second, so 312 prints as "3-12" and 103 as "1- 3". Codes of 0
    // leave their columns as spaces.
    const int16_t codes[] = {312, 103, 307, 112, 0, 0};
    const float pcts[] = {12.3f, 8.0f, 5.5f, 4.0f, 0, 0};
    for (int i = 1; i <= 6; ++i) t.pairCode(i) = codes[i - 1], t.pairPct(i) = pcts[i - 1];

    ReportBuffer k;
    WriteRaceHeading(k, race, u"BANNER");
    // The 37.5 passed here prints as "Da: 38%". "To:100%" is the sum of the win percentages, 33.3
    // + 33.3 + 33.4.
    WriteRaceClosing(k, t, race, 37.5f);

    // The first closing line ends with the fourth pair and the start time [15:35]. The second and
    // third lines put 14 spaces where pairs five and six would go, then the total and the last
    // value.
    const std::u16string want = kKDoubleRule + u"\r\nBANNER\r\n" + kKRule + u"\r\n" +
        RaceHeadingLine(race) + u"\r\n\r\n" + kKRule + u"\r\n" +
        u"   単勝  3 (33.3%)  3-12 (12.3%)  1-12( 4.0%) [15:35]\r\n" +
        u"   単勝  1 (33.3%)  1- 3 ( 8.0%) " + Spaces(14) + u" To:100%\r\n" +
        u"   単勝  7 (33.4%)  3- 7 ( 5.5%) " + Spaces(14) + u" Da: 38%\r\n" + kKDoubleRule + u"\r\n";
    EXPECT_EQ(ToUtf8(FromSjis(k.bytes())), ToUtf8(want));
}

TEST(WriteRaceBlock, TotalIsTakenAfterClipping) {
    Race race = HeadingRace(1, u"", 13, u"");
    race.horseCount = 2;
    race.startTime = u"1000";
    RaceTally t;
    // The clipping happens in the caller's tally, so the limit of 99.9 is checked on t after the
    // call.
    t.winPick(1) = 1; t.winPct(1) = 150.0f;   // clipped to 99.9 by line 1
    t.winPick(2) = 2; t.winPct(2) = 0;
    t.winPick(3) = 3; t.winPct(3) = 0;
    t.pairCode(1) = 102; t.pairPct(1) = 100.0f;
    ReportBuffer k;
    WriteRaceClosing(k, t, race, 100.0f);
    const std::string bytes = k.bytes();
    // The total is 99.9 + 0 + 0, which rounds to 100. The clipped value is added up, not the
    // original 150.
    EXPECT_NE(bytes.find(" To:100%"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("( 0.0%)" + std::string(30, ' ') + "Da:100%"), std::string::npos) << bytes;
    EXPECT_EQ(t.winPct(1), 99.9f);
    EXPECT_EQ(t.pairPct(1), 99.9f);
}

// W rules are 78 characters wide and K rules 79.
TEST(Rules, Widths) {
    EXPECT_EQ(kWRule, std::u16string(78, u'-'));
    EXPECT_EQ(kKDoubleRule, std::u16string(79, u'='));
    EXPECT_EQ(kKRule, std::u16string(79, u'-'));
}

}  // namespace
}  // namespace zenk
