/*
 * Tests RankResults, which orders runners by win count and then by first-two count, and picks the
 * six most frequent pairs. Counts are out of 1000 trials, and the percentages are derived from
 * them. ReferenceRank performs the ranking step by step with exchange sorts. Counts bundles every
 * array RankResults reads and rewrites, so a copy taken before ranking gives the reference
 * identical input. The hand-built cases fix tie order, empty picks and percentages. Random races
 * full of ties then require every cell of every array to match the reference.
 */
#include "predict/tally.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zenk {
namespace {

// All arrays are indexed from 1. RankResults rewrites the count arrays, order, pairKeys and
// pairHits in place while it sorts, so each of these is compared after ranking.
struct Counts {
    CountArray winCount, top2Count, order;
    PairCountTable pairCount;
    PairCells pairKeys, pairHits;
    RaceTally tally;

    void rank(int n) {
        RankResults(tally, int16_t(n), winCount, top2Count, order, pairCount, pairKeys, pairHits);
    }
};

// The ranking exactly as described, the pair sort over all n * n positions.
void ReferenceRank(Counts& c, int n) {
    // order starts as the identity over all kMaxRunners positions, so positions past n keep their
    // own number. With two runners the third win pick is therefore runner 3.
    for (int i = 1; i <= kMaxRunners; ++i) c.order(i) = int16_t(i);
    // Swaps a runner's win count, first-two count and number together, so the three arrays stay
    // aligned.
    auto exchange = [&](int i, int j) {
        SwapValues(c.winCount(i), c.winCount(j));
        SwapValues(c.top2Count(i), c.top2Count(j));
        SwapValues(c.order(i), c.order(j));
    };
    // For each position i, any later j with more wins, or with equal wins and more first-two
    // finishes, is swapped in. The comparisons are strict, so runners equal in both keep their
    // positions. The second test runs after the first has possibly swapped.
    for (int i = 1; i <= n - 1; ++i)
        for (int j = i + 1; j <= n; ++j) {
            if (c.winCount(i) < c.winCount(j)) exchange(i, j);
            if (c.winCount(i) == c.winCount(j) && c.top2Count(i) < c.top2Count(j)) exchange(i, j);
        }
    for (int i = 1; i <= 3; ++i) {
        c.tally.winPick(i) = c.order(i);
        // A count out of 1000 trials as a percentage, for example 333 gives 33.3.
        c.tally.winPct(i) = float(c.winCount(i) / 1000.0 * 100);
    }
    // Pairs a < b are numbered in order, so for n = 4 they are 12, 13, 14, 23, 24, 34 at cells 1
    // to 6. The key is a * 100 + b, so runners 17 and 18 give 1718.
    int e = 0;
    for (int a = 1; a <= n - 1; ++a)
        for (int b = a + 1; b <= n; ++b) {
            ++e;
            c.pairHits(e) = c.pairCount(a, b);
            c.pairKeys(e) = int16_t(a * 100 + b);
        }
    // The sort covers all n * n cells, not only the n(n-1)/2 filled ones. The cells past the
    // filled ones therefore take part, and a negative count such as the -5 in the random test
    // sorts behind them. The swaps are not stable: in the 18-runner case an exchange puts 5-9
    // ahead of the equal 1-18.
    for (int i = 1; i <= n * n - 1; ++i)
        for (int j = i + 1; j <= n * n; ++j)
            if (c.pairHits(i) < c.pairHits(j)) {
                SwapValues(c.pairHits(i), c.pairHits(j));
                SwapValues(c.pairKeys(i), c.pairKeys(j));
            }
    for (int i = 1; i <= 6; ++i) {
        c.tally.pairCode(i) = c.pairKeys(i);
        c.tally.pairPct(i) = float(c.pairHits(i) / 1000.0 * 100);
    }
}

// Each case lists the win counts and first-two counts of runners 1 to n, and the expected first
// three picks with their percentages.
TEST(RankResults, WinsThenFirstTwoFinishesDecideTheWinPicks) {
    struct Case {
        const char* what;
        std::vector<int> wins, top2;
        std::vector<int> picks;
        std::vector<float> pct;
    };
    const std::vector<Case> cases = {
        {"equal wins: more first-two finishes first", {300, 300, 400}, {500, 700, 800}, {3, 2, 1}, {40, 30, 30}},
        {"equal in both: the lower position stays ahead", {300, 400, 300}, {600, 700, 600}, {2, 1, 3}, {40, 30, 30}},
        {"a runner without a win can be a pick", {1000, 0, 0, 0}, {1000, 200, 800, 0}, {1, 3, 2}, {100, 0, 0}},
        {"two runners: the third pick is runner 3", {333, 667}, {1000, 1000}, {2, 1, 3}, {66.7f, 33.3f, 0}},
    };
    for (const auto& c : cases) {
        Counts k;
        const int n = int(c.wins.size());
        for (int j = 1; j <= n; ++j) {
            k.winCount(j) = int16_t(c.wins[size_t(j - 1)]);
            k.top2Count(j) = int16_t(c.top2[size_t(j - 1)]);
        }
        k.rank(n);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(k.tally.winPick(i), c.picks[size_t(i - 1)]) << c.what << ", pick " << i;
            EXPECT_EQ(k.tally.winPct(i), c.pct[size_t(i - 1)]) << c.what << ", pick " << i;
        }
        // Positions past n must be left in their identity order.
        for (int i = n + 1; i <= kMaxRunners; ++i) EXPECT_EQ(k.order(i), i) << c.what;
    }
}

// Besides the six picks, the whole pairKeys and pairHits arrays must match ReferenceRank cell by
// cell, including the order of ties and the unused cells.
TEST(RankResults, PairPicksAreTheMostFrequentPairs) {
    struct Case {
        const char* what;
        int n;
        std::vector<std::tuple<int, int, int>> counts;   // a, b, trials
        std::vector<int> codes;
        std::vector<float> pct;
    };
    const std::vector<Case> cases = {
        {"equal counts 250, 250 under 500", 4, {{1, 2, 250}, {3, 4, 250}, {2, 3, 500}},
         {203, 102, 304, 103, 204, 104}, {50, 25, 25, 0, 0, 0}},
        {"three runners: pair picks 4 to 6 empty", 3, {{1, 2, 600}, {1, 3, 300}, {2, 3, 100}},
         {102, 103, 203, 0, 0, 0}, {60, 30, 10, 0, 0, 0}},
        {"two runners: one pair", 2, {{1, 2, 1000}}, {102, 0, 0, 0, 0, 0}, {100, 0, 0, 0, 0, 0}},
        {"18 runners: an exchange puts 5-9 ahead of the equal 1-18", 18,
         {{17, 18, 333}, {1, 18, 200}, {5, 9, 200}, {2, 3, 100}, {4, 6, 90}, {7, 8, 70}, {10, 11, 7}},
         {1718, 509, 118, 203, 406, 708}, {33.3f, 20, 20, 10, 9, 7}},
    };
    for (const auto& c : cases) {
        Counts k;
        for (auto [a, b, t] : c.counts) k.pairCount(a, b) = int16_t(t);
        // The copy is taken before ranking, so the reference sorts the same input that RankResults
        // sorts.
        Counts ref = k;
        k.rank(c.n);
        ReferenceRank(ref, c.n);
        for (int i = 1; i <= 6; ++i) {
            EXPECT_EQ(k.tally.pairCode(i), c.codes[size_t(i - 1)]) << c.what << ", pair " << i;
            EXPECT_EQ(k.tally.pairPct(i), c.pct[size_t(i - 1)]) << c.what << ", pair " << i;
        }
        EXPECT_EQ(k.pairKeys.cell, ref.pairKeys.cell) << c.what;
        EXPECT_EQ(k.pairHits.cell, ref.pairHits.cell) << c.what;
    }
}

TEST(RankResults, MatchesTheFullProcedureOnRandomCounts) {
    // A fixed seed makes the 2000 races the same on every run.
    std::mt19937 rng(7);
    for (int race = 0; race < 2000; ++race) {
        const int n = std::uniform_int_distribution<int>(2, 18)(rng);
        // Few distinct values, so ties in wins, finishes and pairs are everywhere.
        const int spread = std::uniform_int_distribution<int>(1, 6)(rng);
        // Counts are multiples of 50 from 0 to spread * 50, so for spread 1 every count is either
        // 0 or 50.
        auto count = [&] { return int16_t(std::uniform_int_distribution<int>(0, spread)(rng) * 50); };
        Counts k;
        for (int j = 1; j <= n; ++j) k.winCount(j) = count(), k.top2Count(j) = count();
        for (int a = 1; a <= n; ++a)
            for (int b = a + 1; b <= n; ++b)
                if (rng() % 3 == 0) k.pairCount(a, b) = count();
        if (race % 10 == 0) k.pairCount(1, 2) = -5;   // outside what a race produces
        Counts ref = k;
        k.rank(n);
        ReferenceRank(ref, n);
        EXPECT_EQ(k.order.cell, ref.order.cell) << "race " << race;
        EXPECT_EQ(k.winCount.cell, ref.winCount.cell) << "race " << race;
        EXPECT_EQ(k.top2Count.cell, ref.top2Count.cell) << "race " << race;
        EXPECT_EQ(k.pairKeys.cell, ref.pairKeys.cell) << "race " << race << ", n " << n;
        EXPECT_EQ(k.pairHits.cell, ref.pairHits.cell) << "race " << race;
        EXPECT_EQ(k.tally.winPick.cell, ref.tally.winPick.cell) << "race " << race;
        EXPECT_EQ(k.tally.winPct.cell, ref.tally.winPct.cell) << "race " << race;
        EXPECT_EQ(k.tally.pairCode.cell, ref.tally.pairCode.cell) << "race " << race;
        EXPECT_EQ(k.tally.pairPct.cell, ref.tally.pairPct.cell) << "race " << race;
    }
}

// TrialPercent turns a count out of 1000 trials into a percentage to one decimal, for example 1
// gives 0.1. The result is compared exactly as a float.
TEST(RankResults, PercentagesAreTenthsOfTrials) {
    struct Case { int count; float pct; };
    for (auto [count, pct] : std::vector<Case>{{333, 33.3f}, {1000, 100.0f}, {1, 0.1f}, {0, 0.0f}, {667, 66.7f}})
        EXPECT_EQ(TrialPercent(count), pct) << count << " trials";
}

}  // namespace
}  // namespace zenk
