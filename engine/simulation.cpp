#include "simulation.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace zenk {
namespace {

uint64_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Mix(uint64_t value) {
    uint64_t state = value;
    return SplitMix(state);
}

// One pass of the exchange sort, best score first: position j against every later one,
// exchanging on strictly less. This exact pass decides how ties end up.
inline void ExchangePass(float* draws, int16_t* order, int j, int n) {
    for (int k = j + 1; k <= n; ++k) {
        if (draws[j] < draws[k]) {
            SwapValues(draws[j], draws[k]);
            SwapValues(order[j], order[k]);
        }
    }
}

// The same pass with the exchange done by selection instead of a branch: random scores
// make the branch unpredictable, and the pass runs twice per trial.
inline void ExchangePassBranchless(float* draws, int16_t* order, int j, int n) {
    float best = draws[j];
    int16_t who = order[j];
    for (int k = j + 1; k <= n; ++k) {
        const float dk = draws[k];
        const int16_t ok = order[k];
        const bool exchange = best < dk;
        draws[k] = exchange ? best : dk;
        order[k] = exchange ? who : ok;
        best = exchange ? dk : best;
        who = exchange ? ok : who;
    }
    draws[j] = best;
    order[j] = who;
}

// The largest whole number not above x + 0.5: halves round up, also below zero. The sum
// is exact in double; the integer path avoids a library call per draw.
inline float RoundHalfUp(float x) {
    const double t = double(x) + 0.5;
    if (t > -9.0e18 && t < 9.0e18) {
        int64_t i = int64_t(t);
        if (double(i) > t) --i;
        return static_cast<float>(i);
    }
    return static_cast<float>(std::floor(t));
}

}  // namespace

void Generator::reseed(uint64_t seed) {
    uint64_t state = seed;
    const uint64_t a = SplitMix(state);
    const uint64_t b = SplitMix(state);
    s_[0] = uint32_t(a);
    s_[1] = uint32_t(a >> 32);
    s_[2] = uint32_t(b);
    s_[3] = uint32_t(b >> 32);
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;   // the one state that never moves
}

uint64_t ClockSeed() {
    static std::atomic<uint64_t> counter{0};
    const uint64_t tick =
        uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    const uint64_t call = counter.fetch_add(1, std::memory_order_relaxed);
    // Mix is a bijection, so within one tick distinct calls give distinct seeds.
    return Mix(tick) ^ Mix(call * 0xD1B54A32D192ED03ull + 0x632BE59BD9B4E019ull);
}

uint64_t DerivedSeed(uint64_t fixedSeed, std::string_view archiveKey, int raceIndex) {
    uint64_t hash = 0xCBF29CE484222325ull;                      // FNV-1a over the key
    for (unsigned char c : archiveKey) hash = (hash ^ c) * 0x100000001B3ull;
    return Mix(Mix(fixedSeed) ^ Mix(hash + uint64_t(uint32_t(raceIndex))));
}

void SimulateRace(const HorseArray& runners, int16_t n, DrawArray& draws,
                  CountArray& winCount, CountArray& top2Count, CountArray& order,
                  PairCountTable& pairCount, uint64_t seed) {
    if (n < 2 || n > kMaxRunners) return;

    // Each draw is (high - low) * u + low in extended precision, rounded once to a
    // single; the per-runner parts do not change between trials.
    long double low[kMaxRunners + 1];
    long double span[kMaxRunners + 1];
    for (int j = 1; j <= n; ++j) {
        low[j] = runners(j).minFigure;
        span[j] = static_cast<long double>(runners(j).maxFigure) - low[j];
    }

    // The trial works on local cells, which the compiler keeps apart from the counts.
    float d[kMaxRunners + 1];
    int16_t o[kMaxRunners + 1];
    Generator gen(seed);
    for (int trial = 1; trial <= kTrials; ++trial) {
        for (int j = 1; j <= n; ++j) {
            const float u = gen.next();
            d[j] = RoundHalfUp(static_cast<float>(span[j] * u + low[j]));
            o[j] = int16_t(j);
        }

        // Only the first two places are counted, and later passes never touch them; the
        // last trial is sorted in full because its order is left to the caller.
        if (trial == kTrials) {
            for (int j = 1; j <= n - 1; ++j) ExchangePass(d, o, j, n);
        } else {
            ExchangePassBranchless(d, o, 1, n);
            ExchangePassBranchless(d, o, 2, n);
        }

        const int first = o[1];
        const int second = o[2];
        ++winCount(first);
        ++top2Count(first);
        ++top2Count(second);
        if (first < second)
            ++pairCount(first, second);
        else
            ++pairCount(second, first);
    }
    for (int j = 1; j <= n; ++j) {
        draws(j) = d[j];
        order(j) = o[j];
    }
}

void SimulateRace(const HorseArray& runners, int16_t n, DrawArray& draws,
                  CountArray& winCount, CountArray& top2Count, CountArray& order,
                  PairCountTable& pairCount) {
    SimulateRace(runners, n, draws, winCount, top2Count, order, pairCount, ClockSeed());
}

}  // namespace zenk
