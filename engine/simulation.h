// One race run 1000 times: every runner draws a whole-number score between its low and
// high figure, the field is ordered by score, and the first two places are counted.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string_view>

#include "records.h"

namespace zenk {

inline constexpr int kTrials = 1000;

// The working arrays of a race, held by the run and cleared after every race.
using DrawArray = Slots<float, kMaxRunners>;      // draws: scores of the last trial
using CountArray = Slots<int16_t, kMaxRunners>;   // order, winCount, top2Count

// pairCount(a, b), a < b: trials in which runners a and b took the first two places.
struct PairCountTable {
    int16_t& operator()(int a, int b) { return cell[index(a, b)]; }
    int16_t operator()(int a, int b) const { return cell[index(a, b)]; }
    static size_t index(int a, int b) {
        assert(a >= 1 && a <= kMaxRunners && b >= 1 && b <= kMaxRunners);
        return size_t(a) * (kMaxRunners + 1) + size_t(b);
    }
    std::array<int16_t, (kMaxRunners + 1) * (kMaxRunners + 1)> cell{};
};

// The exchange used by every sort of the engine: scores, runner numbers, counts, codes.
template <class T>
inline void SwapValues(T& a, T& b) {
    T copy = a;
    a = b;
    b = copy;
}

// xoshiro128+ seeded through splitmix64: small, fast, and its top 24 bits make a
// uniform single in [0, 1) with every representable step equally likely.
class Generator {
public:
    explicit Generator(uint64_t seed) { reseed(seed); }
    void reseed(uint64_t seed);
    uint32_t nextBits() {
        const uint32_t result = s_[0] + s_[3];
        const uint32_t t = s_[1] << 9;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = (s_[3] << 11) | (s_[3] >> 21);
        return result;
    }
    // Uniform 32-bit float, 0 included, 1 excluded.
    float next() { return float(nextBits() >> 8) * 0x1.0p-24f; }

private:
    uint32_t s_[4];
};

// A fresh seed for every call: the high-resolution clock mixed with a per-process
// counter, so two races started within one clock tick still draw different sequences.
uint64_t ClockSeed();

// The seed of one race in a reproducible run: the same fixed seed, archive and race
// always give the same sequence; different races give unrelated ones.
uint64_t DerivedSeed(uint64_t fixedSeed, std::string_view archiveKey, int raceIndex);

// Runs the race kTrials times. The count arrays must be all 0 on entry; only cells 1..n
// (and pair cells a < b <= n) are written. On return draws and order hold the last
// trial by finishing position. A field of fewer than 2 (or more than 18) runners has no
// second place to count and leaves every array untouched.
void SimulateRace(const HorseArray& runners, int16_t n, DrawArray& draws,
                  CountArray& winCount, CountArray& top2Count, CountArray& order,
                  PairCountTable& pairCount, uint64_t seed);

// The same, seeded from the clock.
void SimulateRace(const HorseArray& runners, int16_t n, DrawArray& draws,
                  CountArray& winCount, CountArray& top2Count, CountArray& order,
                  PairCountTable& pairCount);

}  // namespace zenk
