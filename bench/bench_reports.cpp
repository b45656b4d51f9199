// The cost of putting a meeting's reports in place durably: ReplaceReports on a real
// report folder (each new report synced before it takes its name, the folders synced
// after the renames), beside the same replacement kept in memory, and the reports of 16
// meetings put in place together as a batch does (ReplaceReportGroup; the time is the
// group's, the items are its meetings). The reports have the size of a sample meeting's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folder/reportfiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kW(815, 'w');
const std::string kK(18652, 'k');

// A fresh pair of report folders, removed at the end.
struct Folders {
    std::string path;
    Folders() {
        std::string tmpl = (fs::temp_directory_path() / "bench-reports-XXXXXX").string();
        path = mkdtemp(tmpl.data());
        fs::create_directories(path + "/WFILE");
        fs::create_directories(path + "/KFILE");
    }
    ~Folders() { fs::remove_all(path); }
};

void Replace(benchmark::State& state, zenk::ReportStore& store, const std::string& folder) {
    const std::string w = folder + "/WFILE/W9805175.dat", k = folder + "/KFILE/K9805175.dab";
    std::u16string error;
    for (auto _ : state)
        if (!zenk::ReplaceReports(store, w, kW, k, kK, error)) {
            state.SkipWithError("replacement failed");
            break;
        }
}

}  // namespace

static void BM_ReplaceReportsOnDisk(benchmark::State& state) {
    Folders folders;
    Replace(state, zenk::DefaultReportStore(), folders.path);
}
BENCHMARK(BM_ReplaceReportsOnDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same steps with the syncs left out: what durability adds is the difference.
static void BM_ReplaceReportsOnDiskWithoutSync(benchmark::State& state) {
    struct NoSync : zenk::ReportStore {
        bool sync(const std::string&, std::string&) override { return true; }
        bool syncFolder(const std::string&, std::string&) override { return true; }
    } store;
    Folders folders;
    Replace(state, store, folders.path);
}
BENCHMARK(BM_ReplaceReportsOnDiskWithoutSync)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ReplaceReportsInMemory(benchmark::State& state) {
    zenk::MemoryReportStore store;
    Replace(state, store, "/nowhere");
}
BENCHMARK(BM_ReplaceReportsInMemory)->Unit(benchmark::kMicrosecond);

// A batch's group of 16 meetings: the time is the group's, items per second its meetings.
static void BM_ReplaceReportGroupOnDisk(benchmark::State& state) {
    Folders folders;
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) {
        const std::string key = std::to_string(9805100 + i);
        names.push_back(folders.path + "/WFILE/W" + key + ".dat");
        names.push_back(folders.path + "/KFILE/K" + key + ".dab");
    }
    for (auto _ : state) {
        std::vector<zenk::ReportReplacement> group;
        for (size_t i = 0; i < names.size(); i += 2) group.push_back({names[i], names[i + 1], kW, kK, {}});
        zenk::ReplaceReportGroup(zenk::DefaultReportStore(), group);
        for (const zenk::ReportReplacement& r : group)
            if (!r.error.empty()) state.SkipWithError("replacement failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 16);
}
BENCHMARK(BM_ReplaceReportGroupOnDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
