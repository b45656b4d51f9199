// Extraction of one sample meeting archive, as a prediction run does it before reading:
// the two data files straight into memory. BM_DecodeMeetingArchive sets the two decoders
// side by side on the same archive (0 libarchive, 1 liblhasa).
#include <benchmark/benchmark.h>

#include <string>

#include "folder/extract.h"

namespace {

const std::string kArchive = std::string(ZENK_SAMPLE) + "/JraData/9805175.lzh";

void Extract(benchmark::State& state, zenk::LzhDecoder decoder) {
    zenk::MeetingFiles files;
    for (auto _ : state) {
        zenk::ExtractResult r = zenk::ExtractMeetingFiles(kArchive, files, decoder);
        if (r.code != zenk::kUnlhaOk || !files.hasRaceCard || !files.hasHorses) {
            state.SkipWithError("extraction failed");
            break;
        }
        benchmark::DoNotOptimize(files.horses.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files.raceCard.size() + files.horses.size()));
}

}  // namespace

static void BM_ExtractMeetingArchive(benchmark::State& state) { Extract(state, zenk::LzhDecoder::Auto); }
BENCHMARK(BM_ExtractMeetingArchive)->Unit(benchmark::kMillisecond);

static void BM_DecodeMeetingArchive(benchmark::State& state) {
    Extract(state, state.range(0) == 0 ? zenk::LzhDecoder::Libarchive : zenk::LzhDecoder::Lhasa);
}
BENCHMARK(BM_DecodeMeetingArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
