/*
 * Scores predictions against the store's results for a backtest, and gives one meeting's chances
 * per runner. RunBacktest takes the meetings in the period that have results and gets their
 * predictions through Predictor: kept ones are loaded from the PredictionStore, and the rest are
 * predicted on worker threads and saved a group at a time. FitMonths then builds a blend fit for
 * each month from every scored race before it, and Tally turns each race into a RaceRow through
 * ScoreRace and BlendRow before TotalsOf sums the rows. ChancesOf reuses the same Predictor and
 * monthly fit for a single meeting. Store-read failures gather in Predictor::failures under its
 * mutex, become the run's errors, and stop a fit from being kept.
 */
#include "backtest/backtest.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "backtest/history.h"
#include "backtest/predictionstore.h"
#include "folder/appfolder.h"
#include "jrdb/layout.h"
#include "jrdb/meetingfiles.h"
#include "jrdb/parse.h"
#include "predict/runstate.h"
#include "predict/workers.h"
#include "text/numbers.h"
#include "text/sjis.h"

namespace zenk::backtest {

namespace {

// Bounds for the log-loss so that log never sees 0 or 1: a winner given a share of 0 costs
// -log(0.001) ≈ 6.91 rather than infinity.
constexpr double kClipLow = 0.001, kClipHigh = 0.999;

// 0–5 %, 5–10 %, then steps of 10 %.
std::vector<Bucket> EmptyBuckets() {
    // Eleven buckets in all: [0, 0.05), [0.05, 0.1), then [0.1, 0.2) up to [0.9, 1.0].
    std::vector<Bucket> b{{0.0, 0.05}, {0.05, 0.1}};
    for (int i = 1; i < 10; ++i) b.push_back({i / 10.0, (i + 1) / 10.0});
    return b;
}

// The index into EmptyBuckets: p = 0.37 gives floor(3.7) + 1 = 4, the bucket [0.3, 0.4). The 1e-9
// keeps a p whose product lands just under a whole tenth, such as 0.3 read as 2.999…, in its own
// bucket. p = 1.0 gives 11 and is clamped into the last bucket.
size_t BucketOf(double p) {
    if (p < 0.05) return 0;
    if (p < 0.1) return 1;
    return std::min<size_t>(10, size_t(1 + std::floor(p * 10 + 1e-9)));
}

// Linear search, since a place can hold several horses after a dead heat.
bool Holds(const std::vector<int>& horses, int h) { return std::find(horses.begin(), horses.end(), h) != horses.end(); }

// A race's label in notes, as "2601036 5R".
std::u16string RaceName(const std::string& key, int race) {
    return FromUtf8(key) + u" " + FromUtf8(std::to_string(race)) + u"R";
}

}  // namespace

// An empty bound leaves that side open, and dates compare as strings. An empty places list takes
// every racecourse.
bool Period::contains(const MeetingId& m) const {
    if (!from.empty() && m.date < from) return false;
    if (!to.empty() && m.date > to) return false;
    return places.empty() || std::find(places.begin(), places.end(), m.place) != places.end();
}

// Key, race, status and facts are always filled. The picks are added only for a predicted race,
// the results only when `result` is given, and the score and per-runner vectors only when both
// hold. Trials count per 1000, so 250 trials give pickPct 25.0 and a share of 0.25. Scratched
// runners are skipped, which keeps shares, starters and odds parallel over the starters; a starter
// missing from trials gets a share of 0.
RaceRow ScoreRace(const std::string& key, const RacePicks& picks, const results::RaceResult* result) {
    RaceRow row;
    row.key = key;
    row.race = picks.raceNo;
    row.status = picks.status;
    row.facts = picks.facts;
    if (picks.status == RaceStatus::Predicted) {
        row.pick = picks.pick;
        row.pairs = picks.pairs;
        for (auto [h, t] : picks.trials)
            if (h == picks.pick) row.pickPct = t / 10.0;
    }
    if (!result) return row;
    row.first = result->first;
    row.second = result->second;
    row.third = result->third;
    row.favourite = result->favourite;
    row.favouriteWon = results::FavouriteWon(*result);
    // The favourite's return is scored as a win pick with no pairs, for comparison with the
    // model's pick.
    row.favouritePayout = results::Score(*result, results::Picks{result->favourite, {}}).winPayout;
    if (picks.status != RaceStatus::Predicted) return row;
    row.score = results::Score(*result, results::Picks{picks.pick, picks.pairs});
    for (const results::Runner& r : result->runners) {
        if (r.scratched()) continue;
        int won = 0;
        for (auto [h, t] : picks.trials)
            if (h == r.horseNo) won = t;
        row.shares.push_back({won / 1000.0, Holds(result->first, r.horseNo)});
        row.starters.push_back(r.horseNo);
        row.odds.push_back(r.odds > 0 ? r.odds : 0);
    }
    return row;
}

// Market chances are set only when every starter has positive odds; otherwise market is left empty
// and Blend receives none. Without a fit, the row stops there. ValuePick's index is into the
// parallel vectors and is turned into a horse number through starters.
void BlendRow(RaceRow& row, const results::RaceResult& result, const BlendFit* fit, double valueThreshold) {
    if (row.status != RaceStatus::Predicted || row.shares.empty()) return;
    const bool allOdds = std::all_of(row.odds.begin(), row.odds.end(), [](double o) { return o > 0; });
    row.market = allOdds ? MarketChances(row.odds) : std::vector<double>{};
    if (!fit) return;
    std::vector<double> model;
    for (auto [p, won] : row.shares) model.push_back(p);
    row.blend = Blend(*fit, model, row.market);
    const std::optional<size_t> at = ValuePick(row.blend, row.odds, valueThreshold);
    if (!at) return;
    row.valuePick = row.starters[*at];
    row.valueOdds = row.odds[*at];
    row.valueWon = Holds(result.first, row.valuePick);
    row.valuePayout = results::Score(result, results::Picks{row.valuePick, {}}).winPayout;
}

// The model chances in starter order, with the index of each winner; a dead heat lists several.
// The market is copied as it is, possibly empty.
FitRace FitRaceOf(const RaceRow& row) {
    FitRace race;
    race.market = row.market;
    for (size_t i = 0; i < row.shares.size(); ++i) {
        race.model.push_back(row.shares[i].first);
        if (row.shares[i].second) race.winners.push_back(int(i));
    }
    return race;
}

// Only predicted races with a win payout count. A missing pair or favourite payout counts as 0,
// while the pair stakes are still added.
void ReturnSums::add(const RaceRow& row) {
    if (row.status != RaceStatus::Predicted || !row.score.winPayout) return;
    ++payoutRaces;
    winPaid += *row.score.winPayout;
    pairsPaid += row.score.pairPayouts.value_or(0);
    pairsStaked += row.score.pairsStaked;
    favouritePaid += row.favouritePayout.value_or(0);
}

// Average win payout per counted race, per 100 yen: 8,500 paid over 100 races gives 85.0. It is
// empty when no race counted.
std::optional<double> ReturnSums::win() const {
    return payoutRaces ? std::optional<double>(double(winPaid) / double(payoutRaces)) : std::nullopt;
}

// Divided by the stakes rather than the races, since a race can hold several pairs.
std::optional<double> ReturnSums::pairs() const {
    return pairsStaked ? std::optional<double>(double(pairsPaid) / double(pairsStaked)) : std::nullopt;
}

std::optional<double> ReturnSums::favourite() const {
    return payoutRaces ? std::optional<double>(double(favouritePaid) / double(payoutRaces)) : std::nullopt;
}

// Jump and Coverage rows are only counted as skipped. Every rate and mean comes from predicted
// rows alone and is empty when its denominator is 0. The Brier score and log-loss are means per
// runner. The market and blend losses run only over indices that both vectors hold.
Totals TotalsOf(const std::vector<const RaceRow*>& rows) {
    Totals t;
    t.buckets = EmptyBuckets();
    t.blendBuckets = EmptyBuckets();
    long pickWins = 0, pickTop3 = 0, pairWins = 0, pairsWins = 0, favouriteWins = 0;
    ReturnSums returns;
    long valueWins = 0, valuePaid = 0;
    double brier = 0, logLoss = 0, marketLogLoss = 0, blendLogLoss = 0, blendBrier = 0;
    auto loss = [](double p, bool won) {
        const double c = std::clamp(p, kClipLow, kClipHigh);
        return won ? -std::log(c) : -std::log(1 - c);
    };
    for (const RaceRow* row : rows) {
        if (row->status == RaceStatus::Jump) ++t.skippedJump;
        if (row->status == RaceStatus::Coverage) ++t.skippedCoverage;
        if (row->status != RaceStatus::Predicted) continue;
        ++t.races;
        pickWins += row->score.pickWon;
        pickTop3 += row->score.pickTop3;
        pairWins += row->score.pairWon;
        pairsWins += row->score.pairsWon;
        favouriteWins += row->favouriteWon;
        returns.add(*row);
        for (auto [p, won] : row->shares) {
            ++t.runners;
            // Squared error per runner: a winner given 0.3 adds 0.49, and a loser given 0.3 adds
            // 0.09.
            brier += (p - won) * (p - won);
            logLoss += loss(p, won);
            Bucket& b = t.buckets[BucketOf(p)];
            ++b.count;
            b.wins += won;
        }
        for (size_t i = 0; i < row->market.size() && i < row->shares.size(); ++i) {
            ++t.marketRunners;
            marketLogLoss += loss(row->market[i], row->shares[i].second);
        }
        for (size_t i = 0; i < row->blend.size() && i < row->shares.size(); ++i) {
            const double p = row->blend[i];
            const bool won = row->shares[i].second;
            ++t.blendRunners;
            blendBrier += (p - won) * (p - won);
            blendLogLoss += loss(p, won);
            Bucket& b = t.blendBuckets[BucketOf(p)];
            ++b.count;
            b.wins += won;
        }
        if (row->valuePick) {
            ++t.valueBets;
            valueWins += row->valueWon;
            if (row->valuePayout) {
                ++t.valuePayoutBets;
                valuePaid += *row->valuePayout;
            }
        }
    }
    auto rate = [](long n, long d) { return d ? std::optional<double>(double(n) / d) : std::nullopt; };
    t.pickWinRate = rate(pickWins, t.races);
    t.pickTop3Rate = rate(pickTop3, t.races);
    t.pairWinRate = rate(pairWins, t.races);
    t.pairsWinRate = rate(pairsWins, t.races);
    t.favouriteWinRate = rate(favouriteWins, t.races);
    t.payoutRaces = returns.payoutRaces;
    t.pairsStaked = returns.pairsStaked;
    t.winReturn = returns.win();
    t.pairsReturn = returns.pairs();
    t.favouriteReturn = returns.favourite();
    if (t.runners) {
        t.brier = brier / double(t.runners);
        t.logLoss = logLoss / double(t.runners);
    }
    if (t.marketRunners) t.marketLogLoss = marketLogLoss / double(t.marketRunners);
    if (t.blendRunners) {
        t.blendLogLoss = blendLogLoss / double(t.blendRunners);
        t.blendBrier = blendBrier / double(t.blendRunners);
    }
    if (t.valueBets) t.valueWinRate = double(valueWins) / double(t.valueBets);
    if (t.valuePayoutBets) t.valueReturn = double(valuePaid) / double(t.valuePayoutBets);
    return t;
}

// `fits` runs parallel to `meetings`; a missing entry or a month without a fit leaves that meeting
// unblended. A meeting whose prediction failed adds one note and no rows. A race without a result,
// or with no runners, is counted in withoutResults and gets no row.
Backtest Tally(const std::vector<std::pair<MeetingPrediction, std::vector<results::RaceResult>>>& meetings,
               const std::vector<const MonthFit*>& fits, double valueThreshold) {
    Backtest out;
    long withoutResults = 0;
    std::vector<std::u16string> notes;
    size_t races = 0;   // ten years of rows: grown step by step, the vector would hold them twice
    for (const auto& meeting : meetings) races += meeting.first.races.size();
    out.rows.reserve(races);
    for (size_t m = 0; m < meetings.size(); ++m) {
        const auto& [prediction, raceResults] = meetings[m];
        const MonthFit* monthFit = m < fits.size() ? fits[m] : nullptr;
        const BlendFit* fit = monthFit && monthFit->fit ? &*monthFit->fit : nullptr;
        if (!prediction.error.empty()) {
            // The meeting alone is named: none of its races was predicted.
            notes.push_back(FromUtf8(prediction.key) + u": " + prediction.error);
            continue;
        }
        std::map<int, const results::RaceResult*> byRace;
        // Keyed by race number, so a later result with the same number replaces the earlier one.
        for (const results::RaceResult& r : raceResults) byRace[r.raceNo] = &r;
        std::set<int> predicted;
        for (const RacePicks& picks : prediction.races) {
            predicted.insert(picks.raceNo);
            auto it = byRace.find(picks.raceNo);
            const results::RaceResult* result = it == byRace.end() ? nullptr : it->second;
            if (!result || result->runners.empty()) {
                ++withoutResults;
                notes.push_back(RaceName(prediction.key, picks.raceNo) + u": 結果がないため数えません");
                continue;
            }
            // Run but void (no finisher): counted, every stake refunded.
            if (result->isVoid()) notes.push_back(RaceName(prediction.key, picks.raceNo) + u": 不成立 (返還)");
            RaceRow row = ScoreRace(prediction.key, picks, result);
            BlendRow(row, *result, fit, valueThreshold);
            if (picks.status == RaceStatus::Predicted) {
                if (!result->payouts) notes.push_back(RaceName(prediction.key, picks.raceNo) + u": 払戻がないため回収率に数えません");
                if (row.pick && std::any_of(result->runners.begin(), result->runners.end(), [&](const results::Runner& r) {
                        return r.horseNo == row.pick && r.scratched();
                    }))
                    notes.push_back(RaceName(prediction.key, picks.raceNo) + u": ◎ " +
                                    FromUtf8(std::to_string(row.pick)) + u" が取消・除外 (返還)");
                // A dead heat shows as more than one horse in first or second place.
                if (result->first.size() > 1 || result->second.size() > 1)
                    notes.push_back(RaceName(prediction.key, picks.raceNo) + u": 同着");
            }
            out.rows.push_back(std::move(row));
        }
        for (const auto& [raceNo, r] : byRace)
            if (!predicted.count(raceNo) && !r->runners.empty())
                notes.push_back(RaceName(prediction.key, raceNo) + u": 結果はあるが予想の出馬表にないレース");
    }
    // The pointers are taken only after every push_back, so growing the vector cannot leave them
    // dangling.
    std::vector<const RaceRow*> rows;
    for (const RaceRow& r : out.rows) rows.push_back(&r);
    out.totals = TotalsOf(rows);
    out.totals.withoutResults = withoutResults;
    out.totals.notes = std::move(notes);
    return out;
}

namespace {

// What a run predicts with beyond the store, and where it keeps what it made.
struct Predictor {
    // Holds references: the folder, store and options must outlive the Predictor. Members are
    // initialised in declaration order, so fallback must come after store, and basis after
    // fallback.
    Predictor(const std::string& appFolder, Store& store, const BacktestOptions& options)
        : appFolder(appFolder), store(store), options(options) {}

    const std::string& appFolder;
    Store& store;
    const BacktestOptions& options;
    std::string fallback = FallbackKijun(appFolder, store);
    std::string basis = PredictionBasis(fallback);
    PredictionStore kept{store};
    // Counts every meeting that was not found kept, failed ones included.
    int predictedNow = 0;
    // The meetings the store could not be read for, each with the reason.
    std::mutex failed;
    std::vector<std::u16string> failures;

    // The meetings' predictions (oldest first): the kept ones read, the others made and kept.
    std::vector<MeetingPrediction> predict(const std::vector<MeetingId>& meetings) {
        // Kept predictions are looked up with the seed and basis, so a run with another seed or
        // fallback table does not reuse them.
        auto stored = kept.load(meetings, options.seed, basis);
        std::vector<MeetingPrediction> predictions(meetings.size());
        std::vector<size_t> missing;
        for (size_t i = 0; i < meetings.size(); ++i) {
            auto it = stored.find({meetings[i].date, meetings[i].place});
            if (it != stored.end()) predictions[i] = std::move(it->second);
            else missing.push_back(i);
        }
        if (missing.empty()) return predictions;
        std::vector<MeetingId> toPredict;
        for (size_t i : missing) toPredict.push_back(meetings[i]);
        // One History for all the meetings to predict, shared read-only by the workers.
        const History history(store, fallback, toPredict);
        struct Worker {
            RunState state;
            std::unique_ptr<Store> store;
        };
        // Each worker opens a Store of its own on this path at its first item, so the threads
        // never share the caller's Store.
        const std::string dbPath = AppFolder(appFolder).storePath();
        std::exception_ptr notKept;   // the first batch the store refused
        // At least one thread, saving in groups of 64, with up to 256 meetings predicted ahead of
        // the ones saved.
        RunInGroups<Worker>(
            missing.size(), size_t(std::max(1, options.threads)), 64, 256,
            [&](Worker& w, size_t n) {
                // `n` counts through missing, while `i` is the meeting's place in meetings and
                // predictions.
                const size_t i = missing[n];
                try {
                    if (!w.store) w.store = std::make_unique<Store>(dbPath);
                    predictions[i] = PredictGathered(w.state, GatherMeeting(*w.store, meetings[i], history), options.seed);
                } catch (const std::exception& e) {
                    // A store that cannot be read now: the prediction fails, is not kept,
                    // and the run is a failure.
                    predictions[i].key = jrdb::ArchiveKey(meetings[i].date, meetings[i].place);
                    predictions[i].error = FromUtf8(e.what());
                    std::lock_guard<std::mutex> hold(failed);
                    failures.push_back(FromUtf8(predictions[i].key) + u": " + predictions[i].error);
                }
            },
            // On whichever thread worked the group's last item, but one group at a time:
            // `store` is used by nothing else meanwhile, the workers reading their own. A
            // batch the store refuses fails the run once every thread is done: thrown on a
            // worker thread, it would end the program.
            [&](size_t begin, size_t end) {
                // After one refused batch, the later groups are not saved either; the first
                // exception is rethrown below once every thread has finished.
                if (notKept) return;
                std::vector<std::pair<MeetingId, const MeetingPrediction*>> batch;
                for (size_t n = begin; n < end; ++n)
                    if (predictions[missing[n]].error.empty()) batch.push_back({meetings[missing[n]], &predictions[missing[n]]});
                try {
                    kept.save(batch, options.seed, basis);
                } catch (...) {
                    notKept = std::current_exception();
                }
            });
        if (notKept) std::rethrow_exception(notKept);
        predictedNow += int(missing.size());
        return predictions;
    }
};

// The meetings with results, oldest first, that `wanted` takes, with their results unless
// raceResults is null.
void MeetingsWithResults(Store& store, const ResultsOf& resultsOf, const std::function<bool(const MeetingId&)>& wanted,
                         std::vector<MeetingId>& meetings, std::vector<std::vector<results::RaceResult>>* raceResults) {
    // Reversed because the store lists meetings newest first.
    std::vector<MeetingId> all = store.meetings();
    std::reverse(all.begin(), all.end());   // oldest first
    for (const MeetingId& m : all) {
        if (!wanted(m)) continue;
        std::vector<results::RaceResult> r = resultsOf(m);
        if (r.empty()) continue;   // predicted once its results are in
        meetings.push_back(m);
        if (raceResults) raceResults->push_back(std::move(r));
    }
}

// The fits of the months (yyyymm, ascending, distinct): the kept ones read; the others made
// from every race with results before the month, predicting what no prediction is kept of.
// `known` lends the meetings (and their predictions) the caller has already.
std::map<std::string, MonthFit> FitMonths(Predictor& predictor, const ResultsOf& resultsOf,
                                          const std::vector<std::string>& months,
                                          const std::map<MeetingId, const MeetingPrediction*>& known = {}) {
    // Kept fits are loaded for the same seed and basis; only the months not found are made here.
    std::map<std::string, MonthFit> fits =
        predictor.kept.loadFits(months, predictor.options.seed, predictor.basis);
    std::vector<std::string> missing;
    for (const std::string& m : months)
        if (!fits.count(m)) missing.push_back(m);
    if (missing.empty()) return fits;

    // Months are ascending, so the last missing one is the latest, and every race before its first
    // day feeds the fitter. For missing {"202401", "202403"}, the cutoff is "20240301".
    const std::string cutoff = missing.back() + "01";
    // Years of meetings: their results are asked for again one meeting at a time below,
    // never all held at once beside the caller's.
    std::vector<MeetingId> meetings;
    MeetingsWithResults(predictor.store, resultsOf, [&](const MeetingId& m) { return m.date < cutoff; }, meetings,
                        nullptr);
    // Predictions the caller lends are reused; only the others go to the predictor, which loads
    // kept ones or predicts anew.
    std::vector<MeetingId> unknown;
    for (const MeetingId& m : meetings)
        if (!known.count(m)) unknown.push_back(m);
    std::vector<MeetingPrediction> predicted = predictor.predict(unknown);
    std::map<MeetingId, const MeetingPrediction*> predictions = known;
    for (size_t i = 0; i < unknown.size(); ++i) predictions[unknown[i]] = &predicted[i];

    // Every scored race in date order, with its date.
    std::vector<FitRace> races;
    std::vector<std::string> dates;
    for (size_t i = 0; i < meetings.size(); ++i) {
        const MeetingPrediction& p = *predictions.at(meetings[i]);
        // Results are read again for each meeting so that years of them are never held at once.
        const std::vector<results::RaceResult> raceResults = resultsOf(meetings[i]);
        std::map<int, const results::RaceResult*> byRace;
        for (const results::RaceResult& r : raceResults) byRace[r.raceNo] = &r;
        for (const RacePicks& picks : p.races) {
            auto it = byRace.find(picks.raceNo);
            // Only predicted races with a result that has runners feed the fit. With a null fit,
            // BlendRow only sets the market chances.
            if (picks.status != RaceStatus::Predicted || it == byRace.end() || it->second->runners.empty()) continue;
            RaceRow row = ScoreRace(p.key, picks, it->second);
            BlendRow(row, *it->second, nullptr, kDefaultValueThreshold);
            races.push_back(FitRaceOf(row));
            dates.push_back(meetings[i].date);
        }
    }
    // Each month from the same start, so that a fit is the same whichever months were kept.
    const Fitter fitter(races);
    std::vector<MonthFit> made;
    for (const std::string& month : missing) {
        // The number of races dated before the month's first day. lower_bound relies on dates
        // being in order, which follows from the meetings coming oldest first. For "202403", it
        // counts the races before "20240301".
        const size_t count = size_t(std::lower_bound(dates.begin(), dates.end(), month + "01") - dates.begin());
        made.push_back(MonthFit{month, fitter.fittable(count), fitter.fit(count)});
        fits[month] = made.back();
    }
    // A fit that lacks a meeting the store could not be read for is used once, never kept.
    if (predictor.failures.empty()) predictor.kept.saveFits(made, predictor.options.seed, predictor.basis);
    return fits;
}

}  // namespace

// The meetings to score come with their results in one pass; predicting, fitting and tallying
// follow in that order, because the fits lend the predictions and the tally needs the fits.
BacktestRun RunBacktest(const std::string& appFolder, Store& store, const BacktestOptions& options,
                        const ResultsOf& resultsOf) {
    BacktestRun run;
    std::vector<MeetingId> meetings;
    std::vector<std::vector<results::RaceResult>> raceResults;
    MeetingsWithResults(store, resultsOf, [&](const MeetingId& m) { return options.period.contains(m); }, meetings,
                        &raceResults);
    run.meetings = int(meetings.size());

    Predictor predictor{appFolder, store, options};
    std::vector<MeetingPrediction> predictions = predictor.predict(meetings);
    // What the predicting threads read and freed stays with their heaps (glibc keeps one
    // per thread) unless handed back: the counting below would come on top of it.
    malloc_trim(0);

    std::vector<std::string> months;
    // The meetings are in date order, so comparing with the last month is enough to keep the
    // months distinct.
    for (const MeetingId& m : meetings)
        if (months.empty() || months.back() != m.date.substr(0, 6)) months.push_back(m.date.substr(0, 6));
    std::map<MeetingId, const MeetingPrediction*> known;
    // A meeting whose prediction failed is not lent, so FitMonths asks the predictor for it again.
    for (size_t i = 0; i < meetings.size(); ++i)
        if (predictions[i].error.empty()) known[meetings[i]] = &predictions[i];
    std::map<std::string, MonthFit> fits = FitMonths(predictor, resultsOf, months, known);
    run.predictedNow = predictor.predictedNow;

    std::vector<std::pair<MeetingPrediction, std::vector<results::RaceResult>>> scored;
    std::vector<const MonthFit*> fitOf;
    scored.reserve(meetings.size());
    for (size_t i = 0; i < meetings.size(); ++i) {
        // Moved only after FitMonths, which read the predictions through `known`.
        scored.push_back({std::move(predictions[i]), std::move(raceResults[i])});
        // Every meeting's month is in `months`, so at() finds its fit.
        fitOf.push_back(&fits.at(meetings[i].date.substr(0, 6)));
    }
    for (size_t i = 0; i < meetings.size(); ++i) DescribeRaces(store, meetings[i], scored[i].first);
    run.backtest = Tally(scored, fitOf, options.valueThreshold);
    for (const std::string& m : months) run.backtest.fits.push_back(fits.at(m));
    // A failure is told as an error, not again as a note.
    std::sort(predictor.failures.begin(), predictor.failures.end());
    run.errors = predictor.failures;
    std::vector<std::u16string>& notes = run.backtest.totals.notes;
    notes.erase(std::remove_if(notes.begin(), notes.end(),
                               [&](const std::u16string& n) {
                                   return std::binary_search(run.errors.begin(), run.errors.end(), n);
                               }),
                notes.end());
    return run;
}

// Results are read lazily in two parts, each cached on first use: dates from `from` onward read
// the whole period, and earlier dates read everything before `from`. Meetings after `to` get none.
// The shared_ptr lets copies of the function share one cache, and the store must outlive the
// function.
ResultsOf StoredResults(Store& store, const Period& p) {
    // Each part read on the first question that needs it: the period's results, and those
    // before it (only a fit needs them).
    struct Read {
        std::optional<std::map<MeetingId, std::vector<results::RaceResult>>> period, before;
    };
    auto read = std::make_shared<Read>();
    // Open bounds become "00000000" and "99999999" so that the string comparisons below cover any
    // eight-digit date.
    const std::string from = p.from.empty() ? "00000000" : p.from, to = p.to.empty() ? "99999999" : p.to;
    return [read, &store, from, to](const MeetingId& m) {
        auto& part = m.date >= from ? read->period : read->before;
        if (m.date > to) return std::vector<results::RaceResult>{};
        if (!part) part = results::ResultsBetween(store, m.date >= from ? from : "00000000", m.date >= from ? to : from);
        auto it = part->find(m);
        return it == part->end() ? std::vector<results::RaceResult>{} : it->second;
    };
}

BacktestRun RunBacktest(const std::string& appFolder, Store& store, const BacktestOptions& options) {
    return RunBacktest(appFolder, store, options, StoredResults(store, options.period));
}

namespace {

// Non-positive odds read as 0, meaning no odds.
double OddsOf(std::string_view field) {
    const double v = Val(FromSjis(field));
    return v > 0 ? v : 0;
}

}  // namespace

// Any prediction error, or a failure while fitting the month, is returned in `error` with no
// races. Otherwise each entered runner gets its model chance, and starters with odds also get
// market and blend chances, an expected return and the value flag.
MeetingChances ChancesOf(const std::string& appFolder, Store& store, const MeetingId& meeting,
                         const BacktestOptions& options) {
    MeetingChances out;
    out.key = jrdb::ArchiveKey(meeting.date, meeting.place);
    Predictor predictor{appFolder, store, options};
    std::vector<MeetingPrediction> predictions = predictor.predict({meeting});
    MeetingPrediction& prediction = predictions.front();
    if (!prediction.error.empty()) {
        out.error = prediction.error;
        return out;
    }
    const std::string month = meeting.date.substr(0, 6);
    // Period{} has no bounds, so the fit for the meeting's month is made from every stored result
    // before that month.
    out.fit = FitMonths(predictor, StoredResults(store, Period{}), {month}).at(month);
    if (!predictor.failures.empty()) {
        // The fit would lack meetings: told, as the backtest tells them.
        out.error = predictor.failures.front();
        if (predictor.failures.size() > 1)
            out.error += u" (ほか " + FromUtf8(std::to_string(predictor.failures.size() - 1)) + u" 開催)";
        return out;
    }
    const BlendFit* fit = out.fit.fit ? &*out.fit.fit : nullptr;

    std::map<int, results::RaceResult> resultOf;
    for (results::RaceResult& r : results::MeetingResults(store, meeting)) resultOf[r.raceNo] = std::move(r);
    std::map<int, std::string> raceKeys;
    // Maps each race number to the race key that selects its entry lines.
    for (const std::string& line : store.programLines(meeting)) {
        const jrdb::Program race = jrdb::ReadProgram(line);
        raceKeys[int(Val(race.key.race()))] = race.key.text;
    }
    for (const RacePicks& picks : prediction.races) {
        RaceChances race;
        race.race = picks.raceNo;
        race.status = picks.status;
        auto result = resultOf.find(picks.raceNo);
        const bool run = result != resultOf.end() && !result->second.runners.empty();
        std::vector<RunnerChance> runners;
        std::vector<double> model, odds;
        std::vector<size_t> starters;   // indices into runners of those with odds
        for (const std::string& line : store.entryLines(raceKeys[picks.raceNo])) {
            const jrdb::Entry entry = jrdb::ReadEntry(line);
            RunnerChance c;
            c.horse = int(Val(entry.horseNo));
            c.name = FromSjis(entry.name);
            while (!c.name.empty() && (c.name.back() == u' ' || c.name.back() == u'\u3000')) c.name.pop_back();
            for (auto [h, t] : picks.trials)
                if (h == c.horse) c.model = t / 1000.0;
            // The entry's base odds serve before the race is run. Once it is run, the result's
            // odds replace them, and a scratched runner or one without odds gets 0 and is left out
            // of the starters.
            double o = OddsOf(jrdb::layout::kyi::kBaseOdds.of(entry.raw));
            if (run) {
                o = 0;
                for (const results::Runner& r : result->second.runners)
                    if (r.horseNo == c.horse && !r.scratched() && r.odds > 0) o = r.odds;
            }
            if (o > 0) {
                c.odds = o;
                starters.push_back(runners.size());
                model.push_back(c.model);
                odds.push_back(o);
            }
            runners.push_back(std::move(c));
        }
        // Market chances over the starters with odds, parallel to model and odds.
        const std::vector<double> market = MarketChances(odds);
        // Blend, expected return and value pick are given only for a predicted race with starters;
        // otherwise the runners get the market chances alone.
        if (picks.status == RaceStatus::Predicted && !starters.empty()) {
            const std::vector<double> blend = fit ? Blend(*fit, model, market) : std::vector<double>{};
            for (size_t i = 0; i < starters.size(); ++i) {
                RunnerChance& c = runners[starters[i]];
                if (!market.empty()) c.market = market[i];
                if (blend.empty()) continue;
                c.blend = blend[i];
                c.expectedReturn = ExpectedReturn(blend[i], odds[i]);
            }
            if (const std::optional<size_t> at = ValuePick(blend, odds, options.valueThreshold))
                runners[starters[*at]].value = true;
        } else {
            for (size_t i = 0; i < starters.size() && !market.empty(); ++i) runners[starters[i]].market = market[i];
        }
        race.runners = std::move(runners);
        out.races.push_back(std::move(race));
    }
    return out;
}

}  // namespace zenk::backtest
