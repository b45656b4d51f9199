#include "import/rebuild.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "base/racecourse.h"
#include "jrdb/layout.h"
#include "jrdb/parse.h"
#include "jrdb/tablebuild.h"
#include "store/store.h"
#include "text/numbers.h"

namespace zenk::jrdb {

namespace {

constexpr size_t kZenkCapacity = 1000;   // entries ZENK.DAT's loader takes
constexpr size_t kNeedWindow = 150;      // the newest meetings whose needs come first (about 50 days)

// What is needed, each thing with the date of the newest meeting that needs it: the
// newest needs first; among equals, `before` first, then in key order.
template <class Key, class Before = std::less<>>
std::vector<Key> ByNeed(const std::map<Key, std::string>& newest, Before before = {}) {
    std::vector<std::pair<std::string, Key>> order;
    order.reserve(newest.size());
    for (const auto& [key, date] : newest) order.emplace_back(date, key);
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : before(a.second, b.second);
    });
    std::vector<Key> out;
    out.reserve(order.size());
    for (auto& [date, key] : order) out.push_back(std::move(key));
    return out;
}

template <class Key>
void Need(std::map<Key, std::string>& newest, Key key, const std::string& by) {
    auto [it, added] = newest.try_emplace(std::move(key), by);
    if (!added && it->second < by) it->second = by;
}

NeedList CollectNeeds(Store& store, const std::vector<MeetingId>& meetings) {
    std::map<DayKey, std::string> days;
    std::map<CourseKey, std::string> courses;
    for (const MeetingId& m : meetings)
        if (int place = PlaceOfCode(m.place)) Need(days, DayKey{place, m.date}, m.date);
    auto need = [&](const Store::NeededRun& run) {
        int place = PlaceOfCode(run.place);
        if (!place || run.track.size() < 3) return;
        const std::string by(run.neededBy);
        Need(days, DayKey{place, std::string(run.date)}, by);
        char surface = RaceSurface(run.track.substr(0, 1), run.track.substr(1, 1), run.track.substr(2, 1));
        int distance = int(Val(run.distance));
        if (surface != '-' && distance > 0) Need(courses, CourseKey{place, surface, distance}, by);
    };
    // The newest meetings' past runs come first. Looking through years of meetings for
    // what older ones need would cost more than it gives: the days left in ZENK.DAT go
    // to the latest days run, which are what an older meeting's runners ran on as well.
    store.forEachNeededRun(meetings.size() > kNeedWindow ? meetings[kNeedWindow - 1].date : "", need);
    if (days.size() < kZenkCapacity)
        for (const MeetingId& d : store.resultDays())
            if (int place = PlaceOfCode(d.place)) Need(days, DayKey{place, d.date}, std::string());
    // Days newest first among equals: a meeting's own day and its latest runs come first.
    std::vector<DayKey> dayOrder = ByNeed(days, [](const DayKey& a, const DayKey& b) { return a.date > b.date; });
    return NeedList{ByNeed(courses), std::move(dayOrder)};
}

std::vector<Jockey> JockeysByNeed(Store& store, const std::vector<MeetingId>& meetings) {
    std::vector<Jockey> out;
    std::set<std::string> seen;
    for (const std::string& code :
         store.meetingJockeyCodes(meetings.size() > kNeedWindow ? meetings[kNeedWindow - 1].date : "")) {
        if (!seen.insert(code).second) continue;
        if (std::optional<std::string> line = store.jockeyLine(code))
            out.push_back(ReadJockey(*line));
        else
            out.push_back(Jockey{"", code, "", ""});   // no record: a blank short name
    }
    store.forEachJockeyLine([&](std::string_view line) {
        Jockey j = ReadJockey(line);
        if (seen.insert(j.code).second) out.push_back(std::move(j));
    });
    return out;
}

}  // namespace

DayBias DayOf(Store& store, const DayKey& day) {
    char code[3];
    std::snprintf(code, sizeof code, "%02d", day.place);
    const std::vector<std::string> lines = store.raceLinesOn(code, day.date);
    return DayOf(store, day, std::vector<std::string_view>(lines.begin(), lines.end()));
}

DayBias DayOf(Store& store, const DayKey& day, const std::vector<std::string_view>& results) {
    char code[3];
    std::snprintf(code, sizeof code, "%02d", day.place);
    DayBias out{day.place, day.date, {}, "", ""};
    std::set<int> seen;
    for (std::string_view line : results) {
        Result r = ReadResult(line);
        int raceNo = int(Val(r.key.race()));
        if (!seen.insert(raceNo).second) continue;   // a race run again under another key
        out.races.push_back(
            DayRace{raceNo, RaceSurface(r.surface, r.direction, r.inOut), int(Val(r.distance)), r.trackBias});
    }
    if (out.races.empty())
        for (const std::string& line : store.programLines(MeetingId{day.date, code})) {
            Program p = ReadProgram(line);
            out.races.push_back(DayRace{int(Val(p.key.race())), RaceSurface(p.surface, p.direction, p.inOut),
                                        int(Val(p.distance)), ""});
        }
    if (std::optional<std::string> line = store.dayLine(code, day.date)) {
        MeetingDay d = ReadMeetingDay(*line);
        out.turfForecast = d.turfBias;
        out.dirtForecast = d.dirtBias;
    }
    return out;
}

RebuiltTables RebuildTables(Store& store, std::string_view existingKijun) {
    RebuiltTables out;
    const std::vector<MeetingId> meetings = store.meetings();   // newest first
    NeedList needs = CollectNeeds(store, meetings);

    KijunBuilder kijun;
    store.forEachWinnerLine([&](std::string_view line) { kijun.add(ReadResult(line)); });
    out.kijun = kijun.build(existingKijun, needs, out.thin);

    // ZENK.DAT holds 1000 days; the days beyond are not read.
    std::vector<DayBias> days;
    for (size_t i = 0; i < needs.days.size() && i < kZenkCapacity; ++i) days.push_back(DayOf(store, needs.days[i]));
    out.zenk = BuildZenk(days, needs, out.kijun);

    out.kisyu = BuildKisyu(JockeysByNeed(store, meetings));
    return out;
}

}  // namespace zenk::jrdb
