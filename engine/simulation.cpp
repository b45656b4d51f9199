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
inline void ExchangePass(DrawArray& draws, CountArray& order, int j, int n) {
    for (int k = j + 1; k <= n; ++k) {
        if (draws(j) < draws(k)) {
            SwapValues(draws(j), draws(k));
            SwapValues(order(j), order(k));
        }
    }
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

    Generator gen(seed);
    for (int trial = 1; trial <= kTrials; ++trial) {
        for (int j = 1; j <= n; ++j) {
            const float u = gen.next();
            draws(j) = static_cast<float>(span[j] * u + low[j]);
            order(j) = int16_t(j);
        }
        // Halves round up (also below zero); the sum is exact in double.
        for (int j = 1; j <= n; ++j)
            draws(j) = static_cast<float>(std::floor(double(draws(j)) + 0.5));

        // Only the first two places are counted, and later passes never touch them; the
        // last trial is sorted in full because its order is left to the caller.
        const int passes = trial == kTrials ? n - 1 : 2;
        for (int j = 1; j <= passes; ++j) ExchangePass(draws, order, j, n);

        const int first = order(1);
        const int second = order(2);
        ++winCount(first);
        ++top2Count(first);
        ++top2Count(second);
        if (first < second)
            ++pairCount(first, second);
        else
            ++pairCount(second, first);
    }
}

void SimulateRace(const HorseArray& runners, int16_t n, DrawArray& draws,
                  CountArray& winCount, CountArray& top2Count, CountArray& order,
                  PairCountTable& pairCount) {
    SimulateRace(runners, n, draws, winCount, top2Count, order, pairCount, ClockSeed());
}

}  // namespace zenk
