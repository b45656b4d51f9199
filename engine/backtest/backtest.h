// The backtest: every stored meeting of a period predicted from what was known before it
// (History, prediction.h), set against its results (results::Score), race by race and in
// total — hit rates, returns on a flat 100 yen, the calibration of the win shares, and the
// market's favourite as the baseline.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backtest/blend.h"
#include "backtest/prediction.h"
#include "results/raceresult.h"
#include "store/store.h"

namespace zenk::backtest {

struct Period {
    std::string from, to;              // yyyymmdd, inclusive; empty: open
    std::vector<std::string> places;   // "01".."10"; empty: every racecourse
    bool contains(const MeetingId& m) const;
};

// One race's row: what was picked, how it finished, what the picks paid.
struct RaceRow {
    std::string key;                     // archive key
    int race = 0;
    RaceStatus status = RaceStatus::Coverage;
    int pick = 0;                        // 0 when not predicted
    double pickPct = 0;                  // ◎'s win share in percent
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> first, second, third;
    results::RaceScore score;
    int favourite = 0;
    bool favouriteWon = false;
    std::optional<long> favouritePayout;
    // Calibration: each runner that was not scratched, its win share and whether it won.
    std::vector<std::pair<double, bool>> shares;
    // The same runners: horse numbers, 確定単勝オッズ (0 where none), the market's chances
    // (empty unless every one has odds) and the blended chances (empty without a fit).
    std::vector<int> starters;
    std::vector<double> odds, market, blend;
    // The value pick: the runner with the highest expected return (100 × blend × odds)
    // when that reaches the threshold; 0 when none. Its payout on 100 yen as ◎'s.
    int valuePick = 0;
    double valueOdds = 0;
    bool valueWon = false;
    std::optional<long> valuePayout;
    RaceFacts facts;                     // racecourse, surface, distance, class
};

struct Bucket {
    double from = 0, to = 0;
    long count = 0;
    long wins = 0;
    std::optional<double> observed() const { return count ? std::optional<double>(double(wins) / count) : std::nullopt; }
};

struct Totals {
    long races = 0;                    // predicted races with a result
    long skippedJump = 0, skippedCoverage = 0;
    long withoutResults = 0;           // predicted or not, no result stored for the race
    long payoutRaces = 0;              // of `races`, those with a payout record
    long pairsStaked = 0;
    // Rates over `races`: none without a race, never a rate of 0.
    std::optional<double> pickWinRate, pickTop3Rate, pairWinRate, pairsWinRate;
    // Returns per 100 yen: none without a payout record in the rows (or no pair staked),
    // never a return of 0.
    std::optional<double> winReturn, pairsReturn;
    long runners = 0;                  // counted in the calibration
    std::optional<double> brier, logLoss;   // over `runners`; none without one
    std::vector<Bucket> buckets;       // eleven
    std::optional<double> favouriteWinRate;   // over `races`, as ◎'s
    std::optional<double> favouriteReturn;
    // The market's and the blend's calibration, over the runners above of the races that
    // have odds for every runner (market) or a fit for their month (blend); none without.
    long marketRunners = 0, blendRunners = 0;
    std::optional<double> marketLogLoss, blendLogLoss, blendBrier;
    std::vector<Bucket> blendBuckets;  // eleven, as `buckets`
    // Flat 100 yen on each value pick; the return over those with payouts, as ◎'s.
    long valueBets = 0, valuePayoutBets = 0;
    std::optional<double> valueWinRate, valueReturn;
    // What the summary names: races left out of the counts, and why.
    std::vector<std::u16string> notes;
};

// The sums the returns are made of, a row at a time: a predicted race with a payout record
// counts, ◎ to win, the W line's pairs and the favourite each on 100 yen. TotalsOf and the
// 成績 dialog's running returns both add up here.
struct ReturnSums {
    long payoutRaces = 0, pairsStaked = 0;
    long winPaid = 0, pairsPaid = 0, favouritePaid = 0;
    void add(const RaceRow& row);
    std::optional<double> win() const;         // per 100 yen; none without a payout record
    std::optional<double> pairs() const;       // none without a pair staked
    std::optional<double> favourite() const;
};

// The figures of some rows: counts, hit rates, returns, calibration and the favourite's;
// no notes, nothing without results (those belong to the meetings, not to rows).
Totals TotalsOf(const std::vector<const RaceRow*>& rows);

// The row of one race; result null when none is stored.
RaceRow ScoreRace(const std::string& key, const RacePicks& picks, const results::RaceResult* result);

// Expected returns are worth a bet from this (per 100 yen) on.
inline constexpr double kDefaultValueThreshold = 100;

// Fills a scored row's market, blend and value pick (the result the row was scored from).
void BlendRow(RaceRow& row, const results::RaceResult& result, const BlendFit* fit, double valueThreshold);

// The race as the fit sees it: the row's shares, market and winners.
FitRace FitRaceOf(const RaceRow& row);

// Rows and totals of meetings' predictions against their results; a race without a
// result (or a void one) gets no row and counts as without results.
struct Backtest {
    std::vector<RaceRow> rows;
    Totals totals;
    std::vector<MonthFit> fits;   // the fits the rows were blended with, by month
};
// With `fits` (one per meeting, null for none), each row blended with its meeting's.
Backtest Tally(const std::vector<std::pair<MeetingPrediction, std::vector<results::RaceResult>>>& meetings,
               const std::vector<const MonthFit*>& fits = {}, double valueThreshold = kDefaultValueThreshold);

// Where the races' results come from: the results reader over the store.
using ResultsOf = std::function<std::vector<results::RaceResult>(const MeetingId&)>;

struct BacktestOptions {
    Period period;
    uint64_t seed = 0;
    int threads = 1;
    double valueThreshold = kDefaultValueThreshold;
};

struct BacktestRun {
    Backtest backtest;
    int meetings = 0;              // meetings in the period with results
    int predictedNow = 0;          // of them, predicted by this run (the others were stored)
    std::vector<std::u16string> errors;
};

// Predicts (or reads the stored predictions of) every meeting in the period that has
// results, keeps what it predicted, and tallies. The caller holds the folder's lock.
BacktestRun RunBacktest(const std::string& appFolder, Store& store, const BacktestOptions& options,
                        const ResultsOf& resultsOf);
// The same, with the store's results (results::ResultsBetween).
BacktestRun RunBacktest(const std::string& appFolder, Store& store, const BacktestOptions& options);

// The store's results read once, the period's first and the rest only when asked for.
ResultsOf StoredResults(Store& store, const Period& period);

// One meeting's chances, race by race: every runner of its card with the model's win
// share, its odds (確定単勝オッズ where its result is stored, else KYI's 基準オッズ), the
// market's chance, the blend and the expected return, and the fit of its month. Predicts
// the meeting (and, when its month has no fit kept, every earlier meeting with results)
// as the backtest does. The caller holds the folder's lock.
struct RunnerChance {
    int horse = 0;
    std::u16string name;
    double model = 0;                   // 0..1
    std::optional<double> odds, market, blend, expectedReturn;
    bool value = false;
};
struct RaceChances {
    int race = 0;
    RaceStatus status = RaceStatus::Coverage;
    std::vector<RunnerChance> runners;
};
struct MeetingChances {
    std::string key;
    MonthFit fit;
    std::vector<RaceChances> races;
    std::u16string error;               // the meeting could not be predicted
};
MeetingChances ChancesOf(const std::string& appFolder, Store& store, const MeetingId& meeting,
                         const BacktestOptions& options);

}  // namespace zenk::backtest
