#include "report/raceline.h"

#include "text/text.h"

namespace zenk {
namespace {

std::u16string TwoWide(long value) { return RightAlign(Str(value), 2); }

// A pair code gives its two runners, the smaller first whatever order it was stored in.
void DecodePair(int16_t code, int& a, int& b) {
    a = code / 100;
    b = code % 100;
    if (a > b) SwapValues(a, b);
}

void Clip(float& pct) {
    if (!(pct <= 99.9)) pct = 99.9f;
}

std::u16string PercentText(float pct) { return RightAlign(FormatSingle(pct, "#0.0"), 4); }

// Runner numbers of a pair: half-width right-aligned in two for a big field, one
// full-width digit for a field of eight or fewer.
std::u16string PairNumber(int16_t n, int value) {
    return n > 8 ? TwoWide(value) : ToWide(long(value));
}

}  // namespace

std::u16string RaceLine(const Race& race, const RaceTally& tally) {
    const int n = race.horseCount;
    std::u16string s = TwoWide(race.raceNo) + u"R" + u"  " + TwoWide(tally.winPick(1));
    int slots = 0;
    for (int i = 1; i <= 6; ++i) {
        int a = 0;
        int b = 0;
        DecodePair(tally.pairCode(i), a, b);
        if (!(tally.pairPct(i) > 0) || a < 1 || a > n || b < 1 || b > n) continue;
        if (n > 8)
            s.append(u" ").append(TwoWide(a)).append(u"-").append(TwoWide(b));
        else
            s += u"    " + Str(10L * a + b);
        ++slots;
    }
    for (; slots < 6; ++slots) s += Spaces(6);
    return s;
}

void WriteSummaryLine(ReportBuffer& k, int16_t n, int16_t pick, float& pickPct, int16_t codeA,
                      float& pctA, int16_t codeB, float& pctB) {
    Clip(pickPct);
    Clip(pctA);
    Clip(pctB);

    k.write(u"   単勝 " + RightAlign(FormatDouble(pick, "0"), 2) + u" (" + PercentText(pickPct) +
            u"%) ");
    if (pctA == 0) {
        k.write(Spaces(28));
        return;
    }
    int a = 0;
    int b = 0;
    DecodePair(codeA, a, b);
    k.write(PairNumber(n, a) + u"-" + PairNumber(n, b) + u" (" + PercentText(pctA) + u"%) ");
    if (pctB == 0) {
        k.write(Spaces(14));
        return;
    }
    DecodePair(codeB, a, b);
    k.write(PairNumber(n, a) + u"-" + PairNumber(n, b) + u"(" + PercentText(pctB) + u"%)");
}

}  // namespace zenk
