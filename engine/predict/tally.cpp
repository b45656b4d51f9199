#include "predict/tally.h"

namespace zenk {

float TrialPercent(int count) {
    return static_cast<float>(double(count) / double(kTrials) * 100.0);
}

void RankResults(RaceTally& tally, int16_t n, CountArray& winCount, CountArray& top2Count,
                 CountArray& order, const PairCountTable& pairCount, PairCells& pairKeys,
                 PairCells& pairHits) {
    if (n < 2 || n > kMaxRunners) return;

    for (int i = 1; i <= kMaxRunners; ++i) order(i) = int16_t(i);

    // Wins decide, first-or-second finishes break a tie in wins; the exact exchange
    // order decides the rest.
    auto exchange = [&](int i, int j) {
        SwapValues(winCount(i), winCount(j));
        SwapValues(top2Count(i), top2Count(j));
        SwapValues(order(i), order(j));
    };
    for (int i = 1; i <= n - 1; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            if (winCount(i) < winCount(j)) exchange(i, j);
            if (winCount(i) == winCount(j) && top2Count(i) < top2Count(j)) exchange(i, j);
        }
    }

    for (int i = 1; i <= 3; ++i) {
        tally.winPick(i) = order(i);
        tally.winPct(i) = TrialPercent(winCount(i));
    }

    int e = 0;
    bool anyNegative = false;
    for (int a = 1; a <= n - 1; ++a) {
        for (int b = a + 1; b <= n; ++b) {
            ++e;
            pairHits(e) = pairCount(a, b);
            pairKeys(e) = int16_t(a * 100 + b);
            anyNegative = anyNegative || pairHits(e) < 0;
        }
    }

    // The pair list is sorted by exchange over n * n positions, the cleared cells after
    // the last pair taking part as zero counts. With no negative count a zero cell can
    // never take part in an exchange, so the sort may stop at the last pair and once
    // the best remaining count is 0: the result is the same.
    const int last = n * n;
    const int scanEnd = anyNegative ? last : e;
    for (int i = 1; i <= last - 1; ++i) {
        if (!anyNegative && i >= scanEnd) break;
        for (int j = i + 1; j <= scanEnd; ++j) {
            if (pairHits(i) < pairHits(j)) {
                SwapValues(pairHits(i), pairHits(j));
                SwapValues(pairKeys(i), pairKeys(j));
            }
        }
        if (!anyNegative && pairHits(i) == 0) break;
    }

    for (int i = 1; i <= 6; ++i) {
        tally.pairCode(i) = pairKeys(i);
        tally.pairPct(i) = TrialPercent(pairHits(i));
    }
}

}  // namespace zenk
