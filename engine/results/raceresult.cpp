#include "results/raceresult.h"

#include <algorithm>
#include <cstdlib>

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

RaceResult ReadRaceResult(std::string_view raceKey, const std::vector<std::string>& sedRecords,
                          const std::optional<std::string>& hjcRecord) {
    RaceResult race;
    race.raceKey = std::string(raceKey);
    if (raceKey.size() == size_t(L::kRaceKey.len)) race.raceNo = int(Digits(L::kRace.of(raceKey)).value_or(0));
    for (const std::string& line : sedRecords) {
        const jrdb::Result r = jrdb::ReadResult(line);
        Runner runner;
        runner.horseNo = int(Digits(r.horseNo).value_or(0));
        runner.irregular = Blank(r.irregular) ? '0' : r.irregular.front();
        // A scratched runner has no place, whatever 着順 holds.
        runner.finish = runner.scratched() ? 0 : int(Digits(r.finish).value_or(0));
        runner.popularity = int(Digits(r.popularity).value_or(0));
        runner.odds = std::strtod(std::string(Trimmed(r.odds)).c_str(), nullptr);
        race.runners.push_back(runner);
    }
    std::sort(race.runners.begin(), race.runners.end(),
              [](const Runner& a, const Runner& b) { return a.horseNo < b.horseNo; });
    for (const Runner& r : race.runners) {
        if (r.finish == 1) race.first.push_back(r.horseNo);
        if (r.finish == 2) race.second.push_back(r.horseNo);
        if (r.finish == 3) race.third.push_back(r.horseNo);
        if (r.popularity == 1 && !r.scratched() && race.favourite == 0) race.favourite = r.horseNo;
    }
    if (hjcRecord) race.payouts = ReadPayouts(*hjcRecord);
    return race;
}

std::vector<RaceResult> MeetingResults(Store& store, const MeetingId& meeting) {
    std::vector<RaceResult> out;
    for (const std::string& line : store.programLines(meeting)) {
        const std::string key(L::kRaceKey.of(line));
        out.push_back(ReadRaceResult(key, store.resultLines(key), store.payoutLine(key)));
    }
    return out;
}

RaceScore Score(const RaceResult& race, const Picks& picks) {
    RaceScore s;
    const bool predicted = picks.pick != 0 || !picks.pairs.empty();
    if (!predicted) return s;
    s.pairsStaked = int(picks.pairs.size());
    const bool ran = !race.runners.empty();
    const bool isVoid = ran && race.isVoid();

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
        s.winPayout = isVoid || pickScratched ? kRefund : s.pickWon ? WinYen(p, picks.pick) : 0;
    long pairs = 0;
    for (const auto& [a, b] : picks.pairs)
        pairs += isVoid || Scratched(race, a) || Scratched(race, b) ? kRefund : PairWon(race, a, b) ? PairYen(p, a, b) : 0;
    s.pairPayouts = pairs;
    return s;
}

}  // namespace zenk::results
