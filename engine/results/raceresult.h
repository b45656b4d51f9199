// A race as it was run, read from the store (SED for every runner, HJC for the payouts),
// and how a W line's picks fared against it. The results view, `zenk-cli results` and the
// backtest all count hits and payouts here and nowhere else.
//
// Counting rules (the backtest's figures follow them):
// - A scratched pick (取消, 除外) is refunded: it pays 100 per 100 staked, the stake counts,
//   and it is neither won nor in the first three. A pair holding a scratched runner pays 100.
// - Dead heats: each horse tied for first gets its own win payout and the two form the one
//   winning pair; tied for second, both pairs with the winner win and each is paid.
// - A race without a payout record has no payouts (nullopt): it counts in the hit rates
//   and is left out of the returns.
// - A race declared void (runners, none of them placed) refunds every stake: 100 each.
// - A race that was not predicted (pick 0, no pairs) stakes nothing and has no payouts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace zenk::results {

struct Runner {
    int horseNo = 0;
    int finish = 0;          // 着順; 0 when the runner did not finish (or was scratched)
    char irregular = '0';    // 異常区分 as JRDB writes it: '0' normal, '1' 取消, '2' 除外, '3' 中止, ...
    int popularity = 0;      // 確定単勝人気順位; 0 when none
    double odds = 0;         // 確定単勝オッズ
    bool scratched() const { return irregular == '1' || irregular == '2'; }
};

struct Payouts {
    struct Win { int horseNo; long yen; };          // yen per 100 staked
    struct Pair { int a, b; long yen; };            // 馬連, a < b
    std::vector<Win> win;
    std::vector<Pair> quinella;
};

struct RaceResult {
    std::string raceKey;               // JRDB's race key (8)
    int raceNo = 0;
    std::vector<Runner> runners;       // by horse number
    std::optional<Payouts> payouts;    // none without an HJC record
    // Horses by place, ties together; empty where there are fewer finishers.
    std::vector<int> first, second, third;
    int favourite = 0;                 // horse of 確定単勝人気順位 1; 0 when none
    bool isVoid() const { return first.empty(); }   // no finisher: declared void / not run
};

// The W line's picks of one race: ◎ and the six pairs in W-line order (fewer in small
// fields). A race that was not predicted has pick 0 and no pairs.
struct Picks {
    int pick = 0;
    std::vector<std::pair<int, int>> pairs;
};

struct RaceScore {
    bool pickWon = false, pickTop3 = false;
    bool pairWon = false;        // the first pair of the W line won 馬連
    bool pairsWon = false;       // any of the W line's pairs won 馬連
    std::optional<long> winPayout;      // ◎ to win, yen per 100; 0 when lost; none without payouts
    std::optional<long> pairPayouts;    // the pairs' 馬連 payouts summed; none without payouts
    int pairsStaked = 0;                // pairs listed (each 100 yen)
};

RaceScore Score(const RaceResult& race, const Picks& picks);

// Whether a bet on these horses (one to win, two for a pair) is refunded: the race was
// run but declared void, or one of them was scratched.
bool Refunded(const RaceResult& race, std::initializer_list<int> horses);

// Whether the market's favourite (確定単勝人気順位 1) won, a dead heat for first included.
bool FavouriteWon(const RaceResult& race);

// The 単勝 and 馬連 payouts of an HJC record; blank slots are no payout. Throws
// jrdb::FormatError (line 0) for a record of the wrong length or a slot that is not numbers.
Payouts ReadPayouts(std::string_view hjcRecord);

// One race from its SED records (any order) and its HJC record, if any. A race without SED
// records has no runners. Throws jrdb::FormatError for a damaged record.
RaceResult ReadRaceResult(std::string_view raceKey, const std::vector<std::string>& sedRecords,
                          const std::optional<std::string>& hjcRecord);

// Every race of a stored meeting (its programme), by race number, as the store holds its
// results; races whose results were not imported have no runners. A meeting without a
// programme has the races its results name. All are read as of one state of the store (a
// Store::Snapshot of its own: not to be called inside another).
std::vector<RaceResult> MeetingResults(Store& store, const MeetingId& meeting);

// MeetingResults of every stored meeting dated from `from` to `to` (yyyymmdd, inclusive),
// read in a few statements rather than a few per race. Each race read from its records is
// kept in the store in short form (OutcomeBody) and read from there the next time, until
// the race, its results or its payouts are stored anew.
std::map<MeetingId, std::vector<RaceResult>> ResultsBetween(Store& store, std::string_view from, std::string_view to);

// A race's short form, and back (over a race that holds only its key and number); false
// for bytes that are not one.
std::string OutcomeBody(const RaceResult& race);
bool ReadOutcome(std::string_view body, RaceResult& race);

}  // namespace zenk::results
