// Rebuilding the three reference tables from five years of results: about 240,000 result
// records (five years of three racecourses a day, 96 days each, 12 races of 14 runners),
// the days' 馬場差, the 1000 most needed days and 500 jockeys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jrdb/tablebuild.h"

namespace {

using namespace zenk::jrdb;

std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

struct History {
    std::vector<Result> results;
    std::vector<DayBias> days;
    NeedList needs;
    std::vector<Jockey> jockeys;
};

const History& FiveYears() {
    static const History h = [] {
        History h;
        static const int kDistances[] = {1200, 1400, 1600, 1800, 2000, 2400};
        for (int year = 2019; year <= 2023; ++year)
            for (int day = 0; day < 96; ++day) {
                const std::string date = std::to_string(year) + Two(1 + day / 8) + Two(1 + day % 8 * 3);
                for (int course = 0; course < 3; ++course) {
                    const int place = 1 + (day / 8 + course * 3) % 10;
                    DayBias bias{place, date, {}, "-3 ", "5  "};
                    for (int race = 1; race <= 12; ++race) {
                        const std::string surface = race % 3 == 0 ? "1" : "2";
                        const int distance = kDistances[(race + day) % 6];
                        const std::string trackBias = race % 4 == 0 ? "   " : std::to_string((day + race) % 21 - 10);
                        bias.races.push_back({race, surface == "1" ? '0' : '1', distance, trackBias});
                        for (int horse = 1; horse <= 14; ++horse) {
                            Result r;
                            r.key.text = Two(place) + std::to_string(year).substr(2) + "11" + Two(race);
                            r.horseNo = Two(horse);
                            r.date = date;
                            r.surface = surface;
                            r.direction = "1";
                            r.inOut = "1";
                            r.distance = std::to_string(distance);
                            r.finish = Two(horse);
                            r.irregular = "0";
                            const int tenths = distance * 6 / 100 + horse + race % 7;
                            r.time = std::to_string(tenths / 600) + std::string(3 - std::to_string(tenths % 600).size(), '0') +
                                     std::to_string(tenths % 600);
                            r.trackBias = trackBias;
                            h.results.push_back(std::move(r));
                        }
                    }
                    h.needs.days.push_back({place, date});
                    h.days.push_back(std::move(bias));
                }
            }
        std::reverse(h.needs.days.begin(), h.needs.days.end());   // the newest first
        for (int place = 1; place <= 10; ++place)
            for (int distance : kDistances) h.needs.courses.push_back({place, '0', distance});
        for (int i = 0; i < 600; ++i) {
            Jockey j;
            j.code = std::to_string(10000 + i);
            j.shortName = "\x95\x90\x96\x4c\x81\x40";   // 武豊 and an ideographic space
            j.name = "\x95\x90\x96\x4c";
            h.jockeys.push_back(std::move(j));
        }
        return h;
    }();
    return h;
}

void BM_RebuildTablesFromFiveYears(benchmark::State& state) {
    const History& h = FiveYears();
    size_t kijunSize = 0, zenkSize = 0;
    for (auto _ : state) {
        KijunBuilder kijun;
        for (const Result& r : h.results) kijun.add(r);
        std::vector<std::u16string> thin;
        const std::string kijunBytes = kijun.build("", h.needs, thin);
        const std::string zenkBytes = BuildZenk(h.days, h.needs, kijunBytes);
        kijunSize = kijunBytes.size();
        zenkSize = zenkBytes.size();
        benchmark::DoNotOptimize(BuildKisyu(h.jockeys));
    }
    state.counters["results"] = double(h.results.size());
    state.counters["kijun"] = double(kijunSize / 20);
    state.counters["zenk"] = double(zenkSize / 36);
}
BENCHMARK(BM_RebuildTablesFromFiveYears)->Unit(benchmark::kMillisecond);

}  // namespace
