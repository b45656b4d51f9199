// The fixed-width layout of the reports, written once for the writers and the reader: the
// byte columns of each kind of line, the texts between them, the prediction marks with
// their glyphs, and the rank that stands for a scratched runner. Columns count
// Shift_JIS bytes from 0, so a full-width character takes two.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zenk {

// A column of a report line: its first byte and its width in bytes.
struct Column {
    int start = 0;
    int width = 0;
    constexpr int end() const { return start + width; }
};

// The column of `width` bytes that follows `before` after `gap` bytes of fixed text.
constexpr Column After(Column before, int gap, int width) { return {before.end() + gap, width}; }

// The rules that frame the reports: the W report's, and the K report's single and double.
inline const std::u16string kWRule(78, u'-');
inline const std::u16string kKDoubleRule(79, u'=');
inline const std::u16string kKRule(79, u'-');

// ---- Marks ------------------------------------------------------------------------------

// The rank a run gives a scratched runner; it prints as 取消 in the mark column.
inline constexpr int16_t kScratchedRank = 99;

// The prediction mark of a runner, from its place in the ranking.
enum class Mark : uint8_t {
    None,        // not among the first nine: a blank column
    First,       // ◎ rank 1
    Second,      // ○ rank 2
    Third,       // ▲ rank 3
    Fourth,      // × rank 4
    Other,       // △ ranks 5..9
    Scratched,   // 取消
};

struct MarkGlyph {
    Mark mark;
    std::u16string_view glyph;
};

// Every mark that prints, with its glyph. A ranked mark prints its glyph, the rank and a
// space ("◎1 "); 取消 fills the column alone.
inline constexpr std::array<MarkGlyph, 6> kMarkGlyphs{{
    {Mark::First, u"◎"},
    {Mark::Second, u"○"},
    {Mark::Third, u"▲"},
    {Mark::Fourth, u"×"},
    {Mark::Other, u"△"},
    {Mark::Scratched, u"取消"},
}};

// The mark of a rank: 0 none, 1..4 their own glyphs, kScratchedRank scratched, any other
// rank △.
constexpr Mark MarkOfRank(int rank) {
    switch (rank) {
        case 0: return Mark::None;
        case 1: return Mark::First;
        case 2: return Mark::Second;
        case 3: return Mark::Third;
        case 4: return Mark::Fourth;
        case kScratchedRank: return Mark::Scratched;
        default: return Mark::Other;
    }
}

// The glyph of a mark; "" for Mark::None.
constexpr std::u16string_view GlyphOf(Mark mark) {
    for (const MarkGlyph& g : kMarkGlyphs)
        if (g.mark == mark) return g.glyph;
    return {};
}

// The mark whose glyph starts `text`, or nothing.
constexpr std::optional<Mark> MarkAt(std::u16string_view text) {
    for (const MarkGlyph& g : kMarkGlyphs)
        if (text.substr(0, g.glyph.size()) == g.glyph) return g.mark;
    return std::nullopt;
}

// ---- Past runs ---------------------------------------------------------------------------

// A past-run column holds the surface letter (kDirtLetter, or a space for turf), the
// figure right-aligned in three and a space; kNoFigureText in place of a figure of 0. A run
// without a figure to show has a text of two full-width characters and a space instead:
// by its irregularity code '1'..'7', 障害 for a jump race, ???? for any other code.
inline constexpr char16_t kDirtLetter = u'D';
inline constexpr std::u16string_view kNoFigureText = u"-";
inline constexpr std::array<std::u16string_view, 7> kIrregularRunTexts{
    u"出取", u"発除", u"競除", u"競中", u"失格", u"落再", u"降着"};
inline constexpr std::u16string_view kJumpRunText = u"障害";
inline constexpr std::u16string_view kUnknownRunText = u"????";

// ---- K report: the runner's line -----------------------------------------------------------
//
//  " ８( 9)トウカイテイオー　 岡部幸 ◎1 57.0   88 D  - 競中 障害  012  Mn 62 Mx012"

// The name and the jockey are nine and three characters from the data files, full-width
// as names are written; should narrower characters stand among them, the columns from
// the mark on move left by the bytes they leave, and the reader follows them there.
struct HorseLineLayout {
    static constexpr std::u16string_view kLead = u" ";      // before the bracket
    static constexpr std::u16string_view kOpen = u"(";      // around the horse number
    static constexpr std::u16string_view kClose = u")";
    static constexpr std::u16string_view kGap = u" ";       // after name, jockey, weight
    static constexpr std::u16string_view kMinLabel = u" Mn";
    static constexpr std::u16string_view kMaxLabel = u" Mx";

    static constexpr Column bracket{1, 2};                       // one full-width digit
    static constexpr Column horse = After(bracket, 1, 2);        // right-aligned
    static constexpr Column name = After(horse, 1, 18);          // nine full-width characters
    static constexpr Column jockey = After(name, 1, 6);          // three full-width characters
    static constexpr Column mark = After(jockey, 1, 4);          // "◎1 ", "取消", blank
    static constexpr Column weight = After(mark, 0, 4);          // "#0.0"
    static constexpr int kRunWidth = 5;                          // "D105 ", "障害 ": ends in a space
    static constexpr int kRunFigureWidth = 3;                    // after the surface letter
    static constexpr std::array<Column, 5> runs{                 // the oldest run first
        After(weight, 1, kRunWidth),
        Column{weight.end() + 1 + 1 * kRunWidth, kRunWidth},
        Column{weight.end() + 1 + 2 * kRunWidth, kRunWidth},
        Column{weight.end() + 1 + 3 * kRunWidth, kRunWidth},
        Column{weight.end() + 1 + 4 * kRunWidth, kRunWidth},
    };
    static constexpr Column min = After(runs[4], int(kMinLabel.size()), 3);
    static constexpr Column max = After(min, int(kMaxLabel.size()), 3);
    static constexpr int kWidth = max.end();

    static constexpr int kNameChars = 9;
    static constexpr int kJockeyChars = 3;
    // The mark's first character: after the lead, the bracket digit, the number in its
    // brackets, the name, the jockey and their gaps.
    static constexpr int kMarkChar = 1 + 1 + 1 + 2 + 1 + kNameChars + 1 + kJockeyChars + 1;
};
static_assert(HorseLineLayout::kWidth == 79);

// ---- K report: the race heading ----------------------------------------------------------
//
//  "　１Ｒ テスト特別                              Ｇ１ オープン （　芝　） 2400m"

struct HeadingLayout {
    static constexpr std::u16string_view kRaceMark = u"Ｒ ";   // after the race number
    static constexpr std::u16string_view kDistanceGap = u" ";
    static constexpr std::u16string_view kMetres = u"m";

    static constexpr Column raceNo{0, 4};                        // two full-width digits
    static constexpr Column name = After(raceNo, 3, 40);         // name or class, left-aligned
    static constexpr Column grade = After(name, 0, 4);
    static constexpr Column condition = After(grade, 0, 10);     // right-aligned
    static constexpr Column course = After(condition, 0, 10);    // "（ダート）", blank
    static constexpr Column distance = After(course, 1, 4);
    static constexpr int kWidth = distance.end() + 1;
};
static_assert(HeadingLayout::kWidth == 77);

// ---- K report: the three summary lines -------------------------------------------------
//
//  "   単勝  3 (32.1%)  3-12 (12.3%)  1- 3( 8.0%) [15:35]"
// What follows the pairs (the start time, the total, the coverage) is not in columns.

struct SummaryLayout {
    static constexpr std::u16string_view kWinLabel = u"   単勝 ";
    static constexpr std::u16string_view kPctOpen = u" (";
    static constexpr std::u16string_view kPctClose = u"%) ";

    static constexpr Column winPick{8, 2};
    static constexpr Column winPct = After(winPick, 2, 4);
    static constexpr Column pairA = After(winPct, 3, 14);        // " 3-12 (12.3%) ", blank
    static constexpr Column pairB = After(pairA, 0, 12);         // " 1- 3( 8.0%)"
    static constexpr int kBlankPairBWidth = 14;                  // a blank pair B is as wide as pair A
    static constexpr int kPairNumberWidth = 2;                   // each runner of a pair
    static constexpr int kPctWidth = 4;                          // "#0.0"
};

// ---- W report: the race line --------------------------------------------------------------
//
//  " 1R   3  3-12  1- 3 ..."

struct RaceLineLayout {
    static constexpr std::u16string_view kRaceMark = u"R  ";

    static constexpr Column raceNo{0, 2};
    static constexpr Column winPick = After(raceNo, 3, 2);
    static constexpr int kPairSlots = 6;
    static constexpr int kSlotWidth = 6;                          // " 3-12", "    35"
    static constexpr Column pairSlot(int i) { return {winPick.end() + i * kSlotWidth, kSlotWidth}; }
    static constexpr int kWidth = winPick.end() + kPairSlots * kSlotWidth;
};
static_assert(RaceLineLayout::kWidth == 43);

}  // namespace zenk
