#include "predict/simulation.h"

#include <immintrin.h>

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

// The first two places of every trial, kept as one count per (first, second): one
// increment a trial, and no chain of increments through the same few win cells. The race's
// win, first-or-second and pair counts follow from it once the trials are done.
struct Counts {
    static constexpr int kStride = kMaxRunners + 1;   // (first, second) is cell first * kStride + second
    int16_t placed[kStride * kStride] = {};
    void add(int first, int second) { ++placed[first * kStride + second]; }
    void add(int cell) { ++placed[cell]; }
    void addTo(int n, CountArray& win, CountArray& top2, PairCountTable& pair) const {
        for (int a = 1; a <= n; ++a)
            for (int b = 1; b <= n; ++b) {
                const int16_t c = placed[a * kStride + b];
                if (c == 0) continue;
                win(a) = int16_t(win(a) + c);
                top2(a) = int16_t(top2(a) + c);
                top2(b) = int16_t(top2(b) + c);
                int16_t& cell = a < b ? pair(a, b) : pair(b, a);
                cell = int16_t(cell + c);
            }
    }
};

// A race's runners as the draw needs them.
struct Field {
    int n;
    double low[kMaxRunners + 1];
    double span[kMaxRunners + 1];
    // Every figure well inside the whole numbers a single holds exactly, and every span a
    // normal number or 0: scaling the span by 2^-24 is then exact, and a rounded score is
    // a single already.
    bool plain;
};

// Plain code, one trial after another: lane by lane within each group of kLanes trials,
// so trial t takes its draws from stream (t - 1) % kLanes as on the vector path.
void TrialsPortable(const Field& f, Generator (&gen)[kLanes], Counts& counts, float* lastScores) {
    const int n = f.n;
    float d[kMaxRunners + 1];
    int16_t o[kMaxRunners + 1];
    for (int group = 0; group < kTrials / kLanes; ++group) {
        for (int lane = 0; lane < kLanes; ++lane) {
            for (int j = 1; j <= n; ++j) {
                d[j] = DrawScore(f.low[j], f.span[j], gen[lane].next());
                o[j] = int16_t(j);
            }
            if (group == kTrials / kLanes - 1 && lane == kLanes - 1)
                for (int j = 1; j <= n; ++j) lastScores[j] = d[j];
            // Only the first two places are counted, and later passes never touch them.
            ExchangePassBranchless(d, o, 1, n);
            ExchangePassBranchless(d, o, 2, n);
            counts.add(o[1], o[2]);
        }
    }
}

// Word w of every lane's state in one vector: s0 holds word 0 of lanes 0..3, and so on.
__attribute__((target("avx2"), always_inline)) inline void LoadStreams(const Generator (&gen)[kLanes], __m256i& s0,
                                                                        __m256i& s1, __m256i& s2, __m256i& s3) {
    static_assert(kLanes == 4, "one 64-bit stream per lane of a 256-bit vector");
    alignas(32) uint64_t words[4][kLanes];
    for (int w = 0; w < 4; ++w)
        for (int lane = 0; lane < kLanes; ++lane) words[w][lane] = gen[lane].word(w);
    s0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(words[0]));
    s1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(words[1]));
    s2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(words[2]));
    s3 = _mm256_load_si256(reinterpret_cast<const __m256i*>(words[3]));
}

// The first two exchange passes over eight trials' scores d[1..n] (o: the runner numbers),
// exactly as ExchangePassBranchless selects, and their first two places counted. Shared by
// both vector paths.
__attribute__((target("avx2"), always_inline)) inline void CountFirstTwo(__m256* d, __m256* o, int n,
                                                                          Counts& counts) {
    __m256 best = d[1], who = o[1];
    for (int k = 2; k <= n; ++k) {
        const __m256 exchange = _mm256_cmp_ps(best, d[k], _CMP_LT_OQ);
        const __m256 dk = d[k], ok = o[k];
        d[k] = _mm256_blendv_ps(dk, best, exchange);
        o[k] = _mm256_blendv_ps(ok, who, exchange);
        best = _mm256_blendv_ps(best, dk, exchange);
        who = _mm256_blendv_ps(who, ok, exchange);
    }
    const __m256i firsts = _mm256_cvttps_epi32(who);
    best = d[2];
    who = o[2];
    for (int k = 3; k <= n; ++k) {
        const __m256 exchange = _mm256_cmp_ps(best, d[k], _CMP_LT_OQ);
        best = _mm256_blendv_ps(best, d[k], exchange);
        who = _mm256_blendv_ps(who, o[k], exchange);
    }
    alignas(32) int32_t cells[2 * kLanes];
    const __m256i cell = _mm256_add_epi32(_mm256_mullo_epi32(firsts, _mm256_set1_epi32(Counts::kStride)),
                                          _mm256_cvttps_epi32(who));
    _mm256_store_si256(reinterpret_cast<__m256i*>(cells), cell);
    for (int lane = 0; lane < 2 * kLanes; ++lane) counts.add(cells[lane]);
}

// The same trials, kLanes at once: lane i of every vector is the trial of stream i. The
// draw is the same sequence of double operations as DrawScore (no fused multiply-add),
// and the two passes select exactly as ExchangePassBranchless does.
template <bool kPlain>
__attribute__((target("avx2"))) void TrialsAvx2(const Field& f, Generator (&gen)[kLanes],
                                                 Counts& counts, float* lastScores) {
    const int n = f.n;
    __m256i s0, s1, s2, s3;
    LoadStreams(gen, s0, s1, s2, s3);
    // The top 24 bits as a double: set under the exponent of 2^52, then 2^52 taken away.
    const __m256i exponent52 = _mm256_set1_epi64x(0x4330000000000000ll);
    const __m256d two52 = _mm256_set1_pd(0x1.0p52);
    const __m256d step = _mm256_set1_pd(0x1.0p-24);
    const __m256d half = _mm256_set1_pd(0.5);

    __m256d low[kMaxRunners + 1], span[kMaxRunners + 1];
    for (int j = 1; j <= n; ++j) {
        low[j] = _mm256_set1_pd(f.low[j]);
        // span x (k x 2^-24) is (span x 2^-24) x k, rounded once either way.
        span[j] = _mm256_set1_pd(kPlain ? f.span[j] * 0x1.0p-24 : f.span[j]);
    }
    // The two passes run over two groups of trials at once, eight singles to a vector: the
    // scores are whole numbers a single holds, and the passes are chains of dependent
    // selections, so eight trials per chain halve their cost.
    static_assert(kTrials % (2 * kLanes) == 0);
    __m256 number8[kMaxRunners + 1];
    for (int j = 1; j <= n; ++j) number8[j] = _mm256_set1_ps(float(j));
    __m128 scores[2][kMaxRunners + 1];
    __m256 d[kMaxRunners + 1], o[kMaxRunners + 1];
    for (int pair = 0; pair < kTrials / (2 * kLanes); ++pair) {
        for (int g = 0; g < 2; ++g) {
            for (int j = 1; j <= n; ++j) {
                const __m256i sum = _mm256_add_epi64(s0, s3);
                const __m256i bits = _mm256_add_epi64(
                    _mm256_or_si256(_mm256_slli_epi64(sum, 23), _mm256_srli_epi64(sum, 41)), s0);
                const __m256i t = _mm256_slli_epi64(s1, 17);
                s2 = _mm256_xor_si256(s2, s0);
                s3 = _mm256_xor_si256(s3, s1);
                s1 = _mm256_xor_si256(s1, s2);
                s0 = _mm256_xor_si256(s0, s3);
                s2 = _mm256_xor_si256(s2, t);
                s3 = _mm256_or_si256(_mm256_slli_epi64(s3, 45), _mm256_srli_epi64(s3, 19));

                const __m256i top = _mm256_or_si256(_mm256_srli_epi64(bits, 40), exponent52);
                const __m256d k = _mm256_sub_pd(_mm256_castsi256_pd(top), two52);
                const __m256d u = kPlain ? k : _mm256_mul_pd(k, step);
                const __m256d x = _mm256_add_pd(_mm256_mul_pd(span[j], u), low[j]);
                const __m256d draw = _mm256_cvtps_pd(_mm256_cvtpd_ps(x));
                const __m256d whole = _mm256_round_pd(_mm256_add_pd(draw, half),
                                                      _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
                scores[g][j] = _mm256_cvtpd_ps(whole);
            }
        }
        for (int j = 1; j <= n; ++j) {
            d[j] = _mm256_set_m128(scores[1][j], scores[0][j]);
            o[j] = number8[j];
        }
        if (pair == kTrials / (2 * kLanes) - 1) {   // lane 3 of the second group: the last trial
            alignas(16) float lane[kLanes];
            for (int j = 1; j <= n; ++j) {
                _mm_store_ps(lane, scores[1][j]);
                lastScores[j] = lane[kLanes - 1];
            }
        }

        CountFirstTwo(d, o, n, counts);
    }
}

// GCC 12's AVX-512 headers leave the unused merge source of an instruction undefined on
// purpose, and then warn about it where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The same trials with AVX-512: the streams step with one-instruction rotations and
// three-way exclusive ors, and the draws of both groups of trials become scores together,
// eight lanes of doubles at once. Every arithmetic operation and its order is the AVX2 path's.
template <bool kPlain>
__attribute__((target("avx512f,avx512vl"))) void TrialsAvx512(const Field& f, Generator (&gen)[kLanes],
                                                              Counts& counts, float* lastScores) {
    const int n = f.n;
    __m256i s0, s1, s2, s3;
    LoadStreams(gen, s0, s1, s2, s3);
    constexpr int kXor3 = 0x96;   // a ^ b ^ c
    const __m512i exponent52 = _mm512_set1_epi64(0x4330000000000000ll);
    const __m512d two52 = _mm512_set1_pd(0x1.0p52);
    const __m512d step = _mm512_set1_pd(0x1.0p-24);
    const __m512d half = _mm512_set1_pd(0.5);

    __m512d low[kMaxRunners + 1], span[kMaxRunners + 1];
    __m256 number8[kMaxRunners + 1];
    for (int j = 1; j <= n; ++j) {
        low[j] = _mm512_set1_pd(f.low[j]);
        span[j] = _mm512_set1_pd(kPlain ? f.span[j] * 0x1.0p-24 : f.span[j]);
        number8[j] = _mm256_set1_ps(float(j));
    }
    static_assert(kTrials % (2 * kLanes) == 0);
    __m256i bits[2][kMaxRunners + 1];
    __m256 d[kMaxRunners + 1], o[kMaxRunners + 1];
    for (int pair = 0; pair < kTrials / (2 * kLanes); ++pair) {
        for (int g = 0; g < 2; ++g) {
            for (int j = 1; j <= n; ++j) {
                bits[g][j] = _mm256_add_epi64(_mm256_rol_epi64(_mm256_add_epi64(s0, s3), 23), s0);
                const __m256i t = _mm256_slli_epi64(s1, 17);
                const __m256i s3x = _mm256_xor_si256(s3, s1);
                const __m256i s2x = _mm256_ternarylogic_epi64(s2, s0, t, kXor3);
                s1 = _mm256_ternarylogic_epi64(s1, s2, s0, kXor3);
                s0 = _mm256_xor_si256(s0, s3x);
                s2 = s2x;
                s3 = _mm256_rol_epi64(s3x, 45);
            }
        }
        for (int j = 1; j <= n; ++j) {
            // Lanes 0-3 the first group's trials, 4-7 the second's.
            const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(bits[0][j]), bits[1][j], 1);
            const __m512i top = _mm512_or_si512(_mm512_srli_epi64(both, 40), exponent52);
            const __m512d k = _mm512_sub_pd(_mm512_castsi512_pd(top), two52);
            const __m512d u = kPlain ? k : _mm512_mul_pd(k, step);
            const __m512d x = _mm512_add_pd(_mm512_mul_pd(span[j], u), low[j]);
            const __m512d draw = _mm512_cvtps_pd(_mm512_cvtpd_ps(x));
            const __m512d whole = _mm512_roundscale_pd(_mm512_add_pd(draw, half),
                                                       _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            d[j] = _mm512_cvtpd_ps(whole);
            o[j] = number8[j];
        }
        if (pair == kTrials / (2 * kLanes) - 1) {   // lane 3 of the second group: the last trial
            alignas(32) float lane[2 * kLanes];
            for (int j = 1; j <= n; ++j) {
                _mm256_store_ps(lane, d[j]);
                lastScores[j] = lane[2 * kLanes - 1];
            }
        }

        CountFirstTwo(d, o, n, counts);
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

float DrawScore(double low, double span, float u) {
    const double product = span * double(u);
    const float draw = static_cast<float>(product + low);
    return static_cast<float>(std::floor(double(draw) + 0.5));
}

bool CpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool CpuHasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return has;
}

Generator::Generator(uint64_t seed, int lane) {
    // Lane i takes outputs 4i to 4i + 3 of the seed's splitmix64 sequence.
    uint64_t state = seed + uint64_t(4 * lane) * 0x9E3779B97F4A7C15ull;
    for (uint64_t& word : s_) word = SplitMix(state);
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
                  PairCountTable& pairCount, uint64_t seed, DrawPath path) {
    if (n < 2 || n > kMaxRunners) return;

    Field field;
    field.n = n;
    field.plain = true;
    for (int j = 1; j <= n; ++j) {
        field.low[j] = runners(j).minFigure;
        field.span[j] = runners(j).maxFigure - runners(j).minFigure;
        const double lowest = std::fabs(field.low[j]), highest = std::fabs(runners(j).maxFigure);
        const double span = std::fabs(field.span[j]);
        field.plain = field.plain && lowest < 0x1.0p22 && highest < 0x1.0p22 &&
                      (span == 0 || span >= 0x1.0p-990);
    }
    Generator gen[kLanes] = {{seed, 0}, {seed, 1}, {seed, 2}, {seed, 3}};
    Counts counts;
    float last[kMaxRunners + 1];
    if (path == DrawPath::Best) path = CpuHasAvx512() ? DrawPath::Avx512 : CpuHasAvx2() ? DrawPath::Avx2 : DrawPath::Portable;
    if (path == DrawPath::Avx512) {
        if (field.plain)
            TrialsAvx512<true>(field, gen, counts, last);
        else
            TrialsAvx512<false>(field, gen, counts, last);
    } else if (path == DrawPath::Avx2) {
        if (field.plain)
            TrialsAvx2<true>(field, gen, counts, last);
        else
            TrialsAvx2<false>(field, gen, counts, last);
    } else {
        TrialsPortable(field, gen, counts, last);
    }

    counts.addTo(n, winCount, top2Count, pairCount);

    // The last trial sorted in full: its order and scores are left to the caller.
    int16_t o[kMaxRunners + 1];
    for (int j = 1; j <= n; ++j) o[j] = int16_t(j);
    for (int j = 1; j <= n - 1; ++j) ExchangePass(last, o, j, n);
    for (int j = 1; j <= n; ++j) {
        draws(j) = last[j];
        order(j) = o[j];
    }
}

void SimulateRace(const HorseArray& runners, int16_t n, DrawArray& draws,
                  CountArray& winCount, CountArray& top2Count, CountArray& order,
                  PairCountTable& pairCount) {
    SimulateRace(runners, n, draws, winCount, top2Count, order, pairCount, ClockSeed());
}

}  // namespace zenk
