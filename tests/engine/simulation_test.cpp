/*
 * Checks SimulateRace against a step-by-step reference race written here, against exact
 * probabilities, and across the portable, AVX2 and AVX-512 draw paths the CPU has. In each trial
 * every runner gets a uniform value from a seeded Generator lane, which is mapped into the
 * runner's figure range and rounded half up. The runners are then exchange-sorted by score,
 * highest first, and the winner, the top two and the unordered first-two pair are counted.
 * RaceArrays holds the one-based arrays SimulateRace fills, and Field builds a HorseArray from
 * (min, max) pairs. DrawScore and the seed helpers are checked on their own.
 */
#include "predict/simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace zenk {
namespace {

// The arrays SimulateRace writes into, indexed by runner or position from 1. After a race, draws
// and order hold the last trial, while the counts total every trial.
struct RaceArrays {
    DrawArray draws;
    CountArray winCount, top2Count, order;
    PairCountTable pairCount;
};

// Runner numbers start at 1, so ranges[0] fills runner 1. Runners past the end of the vector keep
// whatever HorseArray gives them by default.
HorseArray Field(const std::vector<std::pair<double, double>>& ranges) {
    HorseArray horses;
    for (size_t j = 0; j < ranges.size(); ++j) {
        horses(int(j) + 1).minFigure = ranges[j].first;
        horses(int(j) + 1).maxFigure = ranges[j].second;
    }
    return horses;
}

// The race exactly as described: draw, round, full exchange sort of every trial, count.
// Trial t draws from stream (t - 1) % kLanes of the seed.
void ReferenceRace(const HorseArray& h, int n, RaceArrays& r, uint64_t seed) {
    // Every Generator uses the same seed, one per lane. Trial t draws from lane (t - 1) % kLanes,
    // so each lane serves every kLanes-th trial, and SimulateRace must call next() in that same
    // per-lane order to match cell for cell.
    std::vector<Generator> gen;
    for (int lane = 0; lane < kLanes; ++lane) gen.emplace_back(seed, lane);
    for (int trial = 1; trial <= kTrials; ++trial) {
        for (int j = 1; j <= n; ++j) {
            const float u = gen[size_t((trial - 1) % kLanes)].next();
            // The score min + (max - min) * u is computed in long double and only then narrowed to
            // float. The rounding step below reads that float, so the narrowing is part of the
            // reference result.
            const long double x =
                (static_cast<long double>(h(j).maxFigure) - static_cast<long double>(h(j).minFigure)) * u +
                static_cast<long double>(h(j).minFigure);
            r.draws(j) = static_cast<float>(x);
            r.order(j) = int16_t(j);
        }
        // Round half up as floor(x + 0.5): 71.5 gives 72, and -2.5 gives -2, as the fixed cases
        // expect.
        for (int j = 1; j <= n; ++j)
            r.draws(j) = static_cast<float>(std::floor(static_cast<long double>(r.draws(j)) + 0.5L));
        // An exchange sort, not a stable one: position j swaps with each later k that holds a
        // strictly higher score. With scores 1, 2, 2, 3 for runners 1 to 4, the passes end with
        // order 4, 3, 2, 1, so runner 3 passes runner 2 despite their equal scores.
        for (int j = 1; j <= n - 1; ++j)
            for (int k = j + 1; k <= n; ++k)
                if (r.draws(j) < r.draws(k)) {
                    SwapValues(r.draws(j), r.draws(k));
                    SwapValues(r.order(j), r.order(k));
                }
        // Only the first two places are counted. The pair table is keyed lower number first, so
        // cell (a, b) with a < b counts both finishing orders of that pair.
        ++r.winCount(r.order(1));
        ++r.top2Count(r.order(1));
        ++r.top2Count(r.order(2));
        const int a = std::min(r.order(1), r.order(2)), b = std::max(r.order(1), r.order(2));
        ++r.pairCount(a, b);
    }
}

// The portable path always; the vector paths this CPU has.
std::vector<DrawPath> Paths() {
    // Portable always comes first. The agreement test relies on this when it skips a one-element
    // list and compares the paths from index 1 on.
    std::vector<DrawPath> paths = {DrawPath::Portable};
    if (CpuHasAvx2()) paths.push_back(DrawPath::Avx2);
    if (CpuHasAvx512()) paths.push_back(DrawPath::Avx512);
    return paths;
}

const char* Name(DrawPath path) {
    return path == DrawPath::Avx512 ? "AVX-512" : path == DrawPath::Avx2 ? "AVX2" : "portable";
}

// Every range has min equal to max, so every trial is identical. The final order and draws are
// therefore fixed, every count must be exactly kTrials, and seed 7 cannot change anything.
TEST(SimulateRace, FixedScoresAndTiesFollowTheExchangeSort) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> ranges;
        std::vector<int> order;       // after the last trial
        std::vector<float> draws;     // by finishing position
    };
    const std::vector<Case> cases = {
        {"1, 1, 2: runner 2 ends ahead of runner 1", {{1, 1}, {1, 1}, {2, 2}}, {3, 2, 1}, {2, 1, 1}},
        {"all equal keep their numbers", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {1, 2, 3, 4}, {5, 5, 5, 5}},
        {"all zero", {{0, 0}, {0, 0}, {0, 0}}, {1, 2, 3}, {0, 0, 0}},
        {"71.5 counts as 72 and ties with 72", {{71.5, 71.5}, {72, 72}}, {1, 2}, {72, 72}},
        {"71.49 counts as 71", {{71.49, 71.49}, {72, 72}}, {2, 1}, {72, 71}},
        {"-2.5 rounds up to -2", {{-2.5, -2.5}, {-2, -2}, {-3, -3}}, {1, 2, 3}, {-2, -2, -3}},
        {"a scratched runner beats only negative scores", {{-3, -3}, {0, 0}, {-1, -1}}, {2, 3, 1}, {0, -1, -3}},
        {"a later exchange moves runner 3 past runner 2", {{1, 1}, {2, 2}, {2, 2}, {3, 3}},
         {4, 3, 2, 1}, {3, 2, 2, 1}},
    };
    for (DrawPath path : Paths())
    for (const auto& c : cases) {
        const int n = int(c.ranges.size());
        RaceArrays r;
        SimulateRace(Field(c.ranges), int16_t(n), r.draws, r.winCount, r.top2Count, r.order,
                     r.pairCount, 7, path);
        for (int j = 1; j <= n; ++j) {
            EXPECT_EQ(r.order(j), c.order[size_t(j - 1)]) << c.what << ", position " << j << ", " << Name(path);
            EXPECT_EQ(r.draws(j), c.draws[size_t(j - 1)]) << c.what << ", position " << j << ", " << Name(path);
        }
        // Fixed scores: the same two runners take the first two places in every trial.
        const int first = c.order[0], second = c.order[1];
        EXPECT_EQ(r.winCount(first), kTrials) << c.what;
        EXPECT_EQ(r.top2Count(first), kTrials) << c.what;
        EXPECT_EQ(r.top2Count(second), kTrials) << c.what;
        EXPECT_EQ(r.pairCount(std::min(first, second), std::max(first, second)), kTrials) << c.what;
    }
}

// Random fields are run through ReferenceRace and through SimulateRace on each available path with
// the same seed. All five arrays must match exactly.
TEST(SimulateRace, MatchesTheFullProcedureOnRandomRaces) {
    std::mt19937 rng(20240517);
    for (int race = 0; race < 400; ++race) {
        const int n = std::uniform_int_distribution<int>(2, 18)(rng);
        HorseArray h;
        for (int j = 1; j <= n; ++j) {
            // Kind 0 leaves the runner at its defaults, kinds 1 and 2 give a fixed score, and
            // kinds 3 to 9 give a range up to 3 wide. The low figures lie on halves from 58 to 66,
            // so rounding ties are frequent.
            const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            if (kind == 0) continue;   // scratched or without figures: 0 and 0
            const double low = std::uniform_int_distribution<int>(-4, 12)(rng) * 0.5 + 60;
            const double width = kind < 3 ? 0.0 : std::uniform_int_distribution<int>(0, 6)(rng) * 0.5;
            h(j).minFigure = low;
            h(j).maxFigure = low + width;
        }
        // DerivedSeed makes each race reproducible from its index alone.
        const uint64_t seed = DerivedSeed(99, "9805175", race);
        RaceArrays want;
        ReferenceRace(h, n, want, seed);
        for (DrawPath path : Paths()) {
            RaceArrays got;
            SimulateRace(h, int16_t(n), got.draws, got.winCount, got.top2Count, got.order,
                         got.pairCount, seed, path);
            const std::string what = "race " + std::to_string(race) + ", n " + std::to_string(n) + ", " + Name(path);
            EXPECT_EQ(got.draws.cell, want.draws.cell) << what;
            EXPECT_EQ(got.order.cell, want.order.cell) << what;
            EXPECT_EQ(got.winCount.cell, want.winCount.cell) << what;
            EXPECT_EQ(got.top2Count.cell, want.top2Count.cell) << what;
            EXPECT_EQ(got.pairCount.cell, want.pairCount.cell) << what;
        }
        // Checks the reference itself: each trial adds one win, two top-two places and one pair,
        // whatever the field.
        const RaceArrays& got = want;
        int wins = 0, top2 = 0, pairs = 0;
        for (int j = 1; j <= n; ++j) wins += got.winCount(j), top2 += got.top2Count(j);
        for (int a = 1; a <= n; ++a)
            for (int b = a + 1; b <= n; ++b) pairs += got.pairCount(a, b);
        EXPECT_EQ(wins, kTrials);
        EXPECT_EQ(top2, 2 * kTrials);
        EXPECT_EQ(pairs, kTrials);
    }
}

// Figures as the rating gives them (hundredths, scaled by 0.92, far apart, negative, huge):
// every vector path this CPU has draws the same scores and counts the same trials as the
// portable one.
TEST(SimulateRace, AllPathsAgreeOnAnyFigures) {
    // With only the portable path there is nothing to compare against, so the test is skipped.
    const std::vector<DrawPath> paths = Paths();
    if (paths.size() == 1) GTEST_SKIP() << "no AVX2 on this CPU: only the portable path runs";
    std::mt19937 rng(19980517);
    for (int race = 0; race < 300; ++race) {
        const int n = std::uniform_int_distribution<int>(2, 18)(rng);
        HorseArray h;
        for (int j = 1; j <= n; ++j) {
            // Kinds 0 and 5 keep a plain range in hundredths, 1 scales the low end by 0.92, 2
            // negates it, 3 zeroes both ends, and 4 multiplies both ends by 1e7.
            const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
            double low = std::uniform_int_distribution<int>(2000, 12000)(rng) / 100.0;
            double high = low + std::uniform_int_distribution<int>(0, 4000)(rng) / 100.0;
            if (kind == 1) low *= 0.92;
            if (kind == 2) low = -low;
            if (kind == 3) low = high = 0;
            if (kind == 4) low *= 1e7, high *= 1e7;
            h(j).minFigure = low;
            h(j).maxFigure = high;
        }
        const uint64_t seed = DerivedSeed(3, "9805175", race);
        RaceArrays a;
        // Here the portable result is the reference that every vector path must reproduce, not
        // ReferenceRace.
        SimulateRace(h, int16_t(n), a.draws, a.winCount, a.top2Count, a.order, a.pairCount, seed,
                     DrawPath::Portable);
        for (size_t p = 1; p < paths.size(); ++p) {
            RaceArrays b;
            SimulateRace(h, int16_t(n), b.draws, b.winCount, b.top2Count, b.order, b.pairCount, seed,
                         paths[p]);
            const std::string where = std::string(Name(paths[p])) + ", race " + std::to_string(race);
            EXPECT_EQ(a.draws.cell, b.draws.cell) << where;
            EXPECT_EQ(a.order.cell, b.order.cell) << where;
            EXPECT_EQ(a.winCount.cell, b.winCount.cell) << where;
            EXPECT_EQ(a.top2Count.cell, b.top2Count.cell) << where;
            EXPECT_EQ(a.pairCount.cell, b.pairCount.cell) << where;
        }
    }
}

// The score of every uniform value the generator can give, in double against extended
// precision. They differ only where the double sum lands exactly on the single midpoint
// just below a half, k + 0.5 - 2^(e-24) for the single's exponent e: that midpoint then
// rounds to k + 0.5 (the even neighbour) and counts k + 1, while the unrounded value lies
// below it and extended precision keeps it below, giving k. A value must fall within
// about 2^-46 of that one point for this, so the distribution of scores is unchanged.
TEST(DrawScore, AgreesWithExtendedPrecisionOverEveryUniformValue) {
    // The ranges cover zero width, exact halves, a value just under a half, hundredths, negative
    // ends and a wide span.
    const std::vector<std::pair<double, double>> pairs = {
        {0, 0},         {0, 2},       {1, 2},         {0, 4},         {71.5, 71.5},
        {71.49, 71.49}, {-2.5, -2.5}, {80, 90},       {85.66, 95.66}, {55.3, 61.7},
        {92, 95},       {-3.2, 4.7},  {30.55, 90.66}, {0.92 * 97.31, 101.07},
        {63.18, 63.19}, {-200.25, 300.75},
    };
    long explained = 0;
    for (auto [low, high] : pairs) {
        // The extended side keeps low and span in long double. The double side subtracts in
        // double, because DrawScore receives low and span already in double.
        const long double lowX = low, spanX = static_cast<long double>(high) - lowX;
        const double span = high - low;
        // u runs through every multiple of 2^-24 in [0, 1), which is 16,777,216 values for each
        // pair.
        for (uint32_t bits = 0; bits < (1u << 24); ++bits) {
            const float u = float(bits) * 0x1.0p-24f;
            // The extended score is narrowed to float before rounding, exactly as ReferenceRace
            // does, and is then floored after adding 0.5.
            const float extended = static_cast<float>(std::floor(double(static_cast<float>(spanX * u + lowX)) + 0.5));
            const float score = DrawScore(low, span, u);
            if (score == extended) continue;
            const double sum = span * double(u) + low;   // what the double draw rounds
            // half is score - 0.5 as a float. The difference counts as explained only when the
            // double sum lies exactly on the midpoint between half and the next float below it,
            // and that midpoint is below half.
            const float half = score - 0.5f;
            const bool midpointBelowHalf =
                score == extended + 1 && sum < double(half) &&
                sum == (double(half) + double(std::nextafter(half, -INFINITY))) / 2;
            EXPECT_TRUE(midpointBelowHalf) << "figures " << low << " to " << high << ", u " << u
                                           << ": extended " << extended << ", double " << score;
            explained += midpointBelowHalf;
        }
    }
    // 55.3 to 61.7 meets the midpoint three times (below 55.5, 56.5 and 57.5).
    EXPECT_EQ(explained, 3);
}

// Exact win and pair probabilities come from enumerating every combination of the three score
// distributions through the same exchange sort. They are then compared with the shares simulated
// over 300 races.
TEST(SimulateRace, WinAndPairSharesMatchExactProbabilities) {
    // Score distributions of ranges whose rounding boundaries fall exactly on the
    // generator's grid: [0, 2] gives 0, 1, 2 with 1/4, 1/2, 1/4; [1, 2] gives 1, 2 with
    // 1/2 each; [0, 4] gives 0..4 with 1/8, 1/4, 1/4, 1/4, 1/8.
    const std::vector<std::pair<double, double>> ranges = {{0, 2}, {1, 2}, {0, 4}};
    const std::vector<std::vector<std::pair<int, double>>> scores = {
        {{0, .25}, {1, .5}, {2, .25}},
        {{1, .5}, {2, .5}},
        {{0, .125}, {1, .25}, {2, .25}, {3, .25}, {4, .125}},
    };
    // Index 0 is unused, so runner numbers index these directly, as they do in the arrays under
    // test.
    double pWin[4] = {}, pPair[4][4] = {};
    for (auto [s1, p1] : scores[0])
        for (auto [s2, p2] : scores[1])
            for (auto [s3, p3] : scores[2]) {
                // o tracks which runner holds each score so that ties break as in SimulateRace.
                // For example, scores 2, 2, 0 leave runner 1 first and give the pair 1-2.
                float d[4] = {0, float(s1), float(s2), float(s3)};
                int o[4] = {0, 1, 2, 3};
                for (int j = 1; j <= 2; ++j)
                    for (int k = j + 1; k <= 3; ++k)
                        if (d[j] < d[k]) std::swap(d[j], d[k]), std::swap(o[j], o[k]);
                pWin[o[1]] += p1 * p2 * p3;
                pPair[std::min(o[1], o[2])][std::max(o[1], o[2])] += p1 * p2 * p3;
            }

    const int races = 300;
    const double trials = double(races) * kTrials;
    long wins[4] = {}, pairs[4][4] = {};
    const HorseArray h = Field(ranges);
    for (int race = 0; race < races; ++race) {
        RaceArrays r;
        SimulateRace(h, 3, r.draws, r.winCount, r.top2Count, r.order, r.pairCount,
                     DerivedSeed(1998, "9805175", race), race % 2 ? DrawPath::Portable : DrawPath::Best);
        for (int j = 1; j <= 3; ++j) wins[j] += r.winCount(j);
        for (int a = 1; a <= 3; ++a)
            for (int b = a + 1; b <= 3; ++b) pairs[a][b] += r.pairCount(a, b);
    }
    // A share passes when it lies within six binomial standard errors of the exact probability,
    // taken over 300 * kTrials trials.
    auto withinSixSigma = [&](double p, long count) {
        const double sigma = std::sqrt(p * (1 - p) / trials);
        return std::fabs(double(count) / trials - p) < 6 * sigma;
    };
    for (int j = 1; j <= 3; ++j)
        EXPECT_TRUE(withinSixSigma(pWin[j], wins[j]))
            << "runner " << j << ": " << double(wins[j]) / trials << " against " << pWin[j];
    for (int a = 1; a <= 3; ++a)
        for (int b = a + 1; b <= 3; ++b)
            EXPECT_TRUE(withinSixSigma(pPair[a][b], pairs[a][b]))
                << "pair " << a << "-" << b << ": " << double(pairs[a][b]) / trials
                << " against " << pPair[a][b];
}

// With 0, 1 or 19 runners, the counts, the order and the pair table must still equal freshly
// default-constructed arrays. Draws are not checked.
TEST(SimulateRace, FieldOfOneLeavesEveryArrayEmpty) {
    const HorseArray h = Field({{50, 60}});
    for (int16_t n : {int16_t(0), int16_t(1), int16_t(19)}) {
        RaceArrays r;
        // No path is passed here, so SimulateRace uses its default path.
        SimulateRace(h, n, r.draws, r.winCount, r.top2Count, r.order, r.pairCount, 1);
        EXPECT_EQ(r.winCount.cell, CountArray{}.cell) << n << " runners";
        EXPECT_EQ(r.order.cell, CountArray{}.cell) << n << " runners";
        EXPECT_EQ(r.pairCount.cell, PairCountTable{}.cell) << n << " runners";
    }
}

TEST(Seeds, ClockSeedsNeverRepeatAndDerivedSeedsAreStable) {
    std::set<uint64_t> seen;
    // 10,000 ClockSeed calls in a row must all return different values.
    for (int i = 0; i < 10000; ++i) EXPECT_TRUE(seen.insert(ClockSeed()).second) << "call " << i;

    EXPECT_EQ(DerivedSeed(5, "9805175", 3), DerivedSeed(5, "9805175", 3));
    // Changing any one of DerivedSeed's three arguments must give a different seed.
    const std::set<uint64_t> distinct = {DerivedSeed(5, "9805175", 3), DerivedSeed(5, "9805175", 4),
                                         DerivedSeed(5, "9805176", 3), DerivedSeed(6, "9805175", 3)};
    EXPECT_EQ(distinct.size(), 4u);

    // Two seeds, two sequences; two lanes of one seed, two sequences; every value in [0, 1).
    Generator a(1, 0), b(2, 0), c(1, 1);
    // Fewer than five coinciding values in 1,000 draws are tolerated between different seeds or
    // different lanes.
    int same = 0;
    for (int i = 0; i < 1000; ++i) {
        const float x = a.next(), y = b.next(), z = c.next();
        same += (x == y) + (x == z);
        EXPECT_GE(x, 0.0f);
        EXPECT_LT(x, 1.0f);
    }
    EXPECT_LT(same, 5);
}

}  // namespace
}  // namespace zenk
