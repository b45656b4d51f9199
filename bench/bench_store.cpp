// The results store taking a year of results (SED, about 48,000 records) in one file's
// transaction: into a new store, and again into a store that already holds them (an
// import run a second time, where nothing changes). Goal: at most 3 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "store/store.h"

namespace {

namespace fs = std::filesystem;

// 10 racecourses x 5 回 x 8 日 x 12 races x 10 runners: 48,000 results, each line as long
// as a SED record.
std::vector<zenk::jrdb::Result> YearOfResults() {
    std::vector<zenk::jrdb::Result> year;
    int horse = 0;
    for (int place = 1; place <= 10; ++place)
        for (int kai = 1; kai <= 5; ++kai)
            for (int nichi = 1; nichi <= 8; ++nichi)
                for (int race = 1; race <= 12; ++race)
                    for (int no = 1; no <= 10; ++no) {
                        char key[16], horseNo[8], resultKey[32], date[16];
                        std::snprintf(key, sizeof key, "%02d25%d%d%02d", place, kai, nichi, race);
                        std::snprintf(horseNo, sizeof horseNo, "%02d", no);
                        std::snprintf(date, sizeof date, "2025%02d%02d", (kai - 1) * 2 + 1 + nichi / 5, nichi * 3);
                        std::snprintf(resultKey, sizeof resultKey, "%08d%s", 20000000 + ++horse, date);
                        zenk::jrdb::Result r;
                        r.key.text = key;
                        r.horseNo = horseNo;
                        r.resultKey = resultKey;
                        r.date = date;
                        r.raw = std::string(key) + horseNo + resultKey;
                        r.raw.resize(374, ' ');
                        year.push_back(std::move(r));
                    }
    return year;
}

const std::vector<zenk::jrdb::Result>& Year() {
    static const std::vector<zenk::jrdb::Result> year = YearOfResults();
    return year;
}

void StoreAll(zenk::Store& store) {
    zenk::Store::Transaction t(store);
    for (const zenk::jrdb::Result& r : Year()) benchmark::DoNotOptimize(store.put(r));
    store.noteFile("SED2025.txt", long(Year().size()));
    t.commit();
}

std::string NewFolder() {
    std::string t = (fs::temp_directory_path() / "zenk-bench-store-XXXXXX").string();
    return mkdtemp(t.data());
}

}  // namespace

static void BM_StoreYearOfResults(benchmark::State& state) {
    Year();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = NewFolder();
        state.ResumeTiming();
        {
            zenk::Store store(folder + "/" + zenk::Store::FileName());
            StoreAll(store);
        }
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Year().size()));
}
BENCHMARK(BM_StoreYearOfResults)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_StoreYearOfResultsAgain(benchmark::State& state) {
    const std::string folder = NewFolder();
    zenk::Store store(folder + "/" + zenk::Store::FileName());
    StoreAll(store);
    for (auto _ : state) StoreAll(store);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Year().size()));
    fs::remove_all(folder);
}
BENCHMARK(BM_StoreYearOfResultsAgain)->Unit(benchmark::kMillisecond)->Iterations(3);
