/*
 * Builds the fixed-column text line for one runner of a race report: bracket, horse number, name,
 * jockey, prediction mark, weight, five past-run columns and the lowest and highest figures. Each
 * helper makes one column: the mark, one past run, the bracket worked out from horse number and
 * field size, and the jockey name found in the jockey table. WriteHorseLine only passes the
 * finished line to a report buffer.
 */
#include "horseline.h"

#include "text.h"

namespace zenk {
namespace {

// Ranks 1 to 4 have their own mark, 0 a blank column and 99 the cancelled label; any other rank
// gets △ and its number, e.g. rank 7 gives "△7 ".
std::u16string MarkText(int16_t rank) {
    switch (rank) {
        case 0: return u"    ";
        case 1: return u"◎1 ";
        case 2: return u"○2 ";
        case 3: return u"▲3 ";
        case 4: return u"×4 ";
        case 99: return u"取消";
        default: return std::u16string(u"△").append(Str(rank)).append(u" ");
    }
}

// One 5-byte column of a past run.
std::u16string PastRunText(const Horse& horse, int slot) {
    // Any code but '0' replaces the whole column with a fixed label, so surface and figure are not
    // read; an unknown code shows as question marks.
    const char16_t irregular = horse.runIrregular(slot)[0];
    switch (irregular) {
        case u'0': break;
        case u'1': return u"出取 ";
        case u'2': return u"発除 ";
        case u'3': return u"競除 ";
        case u'4': return u"競中 ";
        case u'5': return u"失格 ";
        case u'6': return u"落再 ";
        case u'7': return u"降着 ";
        default: return u"???? ";
    }
    const char16_t surface = horse.runSurface(slot)[0];
    if (surface == u'5') return u"障害 ";
    std::u16string column = surface == u'1' ? u"D" : u" ";
    const double figure = horse.runFigure(slot);
    if (figure == 0)
        column += u"  - ";
    else
        column += RightAlign(FormatDouble(figure, "###"), 3) + u" ";
    return column;
}

}  // namespace

// Up to 16 runners, low numbers keep their own bracket and the highest pair up from bracket 8
// down: with 10 runners c = (10 - b) / 2, so horses 1 to 6 get brackets 1 to 6, 7 and 8 get 7, 9
// and 10 get 8; with 8 or fewer each horse has its own.
int16_t BracketNumber(int16_t runners, int16_t b) {
    const int n = runners;
    if (n <= 16) {
        const int c = (n - b) / 2;
        return int16_t(c < n - 8 ? 8 - c : b);
    }
    // Integer division truncates toward zero, so with 18 runners horses 16 to 18 all land in
    // bracket 8, and the next line moves 15 into bracket 7 beside 13 and 14.
    int bracket = 8 - (16 - b) / 2;
    if (b == 18) bracket -= 1;
    if (n == 18 && b == 15) bracket -= 1;
    return int16_t(bracket);
}

std::u16string JockeyName(int16_t count, const KisyuArray& table, std::u16string_view code) {
    // Entries are 1-based and read up to count, capped at kMaxKisyu; the first exact code match
    // wins.
    const int last = count < kMaxKisyu ? count : kMaxKisyu;
    for (int i = 1; i <= last; ++i)
        if (table(i).code.view() == code) return table(i).name.str();
    return u"　　　";
}

std::u16string HorseLineText(const Horse& horse, const Race& race, int16_t horseNo,
                             int16_t runners, int16_t kisyuCount, const KisyuArray& kisyu,
                             int16_t markRank) {
    // A horse number outside the race record has no jockey and no weight.
    const bool known = horseNo >= 1 && horseNo <= kMaxRunners;
    const std::u16string jockey =
        known ? JockeyName(kisyuCount, kisyu, race.jockeyCode(horseNo).view()) : u"　　　";
    const float weight = known ? race.weight(horseNo) : 0.0f;

    std::u16string s;
    s.reserve(96);   // the whole line, grown once
    s.append(u" ");
    s.append(ToWide(BracketNumber(runners, horseNo)));
    s.append(u"(").append(RightAlign(Str(horseNo), 2)).append(u")");
    s.append(horse.name.view()).append(u" ");
    s.append(jockey).append(u" ");
    s.append(MarkText(markRank));
    s.append(RightAlign(FormatSingle(weight, "#0.0"), 4)).append(u" ");
    for (int slot = 5; slot >= 1; --slot) s.append(PastRunText(horse, slot));
    s.append(u" Mn").append(RightAlign(FormatDouble(horse.minFigure, "##0"), 3));
    s.append(u" Mx").append(RightAlign(FormatDouble(horse.maxFigure, "##0"), 3));
    return s;
}

void WriteHorseLine(ReportBuffer& k, const Horse& horse, const Race& race, int16_t horseNo,
                    int16_t runners, int16_t kisyuCount, const KisyuArray& kisyu,
                    int16_t markRank) {
    k.writeLine(HorseLineText(horse, race, horseNo, runners, kisyuCount, kisyu, markRank));
}

}  // namespace zenk
