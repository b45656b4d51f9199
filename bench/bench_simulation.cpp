// One full field: the 1000 trials of a race and its ranking.
#include <benchmark/benchmark.h>

#include "predict/simulation.h"
#include "predict/tally.h"

namespace {

zenk::HorseArray FullField() {
    zenk::HorseArray horses;
    for (int j = 1; j <= zenk::kMaxRunners; ++j) {
        horses(j).minFigure = 55.0 + (j * 7) % 13;
        horses(j).maxFigure = horses(j).minFigure + 4.5 + j % 5;
    }
    horses(6).minFigure = horses(6).maxFigure = 0;   // a scratched runner
    return horses;
}

struct Working {
    zenk::DrawArray draws;
    zenk::CountArray order, winCount, top2Count;
    zenk::PairCountTable pairCount;
    zenk::PairCells pairKeys, pairHits;
};

void SimulateFullField(benchmark::State& state, zenk::DrawPath path) {
    const zenk::HorseArray horses = FullField();
    uint64_t seed = 1;
    for (auto _ : state) {
        Working w;
        zenk::SimulateRace(horses, 18, w.draws, w.winCount, w.top2Count, w.order, w.pairCount,
                           seed++, path);
        benchmark::DoNotOptimize(w.winCount);
    }
}

// The path a run takes on this CPU, and the plain one every CPU can take.
void BM_SimulateRace18(benchmark::State& state) { SimulateFullField(state, zenk::DrawPath::Best); }
BENCHMARK(BM_SimulateRace18);
void BM_SimulateRace18Portable(benchmark::State& state) { SimulateFullField(state, zenk::DrawPath::Portable); }
BENCHMARK(BM_SimulateRace18Portable);
// Each vector path on its own, where this CPU has it.
void BM_SimulateRace18Avx2(benchmark::State& state) {
    if (!zenk::CpuHasAvx2()) return state.SkipWithError("no AVX2 on this CPU");
    SimulateFullField(state, zenk::DrawPath::Avx2);
}
BENCHMARK(BM_SimulateRace18Avx2);
void BM_SimulateRace18Avx512(benchmark::State& state) {
    if (!zenk::CpuHasAvx512()) return state.SkipWithError("no AVX-512 on this CPU");
    SimulateFullField(state, zenk::DrawPath::Avx512);
}
BENCHMARK(BM_SimulateRace18Avx512);

void BM_RankResults18(benchmark::State& state) {
    const zenk::HorseArray horses = FullField();
    Working simulated;
    zenk::SimulateRace(horses, 18, simulated.draws, simulated.winCount, simulated.top2Count,
                       simulated.order, simulated.pairCount, 1);
    zenk::RaceTally tally;
    for (auto _ : state) {
        Working w = simulated;
        zenk::RankResults(tally, 18, w.winCount, w.top2Count, w.order, w.pairCount, w.pairKeys,
                          w.pairHits);
        benchmark::DoNotOptimize(tally);
    }
}
BENCHMARK(BM_RankResults18);

}  // namespace
