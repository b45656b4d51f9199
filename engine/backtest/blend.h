// The blended chance: the simulation's win shares and the market's chances combined in a
// conditional logit (Bolton and Chapman's form, as Benter used it), fitted by maximum
// likelihood on the winners of past races.
//
//   blend_i = exp(α·ln m_i + β·ln q_i) / Σ_j exp(α·ln m_j + β·ln q_j)
//
// m: the model's win share, floored at half a trial of 1000; q: the market's chance,
// (1/odds) over its sum. A race without the market's odds uses the model alone, with the
// α of a fit of the model alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zenk::backtest {

// Half a draw of 1000: a runner that won no trial still has some chance.
inline constexpr double kModelFloor = 1.0 / 2000;
// A fit needs this many past races with results and odds.
inline constexpr long kMinFitRaces = 500;

// One past race as the fit sees it: its starters' model shares and market chances (the
// same order), and which of them won (more than one in a dead heat).
struct FitRace {
    std::vector<double> model;    // 0..1, floored by Blend and Fit
    std::vector<double> market;   // 0..1; empty when the race has no odds for every starter
    std::vector<int> winners;     // indices into model
};

struct BlendFit {
    long races = 0;            // races it was fitted on
    double alpha = 0, beta = 0;
    double alphaAlone = 0;     // α of the model alone, for races without odds
};

// A month's fit: on every race with results and odds before the month's first day.
struct MonthFit {
    std::string month;              // yyyymm
    long races = 0;                 // races it could be fitted on (fewer than kMinFitRaces: no fit)
    std::optional<BlendFit> fit;
};

// The market's chances from the starters' win odds: (1/odds)/Σ(1/odds). Runners whose odds
// are 0 (none, or scratched) get 0 and are left out of the sum; empty when no runner has odds.
std::vector<double> MarketChances(const std::vector<double>& odds);

// The blended chances of a race's starters. `market` empty: the model alone with alphaAlone.
std::vector<double> Blend(const BlendFit& fit, const std::vector<double>& model, const std::vector<double>& market);

// A runner's expected return on 100 yen: 100 × blended chance × odds.
inline double ExpectedReturn(double blend, double odds) { return 100 * blend * odds; }

// The value pick among runners with these blended chances and odds: the index of the
// highest expected return when it is above 0 and reaches the threshold; none otherwise.
std::optional<size_t> ValuePick(const std::vector<double>& blend, const std::vector<double>& odds, double threshold);

// Maximum likelihood fits on the first races of a list in date order (one list, many
// months: each fit on the races before its month). Only races with a market for every
// starter and a winner count (Fittable); the model-alone α is fitted on the same races.
class Fitter {
public:
    explicit Fitter(const std::vector<FitRace>& races);

    // The fit on the fittable races among the first `count`; none with fewer than
    // kMinFitRaces of them. `start` warms the search (a neighbouring month's fit); the log
    // likelihood after each Newton step of the two-parameter fit goes to `steps`.
    std::optional<BlendFit> fit(size_t count, const BlendFit* start = nullptr, std::vector<double>* steps = nullptr) const;
    // How many of the first `count` races are fittable.
    long fittable(size_t count) const;

private:
    std::vector<double> x_, y_;        // ln model, ln market, starters of every fittable race
    std::vector<size_t> begin_;        // each fittable race's first starter; one past the last at the end
    std::vector<std::vector<int>> winners_;
    std::vector<size_t> prefix_;       // fittable races among the first n races
};

// The fit on all of `races`.
std::optional<BlendFit> Fit(const std::vector<FitRace>& races, const BlendFit* start = nullptr,
                            std::vector<double>* steps = nullptr);

// Races fit to be fitted on: with a market for every starter and at least one winner.
bool Fittable(const FitRace& race);

}  // namespace zenk::backtest
