#include "report/raceline.h"

#include <utility>

#include "report/layout.h"
#include "text/text.h"

namespace zenk {
namespace {

// A number right-aligned in two: race numbers, picks and runners of a pair.
std::u16string TwoWide(long value) { return RightAlign(Str(value), 2); }

// A pair code gives its two runners, the smaller first whatever order it was stored in.
void DecodePair(int16_t code, int& a, int& b) {
    a = code / 100;
    b = code % 100;
    if (a > b) std::swap(a, b);
}

void Clip(float& pct) {
    if (!(pct <= 99.9)) pct = 99.9f;
}

std::u16string PercentText(float pct) { return RightAlign(FormatSingle(pct, "#0.0"), SummaryLayout::kPctWidth); }

// Runner numbers of a pair: half-width right-aligned in two for a big field, one
// full-width digit for a field of eight or fewer.
std::u16string PairNumber(int16_t n, int value) {
    return n > 8 ? TwoWide(value) : ToWide(long(value));
}

}  // namespace

std::u16string RaceLine(const Race& race, const RaceTally& tally) {
    const int n = race.horseCount;
    static_assert(RaceLineLayout::raceNo.width == 2 && RaceLineLayout::winPick.width == 2);
    std::u16string s = TwoWide(race.raceNo) + std::u16string(RaceLineLayout::kRaceMark) + TwoWide(tally.winPick(1));
    int slots = 0;
    for (int i = 1; i <= RaceLineLayout::kPairSlots; ++i) {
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
    for (; slots < RaceLineLayout::kPairSlots; ++slots) s += Spaces(RaceLineLayout::kSlotWidth);
    return s;
}

void WriteSummaryLine(ReportBuffer& k, int16_t n, int16_t pick, float& pickPct, int16_t codeA,
                      float& pctA, int16_t codeB, float& pctB) {
    Clip(pickPct);
    Clip(pctA);
    Clip(pctB);

    using L = SummaryLayout;
    k.write(std::u16string(L::kWinLabel) + RightAlign(FormatDouble(pick, "0"), L::winPick.width) +
            std::u16string(L::kPctOpen) + PercentText(pickPct) + std::u16string(L::kPctClose));
    if (pctA == 0) {
        k.write(Spaces(L::pairA.width + L::kBlankPairBWidth));
        return;
    }
    int a = 0;
    int b = 0;
    DecodePair(codeA, a, b);
    k.write(PairNumber(n, a) + u"-" + PairNumber(n, b) + u" (" + PercentText(pctA) + u"%) ");
    if (pctB == 0) {
        k.write(Spaces(L::kBlankPairBWidth));
        return;
    }
    DecodePair(codeB, a, b);
    k.write(PairNumber(n, a) + u"-" + PairNumber(n, b) + u"(" + PercentText(pctB) + u"%)");
}

}  // namespace zenk
