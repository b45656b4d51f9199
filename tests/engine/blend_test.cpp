#include "backtest/blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

namespace zenk::backtest {
namespace {

// Races whose winner is drawn from the blend of (alpha, beta); the model's shares and the
// market's chances each carry part of the runners' hidden strength, or none (`informed`).
std::vector<FitRace> Generated(int count, double alpha, double beta, bool modelInformed, uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> field(8, 16);
    std::vector<FitRace> races;
    for (int r = 0; r < count; ++r) {
        const int n = field(rng);
        std::vector<double> strength(n), model(n), market(n);
        for (double& s : strength) s = normal(rng);
        double ms = 0, qs = 0;
        for (int i = 0; i < n; ++i) {
            model[i] = std::exp(1.2 * ((modelInformed ? strength[i] : 0) + 0.8 * normal(rng)));
            market[i] = std::exp(1.0 * (strength[i] + 0.8 * normal(rng)));
            ms += model[i];
            qs += market[i];
        }
        for (int i = 0; i < n; ++i) model[i] /= ms, market[i] /= qs;
        const std::vector<double> p = Blend({0, alpha, beta, 0}, model, market);
        std::discrete_distribution<int> draw(p.begin(), p.end());
        races.push_back({model, market, {draw(rng)}});
    }
    return races;
}

TEST(Blend, FitRecoversTheParametersTheWinnersWereDrawnWith) {
    struct Case {
        double alpha, beta;
    };
    for (Case c : {Case{1.0, 0.0}, Case{0.6, 0.8}, Case{1.4, 0.3}}) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " beta " << c.beta);
        const std::optional<BlendFit> fit = Fit(Generated(5000, c.alpha, c.beta, true, 7));
        ASSERT_TRUE(fit);
        EXPECT_EQ(fit->races, 5000);
        EXPECT_NEAR(fit->alpha, c.alpha, 0.1);
        EXPECT_NEAR(fit->beta, c.beta, 0.1);
    }
}

TEST(Blend, AModelWithoutInformationGetsNoWeight) {
    const std::optional<BlendFit> fit = Fit(Generated(5000, 0.0, 1.0, false, 11));
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->alpha, 0.0, 0.1);
    EXPECT_NEAR(fit->beta, 1.0, 0.1);
    EXPECT_NEAR(fit->alphaAlone, 0.0, 0.1);
}

TEST(Blend, EveryNewtonStepRaisesTheLikelihood) {
    std::vector<double> steps;
    const BlendFit far{0, -3.0, 4.0, 0};   // a poor start, so that there are steps to take
    ASSERT_TRUE(Fit(Generated(2000, 0.9, 0.5, true, 3), &far, &steps));
    ASSERT_GE(steps.size(), 2u);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i], steps[i - 1]) << "step " << i;
}

TEST(Blend, TooFewRacesWithOddsGiveNoFit) {
    std::vector<FitRace> races = Generated(kMinFitRaces, 1, 1, true, 5);
    races[10].market[3] = 0;   // a starter without odds: that race is left out
    races[11].market.clear();  // a race without odds
    races[12].winners.clear(); // a race without a winner (void)
    EXPECT_FALSE(Fit(races));
    EXPECT_EQ(Fitter(races).fittable(races.size()), kMinFitRaces - 3);
    races.push_back(Generated(3, 1, 1, true, 6)[0]);
    races.push_back(Generated(3, 1, 1, true, 8)[1]);
    races.push_back(Generated(3, 1, 1, true, 9)[2]);
    ASSERT_TRUE(Fit(races));
    EXPECT_EQ(Fit(races)->races, kMinFitRaces);
    // A prefix: each month's fit sees only the races before it.
    EXPECT_FALSE(Fitter(races).fit(races.size() - 1));
}

TEST(Blend, DeadHeatsCountEachWinner) {
    // One race tied: the two winners weigh as two races won by each.
    std::vector<FitRace> tied = Generated(kMinFitRaces, 1, 1, true, 21);
    std::vector<FitRace> apart = tied;
    tied[0].winners = {0, 1};
    apart[0].winners = {0};
    FitRace second = apart[0];
    second.winners = {1};
    apart.push_back(second);
    const std::optional<BlendFit> a = Fit(tied), b = Fit(apart);
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(a->alpha, b->alpha, 1e-6);
    EXPECT_NEAR(a->beta, b->beta, 1e-6);
}

TEST(Blend, MarketChancesLeaveOutRunnersWithoutOdds) {
    const std::vector<double> q = MarketChances({2.0, 0.0, 4.0, 4.0});
    ASSERT_EQ(q.size(), 4u);
    EXPECT_DOUBLE_EQ(q[0], 0.5);
    EXPECT_DOUBLE_EQ(q[1], 0.0);
    EXPECT_DOUBLE_EQ(q[2], 0.25);
    EXPECT_DOUBLE_EQ(std::accumulate(q.begin(), q.end(), 0.0), 1.0);
    EXPECT_TRUE(MarketChances({0.0, 0.0}).empty());
    EXPECT_TRUE(MarketChances({}).empty());
}

TEST(Blend, BlendedChancesSumToOneAndFloorTheModel) {
    const BlendFit fit{600, 1.0, 0.0, 2.0};
    // α = 1, β = 0: the model itself, a runner that won no trial floored at half a trial.
    const std::vector<double> p = Blend(fit, {0.6, 0.4, 0.0}, {0.3, 0.3, 0.4});
    EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0), 1.0, 1e-12);
    EXPECT_NEAR(p[2] / p[1], kModelFloor / 0.4, 1e-9);
    // Without a market: the model alone with its own α (here squaring the shares).
    const std::vector<double> alone = Blend(fit, {0.6, 0.4}, {});
    EXPECT_NEAR(alone[0], 0.36 / 0.52, 1e-12);
}

}  // namespace
}  // namespace zenk::backtest
