#include "backtest/backtest.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "backtest/history.h"
#include "backtest/predictionstore.h"
#include "folder/appfolder.h"
#include "jrdb/meetingfiles.h"
#include "predict/runstate.h"
#include "predict/workers.h"
#include "text/sjis.h"

namespace zenk::backtest {

namespace {

constexpr double kClipLow = 0.001, kClipHigh = 0.999;

// 0–5 %, 5–10 %, then steps of 10 %.
std::vector<Bucket> EmptyBuckets() {
    std::vector<Bucket> b{{0.0, 0.05}, {0.05, 0.1}};
    for (int i = 1; i < 10; ++i) b.push_back({i / 10.0, (i + 1) / 10.0});
    return b;
}

size_t BucketOf(double p) {
    if (p < 0.05) return 0;
    if (p < 0.1) return 1;
    return std::min<size_t>(10, size_t(1 + std::floor(p * 10 + 1e-9)));
}

bool Holds(const std::vector<int>& horses, int h) { return std::find(horses.begin(), horses.end(), h) != horses.end(); }

std::u16string RaceName(const std::string& key, int race) {
    return FromUtf8(key) + u" " + FromUtf8(std::to_string(race)) + u"R";
}

}  // namespace

bool Period::contains(const MeetingId& m) const {
    if (!from.empty() && m.date < from) return false;
    if (!to.empty() && m.date > to) return false;
    return places.empty() || std::find(places.begin(), places.end(), m.place) != places.end();
}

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
    row.favouriteWon = result->favourite && Holds(result->first, result->favourite);
    row.favouritePayout = results::Score(*result, results::Picks{result->favourite, {}}).winPayout;
    if (picks.status != RaceStatus::Predicted) return row;
    row.score = results::Score(*result, results::Picks{picks.pick, picks.pairs});
    for (const results::Runner& r : result->runners) {
        if (r.scratched()) continue;
        int won = 0;
        for (auto [h, t] : picks.trials)
            if (h == r.horseNo) won = t;
        row.shares.push_back({won / 1000.0, Holds(result->first, r.horseNo)});
    }
    return row;
}

Totals TotalsOf(const std::vector<const RaceRow*>& rows) {
    Totals t;
    t.buckets = EmptyBuckets();
    long pickWins = 0, pickTop3 = 0, pairWins = 0, pairsWins = 0, favouriteWins = 0;
    long winPaid = 0, pairsPaid = 0, favouritePaid = 0;
    double brier = 0, logLoss = 0;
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
        if (row->score.winPayout) {
            ++t.payoutRaces;
            winPaid += *row->score.winPayout;
            pairsPaid += row->score.pairPayouts.value_or(0);
            t.pairsStaked += row->score.pairsStaked;
            favouritePaid += row->favouritePayout.value_or(0);
        }
        for (auto [p, won] : row->shares) {
            ++t.runners;
            brier += (p - won) * (p - won);
            const double c = std::clamp(p, kClipLow, kClipHigh);
            logLoss -= won ? std::log(c) : std::log(1 - c);
            Bucket& b = t.buckets[BucketOf(p)];
            ++b.count;
            b.wins += won;
        }
    }
    auto rate = [](long n, long d) { return d ? double(n) / d : 0.0; };
    t.pickWinRate = rate(pickWins, t.races);
    t.pickTop3Rate = rate(pickTop3, t.races);
    t.pairWinRate = rate(pairWins, t.races);
    t.pairsWinRate = rate(pairsWins, t.races);
    t.favouriteWinRate = rate(favouriteWins, t.races);
    t.winReturn = rate(winPaid, t.payoutRaces);
    t.favouriteReturn = rate(favouritePaid, t.payoutRaces);
    t.pairsReturn = rate(pairsPaid, t.pairsStaked);
    t.brier = t.runners ? brier / double(t.runners) : 0;
    t.logLoss = t.runners ? logLoss / double(t.runners) : 0;
    return t;
}

Backtest Tally(const std::vector<std::pair<MeetingPrediction, std::vector<results::RaceResult>>>& meetings) {
    Backtest out;
    long withoutResults = 0;
    std::vector<std::u16string> notes;
    for (const auto& [prediction, raceResults] : meetings) {
        if (!prediction.error.empty()) notes.push_back(FromUtf8(prediction.key) + u": " + prediction.error);
        std::map<int, const results::RaceResult*> byRace;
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
            if (picks.status == RaceStatus::Predicted) {
                if (!result->payouts) notes.push_back(RaceName(prediction.key, picks.raceNo) + u": 払戻がないため回収率に数えません");
                if (row.pick && std::any_of(result->runners.begin(), result->runners.end(), [&](const results::Runner& r) {
                        return r.horseNo == row.pick && r.scratched();
                    }))
                    notes.push_back(RaceName(prediction.key, picks.raceNo) + u": ◎ " +
                                    FromUtf8(std::to_string(row.pick)) + u" が取消・除外 (返還)");
                if (result->first.size() > 1 || result->second.size() > 1)
                    notes.push_back(RaceName(prediction.key, picks.raceNo) + u": 同着");
            }
            out.rows.push_back(std::move(row));
        }
        for (const auto& [raceNo, r] : byRace)
            if (!predicted.count(raceNo) && !r->runners.empty())
                notes.push_back(RaceName(prediction.key, raceNo) + u": 結果はあるが予想の出馬表にないレース");
    }
    std::vector<const RaceRow*> rows;
    for (const RaceRow& r : out.rows) rows.push_back(&r);
    out.totals = TotalsOf(rows);
    out.totals.withoutResults = withoutResults;
    out.totals.notes = std::move(notes);
    return out;
}

BacktestRun RunBacktest(const std::string& appFolder, Store& store, const BacktestOptions& options,
                        const ResultsOf& resultsOf) {
    BacktestRun run;
    std::vector<MeetingId> meetings;
    std::vector<std::vector<results::RaceResult>> raceResults;
    for (const MeetingId& m : store.meetings()) {
        if (!options.period.contains(m)) continue;
        std::vector<results::RaceResult> r = resultsOf(m);
        if (r.empty()) continue;   // predicted once its results are in
        meetings.push_back(m);
        raceResults.push_back(std::move(r));
    }
    std::reverse(meetings.begin(), meetings.end());   // oldest first
    std::reverse(raceResults.begin(), raceResults.end());
    run.meetings = int(meetings.size());

    const std::string fallback = FallbackKijun(appFolder, store);
    const std::string basis = PredictionBasis(fallback);
    PredictionStore kept(AppFolder(appFolder).storePath());
    auto stored = kept.load(meetings, options.seed, basis);

    std::vector<MeetingPrediction> predictions(meetings.size());
    std::vector<size_t> missing;
    for (size_t i = 0; i < meetings.size(); ++i) {
        auto it = stored.find({meetings[i].date, meetings[i].place});
        if (it != stored.end()) predictions[i] = std::move(it->second);
        else missing.push_back(i);
    }
    if (!missing.empty()) {
        std::vector<std::string> months;
        for (size_t i : missing) months.push_back(meetings[i].date.substr(0, 6));
        const History history(store, fallback, months);
        struct Worker {
            RunState state;
            std::unique_ptr<Store> store;
        };
        const std::string dbPath = AppFolder(appFolder).storePath();
        RunInGroups<Worker>(
            missing.size(), size_t(std::max(1, options.threads)), 64, 256,
            [&](Worker& w, size_t n) {
                const size_t i = missing[n];
                try {
                    if (!w.store) w.store = std::make_unique<Store>(dbPath);
                    predictions[i] = PredictGathered(w.state, GatherMeeting(*w.store, meetings[i], history), options.seed);
                } catch (const std::exception& e) {
                    // A store that cannot be read now: the prediction fails, and is not kept.
                    predictions[i].key = jrdb::ArchiveKey(meetings[i].date, meetings[i].place);
                    predictions[i].error = FromUtf8(e.what());
                }
            },
            [&](size_t begin, size_t end) {
                std::vector<std::pair<MeetingId, const MeetingPrediction*>> batch;
                for (size_t n = begin; n < end; ++n)
                    if (predictions[missing[n]].error.empty()) batch.push_back({meetings[missing[n]], &predictions[missing[n]]});
                kept.save(batch, options.seed, basis);
            });
        run.predictedNow = int(missing.size());
    }

    std::vector<std::pair<MeetingPrediction, std::vector<results::RaceResult>>> scored;
    scored.reserve(meetings.size());
    for (size_t i = 0; i < meetings.size(); ++i) scored.push_back({std::move(predictions[i]), std::move(raceResults[i])});
    for (size_t i = 0; i < meetings.size(); ++i) DescribeRaces(store, meetings[i], scored[i].first);
    run.backtest = Tally(scored);
    return run;
}

BacktestRun RunBacktest(const std::string& appFolder, Store& store, const BacktestOptions& options) {
    const Period& p = options.period;
    std::map<MeetingId, std::vector<results::RaceResult>> period =
        results::ResultsBetween(store, p.from.empty() ? "00000000" : p.from, p.to.empty() ? "99999999" : p.to);
    return RunBacktest(appFolder, store, options, [&](const MeetingId& m) {
        auto it = period.find(m);
        return it == period.end() ? std::vector<results::RaceResult>{} : std::move(it->second);
    });
}

}  // namespace zenk::backtest
