#include "results/raceresult.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <unordered_map>

#include "jrdb/formaterror.h"
#include "jrdb/layout.h"
#include "jrdb/parse.h"
#include "store/store.h"

namespace zenk::results {

namespace {

namespace L = jrdb::layout;

std::string_view Trimmed(std::string_view s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A number written in digits, padded with spaces on either side; nothing when blank or
// anything else.
std::optional<long> Digits(std::string_view field) {
    const std::string_view t = Trimmed(field);
    if (t.empty() || t.size() > 9) return std::nullopt;
    long n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool Blank(std::string_view field) { return Trimmed(field).empty(); }

[[noreturn]] void BadSlot(const char16_t* what, std::string_view bytes) {
    throw jrdb::FormatError(0, std::u16string(u"払戻情報 (HJC) の") + what + u"が数字ではありません: \"" +
                                   FromSjis(bytes) + u"\"");
}

bool Contains(const std::vector<int>& horses, int horse) {
    return std::find(horses.begin(), horses.end(), horse) != horses.end();
}

// The pairs that won 馬連 by the finishing order: two or more tied for first pair among
// themselves; else the winner with each horse (tied or not) in second.
bool PairWon(const RaceResult& race, int a, int b) {
    if (race.first.size() >= 2) return Contains(race.first, a) && Contains(race.first, b);
    if (race.first.size() != 1) return false;
    const int w = race.first.front();
    return (a == w && Contains(race.second, b)) || (b == w && Contains(race.second, a));
}

const Runner* RunnerOf(const RaceResult& race, int horse) {
    for (const Runner& r : race.runners)
        if (r.horseNo == horse) return &r;
    return nullptr;
}

bool Scratched(const RaceResult& race, int horse) {
    const Runner* r = RunnerOf(race, horse);
    return r && r->scratched();
}

long WinYen(const Payouts& p, int horse) {
    for (const Payouts::Win& w : p.win)
        if (w.horseNo == horse) return w.yen;
    return 0;
}

long PairYen(const Payouts& p, int a, int b) {
    if (a > b) std::swap(a, b);
    for (const Payouts::Pair& q : p.quinella)
        if (q.a == a && q.b == b) return q.yen;
    return 0;
}

constexpr long kRefund = 100;

}  // namespace

Payouts ReadPayouts(std::string_view record) {
    namespace H = L::hjc;
    // The length, and the race key's form, as the importer checks them.
    jrdb::ReadPayout(record);
    Payouts p;
    for (int k = 1; k <= H::kWinSlots; ++k) {
        const std::string_view horse = H::WinHorse(k).of(record), yen = H::WinYen(k).of(record);
        if (Blank(horse) && Blank(yen)) continue;
        const std::optional<long> h = Digits(horse), y = Digits(yen);
        if (!h) BadSlot(u"単勝の馬番", horse);
        if (!y) BadSlot(u"単勝の払戻金", yen);
        p.win.push_back({int(*h), *y});
    }
    for (int k = 1; k <= H::kQuinellaSlots; ++k) {
        const std::string_view horses = H::QuinellaHorses(k).of(record), yen = H::QuinellaYen(k).of(record);
        if (Blank(horses) && Blank(yen)) continue;
        const std::optional<long> a = Digits(horses.substr(0, 2)), b = Digits(horses.substr(2, 2)), y = Digits(yen);
        if (!a || !b) BadSlot(u"馬連の馬番組合せ", horses);
        if (!y) BadSlot(u"馬連の払戻金", yen);
        p.quinella.push_back({int(std::min(*a, *b)), int(std::max(*a, *b)), *y});
    }
    return p;
}

namespace {

Runner ReadRunner(std::string_view sedRecord) {
    const jrdb::Result r = jrdb::ReadResult(sedRecord);
    Runner runner;
    runner.horseNo = int(Digits(r.horseNo).value_or(0));
    runner.irregular = Blank(r.irregular) ? '0' : r.irregular.front();
    // A scratched runner has no place, whatever 着順 holds.
    runner.finish = runner.scratched() ? 0 : int(Digits(r.finish).value_or(0));
    runner.popularity = int(Digits(r.popularity).value_or(0));
    runner.odds = std::strtod(std::string(Trimmed(r.odds)).c_str(), nullptr);
    return runner;
}

RaceResult RaceOfKey(std::string_view raceKey) {
    RaceResult race;
    race.raceKey = std::string(raceKey);
    if (raceKey.size() == size_t(L::kRaceKey.len)) race.raceNo = int(Digits(L::kRace.of(raceKey)).value_or(0));
    return race;
}

// The places and the favourite from runners already in horse-number order.
void Place(RaceResult& race) {
    for (const Runner& r : race.runners) {
        if (r.finish == 1) race.first.push_back(r.horseNo);
        if (r.finish == 2) race.second.push_back(r.horseNo);
        if (r.finish == 3) race.third.push_back(r.horseNo);
        if (r.popularity == 1 && !r.scratched() && race.favourite == 0) race.favourite = r.horseNo;
    }
}

// The places and the favourite, once every runner is in.
void Settle(RaceResult& race, const std::optional<std::string_view>& hjcRecord) {
    std::sort(race.runners.begin(), race.runners.end(),
              [](const Runner& a, const Runner& b) { return a.horseNo < b.horseNo; });
    Place(race);
    if (hjcRecord) race.payouts = ReadPayouts(*hjcRecord);
}

// SQLite's CAST(horse_no AS INTEGER): the leading number, 0 without one.
long CastInteger(std::string_view text) { return std::strtol(std::string(text).c_str(), nullptr, 10); }

}  // namespace

RaceResult ReadRaceResult(std::string_view raceKey, const std::vector<std::string>& sedRecords,
                          const std::optional<std::string>& hjcRecord) {
    RaceResult race = RaceOfKey(raceKey);
    for (const std::string& line : sedRecords) race.runners.push_back(ReadRunner(line));
    Settle(race, hjcRecord ? std::optional<std::string_view>(*hjcRecord) : std::nullopt);
    return race;
}

std::vector<RaceResult> MeetingResults(Store& store, const MeetingId& meeting) {
    // Every race as of one state of the store: an import committing a file meanwhile would
    // give the first races without it and the rest with it.
    const Store::Snapshot reading(store);
    std::vector<std::string> lines = store.programLines(meeting);
    // Without a programme the races are those the results name (one line each, by race key).
    if (lines.empty()) lines = store.raceLinesOn(meeting.place, meeting.date);
    std::vector<RaceResult> out;
    for (const std::string& line : lines) {
        const std::string key(L::kRaceKey.of(line));
        out.push_back(ReadRaceResult(key, store.resultLines(key), store.payoutLine(key)));
    }
    return out;
}

namespace {

// Races read from their records, in a few statements over the period: the way for many
// races at once.
void ReadRecordsBetween(Store& store, std::string_view from, std::string_view to,
                        const std::unordered_map<std::string, RaceResult*>& wanted) {
    // The runners in the order MeetingResults reads them (by horse number as a number,
    // then as written), so that both settle alike.
    struct Read {
        long cast;
        std::string horseNo;
        Runner runner;
    };
    std::unordered_map<RaceResult*, std::vector<Read>> runners;
    std::unordered_map<RaceResult*, std::string> payouts;
    std::string key;
    store.forEachRaceResultBetween(from, to, [&](const Store::RaceLine& l) {
        key.assign(l.raceKey);
        auto it = wanted.find(key);
        if (it != wanted.end())
            runners[it->second].push_back({CastInteger(l.horseNo), std::string(l.horseNo), ReadRunner(l.line)});
    });
    store.forEachPayoutBetween(from, to, [&](const Store::RaceLine& l) {
        key.assign(l.raceKey);
        auto it = wanted.find(key);
        if (it != wanted.end()) payouts[it->second] = std::string(l.line);
    });
    for (const auto& [raceKey, race] : wanted) {
        if (auto it = runners.find(race); it != runners.end()) {
            std::vector<Read>& read = it->second;
            std::sort(read.begin(), read.end(), [](const Read& a, const Read& b) {
                return a.cast != b.cast ? a.cast < b.cast : a.horseNo < b.horseNo;
            });
            for (const Read& r : read) race->runners.push_back(r.runner);
        }
        auto p = payouts.find(race);
        Settle(*race, p == payouts.end() ? std::nullopt : std::optional<std::string_view>(p->second));
    }
}

}  // namespace

// The runners in horse-number order (horse, place, 異常区分 as a byte, popularity, odds
// exactly), then the payouts: "-" for none, else the 単勝 and 馬連 slots.
std::string OutcomeBody(const RaceResult& race) {
    std::string out = "1 " + std::to_string(race.runners.size());
    char odds[40];
    for (const Runner& r : race.runners) {
        // The shortest text that reads back as the same double.
        const std::to_chars_result end = std::to_chars(odds, odds + sizeof odds, r.odds);
        out += ' ' + std::to_string(r.horseNo) + ' ' + std::to_string(r.finish) + ' ' +
               std::to_string(int(static_cast<unsigned char>(r.irregular))) + ' ' + std::to_string(r.popularity) +
               ' ' + std::string(odds, end.ptr);
    }
    if (!race.payouts) return out + " -";
    out += " P " + std::to_string(race.payouts->win.size());
    for (const Payouts::Win& w : race.payouts->win) out += ' ' + std::to_string(w.horseNo) + ' ' + std::to_string(w.yen);
    out += ' ' + std::to_string(race.payouts->quinella.size());
    for (const Payouts::Pair& q : race.payouts->quinella)
        out += ' ' + std::to_string(q.a) + ' ' + std::to_string(q.b) + ' ' + std::to_string(q.yen);
    return out;
}

bool ReadOutcome(std::string_view body, RaceResult& race) {
    const char* at = body.data();
    const char* const end = body.data() + body.size();
    auto word = [&]() -> std::string_view {
        while (at < end && *at == ' ') ++at;
        const char* b = at;
        while (at < end && *at != ' ') ++at;
        return {b, size_t(at - b)};
    };
    bool ok = true;
    auto number = [&](long lo, long hi) -> long {
        const std::string_view w = word();
        long n = 0;
        auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
        if (ec != std::errc() || p != w.data() + w.size() || n < lo || n > hi) ok = false;
        return n;
    };
    constexpr long kMany = 1'000'000'000;
    if (word() != "1") return false;
    const long n = number(0, 99);
    if (!ok) return false;
    race.runners.assign(size_t(n), {});
    for (Runner& r : race.runners) {
        r.horseNo = int(number(0, kMany));
        r.finish = int(number(0, kMany));
        r.irregular = char(number(0, 255));
        r.popularity = int(number(0, kMany));
        const std::string_view w = word();
        auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), r.odds);
        if (ec != std::errc() || p != w.data() + w.size()) ok = false;
    }
    const std::string_view mark = word();
    if (mark == "P") {
        Payouts p;
        p.win.resize(size_t(number(0, 99)));
        for (Payouts::Win& w : p.win) {
            if (!ok) return false;
            w.horseNo = int(number(0, kMany));
            w.yen = number(0, kMany);
        }
        if (!ok) return false;
        p.quinella.resize(size_t(number(0, 99)));
        for (Payouts::Pair& q : p.quinella) {
            if (!ok) return false;
            q.a = int(number(0, kMany));
            q.b = int(number(0, kMany));
            q.yen = number(0, kMany);
        }
        race.payouts = std::move(p);
    } else if (mark != "-") {
        return false;
    }
    if (!ok || !word().empty()) return false;
    Place(race);
    return true;
}

std::map<MeetingId, std::vector<RaceResult>> ResultsBetween(Store& store, std::string_view from, std::string_view to) {
    std::map<MeetingId, std::vector<RaceResult>> out;
    std::vector<RaceResult*> read;   // from the records, their outcomes to be kept
    {
        const Store::Snapshot reading(store);   // one state of the store, its lock taken once
        store.forEachRaceBetween(from, to, [&](const Store::RaceOf& r) {
            out[MeetingId{std::string(r.date), std::string(r.place)}].push_back(RaceOfKey(r.raceKey));
        });
        std::unordered_map<std::string, RaceResult*> missing;
        for (auto& [id, races] : out)
            for (RaceResult& race : races) missing[race.raceKey] = &race;
        const size_t races = missing.size();
        std::string key;
        store.forEachOutcomeBetween(from, to, [&](std::string_view raceKey, std::string_view body) {
            key.assign(raceKey);
            auto it = missing.find(key);
            if (it == missing.end()) return;
            RaceResult race = RaceOfKey(raceKey);
            if (!ReadOutcome(body, race)) return;   // not one: read from the records again
            *it->second = std::move(race);
            missing.erase(it);
        });
        for (const auto& [raceKey, race] : missing) read.push_back(race);
        // A few races (results or payouts stored since): each by its key; many: all at once.
        if (missing.size() * 8 <= races) {
            for (RaceResult* race : read)
                *race = ReadRaceResult(race->raceKey, store.resultLines(race->raceKey), store.payoutLine(race->raceKey));
        } else if (!missing.empty()) {
            ReadRecordsBetween(store, from, to, missing);
        }
    }
    std::vector<std::pair<std::string, std::string>> outcomes;
    for (const RaceResult* race : read) outcomes.push_back({race->raceKey, OutcomeBody(*race)});
    try {
        store.putOutcomes(outcomes);
    } catch (const StoreError&) {
        // Only a shortcut for the next read: the results stand without it.
    }
    return out;
}

bool Refunded(const RaceResult& race, std::initializer_list<int> horses) {
    if (!race.runners.empty() && race.isVoid()) return true;
    for (int h : horses)
        if (Scratched(race, h)) return true;
    return false;
}

bool FavouriteWon(const RaceResult& race) { return race.favourite && Contains(race.first, race.favourite); }

RaceScore Score(const RaceResult& race, const Picks& picks) {
    RaceScore s;
    const bool predicted = picks.pick != 0 || !picks.pairs.empty();
    if (!predicted) return s;
    s.pairsStaked = int(picks.pairs.size());
    const bool ran = !race.runners.empty();

    const bool pickScratched = Scratched(race, picks.pick);
    if (picks.pick != 0 && !pickScratched) {
        s.pickWon = Contains(race.first, picks.pick);
        s.pickTop3 = s.pickWon || Contains(race.second, picks.pick) || Contains(race.third, picks.pick);
    }
    for (size_t i = 0; i < picks.pairs.size(); ++i) {
        const auto [a, b] = picks.pairs[i];
        if (Scratched(race, a) || Scratched(race, b) || !PairWon(race, a, b)) continue;
        if (i == 0) s.pairWon = true;
        s.pairsWon = true;
    }

    if (!ran || !race.payouts) return s;
    const Payouts& p = *race.payouts;
    if (picks.pick != 0)
        s.winPayout = Refunded(race, {picks.pick}) ? kRefund : s.pickWon ? WinYen(p, picks.pick) : 0;
    long pairs = 0;
    for (const auto& [a, b] : picks.pairs)
        pairs += Refunded(race, {a, b}) ? kRefund : PairWon(race, a, b) ? PairYen(p, a, b) : 0;
    s.pairPayouts = pairs;
    return s;
}

}  // namespace zenk::results
