/*
 * Lays out one runner's K report line column by column: bracket and number, name, jockey found by
 * code, the mark of its rank, weight, five past-run columns and the figure range. HorseLineText
 * builds the text, and WriteHorseLine hands it to the report buffer as a line.
 */
#include "report/horseline.h"

#include "report/layout.h"
#include "text/text.h"

namespace zenk {
namespace {

void AppendMark(std::u16string& out, int16_t rank) {
    const Mark mark = MarkOfRank(rank);
    // With no mark the column is blank for its full width. A scratched runner prints the glyph
    // alone; any other runner prints its glyph, the rank number and a space.
    if (mark == Mark::None) {
        out.append(size_t(HorseLineLayout::mark.width), u' ');
        return;
    }
    out.append(GlyphOf(mark));
    if (mark != Mark::Scratched) out.append(Str(rank)).append(u" ");
}

// One column of a past run: the surface letter, the figure and a space, or a text in
// place of both.
void AppendPastRun(std::u16string& out, const Horse& horse, int slot) {
    const char16_t irregular = horse.runIrregular(slot)[0];
    // '0' marks a regular run. Digit 1 picks the first irregular text, and a digit past the list
    // or a non-digit prints the unknown text.
    if (irregular != u'0') {
        const int code = irregular - u'0';
        out.append(code >= 1 && code <= int(kIrregularRunTexts.size()) ? kIrregularRunTexts[size_t(code - 1)]
                                                                       : kUnknownRunText);
        out.push_back(u' ');
        return;
    }
    const char16_t surface = horse.runSurface(slot)[0];
    if (surface == u'5') {
        out.append(kJumpRunText).push_back(u' ');
        return;
    }
    out.push_back(surface == u'1' ? kDirtLetter : u' ');
    const double figure = horse.runFigure(slot);
    // A figure of 0 prints the no-figure text in place of a number.
    AppendRightAligned(out, figure == 0 ? std::u16string(kNoFigureText) : FormatDouble(figure, "###"),
                       HorseLineLayout::kRunFigureWidth);
    out.push_back(u' ');
}

std::u16string_view JockeyNameView(int16_t count, const KisyuArray& table, std::u16string_view code) {
    // The scan never goes past kMaxKisyu, whatever count says; a count of 0 or less finds nothing.
    const int last = count < kMaxKisyu ? count : kMaxKisyu;
    for (int i = 1; i <= last; ++i)
        if (table(i).code.view() == code) return table(i).name.view();
    return u"　　　";
}

}  // namespace

int16_t BracketNumber(int16_t runners, int16_t b) {
    const int n = runners;
    // With 12 runners, horses 1 to 4 keep brackets 1 to 4, then two share each bracket, from 5-6
    // in bracket 5 up to 11-12 in bracket 8. With eight or fewer runners, the bracket equals the
    // horse number.
    if (n <= 16) {
        const int c = (n - b) / 2;
        return int16_t(c < n - 8 ? 8 - c : b);
    }
    // With 18 runners this gives 1-2 in bracket 1 up to 13-15 in bracket 7 and 16-18 in bracket 8,
    // once the two corrections below are applied.
    int bracket = 8 - (16 - b) / 2;
    if (b == 18) bracket -= 1;
    if (n == 18 && b == 15) bracket -= 1;
    return int16_t(bracket);
}

std::u16string JockeyName(int16_t count, const KisyuArray& table, std::u16string_view code) {
    return std::u16string(JockeyNameView(count, table, code));
}

std::u16string HorseLineText(const Horse& horse, const Race& race, int16_t horseNo,
                             int16_t runners, int16_t kisyuCount, const KisyuArray& kisyu,
                             int16_t markRank) {
    // A horse number outside the race record has no jockey and no weight.
    const bool known = horseNo >= 1 && horseNo <= kMaxRunners;
    const std::u16string_view jockey =
        known ? JockeyNameView(kisyuCount, kisyu, race.jockeyCode(horseNo).view()) : u"　　　";
    const float weight = known ? race.weight(horseNo) : 0.0f;

    using L = HorseLineLayout;
    std::u16string s;
    s.reserve(96);   // the whole line, grown once
    s.append(L::kLead);
    const int16_t bracket = BracketNumber(runners, horseNo);
    if (bracket >= 0 && bracket <= 9)
        s.push_back(char16_t(u'０' + bracket));
    else
        s.append(ToWide(bracket));
    s.append(L::kOpen);
    // Numbers 0 to 99 take two half-width characters, with a blank tens place below 10; other
    // numbers are right-aligned from Str in the horse column.
    if (horseNo >= 0 && horseNo <= 99) {
        s.push_back(horseNo >= 10 ? char16_t(u'0' + horseNo / 10) : u' ');
        s.push_back(char16_t(u'0' + horseNo % 10));
    } else {
        AppendRightAligned(s, Str(horseNo), L::horse.width);
    }
    s.append(L::kClose);
    s.append(horse.name.view()).append(L::kGap);
    s.append(jockey).append(L::kGap);
    AppendMark(s, markRank);
    AppendRightAligned(s, FormatSingle(weight, "#0.0"), L::weight.width);
    s.append(L::kGap);
    for (int slot = 5; slot >= 1; --slot) AppendPastRun(s, horse, slot);
    s.append(L::kMinLabel);
    AppendRightAligned(s, FormatDouble(horse.minFigure, "##0"), L::min.width);
    s.append(L::kMaxLabel);
    AppendRightAligned(s, FormatDouble(horse.maxFigure, "##0"), L::max.width);
    return s;
}

void WriteHorseLine(ReportBuffer& k, const Horse& horse, const Race& race, int16_t horseNo,
                    int16_t runners, int16_t kisyuCount, const KisyuArray& kisyu,
                    int16_t markRank) {
    k.writeLine(HorseLineText(horse, race, horseNo, runners, kisyuCount, kisyu, markRank));
}

}  // namespace zenk
