// Reading and rating one meeting: a 12-race card of 16 runners each, against full
// reference tables whose matching entries stand at the end, where a scan reaches last.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "input/horserecord.h"
#include "input/racecard.h"
#include "input/tableindex.h"
#include "input/tables.h"
#include "predict/horsefile.h"
#include "predict/rating.h"

namespace {

using namespace zenk;

constexpr int kRaces = 12, kRunners = 16;

void Put(std::string& bytes, size_t offset, std::string_view text) { bytes.replace(offset, text.size(), text); }

void PutInt(std::string& bytes, size_t offset, long v, int width) {
    for (int i = 0; i < width; ++i) bytes[offset + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string RaceCard() {
    std::string all;
    for (int r = 1; r <= kRaces; ++r) {
        std::string rec(kRaceCardRecordSize, ' ');
        Put(rec, 0, "05980517" "2" "0517" "2" "1540");
        Put(rec, 6, Two(r));
        Put(rec, 80, "11");
        Put(rec, 86, "016000000000");
        Put(rec, 98, "1600" "11" "E" + std::to_string(kRunners));
        for (size_t f = 0; f < 18; ++f) Put(rec, 168 + 23 * f + 11, "5500123");
        all += rec;
    }
    return all;
}

// Runs at four courses over turf and dirt; every course and day has a correction.
std::string HorseFileBytes() {
    std::string all;
    static const char* kPlaces[] = {"05", "06", "08", "09"};
    for (int h = 0; h < kRaces * kRunners; ++h) {
        std::string rec(kHorseRecordSize, ' ');
        for (size_t k = 0; k < 5; ++k) {
            size_t b = kPastRunOffset + kPastRunSize * k;
            Put(rec, b, kPlaces[(h + k) % 4]);
            Put(rec, b + 2, "98");
            Put(rec, b + 6, Two(int(1 + (h + k) % 12)));
            Put(rec, b + 10, "04" + Two(int(1 + k)));
            Put(rec, b + 17, k % 2 ? "1600" : "1200");
            Put(rec, b + 21, k % 2 ? "23" : "11");
            Put(rec, b + 79, "0");
            Put(rec, b + 80, k % 2 ? "1380" : "1120");
            Put(rec, b + 84, "560");
        }
        all += rec;
    }
    return all;
}

std::string Kijun() {
    std::string all;
    for (int i = 0; i < kMaxKijun; ++i) {
        std::string rec(kKijunRecordSize, '\0');
        const int used = i - (kMaxKijun - 8);   // the four courses' turf and dirt come last
        const int dirt = used >= 4;
        rec[0] = used >= 0 ? "0123"[used % 4] : '9';
        PutInt(rec, 1, used >= 0 ? dirt : 0, 2);
        PutInt(rec, 3, used >= 0 ? (dirt ? 1600 : 1200) : 1000 + i, 2);
        PutInt(rec, 5, dirt ? 980 : 723, 4);
        rec[9] = '1';
        PutInt(rec, 10, dirt ? 975 : 720, 4);
        Put(rec, 14, "980301");
        all += rec;
    }
    return all;
}

std::string Zenk() {
    std::string all;
    for (int i = 0; i < kMaxZenk; ++i) {
        std::string rec(kZenkRecordSize, '\0');
        const int fromEnd = kMaxZenk - 1 - i;   // the meeting's days come last
        rec[0] = fromEnd < 20 ? "0123"[fromEnd % 4] : '9';
        Put(rec, 1, fromEnd < 20 ? "9804" + Two(1 + fromEnd / 4) : "970101");
        PutInt(rec, 7, -2, 2);
        PutInt(rec, 9, 3, 2);
        rec[11] = i % 2 ? '1' : '0';
        for (size_t r = 0; r < 12; ++r) PutInt(rec, 12 + 2 * r, r % 3 ? int(r) : 999, 2);
        all += rec;
    }
    return all;
}

struct Meeting {
    std::string folder;
    Meeting() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zenk-bench-XXXXXX").string();
        folder = mkdtemp(tmpl.data());
        write("JRA#DEN1.DAT", RaceCard());
        write("JRA#UMAJ.DAT", HorseFileBytes());
        write("KIJUN.DAT", Kijun());
        write("ZENK.DAT", Zenk());
        write("KISYU.DAT", "0123甲乙丙\r\n");
    }
    ~Meeting() { std::filesystem::remove_all(folder); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }
};

struct Tables {
    KijunArray kijun;
    ZenkArray zenk;
    KisyuArray kisyu;
    RaceArray races;
    RaceDayArray days;
    HorseArray horses;
};

void BM_LoadTablesAndCard(benchmark::State& state) {
    Meeting m;
    static Tables t;
    SilentHost host;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadKijun(t.kijun, m.folder, "KIJUN.DAT", host));
        benchmark::DoNotOptimize(LoadZenk(t.zenk, m.folder, host));
        benchmark::DoNotOptimize(LoadKisyu(t.kisyu, m.folder, host));
        benchmark::DoNotOptimize(ReadRaceCard(t.races, m.folder, "JRA#DEN1.DAT", t.days));
    }
}
BENCHMARK(BM_LoadTablesAndCard)->Unit(benchmark::kMicrosecond);

// Every race's runners read from the horse file on disk and rated, as a run does;
// argument 1 searches the tables through an index built once after loading them.
void BM_ReadAndRateMeeting(benchmark::State& state) {
    Meeting m;
    static Tables t;
    SilentHost host;
    const int kijunCount = LoadKijun(t.kijun, m.folder, "KIJUN.DAT", host);
    const int zenkCount = LoadZenk(t.zenk, m.folder, host);
    const int races = ReadRaceCard(t.races, m.folder, "JRA#DEN1.DAT", t.days).count;
    const TableIndex index(t.kijun.first(kijunCount), t.zenk.first(zenkCount));
    const LookupTables use{t.kijun.first(kijunCount), t.zenk.first(zenkCount), state.range(0) ? &index : nullptr};
    for (auto _ : state) {
        for (int r = 1; r <= races; ++r) {
            ReadResult res = ReadHorses(t.horses, m.folder, "JRA#UMAJ.DAT", r, t.races, use, host);
            benchmark::DoNotOptimize(res.count);
        }
        benchmark::DoNotOptimize(t.horses(1).minFigure);
    }
    state.counters["figures"] = t.horses(1).figureCount;
    state.counters["warnings"] = host.progress().empty() ? 0 : 1;
}
BENCHMARK(BM_ReadAndRateMeeting)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BuildTableIndex(benchmark::State& state) {
    Meeting m;
    static Tables t;
    SilentHost host;
    const int kijunCount = LoadKijun(t.kijun, m.folder, "KIJUN.DAT", host);
    const int zenkCount = LoadZenk(t.zenk, m.folder, host);
    for (auto _ : state) benchmark::DoNotOptimize(TableIndex(t.kijun.first(kijunCount), t.zenk.first(zenkCount)));
}
BENCHMARK(BM_BuildTableIndex)->Unit(benchmark::kMicrosecond);

// The same from the horse file held in memory: the rating alone.
void BM_RateMeetingInMemory(benchmark::State& state) {
    Meeting m;
    static Tables t;
    SilentHost host;
    const int kijunCount = LoadKijun(t.kijun, m.folder, "KIJUN.DAT", host);
    const int zenkCount = LoadZenk(t.zenk, m.folder, host);
    const int races = ReadRaceCard(t.races, m.folder, "JRA#DEN1.DAT", t.days).count;
    const std::string file = HorseFileBytes();
    const TableIndex index(t.kijun.first(kijunCount), t.zenk.first(zenkCount));
    const LookupTables use{t.kijun.first(kijunCount), t.zenk.first(zenkCount), state.range(0) ? &index : nullptr};
    for (auto _ : state) {
        for (int r = 1; r <= races; ++r)
            benchmark::DoNotOptimize(ReadHorsesFrom(t.horses, {file, u"JRA#UMAJ.DAT"}, r, t.races, use, host).count);
    }
}
BENCHMARK(BM_RateMeetingInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
