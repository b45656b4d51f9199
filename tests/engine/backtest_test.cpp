// The backtest: totals counted by hand over built results, and, over generated meetings
// imported into a store, predictions that never see what came after their meeting, the
// same for every thread count, and kept in the store until what they rest on changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "backtest/backtest.h"
#include "backtest/breakdown.h"
#include "backtest/history.h"
#include "backtest/output.h"
#include "backtest/predictionstore.h"
#include "folder/appfolder.h"
#include "import/importer.h"
#include "jrdb/parse.h"
#include "python.h"
#include "results/raceresult.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "store/store.h"
#include "temp_tree.h"

namespace zenk::testing {
namespace {

namespace fs = std::filesystem;
using namespace zenk::backtest;
using results::RaceResult;
using results::Runner;

// ---- Totals by hand ----

Runner R(int horse, int finish, char irregular = '0', int popularity = 0) {
    // Positional fields of Runner: horse number, finishing place (0 for a scratched runner in
    // these tests), irregular code, popularity, and odds left at 0 since these totals use none.
    return Runner{horse, finish, irregular, popularity, 0};
}

// Builds a predicted race from the ◎ horse, its pairs in order (the first is the one pairWinRate
// counts) and each runner's share in thousandths, so 500 means 0.5.
RacePicks Picked(int race, int pick, std::vector<std::pair<int, int>> pairs, std::vector<std::pair<int, int>> trials) {
    return RacePicks{race, RaceStatus::Predicted, pick, std::move(pairs), std::move(trials), {}};
}

// Four races count: race 5 is over jumps and race 6 has no stored result, so both are counted
// aside, and race 4 lacks a payout record, so the returns average over the other three.
TEST(BacktestTally, CountsHitsReturnsAndCalibrationAsTheRulesSay) {
    MeetingPrediction p;
    p.key = "2501044";
    p.races = {
        Picked(1, 3, {{1, 3}, {3, 5}}, {{1, 200}, {3, 500}, {5, 300}}),   // ◎ and the first pair win
        Picked(2, 2, {{2, 4}, {1, 4}}, {{1, 100}, {2, 600}, {4, 300}}),   // ◎ scratched: refunded
        Picked(3, 2, {{1, 2}, {2, 3}}, {{1, 400}, {2, 400}, {3, 200}}),   // dead heat for first
        Picked(4, 1, {{1, 2}}, {{1, 700}, {2, 300}}),                      // no payout record
        RacePicks{5, RaceStatus::Jump, 0, {}, {}, {}},
        Picked(6, 1, {{1, 2}}, {{1, 500}, {2, 500}}),                      // no result stored
    };
    // Five results for six races: race 6 has none, which makes withoutResults 1.
    std::vector<RaceResult> r(5);
    // After key, race number and runners come the win and pair payouts, the horses placed first,
    // second and third, and the favourite's horse number; race 3 shows a dead heat as two firsts
    // and no second.
    r[0] = {"05251401", 1, {R(1, 2, '0', 1), R(3, 1), R(5, 3)}, results::Payouts{{{3, 450}}, {{1, 3, 1230}}}, {3}, {1}, {5}, 1};
    r[1] = {"05251402", 2, {R(1, 1, '0', 1), R(2, 0, '1'), R(4, 2)}, results::Payouts{{{1, 320}}, {{1, 4, 800}}}, {1}, {4}, {}, 1};
    r[2] = {"05251403", 3, {R(1, 1), R(2, 1), R(3, 3, '0', 1)},
            results::Payouts{{{1, 150}, {2, 170}}, {{1, 2, 300}}}, {1, 2}, {}, {3}, 3};
    r[3] = {"05251404", 4, {R(1, 2), R(2, 1, '0', 1)}, std::nullopt, {2}, {1}, {}, 2};
    r[4] = {"05251405", 5, {R(1, 1, '0', 1), R(2, 2)}, results::Payouts{{{1, 200}}, {}}, {1}, {2}, {}, 1};

    const Backtest b = Tally({{p, r}});
    const Totals& t = b.totals;
    EXPECT_EQ(t.races, 4);
    EXPECT_EQ(t.skippedJump, 1);
    EXPECT_EQ(t.withoutResults, 1);
    EXPECT_EQ(t.payoutRaces, 3);
    // ◎ wins in race 1 (horse 3 first) and race 3 (horse 2 in the dead heat); race 2's ◎ was
    // scratched and race 4's ran second, which still counts toward the 3/4 top-three rate.
    EXPECT_DOUBLE_EQ(t.pickWinRate.value_or(-1), 2 / 4.0);
    EXPECT_DOUBLE_EQ(t.pickTop3Rate.value_or(-1), 3 / 4.0);
    // The first pair wins in races 1, 3 and 4 but not in race 2, where horse 2 was scratched; the
    // second pair 1-4 wins there, so some pair won in every race.
    EXPECT_DOUBLE_EQ(t.pairWinRate.value_or(-1), 3 / 4.0);
    EXPECT_DOUBLE_EQ(t.pairsWinRate.value_or(-1), 1.0);
    // Averages ◎'s payout over the three races with payouts: 450 in race 1, 100 back for the
    // scratched ◎ of race 2 and 170 for race 3's dead heat, so 720/3 = 240.
    EXPECT_DOUBLE_EQ(t.winReturn.value_or(-1), (450 + 100 + 170) / 3.0);
    // Six pairs over those races: 1230 for 1-3, 0 for 3-5, 100 back for 2-4 with a scratched
    // horse, 800 for 1-4, 300 for 1-2 and 0 for 2-3, so 2430/6 = 405.
    EXPECT_DOUBLE_EQ(t.pairsReturn.value_or(-1), (1230 + (100 + 800) + 300) / 6.0);
    // The favourite wins in races 2 and 4; only race 2's 320 is paid, race 4 having no payout
    // record, so the return divides 320 by the three payout races.
    EXPECT_DOUBLE_EQ(t.favouriteWinRate.value_or(-1), 2 / 4.0);
    EXPECT_DOUBLE_EQ(t.favouriteReturn.value_or(-1), 320 / 3.0);
    // The runners not scratched: (share, won) 0.2 0, 0.5 1, 0.3 0 | 0.1 1, 0.3 0 | 0.4 1, 0.4 1, 0.2 0 | 0.7 0, 0.3 1.
    EXPECT_EQ(t.runners, 10);
    // Brier averages (share − won)² over those ten runners; the shares are used as given, even in
    // race 2 where leaving out the scratched runner's 0.6 leaves them summing to 0.4.
    EXPECT_NEAR(t.brier.value_or(-1), (0.04 + 0.25 + 0.09 + 0.81 + 0.09 + 0.36 + 0.36 + 0.04 + 0.49 + 0.49) / 10, 1e-12);
    // Log loss takes the log of the share for a winner and of one minus the share for a loser, so
    // race 1's losing 0.2 gives log 0.8.
    const double logLoss = -(std::log(0.8) + std::log(0.5) + std::log(0.7) + std::log(0.1) + std::log(0.7) +
                             std::log(0.4) + std::log(0.4) + std::log(0.8) + std::log(0.3) + std::log(0.3)) / 10;
    EXPECT_NEAR(t.logLoss.value_or(-1), logLoss, 1e-12);
    // Buckets start at 0–0.05 and 0.05–0.1, then run in tenths to 0.9–1.0, eleven in all; a lower
    // bound belongs to its bucket, so the three 0.3 shares fill bucket 4 with one winner (1/3),
    // and an empty bucket has no observed rate.
    struct Case { size_t bucket; double from, to; long count; std::optional<double> observed; };
    for (auto [i, from, to, count, observed] : std::vector<Case>{{0, 0, 0.05, 0, std::nullopt},
                                                                {1, 0.05, 0.1, 0, std::nullopt},
                                                                {2, 0.1, 0.2, 1, 1.0},
                                                                {3, 0.2, 0.3, 2, 0.0},
                                                                {4, 0.3, 0.4, 3, 1 / 3.0},
                                                                {5, 0.4, 0.5, 2, 1.0},
                                                                {6, 0.5, 0.6, 1, 1.0},
                                                                {8, 0.7, 0.8, 1, 0.0},
                                                                {10, 0.9, 1.0, 0, std::nullopt}}) {
        const Bucket& k = t.buckets.at(i);
        EXPECT_DOUBLE_EQ(k.from, from) << "bucket " << i;
        EXPECT_DOUBLE_EQ(k.to, to) << "bucket " << i;
        EXPECT_EQ(k.count, count) << "bucket " << i;
        EXPECT_EQ(k.observed().has_value(), observed.has_value()) << "bucket " << i;
        if (observed && k.observed()) {
            EXPECT_DOUBLE_EQ(*k.observed(), *observed) << "bucket " << i;
        }
    }
    EXPECT_EQ(t.buckets.size(), 11u);

    // The CSV starts with a UTF-8 byte order mark and ends rows in CRLF; in race 2's row the
    // scratched ◎ has no win but a 100 payout, and the pair payouts add 100 and 800 into 900.
    const std::string csv = Csv(b);
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFkey,race,pick,pick_pct,pairs,first,second,third,pick_won,pick_top3,pair_won,"
                        "pairs_won,win_payout,pair_payouts,favourite,favourite_won",
                        0),
              0u);
    // No value pick without a fit: its four columns empty.
    for (const char* row : {"\r\n2501044,1,3,50,1-3 3-5,3,1,5,true,true,true,true,450,1230,1,false,,,,,\r\n",
                            "\r\n2501044,2,2,60,2-4 1-4,1,4,,false,false,false,true,100,900,1,true,,,,,\r\n",
                            "\r\n2501044,3,2,40,1-2 2-3,1 2,,3,true,true,true,true,170,300,3,false,,,,,\r\n",
                            "\r\n2501044,4,1,70,1-2,2,1,,false,true,true,true,,,2,true,,,,,\r\n",
                            "\r\n2501044,5,,,,1,2,,,,,,,,1,true,jump,,,,\r\n"})
        EXPECT_NE(csv.find(row), std::string::npos) << row << " in\n" << csv;
    // Figures print with at most six significant digits (1/3 as 0.333333), and missing ones as
    // null.
    const std::string json = Json(b);
    for (const char* part : {"\"pick_win_rate\":0.5,", "\"win_return\":240,", "\"pairs_return\":405,",
                             "{\"from\":0.3,\"to\":0.4,\"count\":3,\"observed\":0.333333}",
                             "{\"from\":0,\"to\":0.05,\"count\":0,\"observed\":null}", "\"win_payout\":null,"})
        EXPECT_NE(json.find(part), std::string::npos) << part << " in\n" << json;
}

// ---- Breakdowns ----

Runner O(int horse, int finish, double odds, char irregular = '0') { return Runner{horse, finish, irregular, 0, odds}; }

// Value picks counted by hand. The fit (α 1, β 0; α alone 1) leaves the model's shares as
// they are, so that each expected return is 100 × share × odds.
TEST(BacktestTally, ValuePicksTheirWinsAndReturnsByHand) {
    // Each figure in the race comments is 100 × share × odds for a runner; the value pick is the
    // runner above 100 with the largest figure, or none.
    MeetingPrediction p;
    p.key = "2501044";
    p.races = {
        Picked(1, 1, {}, {{1, 500}, {2, 300}, {3, 200}}),   // 75, 120, 80: 2, which wins 400
        Picked(2, 1, {}, {{1, 600}, {2, 400}}),             // 90, 80: none
        Picked(3, 1, {}, {{1, 500}, {2, 500}, {3, 0}}),     // 3 scratched: 110 and 105 of the others; 1 loses
        Picked(4, 1, {}, {{1, 500}, {2, 500}}),             // 2 has no odds: the model alone; 1 at 150, no payouts
        Picked(5, 1, {}, {{1, 500}, {2, 500}}),             // every runner scratched: no row figures
    };
    std::vector<RaceResult> r(5);
    r[0] = {"05251401", 1, {O(1, 2, 1.5), O(2, 1, 4.0), O(3, 3, 4.0)}, results::Payouts{{{2, 400}}, {}}, {2}, {1}, {3}, 1};
    r[1] = {"05251402", 2, {O(1, 1, 1.5), O(2, 2, 2.0)}, results::Payouts{{{1, 150}}, {}}, {1}, {2}, {}, 1};
    r[2] = {"05251403", 3, {O(1, 2, 2.2), O(2, 1, 2.1), O(3, 0, 0, '1')}, results::Payouts{{{2, 210}}, {}}, {2}, {1}, {}, 2};
    r[3] = {"05251404", 4, {O(1, 2, 3.0), O(2, 1, 0)}, std::nullopt, {2}, {1}, {}, 0};
    r[4] = {"05251405", 5, {O(1, 0, 0, '1'), O(2, 0, 0, '2')}, std::nullopt, {}, {}, {}, 0};
    // Month, race count and the fit: α 1 and β 0 leave the model's shares unchanged, and the α
    // used alone is 1 as well.
    const MonthFit fit{"202501", 600, BlendFit{600, 1.0, 0.0, 1.0}};

    // Without a fit nothing is blended: no value bets, and the blend and value figures are empty
    // rather than zero.
    const Backtest none = Tally({{p, r}});
    EXPECT_EQ(none.totals.valueBets, 0);
    EXPECT_FALSE(none.totals.blendLogLoss) << "no fit: null, not 0";
    EXPECT_FALSE(none.totals.valueReturn);

    const Backtest b = Tally({{p, r}}, {&fit});
    std::vector<int> picks;
    for (const RaceRow& row : b.rows) picks.push_back(row.valuePick);
    // Race 1 picks horse 2 (120), race 2 nothing (90 and 80), race 3 horse 1 (110 over 105), race
    // 4 horse 1 (150), and race 5 nothing with every runner scratched.
    EXPECT_EQ(picks, (std::vector<int>{2, 0, 1, 1, 0}));
    const Totals& t = b.totals;
    EXPECT_EQ(t.valueBets, 3);
    ASSERT_TRUE(t.valueWinRate && t.valueReturn);
    // Only race 1's pick won; the return averages its 400 and race 3's 0 over the two value races
    // with payouts.
    EXPECT_DOUBLE_EQ(*t.valueWinRate, 1.0 / 3);
    EXPECT_DOUBLE_EQ(*t.valueReturn, (400 + 0) / 2.0) << "race 4 has no payouts: out of the return";
    // The market only where every starter has odds: races 1 to 3 (3's scratched runner is no starter).
    EXPECT_EQ(t.marketRunners, 3 + 2 + 2);
    // The blend still covers race 4 through the model-alone fit, adding its two runners.
    EXPECT_EQ(t.blendRunners, 3 + 2 + 2 + 2);
    ASSERT_TRUE(t.blendLogLoss && t.marketLogLoss);
    EXPECT_NEAR(*t.blendLogLoss, t.logLoss.value_or(-1), 1e-12) << "α 1, β 0: the model itself";

    const std::string csv = Csv(b);
    // Each row ends with the value pick, its odds, whether it won and its payout; race 4's payout
    // cell stays empty.
    EXPECT_NE(csv.find(",2,4,true,400\r\n"), std::string::npos) << csv;   // value_pick, odds, won, payout
    EXPECT_NE(csv.find(",1,3,false,\r\n"), std::string::npos) << csv;     // without payouts: empty
    const std::string json = Json(b);
    EXPECT_NE(json.find("\"value_pick\":2,\"value_odds\":4,\"value_won\":true,\"value_payout\":400}"), std::string::npos);
    EXPECT_NE(json.find("\"value_bets\":3,\"value_win_rate\":0.333333,\"value_return\":200"), std::string::npos) << json;
    // With no fit the JSON carries null for each blend figure.
    EXPECT_NE(Json(none).find("\"blend_log_loss\":null,\"blend_brier\":null,\"blend_buckets\":null"), std::string::npos);

    // A period whose races have no payout record has no returns: null, never 0.
    MeetingPrediction unpaid = p;
    // Only race 4, whose result has no payout record.
    unpaid.races = {p.races[3]};
    const Backtest u = Tally({{unpaid, {r[3]}}});
    EXPECT_EQ(u.totals.races, 1);
    EXPECT_FALSE(u.totals.winReturn || u.totals.pairsReturn || u.totals.favouriteReturn);
    const std::string uj = Json(u);
    for (const char* key : {"\"win_return\":null", "\"pairs_return\":null", "\"favourite_return\":null"})
        EXPECT_NE(uj.find(key), std::string::npos) << key << "\n" << uj;
    // The group rows leave the missing return cells empty.
    EXPECT_NE(GroupsCsv(Breakdown(u.rows, BreakdownBy::Course)).find(",,"), std::string::npos);
    // The summary shows a dash for each return it cannot compute.
    EXPECT_NE(Summary(BacktestRun{u, 1, 0, {}}).find("◎単勝 -  馬連6組 -"), std::string::npos) << Summary(BacktestRun{u, 1, 0, {}});
}

TEST(BacktestBreakdown, NamesEachRaceItsGroupFromTheProgram) {
    // Each case gives a RaceFacts (place, surface code, distance, condition code, grade) and the
    // group name it must fall in under one breakdown.
    struct Case { BreakdownBy by; RaceFacts facts; std::string group; };
    auto F = [](int place, std::string surface, int distance, std::string condition, std::string grade) {
        return RaceFacts{place, std::move(surface), distance, std::move(condition), std::move(grade)};
    };
    for (const auto& [by, facts, group] : std::vector<Case>{
             {BreakdownBy::Course, F(5, "1", 1600, "A3", " "), "東京"},
             {BreakdownBy::Course, F(10, "1", 1600, "A3", " "), "小倉"},
             {BreakdownBy::Course, F(0, "1", 1600, "A3", " "), "不明"},
             {BreakdownBy::Surface, F(5, "1", 1600, "A3", " "), "芝"},
             {BreakdownBy::Surface, F(5, "2", 1600, "A3", " "), "ダート"},
             {BreakdownBy::Surface, F(5, " ", 1600, "A3", " "), "不明"},
             {BreakdownBy::Distance, F(5, "1", 1400, "A3", " "), "短距離 (～1400m)"},
             {BreakdownBy::Distance, F(5, "1", 1401, "A3", " "), "マイル (1401–1799m)"},
             {BreakdownBy::Distance, F(5, "1", 1799, "A3", " "), "マイル (1401–1799m)"},
             {BreakdownBy::Distance, F(5, "1", 1800, "A3", " "), "中距離 (1800–2200m)"},
             {BreakdownBy::Distance, F(5, "1", 2200, "A3", " "), "中距離 (1800–2200m)"},
             {BreakdownBy::Distance, F(5, "1", 2201, "A3", " "), "長距離 (2201m～)"},
             {BreakdownBy::Distance, F(5, "1", 0, "A3", " "), "不明"},
             {BreakdownBy::Class, F(5, "1", 1600, "A1", " "), "新馬"},
             {BreakdownBy::Class, F(5, "1", 1600, "A3", " "), "未勝利"},
             {BreakdownBy::Class, F(5, "1", 1600, "05", "5"), "1勝クラス"},
             {BreakdownBy::Class, F(5, "1", 1600, "16", " "), "3勝クラス"},
             {BreakdownBy::Class, F(5, "1", 1600, "09", " "), "900万下"},
             {BreakdownBy::Class, F(5, "1", 1600, "OP", "6"), "オープン"},
             {BreakdownBy::Class, F(5, "1", 1600, "OP", "1"), "G1"},
             {BreakdownBy::Class, F(5, "1", 1600, "  ", " "), "不明"},
         })
        EXPECT_EQ(GroupOf(facts, by).name, group) << BreakdownName(by) << " " << facts.distance << " " << facts.condition;
    // Groups compare in their breakdown's order, which puts shorter distance bands first.
    EXPECT_LT(GroupOf(F(5, "1", 1000, "A3", " "), BreakdownBy::Distance), GroupOf(F(5, "1", 2400, "A3", " "), BreakdownBy::Distance))
        << "short races first";
    // An unknown breakdown name gives an empty optional.
    EXPECT_FALSE(BreakdownByName("weather"));
    EXPECT_EQ(BreakdownByName("class"), BreakdownBy::Class);
}

// Races 1 and 3 of the meeting above on turf, 2 and 4 on dirt, 5 over jumps.
TEST(BacktestBreakdown, EachGroupCountsItsOwnRacesAsTheWholeDoes) {
    MeetingPrediction p;
    p.key = "2501044";
    p.races = {
        Picked(1, 3, {{1, 3}, {3, 5}}, {{1, 200}, {3, 500}, {5, 300}}),
        Picked(2, 2, {{2, 4}, {1, 4}}, {{1, 100}, {2, 600}, {4, 300}}),
        Picked(3, 2, {{1, 2}, {2, 3}}, {{1, 400}, {2, 400}, {3, 200}}),
        Picked(4, 1, {{1, 2}}, {{1, 700}, {2, 300}}),
        RacePicks{5, RaceStatus::Jump, 0, {}, {}, {}},
    };
    // Distances chosen so races 1 to 4 fall in four different bands: mile, short, long and middle.
    const int distance[] = {1600, 1200, 2400, 1800, 3000};
    // Place 4 for every race; surface '1' (turf) for races 1 and 3, '2' (dirt) for races 2 and 4,
    // and '3' for race 5, whose status is Jump.
    for (int i = 0; i < 5; ++i) p.races[i].facts = {4, i == 4 ? "3" : i % 2 ? "2" : "1", distance[i], "A3", " "};
    std::vector<RaceResult> r(5);
    r[0] = {"04251401", 1, {R(1, 2, '0', 1), R(3, 1), R(5, 3)}, results::Payouts{{{3, 450}}, {{1, 3, 1230}}}, {3}, {1}, {5}, 1};
    r[1] = {"04251402", 2, {R(1, 1, '0', 1), R(2, 0, '1'), R(4, 2)}, results::Payouts{{{1, 320}}, {{1, 4, 800}}}, {1}, {4}, {}, 1};
    r[2] = {"04251403", 3, {R(1, 1), R(2, 1), R(3, 3, '0', 1)},
            results::Payouts{{{1, 150}, {2, 170}}, {{1, 2, 300}}}, {1, 2}, {}, {3}, 3};
    r[3] = {"04251404", 4, {R(1, 2), R(2, 1, '0', 1)}, std::nullopt, {2}, {1}, {}, 2};
    r[4] = {"04251405", 5, {R(1, 1, '0', 1), R(2, 2)}, results::Payouts{{{1, 200}}, {}}, {1}, {2}, {}, 1};
    const Backtest b = Tally({{p, r}});

    const std::vector<Group> bySurface = Breakdown(b.rows, BreakdownBy::Surface);
    // Race 5 is a jump race with no prediction, so no group is made for its surface.
    ASSERT_EQ(bySurface.size(), 2u) << "the jumps predicted nothing";
    // Turf holds races 1 and 3, both paid: win return (450 + 170)/2 = 310 and pairs (1230 + 0 +
    // 300 + 0)/4 = 382.5; dirt's returns rest on race 2 alone, race 4 lacking payouts.
    const Totals &turf = bySurface[0].totals, &dirt = bySurface[1].totals;
    EXPECT_EQ(bySurface[0].name, "芝");
    EXPECT_EQ(bySurface[1].name, "ダート");
    struct Case { const char* figure; double got, want; };
    for (auto [figure, got, want] : std::vector<Case>{
             {"turf races", double(turf.races), 2}, {"dirt races", double(dirt.races), 2},
             {"turf ◎ wins", turf.pickWinRate.value_or(-1), 1}, {"dirt ◎ wins", dirt.pickWinRate.value_or(-1), 0},
             {"dirt ◎ top 3", dirt.pickTop3Rate.value_or(-1), 0.5}, {"dirt first pair", dirt.pairWinRate.value_or(-1), 0.5},
             {"turf win return", turf.winReturn.value_or(-1), (450 + 170) / 2.0},
             {"dirt win return", dirt.winReturn.value_or(-1), 100},
             {"turf pairs return", turf.pairsReturn.value_or(-1), (1230 + 300) / 4.0},
             {"dirt pairs return", dirt.pairsReturn.value_or(-1), 900 / 2.0},
             {"turf favourite", turf.favouriteWinRate.value_or(-1), 0}, {"dirt favourite return", dirt.favouriteReturn.value_or(-1), 320},
             {"turf brier", turf.brier.value_or(-1), (0.04 + 0.25 + 0.09 + 0.36 + 0.36 + 0.04) / 6},
             {"dirt runners", double(dirt.runners), 4}})
        EXPECT_NEAR(got, want, 1e-12) << figure;

    // Each of the four predicted races lands in its own band, listed from short to long.
    const std::vector<Group> byDistance = Breakdown(b.rows, BreakdownBy::Distance);
    std::vector<std::string> names;
    for (const Group& g : byDistance) names.push_back(g.name + " " + std::to_string(g.totals.races));
    EXPECT_EQ(names, (std::vector<std::string>{"短距離 (～1400m) 1", "マイル (1401–1799m) 1", "中距離 (1800–2200m) 1",
                                               "長距離 (2201m～) 1"}));

    const std::string csv = GroupsCsv(bySurface);
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFgroup,races,pick_win_rate,pick_top3_rate,pair_win_rate,pairs_win_rate,win_return,"
                        "pairs_return,brier,log_loss,favourite_win_rate,favourite_return\r\n", 0), 0u) << csv;
    // 310 and 382.5 are turf's returns, and 0.19 its Brier score, 1.14 over six runners.
    EXPECT_NE(csv.find("\r\n芝,2,1,1,1,1,310,382.5,0.19,0.554782,0,0\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nダート,2,0,0.5,0.5,1,100,450,"), std::string::npos) << csv;

    const std::string whole = Json(b), broken = Json(b, BreakdownBy::Surface);
    // The breakdown JSON begins with the whole backtest's JSON minus its last two characters, then
    // adds the breakdown object and closes with \n]}}\n.
    ASSERT_EQ(broken.rfind(whole.substr(0, whole.size() - 2), 0), 0u) << "the races and totals as they were";
    EXPECT_NE(broken.find(",\"breakdown\":{\"by\":\"surface\",\"groups\":[\n{\"group\":\"芝\",\"races\":2,"),
              std::string::npos) << broken;
    EXPECT_NE(broken.find("{\"group\":\"ダート\",\"races\":2,\"skipped_jump\":0,"), std::string::npos) << broken;
    EXPECT_EQ(broken.substr(broken.size() - 5), "\n]}}\n") << broken;
}

// ---- Generated meetings in a store ----

// The synthetic days start on Saturday 2025-01-04: 0104 0105 0111 0112 0118 0119.
// What went wrong, or "" once they are in `dir`. The suites make their days once, before
// their tests, where a failure would have GoogleTest skip the tests (and CTest count them
// skipped): each test fails with it instead, in SetUp.
std::string Generate(const fs::path& dir, int days, int seed = 7) {
    // Returns the reason Python is missing, if there is one, before trying the generator.
    if (!test::PythonMissing().empty()) return test::PythonMissing();
    const std::string command = test::JrdbGen("--synthetic-days " + std::to_string(days) + " --seed " +
                                              std::to_string(seed) + " --out " + test::Quoted(dir.string()));
    // A non-zero exit from the command comes back as its failure, for SetUpTestSuite to record.
    return std::system(command.c_str()) == 0 ? "" : "failed: " + command;
}

// Any import error fails the test through ASSERT_TRUE, which returns only from this helper.
void Import(const std::string& folder, const std::vector<std::string>& files) {
    jrdb::ImportListener quiet;
    jrdb::ImportSummary s = jrdb::ImportJrdb(AppFolder(folder), files, {}, quiet);
    ASSERT_TRUE(s.errors.empty());
}

std::vector<std::string> Files(const fs::path& dir, bool (*keep)(const std::string& name)) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (keep(e.path().filename().string())) out.push_back(e.path().string());
    // Sorted so the files import in the same order on every file system.
    std::sort(out.begin(), out.end());
    return out;
}

// Every meeting counts as one with results, so that every one is predicted and kept.
std::vector<RaceResult> AnyResult(const MeetingId&) { return {RaceResult{"", 99, {}, {}, {}, {}, {}, 0}}; }

// Seed 5, the same seed Kept loads with, so the predictions a run keeps are found again.
BacktestRun BacktestOf(const std::string& folder, int threads, const ResultsOf& resultsOf = AnyResult) {
    Store store(AppFolder(folder).storePath());
    BacktestOptions options;
    options.seed = 5;
    options.threads = threads;
    return RunBacktest(folder, store, options, resultsOf);
}

// The kept predictions of the meetings on and after `from`, as stored.
std::map<std::pair<std::string, std::string>, std::string> Kept(const std::string& folder, const std::string& from) {
    Store store(AppFolder(folder).storePath());
    std::vector<MeetingId> meetings;
    // Dates compare as YYYYMMDD strings, so an empty from takes every meeting.
    for (const MeetingId& m : store.meetings())
        if (m.date >= from) meetings.push_back(m);
    PredictionStore kept(store);
    std::map<std::pair<std::string, std::string>, std::string> out;
    // Loaded with seed 5 and the basis of the folder's fallback Kijun table, keyed by the id pair,
    // and serialized so two folders' predictions compare as text.
    for (auto& [id, p] : kept.load(meetings, 5, PredictionBasis(FallbackKijun(folder, store)))) out[id] = Serialize(p);
    return out;
}

class BacktestStore : public ::testing::Test {
protected:
    // Generates six days once for the whole suite; a failure is kept rather than thrown, for SetUp
    // to report in every test.
    static void SetUpTestSuite() {
        data_ = new TempTree;
        failure_ = Generate(data_->path, 6);
    }
    static void TearDownTestSuite() { delete data_; }
    void SetUp() override {
        // Each test fails with the generation's message instead of running on missing data.
        if (!failure_.empty()) GTEST_FAIL() << failure_;
    }
    static inline TempTree* data_ = nullptr;
    static inline std::string failure_;
};

TEST_F(BacktestStore, ResultsOnOrAfterAMeetingNeverChangeItsPrediction) {
    // Up to the meeting day of 0112: what came before, and that day's programme and forecast.
    // The sample's tables give the standard times four generated days cannot (the fallback
    // the backtest keeps as KIJUN.DAT.orig), so that races are predicted.
    TempTree before, after;
    // Both folders get the sample's three tables, so the fallback standard times are the same in
    // each.
    for (const TempTree* app : {&before, &after})
        for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
            fs::copy_file(fs::path(ZENK_SAMPLE) / table, app->path / table);
    // Characters 3 to 8 of a generated file name hold the yymmdd date; everything before 250112 is
    // kept, and on that day all but the SED and HJC files, the results and payouts that come after
    // the meeting.
    Import(before.path.string(), Files(data_->path, [](const std::string& n) {
        const std::string date = n.substr(3, 6);
        return date < "250112" || (date == "250112" && n.rfind("SED", 0) != 0 && n.rfind("HJC", 0) != 0);
    }));
    Import(after.path.string(), Files(data_->path, [](const std::string&) { return true; }));
    // Each backtest keeps its predictions in its own folder's store, read back by Kept.
    BacktestOf(before.path.string(), 2);
    BacktestOf(after.path.string(), 2);
    const auto a = Kept(before.path.string(), "20250112"), b = Kept(after.path.string(), "20250112");
    // The meetings on 20250112 and after in the shorter folder are only that day's three.
    ASSERT_EQ(a.size(), 3u) << "the three meetings of 0112";
    for (const auto& [id, body] : a) {
        ASSERT_TRUE(b.count(id)) << id.first << " " << id.second;
        // The prediction made without that day's results must be the very one made with every
        // later day present.
        EXPECT_EQ(body, b.at(id)) << id.first << " " << id.second;
        MeetingPrediction p;
        ASSERT_TRUE(Deserialize(body, p)) << body;
        EXPECT_TRUE(std::any_of(p.races.begin(), p.races.end(),
                                [](const RacePicks& r) { return r.status == RaceStatus::Predicted && r.pick != 0; }))
            << "some race predicted: " << body;
    }
}

TEST_F(BacktestStore, TheSameForEveryThreadCountAndKeptUntilWhatItRestsOnChanges) {
    TempTree app;
    const std::string folder = app.path.string();
    Import(folder, Files(data_->path, [](const std::string&) { return true; }));
    const BacktestRun one = BacktestOf(folder, 1);
    // Six days of three meetings each.
    EXPECT_EQ(one.meetings, 18);
    EXPECT_EQ(one.predictedNow, 18);
    const auto first = Kept(folder, "");
    ASSERT_EQ(first.size(), 18u);
    {
        Connection db(AppFolder(folder).storePath());
        // Emptying the kept predictions makes the two-thread run predict all eighteen again, so
        // its output can be compared with the one-thread run's.
        db.exec("DELETE FROM predictions");
    }
    const BacktestRun two = BacktestOf(folder, 2);
    EXPECT_EQ(two.predictedNow, 18);
    EXPECT_EQ(Kept(folder, ""), first) << "-j 2 predicts as -j 1";

    const BacktestRun again = BacktestOf(folder, 2);
    // Nothing changed since the last run, so every prediction is read from the store.
    EXPECT_EQ(again.predictedNow, 0) << "the second backtest only reads";
    EXPECT_EQ(Json(again.backtest), Json(two.backtest));
    // A kept body that no longer reads as a prediction is made and kept again.
    {
        Connection db(AppFolder(folder).storePath());
        // Breaks the bodies kept for the latest date, the three meetings of 0119.
        db.exec("UPDATE predictions SET body = 'not a prediction' WHERE date = (SELECT max(date) FROM predictions)");
    }
    EXPECT_EQ(BacktestOf(folder, 2).predictedNow, 3) << "the meetings of the last day";
    EXPECT_EQ(Kept(folder, ""), first);

    // A result of 0111 corrected: the meetings after it were predicted from it.
    {
        Store store(AppFolder(folder).storePath());
        // Looks for a result line on 20250111 at place 05 first, then at any place that met that
        // day.
        std::vector<std::string> lines = store.resultLinesOn("05", "20250111");
        if (lines.empty())
            for (const MeetingId& m : store.meetings())
                if (m.date == "20250111" && (lines = store.resultLinesOn(m.place, m.date)).size()) break;
        ASSERT_FALSE(lines.empty());
        std::string line = lines.front();
        // Swapping the character between '1' and '2' gives a different result line, and storing it
        // counts as a change dated 0111.
        line[143] = line[143] == '1' ? '2' : '1';   // its time
        ASSERT_TRUE(store.put(jrdb::ReadResult(line)));
    }
    const BacktestRun changed = BacktestOf(folder, 2);
    // Only the nine meetings dated after the corrected result are predicted again; those of 0111
    // and before stay kept.
    EXPECT_EQ(changed.predictedNow, 9) << "the meetings of 0112, 0118 and 0119";
    // A one-thread run straight after finds every prediction kept.
    EXPECT_EQ(BacktestOf(folder, 1).predictedNow, 0);
}

// A batch the store cannot keep fails the run with the store's message, whichever thread
// finished it, and nothing of it is kept.
TEST_F(BacktestStore, APredictionTheStoreCannotKeepFailsTheRun) {
    TempTree app;
    const std::string folder = app.path.string();
    Import(folder, Files(data_->path, [](const std::string&) { return true; }));
    {
        Connection db(AppFolder(folder).storePath());
        // The trigger aborts every insert into predictions with the message 'disk full'.
        db.exec("CREATE TRIGGER refused BEFORE INSERT ON predictions BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    // Each thread count must throw StoreError carrying that message and leave no prediction kept.
    for (int threads : {1, 2, 4}) {
        try {
            BacktestOf(folder, threads);
            ADD_FAILURE() << threads << " threads: no error";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find("disk full"), std::string::npos) << threads << " threads: " << e.what();
        }
        EXPECT_TRUE(Kept(folder, "").empty()) << threads << " threads";
    }
}

// The generated meetings broken down: every predicted race in one group, and a
// racecourse's group figures as a backtest of that racecourse alone has them.
TEST_F(BacktestStore, BreakdownsSplitTheWholeAndAgreeWithABacktestOfOneGroup) {
    TempTree app;
    const std::string folder = app.path.string();
    // The sample's tables, as a folder in use has them: the standard times of courses that
    // six generated days cannot give come from them.
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        fs::copy_file(fs::path(ZENK_SAMPLE) / table, app.path / table);
    Import(folder, Files(data_->path, [](const std::string&) { return true; }));
    Store store(AppFolder(folder).storePath());
    // A backtest limited to the given places, scored against the results stored for each meeting.
    auto run = [&](std::vector<std::string> places) {
        BacktestOptions options;
        options.seed = 5;
        options.period.places = std::move(places);
        return RunBacktest(folder, store, options, [&](const MeetingId& m) { return results::MeetingResults(store, m); });
    };
    const BacktestRun all = run({});
    ASSERT_GT(all.backtest.totals.races, 20);
    // Under each breakdown the groups' races add up to the whole, and no race falls into 不明.
    for (BreakdownBy by : {BreakdownBy::Course, BreakdownBy::Surface, BreakdownBy::Distance, BreakdownBy::Class}) {
        long races = 0;
        for (const Group& g : Breakdown(all.backtest.rows, by)) {
            races += g.totals.races;
            EXPECT_NE(g.name, "不明") << BreakdownName(by);
        }
        EXPECT_EQ(races, all.backtest.totals.races) << BreakdownName(by);
    }
    EXPECT_GE(Breakdown(all.backtest.rows, BreakdownBy::Surface).size(), 2u);
    EXPECT_GE(Breakdown(all.backtest.rows, BreakdownBy::Distance).size(), 3u);

    const std::vector<Group> courses = Breakdown(all.backtest.rows, BreakdownBy::Course);
    ASSERT_GE(courses.size(), 2u);
    // Places 01 to 10 as two-digit codes; a place the generated days never use has no races alone
    // and no group in the whole.
    for (int place = 1; place <= 10; ++place) {
        char code[3];
        std::snprintf(code, sizeof code, "%02d", place);
        const Totals alone = run({code}).backtest.totals;
        // Only the place matters for the course name; the other facts are placeholders.
        const std::string name = GroupOf(RaceFacts{place, "1", 1600, "A3", " "}, BreakdownBy::Course).name;
        auto it = std::find_if(courses.begin(), courses.end(), [&](const Group& g) { return g.name == name; });
        if (alone.races == 0) {
            EXPECT_EQ(it, courses.end()) << name;
            continue;
        }
        ASSERT_NE(it, courses.end()) << name;
        // The course's group figures must match those of a backtest run on that course alone.
        EXPECT_EQ(it->totals.races, alone.races) << name;
        EXPECT_EQ(it->totals.runners, alone.runners) << name;
        EXPECT_EQ(it->totals.pickWinRate, alone.pickWinRate) << name;
        EXPECT_EQ(it->totals.winReturn, alone.winReturn) << name;
        EXPECT_EQ(it->totals.pairsReturn, alone.pairsReturn) << name;
        ASSERT_TRUE(it->totals.brier && alone.brier) << name;
        EXPECT_DOUBLE_EQ(*it->totals.brier, *alone.brier) << name;
        EXPECT_EQ(it->totals.favouriteReturn, alone.favouriteReturn) << name;
    }
}

// Two results under one 競走成績キー, stored in the reverse of their keys' order: the
// history finds the one Store::resultLine finds (the first by race key and horse number).
// ---- The blend over generated months ----

// Sixty generated days (January to July 2025, 36 races a day) imported once: May has
// well over 500 predicted races before it.
class BlendStore : public ::testing::Test {
protected:
    // Imports the sixty pre-generated days once; the tests copy the imported folder instead of
    // importing again.
    static void SetUpTestSuite() {
        folder_ = new TempTree;
        // The sixty days of seed 4 the build generates (tests/CMakeLists.txt).
        failure_ = test::PythonMissing();
        if (!failure_.empty()) return;
        // The build provides this folder; without it every test fails with the message set here.
        const fs::path days = ZENK_JRDB_DAYS_SEED4;
        if (!fs::is_directory(days)) {
            failure_ = days.string() + " is missing: the build makes it (target jrdb_days_seed4)";
            return;
        }
        jrdb::ImportListener quiet;
        const std::vector<std::string> files = Files(days, [](const std::string&) { return true; });
        if (!jrdb::ImportJrdb(AppFolder(folder_->path.string()), files, {}, quiet).errors.empty())
            failure_ = "the generated days did not import";
    }
    void SetUp() override {
        if (!failure_.empty()) GTEST_FAIL() << failure_;
    }
    static void TearDownTestSuite() { delete folder_; }
    // A copy of the imported folder, nothing predicted in it yet.
    static void CopyTo(const fs::path& to) { fs::copy(folder_->path, to, fs::copy_options::recursive); }

    static BacktestRun Run(const std::string& folder, int threads, Period period = {}) {
        Store store(AppFolder(folder).storePath());
        BacktestOptions options;
        options.seed = 5;
        options.threads = threads;
        options.period = std::move(period);
        return RunBacktest(folder, store, options);
    }
    static inline TempTree* folder_ = nullptr;
    static inline std::string failure_;
};

TEST_F(BlendStore, OnLaterMonthsTheBlendBeatsTheModelAndKeepsUpWithTheMarket) {
    TempTree one, two;
    CopyTo(one.path / "app");
    CopyTo(two.path / "app");
    // The two-thread run works in copy two; copy one stays unpredicted for the comparisons that
    // follow.
    const BacktestRun run = Run((two.path / "app").string(), 2);
    std::vector<std::string> fitted;
    for (const MonthFit& f : run.backtest.fits) {
        // A month gets a fit exactly when its race count reaches kMinFitRaces.
        EXPECT_EQ(f.fit.has_value(), f.races >= kMinFitRaces) << f.month << " " << f.races;
        fitted.push_back(f.month);
    }
    EXPECT_FALSE(run.backtest.fits.front().fit) << "no race before the first month";
    // Index 4 is May, the months starting at 202501.
    EXPECT_TRUE(run.backtest.fits[4].fit) << "May's";
    EXPECT_EQ(fitted, (std::vector<std::string>{"202501", "202502", "202503", "202504", "202505", "202506", "202507"}));

    // Rows of May on: keys start with yymm, so comparing with "2505" selects them.
    std::vector<const RaceRow*> later;
    for (const RaceRow& r : run.backtest.rows)
        if (r.key >= "2505") later.push_back(&r);
    const Totals t = TotalsOf(later);
    ASSERT_GT(t.runners, 5000);
    // Every runner of those months is blended and has market odds, so the three log losses cover
    // the same runners.
    ASSERT_EQ(t.blendRunners, t.runners) << "every later race blended";
    ASSERT_EQ(t.marketRunners, t.runners) << "the generated days have odds for every runner";
    // The blend's log loss is below the model's and within 0.001 of the market's.
    EXPECT_LT(*t.blendLogLoss, *t.logLoss);
    EXPECT_LE(*t.blendLogLoss, *t.marketLogLoss + 0.001);

    // The same figures and fits on one thread, in a store where nothing was kept yet.
    const BacktestRun single = Run((one.path / "app").string(), 1);
    // One thread in an empty store gives the same JSON as two threads.
    EXPECT_EQ(Json(single.backtest), Json(run.backtest));
    // And again from what the first run kept: nothing predicted, the fits read.
    const BacktestRun again = Run((one.path / "app").string(), 2);
    // A second run on copy one reads all the predictions and fits it kept.
    EXPECT_EQ(again.predictedNow, 0);
    EXPECT_EQ(Json(again.backtest), Json(run.backtest));

    // A period before the first fit: nulls, never zeros; a period without races: no fits,
    // and no rate, Brier score or log loss either.
    Period early;
    // A period ending in February lies before the first fit, so the blend and value figures come
    // out null.
    early.to = "20250228";
    const std::string json = Json(Run((two.path / "app").string(), 2, early).backtest);
    EXPECT_NE(json.find("\"blend_log_loss\":null,\"blend_brier\":null,\"blend_buckets\":null,\"value_bets\":0,"
                        "\"value_win_rate\":null,\"value_return\":null"),
              std::string::npos);
    // January's fit entry lists 0 races before it and null α and β.
    EXPECT_NE(json.find("{\"from\":\"2025-01-01\",\"races\":0,\"alpha\":null,\"beta\":null"), std::string::npos) << json;
    Period none;
    // A period from 2030 has no races, so no fits and every rate null.
    none.from = "20300101";
    const BacktestRun empty = Run((two.path / "app").string(), 2, none);
    const Totals& e = empty.backtest.totals;
    EXPECT_EQ(e.races, 0);
    EXPECT_TRUE(empty.backtest.fits.empty());
    for (const std::optional<double>& rate : {e.pickWinRate, e.pickTop3Rate, e.pairWinRate, e.pairsWinRate,
                                              e.favouriteWinRate, e.brier, e.logLoss})
        EXPECT_FALSE(rate) << *rate;
    const std::string nothing = Json(empty.backtest);
    EXPECT_NE(nothing.find("\"pick_win_rate\":null,\"pick_top3_rate\":null,\"pair_win_rate\":null,"
                           "\"pairs_win_rate\":null,\"win_return\":null,\"pairs_return\":null,\"runners\":0,"
                           "\"brier\":null,\"log_loss\":null,\"favourite_win_rate\":null,\"favourite_return\":null,"),
              std::string::npos) << nothing;
    EXPECT_NE(nothing.find("\"market_log_loss\":null"), std::string::npos);
}

TEST_F(BlendStore, LaterResultsChangeNoEarlierRowOrFit) {
    // The days before May alone, and every day.
    TempTree before, all;
    // Only files whose yymm (characters 3 to 6) is before 2505, so this store never sees May or
    // later.
    Import(before.path.string(), Files(ZENK_JRDB_DAYS_SEED4, [](const std::string& n) { return n.substr(3, 4) < "2505"; }));
    CopyTo(all.path / "app");
    Period upToApril;
    upToApril.to = "20250430";
    // The shorter store over its whole span against the full store cut off at the end of April.
    const BacktestRun a = Run(before.path.string(), 2), b = Run((all.path / "app").string(), 2, upToApril);
    ASSERT_EQ(a.backtest.fits.size(), 4u);
    ASSERT_EQ(b.backtest.fits.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(a.backtest.fits[i].fit.has_value(), b.backtest.fits[i].fit.has_value()) << i;
        if (!a.backtest.fits[i].fit) continue;
        EXPECT_EQ(a.backtest.fits[i].fit->alpha, b.backtest.fits[i].fit->alpha);
        EXPECT_EQ(a.backtest.fits[i].fit->beta, b.backtest.fits[i].fit->beta);
    }
    // Same fits and the same rows: results from May on change nothing before it.
    EXPECT_EQ(Csv(a.backtest), Csv(b.backtest));
    // Value bets exist, so the CSV comparison covers the value columns too.
    EXPECT_GT(a.backtest.totals.valueBets, 0);
    // A run of every month in a fresh copy fits January to April as the shorter store did,
    // and blends their rows alike.
    TempTree fresh;
    CopyTo(fresh.path / "app");
    // A fresh run over every month must fit January to April as the shorter store did.
    const BacktestRun whole = Run((fresh.path / "app").string(), 2);
    ASSERT_GT(whole.backtest.fits.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(a.backtest.fits[i].fit.has_value(), whole.backtest.fits[i].fit.has_value()) << i;
        if (a.backtest.fits[i].fit) {
            EXPECT_EQ(a.backtest.fits[i].fit->alpha, whole.backtest.fits[i].fit->alpha) << i;
        }
    }
    // The value picks of rows before May, in row order, must equal those of the shorter store.
    std::string april;
    for (const RaceRow& r : whole.backtest.rows)
        if (r.key < "2505") april += std::to_string(r.valuePick) + " ";
    std::string alone;
    for (const RaceRow& r : a.backtest.rows) alone += std::to_string(r.valuePick) + " ";
    EXPECT_EQ(april, alone);
}

// What kept predictions rest on beyond the store: the release, the predictor's version and
// the fallback table, so that a changed one never reuses another's.
TEST(BacktestKept, ThePredictionsBasisNamesTheReleaseAndTheFallbackTable) {
    const std::string basis = PredictionBasis("KIJUN");
    // The basis holds the release as " zenk <version> "; a different fallback table gives a
    // different basis, and the same one the same basis.
    EXPECT_NE(basis.find(std::string(" zenk ") + ZENK_VERSION + " "), std::string::npos) << basis;
    EXPECT_NE(basis, PredictionBasis("KIJUN2"));
    EXPECT_EQ(basis, PredictionBasis("KIJUN"));
}

TEST(BacktestSchema, AVersion2StoreGainsThePredictionsAndTheyAreForgottenByEarlierResults) {
    TempTree app;
    const std::string path = (app.path / "zenk.db").string();
    {
        // Builds a version 2 store by hand with one race dated 20250112.
        Connection v2(path);
        v2.exec(StoreSchemaV1());
        v2.exec(StoreSchemaV2Step());
        v2.exec("INSERT INTO races VALUES ('06251101', '20250112', '06', 'BAC'); PRAGMA user_version = 2;");
    }
    { Store store(path); }
    Connection db(path);
    // Opening it with Store upgraded it to the current version and kept its race.
    EXPECT_EQ(db.number("PRAGMA user_version"), kStoreSchemaVersion);
    EXPECT_EQ(db.number("SELECT count(*) FROM races"), 1);
    // Of predictions on 0112, 0105 and 0119, a result dated 0111 forgets the two after it and
    // keeps 0105.
    db.exec(R"sql(INSERT INTO predictions VALUES ('20250112', '06', '5', 'b', 'x'), ('20250105', '06', '5', 'b', 'x'),
                  ('20250119', '06', '5', 'b', 'x');
                  INSERT INTO results VALUES ('06251101', '01', 'k', '20250111', '06', 'SED');)sql");
    EXPECT_EQ(db.number("SELECT count(*) FROM predictions"), 1) << "only the one before the result stays";
    db.exec("INSERT INTO results VALUES ('06251102', '01', 'k', '20250105', '06', 'SED')");
    // A result on a prediction's own date does not forget it.
    EXPECT_EQ(db.number("SELECT count(*) FROM predictions WHERE date = '20250105'"), 1) << "a result of its own day";
    db.exec("INSERT INTO entries VALUES ('06251101', '02', 'p', 'KYI')");
    // An entry of race 06251101, a 0112 race, removes nothing, no prediction of that date
    // remaining.
    EXPECT_EQ(db.number("SELECT count(*) FROM predictions"), 1);
    db.exec("INSERT INTO predictions VALUES ('20250112', '06', '5', 'b', 'x'); INSERT INTO entries VALUES ('06251101', '03', 'p', 'KYI')");
    // Once a 0112 prediction exists again, a new entry of its own race forgets it.
    EXPECT_EQ(db.number("SELECT count(*) FROM predictions WHERE date = '20250112'"), 0) << "its own runners changed";
}

TEST(BacktestSchema, AVersion3StoreGainsTheRaceOutcomesAndTheyAreForgottenWithTheirRecords) {
    TempTree app;
    const std::string path = (app.path / "zenk.db").string();
    {
        Connection v3(path);
        v3.exec(StoreSchemaV1());
        v3.exec(StoreSchemaV2Step());
        v3.exec(StoreSchemaV3Step());
        // Two races on the same day, so each change can show it forgets only its own race's
        // outcome.
        v3.exec(R"sql(INSERT INTO races VALUES ('06251101', '20250112', '06', 'BAC'), ('06251102', '20250112', '06', 'BAC');
                      INSERT INTO predictions VALUES ('20250112', '06', '5', 'b', 'x');
                      PRAGMA user_version = 3;)sql");
    }
    { Store store(path); }
    Connection db(path);
    EXPECT_EQ(db.number("PRAGMA user_version"), kStoreSchemaVersion);
    EXPECT_EQ(db.number("SELECT count(*) FROM predictions"), 1) << "kept through the upgrade";
    // Each change to a race's records forgets its outcome and no other.
    struct Case { const char* change; };
    for (auto [change] : std::vector<Case>{
             {"INSERT INTO results VALUES ('06251101', '01', 'k', '20250112', '06', 'SED')"},
             {"UPDATE results SET raw = 'SED2' WHERE race_key = '06251101'"},
             {"DELETE FROM results WHERE race_key = '06251101'"},
             {"INSERT INTO payouts VALUES ('06251101', 'HJC')"},
             {"UPDATE payouts SET raw = 'HJC2' WHERE race_key = '06251101'"},
             {"DELETE FROM payouts WHERE race_key = '06251101'"},
             {"UPDATE races SET raw = 'BAC2' WHERE race_key = '06251101'"},
             {"DELETE FROM races WHERE race_key = '06251101'; INSERT INTO races VALUES ('06251101', '20250112', '06', 'BAC')"}}) {
        // Both outcomes are restored before each change.
        db.exec("DELETE FROM race_outcomes; INSERT INTO race_outcomes VALUES ('06251101', '20250112', '06', 'o'), "
                "('06251102', '20250112', '06', 'o')");
        db.exec(change);
        // Changes to the results, payouts or race records of 06251101 each drop its outcome, while
        // the other race's stays.
        EXPECT_EQ(db.number("SELECT count(*) FROM race_outcomes WHERE race_key = '06251101'"), 0) << change;
        EXPECT_EQ(db.number("SELECT count(*) FROM race_outcomes WHERE race_key = '06251102'"), 1) << change;
    }
}

TEST(BacktestSchema, AVersion4StoreGainsTheFitsAndAFitIsForgottenWithWhatCameBeforeItsMonth) {
    TempTree app;
    const std::string path = (app.path / "zenk.db").string();
    {
        Connection v4(path);
        v4.exec(StoreSchemaV1());
        v4.exec(StoreSchemaV2Step());
        v4.exec(StoreSchemaV3Step());
        // Built with the version 3 steps and marked version 3; opening Store then runs the
        // remaining upgrades.
        v4.exec(R"sql(INSERT INTO races VALUES ('06251101', '20250112', '06', 'BAC');
                      INSERT INTO predictions VALUES ('20250112', '06', '5', 'b', 'x');
                      PRAGMA user_version = 3;)sql");
    }
    { Store store(path); }   // 3 -> 4 -> 5
    Connection db(path);
    EXPECT_EQ(db.number("PRAGMA user_version"), kStoreSchemaVersion);
    EXPECT_EQ(db.number("SELECT count(*) FROM predictions"), 1) << "kept through the upgrade";
    // A change dated in January 2025 forgets the fits of February on, not January's.
    struct Case { const char* change; };
    for (auto [change] : std::vector<Case>{
             {"INSERT INTO results VALUES ('06251101', '01', 'k', '20250112', '06', 'SED')"},
             {"UPDATE results SET raw = 'SED2' WHERE race_key = '06251101'"},
             {"DELETE FROM results WHERE race_key = '06251101'"},
             {"INSERT INTO races VALUES ('06251102', '20250112', '06', 'BAC')"},
             {"UPDATE races SET raw = 'BAC2' WHERE race_key = '06251101'"},
             {"INSERT INTO entries VALUES ('06251101', '09', 'p', 'KYI')"},
             {"UPDATE entries SET raw = 'KYI2' WHERE race_key = '06251101'"},
             {"INSERT INTO days VALUES ('06', '20250111', 'KAB')"},
             {"UPDATE days SET raw = 'KAB2' WHERE date = '20250111'"},
             {"DELETE FROM predictions WHERE date = '20250112'"}}) {
        // Fits for January to March are restored before each change.
        db.exec("DELETE FROM blend_fits; INSERT INTO blend_fits VALUES ('202501', '5', 'b', 600, 1, 1, 1), "
                "('202502', '5', 'b', 600, 1, 1, 1), ('202503', '5', 'b', 600, 1, 1, 1)");
        // Puts the 0112 prediction back so the deleting case has one to delete.
        db.exec("INSERT OR IGNORE INTO predictions VALUES ('20250112', '06', '5', 'b', 'x')");
        db.exec(change);
        EXPECT_EQ(db.number("SELECT count(*) FROM blend_fits WHERE month = '202501'"), 1) << change;
        // Every change, whether dated 0111 or 0112, keeps January's fit and forgets those of later
        // months.
        EXPECT_EQ(db.number("SELECT count(*) FROM blend_fits WHERE month > '202501'"), 0) << change;
    }
}

}  // namespace
}  // namespace zenk::testing
