#include "report/horseline.h"

#include "text/text.h"

namespace zenk {
namespace {

void AppendMark(std::u16string& out, int16_t rank) {
    switch (rank) {
        case 0: out.append(u"    "); return;
        case 1: out.append(u"◎1 "); return;
        case 2: out.append(u"○2 "); return;
        case 3: out.append(u"▲3 "); return;
        case 4: out.append(u"×4 "); return;
        case 99: out.append(u"取消"); return;
        default: out.append(u"△").append(Str(rank)).append(u" "); return;
    }
}

// One 5-byte column of a past run.
void AppendPastRun(std::u16string& out, const Horse& horse, int slot) {
    switch (horse.runIrregular(slot)[0]) {
        case u'0': break;
        case u'1': out.append(u"出取 "); return;
        case u'2': out.append(u"発除 "); return;
        case u'3': out.append(u"競除 "); return;
        case u'4': out.append(u"競中 "); return;
        case u'5': out.append(u"失格 "); return;
        case u'6': out.append(u"落再 "); return;
        case u'7': out.append(u"降着 "); return;
        default: out.append(u"???? "); return;
    }
    const char16_t surface = horse.runSurface(slot)[0];
    if (surface == u'5') {
        out.append(u"障害 ");
        return;
    }
    out.push_back(surface == u'1' ? u'D' : u' ');
    const double figure = horse.runFigure(slot);
    if (figure == 0) {
        out.append(u"  - ");
    } else {
        AppendRightAligned(out, FormatDouble(figure, "###"), 3);
        out.push_back(u' ');
    }
}

std::u16string_view JockeyNameView(int16_t count, const KisyuArray& table, std::u16string_view code) {
    const int last = count < kMaxKisyu ? count : kMaxKisyu;
    for (int i = 1; i <= last; ++i)
        if (table(i).code.view() == code) return table(i).name.view();
    return u"　　　";
}

}  // namespace

int16_t BracketNumber(int16_t runners, int16_t b) {
    const int n = runners;
    if (n <= 16) {
        const int c = (n - b) / 2;
        return int16_t(c < n - 8 ? 8 - c : b);
    }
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

    std::u16string s;
    s.reserve(96);   // the whole line, grown once
    s.push_back(u' ');
    const int16_t bracket = BracketNumber(runners, horseNo);
    if (bracket >= 0 && bracket <= 9)
        s.push_back(char16_t(u'０' + bracket));
    else
        s.append(ToWide(bracket));
    s.push_back(u'(');
    if (horseNo >= 0 && horseNo <= 99) {
        s.push_back(horseNo >= 10 ? char16_t(u'0' + horseNo / 10) : u' ');
        s.push_back(char16_t(u'0' + horseNo % 10));
    } else {
        AppendRightAligned(s, Str(horseNo), 2);
    }
    s.push_back(u')');
    s.append(horse.name.view()).push_back(u' ');
    s.append(jockey).push_back(u' ');
    AppendMark(s, markRank);
    AppendRightAligned(s, FormatSingle(weight, "#0.0"), 4);
    s.push_back(u' ');
    for (int slot = 5; slot >= 1; --slot) AppendPastRun(s, horse, slot);
    s.append(u" Mn");
    AppendRightAligned(s, FormatDouble(horse.minFigure, "##0"), 3);
    s.append(u" Mx");
    AppendRightAligned(s, FormatDouble(horse.maxFigure, "##0"), 3);
    return s;
}

void WriteHorseLine(ReportBuffer& k, const Horse& horse, const Race& race, int16_t horseNo,
                    int16_t runners, int16_t kisyuCount, const KisyuArray& kisyu,
                    int16_t markRank) {
    k.writeLine(HorseLineText(horse, race, horseNo, runners, kisyuCount, kisyu, markRank));
}

}  // namespace zenk
