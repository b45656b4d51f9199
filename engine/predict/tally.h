// The picks of a simulated race: runners ranked by wins, the three most frequent
// winners and the six most frequent first-two pairs, with their percentages.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "input/records.h"
#include "predict/simulation.h"

namespace zenk {

// The pair list of a race, cells 0..400 (cell 0 unused), room for n * n positions up
// to 20 runners.
struct PairCells {
    static constexpr int kLast = 400;
    int16_t& operator()(int i) { assert(i >= 0 && i <= kLast); return cell[size_t(i)]; }
    int16_t operator()(int i) const { assert(i >= 0 && i <= kLast); return cell[size_t(i)]; }
    std::array<int16_t, kLast + 1> cell{};
};

// count / 1000 * 100 in double, kept as a single: 333 trials give 33.3.
float TrialPercent(int count);

// Ranks the runners of a simulated race and fills the tally. On return winCount,
// top2Count and order describe the runner at each rank (order cells beyond n keep their
// own index), and pairKeys/pairHits hold every pair, most frequent first. pairKeys and
// pairHits must be all 0 on entry. Fewer than 2 runners leave everything untouched.
void RankResults(RaceTally& tally, int16_t n, CountArray& winCount, CountArray& top2Count,
                 CountArray& order, const PairCountTable& pairCount, PairCells& pairKeys,
                 PairCells& pairHits);

}  // namespace zenk
