#include "backtest/history.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/racecourse.h"
#include "folder/appfolder.h"
#include "folder/names.h"
#include "jrdb/parse.h"
#include "store/store.h"
#include "text/numbers.h"

namespace zenk::backtest {

std::string FallbackKijun(const std::string& appFolder, Store& store) {
    const AppFolder folder(appFolder);
    if (std::optional<std::string> kept = folder.readTable(std::string(kKijunTable) + kKeptTableExtension))
        return *kept;
    if (!store.writtenTable(kKijunTable)) return folder.readTable(kKijunTable).value_or("");
    return "";
}

std::string_view History::Arena::add(std::string_view bytes) {
    // Blocks of 16 MiB: ten years of results are some 170 MB of lines.
    constexpr size_t kBlock = size_t(16) << 20;
    if (blocks_.empty() || used_ + bytes.size() > size_) {
        size_ = std::max(kBlock, bytes.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size_));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::copy(bytes.begin(), bytes.end(), at);
    used_ += bytes.size();
    return {at, bytes.size()};
}

History::History(Store& store, std::string fallbackKijun, const std::vector<std::string>& months) {
    // Read as they lie in the file, then put in the order of their keys (race key, horse
    // number), the order the days' races and the standard times were always fed in.
    struct Row {
        std::string raceKey, horseNo;
        std::string_view resultKey, line;
    };
    std::vector<Row> rows;
    store.forEachStoredResult([&](const Store::StoredResult& r) {
        rows.push_back(Row{std::string(r.raceKey), std::string(r.horseNo), lines_.add(r.resultKey), lines_.add(r.line)});
    });
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (int c = a.raceKey.compare(b.raceKey)) return c < 0;
        return a.horseNo < b.horseNo;
    });
    results_.reserve(rows.size());

    std::vector<jrdb::Result> winners;
    std::set<std::pair<jrdb::DayKey, int>> racesSeen;
    for (const Row& row : rows) {
        results_.try_emplace(row.resultKey, StoredResult{row.resultKey, row.line});
        jrdb::Result r = jrdb::ReadResult(row.line);
        const int place = PlaceOfCode(r.key.place());
        if (!place || r.date.size() != 8) continue;
        const jrdb::DayKey day{place, r.date};
        const int raceNo = int(Val(r.key.race()));
        if (racesSeen.insert({day, raceNo}).second) {
            jrdb::DayBias& d = days_[day];
            d.place = place;
            d.date = r.date;
            d.races.push_back(jrdb::DayRace{raceNo, jrdb::RaceSurface(r.surface, r.direction, r.inOut),
                                            int(Val(r.distance)), r.trackBias});
        }
        if (jrdb::IsWinner(r)) winners.push_back(std::move(r));
    }
    // KAB's forecast stands in for a surface none of whose races has SED's 馬場差.
    for (auto& [key, d] : days_) {
        bool turf = false, dirt = false;
        for (const jrdb::DayRace& r : d.races) {
            const bool measured = jrdb::TrackBiasTenths(r.bias).has_value();
            turf = turf || (r.surface == '0' && measured);
            dirt = dirt || (r.surface == '1' && measured);
        }
        if (turf && dirt) continue;
        char code[3];
        std::snprintf(code, sizeof code, "%02d", key.place);
        if (std::optional<std::string> line = store.dayLine(code, key.date)) {
            jrdb::MeetingDay kab = jrdb::ReadMeetingDay(*line);
            d.turfForecast = kab.turfBias;
            d.dirtForecast = kab.dirtBias;
        }
    }

    // One table per month, from the results before its first day, fed in date order.
    std::stable_sort(winners.begin(), winners.end(),
                     [](const jrdb::Result& a, const jrdb::Result& b) { return a.date < b.date; });
    std::vector<std::string> order(months);
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    jrdb::KijunBuilder builder;
    size_t fed = 0;
    for (const std::string& month : order) {
        const std::string start = month + "01";
        for (; fed < winners.size() && winners[fed].date < start; ++fed) builder.add(winners[fed]);
        jrdb::KijunBuilder copy = builder;   // build() settles what it holds
        Month& m = months_[month];
        m.kijun = copy.build(fallbackKijun, jrdb::NeedList{}, m.thin);
    }
}

const std::string& History::kijun(std::string_view yyyymm) const { return months_.find(yyyymm)->second.kijun; }

const std::vector<std::u16string>& History::thin(std::string_view yyyymm) const {
    return months_.find(yyyymm)->second.thin;
}

std::optional<History::StoredResult> History::result(std::string_view resultKey) const {
    auto it = results_.find(resultKey);
    return it == results_.end() ? std::nullopt : std::optional<StoredResult>(it->second);
}

const jrdb::DayBias* History::day(const jrdb::DayKey& key) const {
    auto it = days_.find(key);
    return it == days_.end() ? nullptr : &it->second;
}

}  // namespace zenk::backtest
