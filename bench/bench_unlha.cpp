// Extraction of one sample meeting archive, as a prediction run does it before reading.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "text.h"
#include "unlha.h"

namespace fs = std::filesystem;

static void BM_ExtractMeetingArchive(benchmark::State& state) {
    std::string tmpl = (fs::temp_directory_path() / "bench-unlha-XXXXXX").string();
    std::string dest = std::string(mkdtemp(tmpl.data())) + "/";
    const std::u16string cmd = zenk::FromUtf8(
        "e -cmn \"" + std::string(ZENK_SAMPLE) + "/JraData/9805175\" \"" + dest + "\"");
    zenk::UnLha unlha;
    for (auto _ : state) {
        unlha.ExecuteCmd(cmd, 0);
        if (unlha.LastError != 0) {
            state.SkipWithError("extraction failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(fs::file_size(dest + "JRA#DEN1.DAT") + fs::file_size(dest + "JRA#UMAJ.DAT")));
    fs::remove_all(dest);
}
BENCHMARK(BM_ExtractMeetingArchive)->Unit(benchmark::kMillisecond);
