// One race run 1000 times: every runner draws a whole-number score between its low and
// high figure, the field is ordered by score, and the first two places are counted.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string_view>

#include "input/records.h"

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

// xoshiro256++, one stream per lane of trials. A race draws from kLanes streams at once,
// trial t from lane (t - 1) % kLanes, each stream seeded from the race's seed through
// splitmix64. The top 24 bits of an output make a uniform single in [0, 1) with every
// representable step equally likely.
inline constexpr int kLanes = 4;
static_assert(kTrials % kLanes == 0);

class Generator {
public:
    Generator(uint64_t seed, int lane);
    uint64_t nextBits() {
        const uint64_t result = Rotl(s_[0] + s_[3], 23) + s_[0];
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }
    // Uniform 32-bit float, 0 included, 1 excluded.
    float next() { return float(nextBits() >> 40) * 0x1.0p-24f; }
    uint64_t word(int i) const { return s_[i]; }

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

// One runner's score in one trial: (high - low) x u + low in double, rounded to a single,
// then rounded half up to a whole number (the largest whole number not above it + 0.5,
// also below zero: -2.5 counts as -2), still a single. span is high - low in double.
// The product and the sum are rounded separately on every path (the file is built without
// contracting them into one fused step).
float DrawScore(double low, double span, float u);

// How the draws of a race are computed: the vector unit where the CPU has AVX-512 or
// AVX2, plain code otherwise (Best: the first of these the CPU has). Every path gives
// the same counts for the same seed.
enum class DrawPath { Best, Portable, Avx2, Avx512 };
bool CpuHasAvx2();
bool CpuHasAvx512();   // with the 256-bit forms of its instructions (AVX-512VL)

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
                  PairCountTable& pairCount, uint64_t seed, DrawPath path = DrawPath::Best);

// The same, seeded from the clock.
void SimulateRace(const HorseArray& runners, int16_t n, DrawArray& draws,
                  CountArray& winCount, CountArray& top2Count, CountArray& order,
                  PairCountTable& pairCount);

}  // namespace zenk
