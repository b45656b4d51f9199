// One whole meeting in process: extraction, tables, rating, simulation and reports, with
// the reports kept in memory. Set beside BM_ExtractMeetingArchive, the extraction alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "folder/reportfiles.h"
#include "input/torikesi.h"
#include "predict/run.h"

namespace fs = std::filesystem;

static void BM_PredictMeeting(benchmark::State& state) {
    std::string tmpl = (fs::temp_directory_path() / "bench-run-XXXXXX").string();
    std::string app = mkdtemp(tmpl.data());
    fs::create_directories(app + "/JraData");
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        fs::copy_file(std::string(ZENK_SAMPLE) + "/" + table, app + "/" + table);
    fs::copy_file(std::string(ZENK_SAMPLE) + "/JraData/9805175.lzh", app + "/JraData/9805175.lzh");

    zenk::SilentHost host;
    zenk::ScratchCollection none;
    auto run = std::make_unique<zenk::RunState>();
    zenk::MemoryReportStore store;
    zenk::RunOptions options;
    options.seed = 1;
    options.store = &store;
    for (auto _ : state) {
        zenk::RunSummary s = zenk::RunPrediction(*run, app, u"9805175", host, none, options);
        if (s.outcome != zenk::RunOutcome::Done) {
            state.SkipWithError("prediction failed");
            break;
        }
    }
    fs::remove_all(app);
}
BENCHMARK(BM_PredictMeeting)->Unit(benchmark::kMillisecond);
