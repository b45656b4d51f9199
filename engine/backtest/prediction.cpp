/*
 * Builds what one meeting is predicted from, predicts it race by race, and turns the picks into a
 * compact text form and back. GatherMeeting reads the programme and entries under one snapshot,
 * fetches the runners' past results through History's PastResults, lays out the race card and
 * horse file, and gathers the day-bias bytes with the meeting's own day first. PredictGathered
 * loads those bytes into a RunState and runs each race, keeping ◎, the pairs and every runner's
 * trials. DescribeRaces fills race facts afterwards; Serialize and Deserialize carry the picks
 * without them.
 */
#include "backtest/prediction.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "backtest/history.h"
#include "base/racecourse.h"
#include "input/racecard.h"
#include "input/referencetables.h"
#include "input/torikesi.h"
#include "jrdb/layout.h"
#include "jrdb/meetingfiles.h"
#include "jrdb/parse.h"
#include "predict/runstate.h"
#include "predict/runsteps.h"
#include "text/numbers.h"
#include "text/sjis.h"

namespace zenk::backtest {

namespace {

// The meeting's own day as it stood before its first race: its races from the programme
// and KAB's forecast, never its results.
jrdb::DayBias OwnDay(Store& store, const MeetingId& id, const std::vector<jrdb::MeetingRace>& races) {
    // The results fields are left blank: only the programme's races and KAB's forecast are known
    // before the first race; place is 0 for an unknown racecourse code.
    jrdb::DayBias day{PlaceOfCode(id.place), id.date, {}, "", ""};
    for (const jrdb::MeetingRace& r : races) {
        const jrdb::Program& p = r.program;
        day.races.push_back(jrdb::DayRace{int(Val(p.key.race())), jrdb::RaceSurface(p.surface, p.direction, p.inOut),
                                          int(Val(p.distance)), ""});
    }
    // Without a stored KAB line for the day, both forecasts stay blank.
    if (std::optional<std::string> line = store.dayLine(id.place, id.date)) {
        jrdb::MeetingDay kab = jrdb::ReadMeetingDay(*line);
        day.turfForecast = kab.turfBias;
        day.dirtForecast = kab.dirtBias;
    }
    return day;
}

}  // namespace

MeetingInput GatherMeeting(Store& store, const MeetingId& id, const History& history) {
    MeetingInput in;
    in.id = id;
    in.key = jrdb::ArchiveKey(id.date, id.place);
    const Store::Snapshot reading(store);   // one lock for the meeting's hundreds of reads
    std::vector<jrdb::MeetingRace> races;
    for (const std::string& line : store.programLines(id)) {
        jrdb::MeetingRace race{jrdb::ReadProgram(line), {}};
        for (const std::string& entry : store.entryLines(race.program.key.text))
            race.entries.push_back(jrdb::ReadEntry(entry));
        races.push_back(std::move(race));
    }

    // Past runs are runs before this day; a key naming any other is no past run.
    std::vector<std::string_view> keys;
    for (const jrdb::MeetingRace& race : races)
        for (const jrdb::Entry& e : race.entries) keys.insert(keys.end(), e.previous.begin(), e.previous.end());
    const PastResults::Runs runs = history.past().runsBefore(store, id.date, std::move(keys));
    std::unordered_map<std::string_view, jrdb::Result> results;   // keyed by the lines' own bytes
    for (std::string_view line : runs.lines) {
        jrdb::Result r = jrdb::ReadResult(line);
        // The results map is keyed by views into runs.lines, valid while runs lives here; a
        // repeated key keeps its first result.
        if (r.date < id.date) results.try_emplace(jrdb::layout::sed::kResultKey.of(line), std::move(r));
    }
    // Returns a pointer into results, or null for a key with no past result; BuildMeetingFiles
    // uses it only within this call.
    jrdb::FindResult find = [&](std::string_view key) -> const jrdb::Result* {
        auto it = results.find(key);
        return it == results.end() ? nullptr : &it->second;
    };
    jrdb::MeetingFiles files = jrdb::BuildMeetingFiles(races, find);
    // On a layout failure the input carries only the error; PredictGathered then returns it
    // without running.
    if (!files.ok()) {
        in.error = files.error;
        return in;
    }
    in.files.raceCard = std::move(files.raceCard);
    in.files.horses = std::move(files.horseFile);
    in.files.hasRaceCard = in.files.hasHorses = true;

    // Standard times are chosen by the meeting's month, yyyymm.
    in.kijun = history.kijun(id.date.substr(0, 6));
    // The meeting's own day first, then its runners' days, the newest first.
    jrdb::NeedList needs;
    std::vector<jrdb::DayBias> days;
    // The own day is included only for a known racecourse, so needs.days[0] is the meeting's day
    // exactly when days is non-empty.
    if (PlaceOfCode(id.place)) {
        needs.days.push_back({PlaceOfCode(id.place), id.date});
        days.push_back(OwnDay(store, id, races));
    }
    std::set<jrdb::DayKey> past;
    for (const auto& [key, r] : results)
        if (int place = PlaceOfCode(r.key.place())) past.insert({place, r.date});
    // The past days are pushed in reverse set order, then stable-sorted newest date first, leaving
    // the own day in front; days of the same date keep their reverse set order.
    for (auto it = past.rbegin(); it != past.rend(); ++it) needs.days.push_back(*it);
    std::stable_sort(needs.days.begin() + (days.empty() ? 0 : 1), needs.days.end(),
                     [](const jrdb::DayKey& a, const jrdb::DayKey& b) { return a.date > b.date; });
    // days receives the past days in set order, not in the order of needs.
    for (const jrdb::DayKey& k : past)
        days.push_back(history.past().day(store, k));
    in.zenk = jrdb::BuildZenk(days, needs, in.kijun);
    return in;
}

MeetingPrediction PredictGathered(RunState& s, const MeetingInput& in, uint64_t seed) {
    MeetingPrediction p;
    p.key = in.key;
    if (!in.error.empty()) {
        p.error = in.error;
        return p;
    }
    s.tables = ReferenceTables::FromBytes(in.kijun, in.zenk);
    ::zenk::ReadResult card = ReadRaceCardFrom(s.Races, in.files.raceCard, u"JRA#DEN1.DAT", s.RaceDays);
    // A card that reads but holds no race is an error too, with its own message.
    if (!card.ok() || card.count == 0) {
        p.error = card.ok() ? u"JRA#DEN1.DAT にレースがありません。" : card.error;
        return p;
    }
    s.RaceCount = card.count;
    OpenedMeeting m;
    m.key = FromUtf8(in.key);
    m.files = &in.files;
    RunOptions options;
    options.seed = seed;
    const ScratchCollection none;
    SilentHost host;
    // Working arrays are cleared before the first race and after each one, so every race starts
    // clean.
    s.clearWorkingArrays();
    for (int i = 1; i <= s.RaceCount; ++i) {
        RacePrediction race = PredictRace(s, m, i, none, options, host);
        // One race's error discards the whole meeting's races, not just that race.
        if (!race.error.empty()) {
            p.races.clear();
            p.error = race.error;
            return p;
        }
        RacePicks picks;
        picks.raceNo = s.Races(i).raceNo;
        if (race.predicted) {
            picks.status = RaceStatus::Predicted;
            picks.pick = s.raceTally.winPick(1);
            for (int j = 1; j <= 6; ++j)
                if (int code = s.raceTally.pairCode(j)) picks.pairs.push_back({code / 100, code % 100});
            // After ranking, rank j holds runner order(j) and its wins.
            for (int j = 1; j <= s.HorseCount; ++j) picks.trials.push_back({s.order(j), s.winCount(j)});
            // Sorting the pairs puts the trials in horse-number order.
            std::sort(picks.trials.begin(), picks.trials.end());
        } else {
            // A race not predicted is marked Jump on a jump course and Coverage otherwise.
            picks.status = s.Races(i).courseText == kJumpCourse ? RaceStatus::Jump : RaceStatus::Coverage;
        }
        p.races.push_back(std::move(picks));
        s.clearWorkingArrays();
    }
    return p;
}

void DescribeRaces(Store& store, const MeetingId& meeting, MeetingPrediction& prediction) {
    std::map<int, RaceFacts> byRace;
    for (const std::string& line : store.programLines(meeting)) {
        const jrdb::Program p = jrdb::ReadProgram(line);
        // A repeated race number keeps the last program line read.
        byRace[int(Val(p.key.race()))] = {PlaceOfCode(meeting.place), p.surface, int(Val(p.distance)), p.condition,
                                          p.grade};
    }
    for (RacePicks& r : prediction.races)
        if (auto it = byRace.find(r.raceNo); it != byRace.end()) r.facts = it->second;
}

// One line per race: number, status, ◎, the pairs, the runners' trials.
std::string Serialize(const MeetingPrediction& p) {
    std::ostringstream out;
    // Header is the key and race count, e.g. "2501055 2"; each race then writes number, status,
    // pick, pair count and pairs, trial count and trials, space-separated.
    out << p.key << ' ' << p.races.size() << '\n';
    for (const RacePicks& r : p.races) {
        out << r.raceNo << ' ' << int(r.status) << ' ' << r.pick << ' ' << r.pairs.size();
        for (auto [a, b] : r.pairs) out << ' ' << a << ' ' << b;
        out << ' ' << r.trials.size();
        for (auto [h, t] : r.trials) out << ' ' << h << ' ' << t;
        out << '\n';
    }
    // An error line starts with "E " and follows the races, so it may sit beside zero or more
    // races.
    if (!p.error.empty()) out << "E " << ToUtf8(p.error) << '\n';
    return out.str();
}

bool Deserialize(std::string_view bytes, MeetingPrediction& p) {
    std::istringstream in{std::string(bytes)};
    size_t races = 0;
    // The key is read as one whitespace-free token; more than 99 races is refused.
    if (!(in >> p.key >> races) || races > 99) return false;
    p.races.assign(races, {});
    for (RacePicks& r : p.races) {
        int status = 0;
        size_t n = 0;
        // Status must fall within the three RaceStatus values, pairs within the six
        // PredictGathered keeps, and trials within 18 runners.
        if (!(in >> r.raceNo >> status >> r.pick >> n) || status < 0 || status > 2 || n > 6) return false;
        r.status = RaceStatus(status);
        r.pairs.resize(n);
        for (auto& [a, b] : r.pairs)
            if (!(in >> a >> b)) return false;
        if (!(in >> n) || n > 18) return false;
        r.trials.resize(n);
        for (auto& [h, t] : r.trials)
            if (!(in >> h >> t)) return false;
    }
    std::string mark;
    // Anything after the races must be the error line; any other token makes the bytes invalid.
    if (in >> mark) {
        if (mark != "E") return false;
        std::string rest;
        std::getline(in, rest);
        // getline keeps the space after "E", which substr(1) strips.
        p.error = FromUtf8(rest.empty() ? rest : rest.substr(1));
    }
    return true;
}

}  // namespace zenk::backtest
