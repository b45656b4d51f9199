/*
 * Checks the fixed-width runner line of the report: which bracket a horse falls in for a given
 * field size, how a jockey is found by code, and each column that HorseLineText and WriteHorseLine
 * produce. The Runner fixture builds one horse, one race and a one-entry jockey table, and each
 * test changes only the field it is about. Tests read columns by their UTF-16 offsets and also
 * require the line to stay 79 Shift_JIS bytes wide. WriteHorseLine is expected to write exactly
 * that line in Shift_JIS, followed by CR LF.
 */
#include "report/horseline.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "text/text.h"

namespace zenk {
namespace {

// Up to eight runners, each horse has a bracket of its own. Past eight, the extra horses fill the
// brackets from 8 downward, two to a bracket. With 9 runners horse 9 joins bracket 8, with 16
// every bracket holds two, and with 17 and 18 the extra horses go into brackets 8 and then 7.
TEST(BracketNumber, FillsEightBracketsFromTheOutside) {
    // rows[n - 9] lists the expected bracket of horses 1..n for n runners, so each row has exactly
    // n entries.
    const std::vector<std::string> rows = {
        "1 2 3 4 5 6 7 8 8",
        "1 2 3 4 5 6 7 7 8 8",
        "1 2 3 4 5 6 6 7 7 8 8",
        "1 2 3 4 5 5 6 6 7 7 8 8",
        "1 2 3 4 4 5 5 6 6 7 7 8 8",
        "1 2 3 3 4 4 5 5 6 6 7 7 8 8",
        "1 2 2 3 3 4 4 5 5 6 6 7 7 8 8",
        "1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8",
        "1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 8",
        "1 1 2 2 3 3 4 4 5 5 6 6 7 7 7 8 8 8",
    };
    for (int n = 1; n <= 8; ++n)
        for (int b = 1; b <= n; ++b) EXPECT_EQ(BracketNumber(int16_t(n), int16_t(b)), b) << n << " runners";
    for (int n = 9; n <= 18; ++n) {
        std::istringstream row(rows[size_t(n - 9)]);
        int want = 0;
        // Reads numbers until the stream runs dry, so b runs from 1 up to the row's length.
        for (int b = 1; row >> want; ++b)
            EXPECT_EQ(BracketNumber(int16_t(n), int16_t(b)), want) << n << " runners, horse " << b;
    }
}

// Only entries 1..count of the table are searched, with exact matching that keeps case and
// trailing blanks. The first match wins: entry 3 repeats entry 1's code, but entry 1's name is
// expected. With no match, and with a count of 0, the result is three full-width blanks. For
// example, "9999" sits at entry 4, which is outside a count of 3.
TEST(JockeyName, FirstExactCodeOrBlanks) {
    KisyuArray table;
    table(1).code = u"0123"; table(1).name = u"岡部幸";
    table(2).code = u"A1  "; table(2).name = u"武豊　";
    table(3).code = u"0123"; table(3).name = u"二番目";
    table(4).code = u"9999"; table(4).name = u"範囲外";
    struct Case { int16_t count; std::u16string_view code, want; };
    for (auto [count, code, want] : std::vector<Case>{{4, u"0123", u"岡部幸"}, {4, u"A1  ", u"武豊　"},
                                                       {4, u"a1  ", u"　　　"}, {4, u"A1", u"　　　"},
                                                       {3, u"9999", u"　　　"}, {0, u"0123", u"　　　"}})
        EXPECT_EQ(JockeyName(count, table, code), want) << ToUtf8(code) << " among " << count;
}

// Horse 9 of 9 runners. Its race entry points at jockey code 0123, which is table entry 1, and
// carries weight 57.0. Its five past runs cover each kind of past-run column.
struct Runner {
    Horse horse;
    Race race;
    KisyuArray kisyu;

    Runner() {
        horse.name = u"トウカイテイオー　";
        race.jockeyCode(9) = u"0123";
        race.weight(9) = 57.0f;
        kisyu(1).code = u"0123";
        kisyu(1).name = u"岡部幸";
        // slots 5..1 as printed: 87.5 on turf, dirt without figure, did not finish,
        // jump race, a figure of four digits
        setRun(5, u'0', u'0', 87.5);
        setRun(4, u'0', u'1', 0);
        setRun(3, u'4', u'1', 95);
        setRun(2, u'0', u'5', 70);
        setRun(1, u'0', u'0', 1012);
        horse.minFigure = 61.5;
        horse.maxFigure = 1012.4;
    }
    // Each past-run field is a one-character code string, and the figure is stored as given. Slot
    // 5 is printed first, at UTF-16 offset 28.
    void setRun(int slot, char16_t irregular, char16_t surface, double figure) {
        horse.runIrregular(slot) = std::u16string(1, irregular);
        horse.runSurface(slot) = std::u16string(1, surface);
        horse.runFigure(slot) = figure;
    }
    // Defaults to horse 9 of 9; mark is the rank shown in the mark column.
    std::u16string line(int16_t mark, int16_t horseNo = 9, int16_t runners = 9) const {
        return HorseLineText(horse, race, horseNo, runners, 1, kisyu, mark);
    }
};

// Traced: bracket 8 for horse 9 of 9, then the horse number in parentheses, the name, the jockey
// and the rank-1 mark. After the weight come the past runs: 87.5 rounds to 88, dirt with no figure
// shows "D  -", irregular code 4 shows its word, surface 5 shows its word, and 1012 keeps only its
// last three digits. Last come Mn 62 (61.5 rounded up) and Mx012.
TEST(WriteHorseLine, WritesTheRunnerLine) {
    Runner r;
    ReportBuffer k;
    WriteHorseLine(k, r.horse, r.race, 9, 9, 1, r.kisyu, 1);
    const std::u16string want =
        u" ８( 9)トウカイテイオー　 岡部幸 ◎1 57.0   88 D  - 競中 障害  012  Mn 62 Mx012";
    EXPECT_EQ(k.bytes(), ToSjis(want) + "\r\n");
    // Full-width characters count two bytes in Shift_JIS, so 79 is the byte width without the CR
    // LF.
    EXPECT_EQ(SjisWidth(want), 79);
}

// Ranks 1..5 each get their own symbol, followed by the number and a space. Higher ranks reuse the
// fifth symbol. Rank 99 gives a two-character word with no space, and 0 gives four blanks. Ranks
// 10 and -1 need one character more, and the weight still follows the mark directly.
TEST(WriteHorseLine, MarkColumn) {
    struct Case { int16_t rank; std::u16string_view mark; };
    for (auto [rank, mark] : std::vector<Case>{{0, u"    "}, {1, u"◎1 "}, {2, u"○2 "}, {3, u"▲3 "},
                                                {4, u"×4 "}, {5, u"△5 "}, {9, u"△9 "}, {99, u"取消"},
                                                {10, u"△10 "}, {-1, u"△-1 "}}) {
        const std::u16string line = Runner().line(rank);
        EXPECT_EQ(line.substr(20, mark.size()), mark) << rank;
        EXPECT_EQ(line.substr(20 + mark.size(), 4), u"57.0") << rank;
    }
}

// Irregular codes 1..7 print a word whatever the surface and figure, and any other code, space
// included, prints question marks. With code 0, surface 5 prints its word whatever the figure, and
// surface 1 puts D before the figure. Surface '-' prints a dash with no D. A figure of 0 shows a
// dash, 0.4 shows blanks, 87.5 rounds to 88, and 1012 becomes " 012".
TEST(WriteHorseLine, PastRunColumns) {
    struct Case { char16_t irregular, surface; double figure; std::u16string_view column; };
    const std::vector<Case> cases = {
        {u'0', u'1', 0, u"D  - "},    {u'0', u'0', 87.5, u"  88 "}, {u'0', u'0', 87.49, u"  87 "},
        {u'0', u'-', 0, u"   - "},    {u'0', u'1', 105, u"D105 "},  {u'0', u'0', 1012, u" 012 "},
        {u'0', u'0', 0.4, u"     "},  {u'0', u'1', -12, u"D-12 "},  {u'0', u'5', 0, u"障害 "},
        {u'0', u'5', 99, u"障害 "},  {u'1', u'0', 80, u"出取 "},  {u'2', u'0', 80, u"発除 "},
        {u'3', u'0', 80, u"競除 "},  {u'4', u'5', 80, u"競中 "},  {u'5', u'0', 80, u"失格 "},
        {u'6', u'0', 80, u"落再 "},  {u'7', u'0', 80, u"降着 "},  {u'8', u'0', 80, u"???? "},
        {u' ', u'0', 80, u"???? "},
    };
    for (const auto& c : cases) {
        Runner r;
        r.setRun(5, c.irregular, c.surface, c.figure);
        const std::u16string line = r.line(1);
        // The length is counted in UTF-16 units, so a two-character word is four Shift_JIS bytes
        // plus its space.
        const std::u16string column = line.substr(28, c.column.size());
        EXPECT_EQ(ToUtf8(column), ToUtf8(c.column))
            << char(c.irregular) << char(c.surface) << " " << c.figure;
        // Every column must take five bytes, or the rest of the line shifts.
        EXPECT_EQ(SjisWidth(line), 79) << char(c.irregular) << char(c.surface) << " " << c.figure;
    }
    // A negative figure that rounds to zero still takes five bytes.
    Runner r;
    r.setRun(5, u'0', u'0', -0.3);
    EXPECT_EQ(SjisWidth(r.line(1)), 79);
}

// Horse 15 is in bracket 7 of 18 runners but in bracket 8 of 17, following the bracket table
// above. The weight keeps four characters: 5.5 becomes " 5.5" and 100.5 becomes "00.5". The range
// ends round half away from zero (-3.5 to -4, 55.5 to 56, 99.5 to 100) and keep their last three
// digits (1234 to 234). Mn is not required to be at most Mx.
TEST(WriteHorseLine, NumbersWeightAndRange) {
    struct Case {
        const char* what;
        int16_t horseNo, runners;
        float weight;
        double low, high;
        std::u16string_view start, end;
    };
    const std::vector<Case> cases = {
        {"horse 9 of 9", 9, 9, 55.0f, 0, 0, u" ８( 9)", u" Mn  0 Mx  0"},
        {"horse 15 of 18", 15, 18, 5.5f, 55.5, 72.49, u" ７(15)", u" Mn 56 Mx 72"},
        {"horse 15 of 17", 15, 17, 57.0f, -3.5, 100, u" ８(15)", u" Mn -4 Mx100"},
        {"horse 1 of 16", 1, 16, 100.5f, 1234, 99.5, u" １( 1)", u" Mn234 Mx100"},
    };
    const std::u16string_view weights[] = {u"55.0", u" 5.5", u"57.0", u"00.5"};
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        Runner r;
        // Race fields are indexed by horse number, so the jockey code and the weight move with the
        // horse.
        r.race.jockeyCode(c.horseNo) = u"0123";
        r.race.weight(c.horseNo) = c.weight;
        r.horse.minFigure = c.low;
        r.horse.maxFigure = c.high;
        // With mark 0 the mark column is four blanks, which puts the weight at offset 24.
        const std::u16string line = r.line(0, c.horseNo, c.runners);
        EXPECT_EQ(ToUtf8(line.substr(0, c.start.size())), ToUtf8(c.start)) << c.what;
        EXPECT_EQ(ToUtf8(line.substr(line.size() - c.end.size())), ToUtf8(c.end)) << c.what;
        EXPECT_EQ(line.substr(24, 4), weights[i]) << c.what;
        EXPECT_EQ(SjisWidth(line), 79) << c.what;
    }
}

// Code 7777 is not in the table, so three full-width blanks fill the jockey field. They are
// followed by a space and the rank-99 word, and the width stays 79.
TEST(WriteHorseLine, UnknownJockeyKeepsTheWidth) {
    Runner r;
    r.race.jockeyCode(9) = u"7777";
    const std::u16string line = r.line(99);
    EXPECT_EQ(line.substr(16, 6), u"　　　 取消");
    EXPECT_EQ(SjisWidth(line), 79);
}

}  // namespace
}  // namespace zenk
