// The backtest's figures broken down by racecourse, surface, distance band or class: the
// rows of each group tallied as the whole is (TotalsOf). A race's group comes from its
// program (RaceFacts, DescribeRaces), read from the store beside the prediction.
//
// Distance bands: 短距離 up to 1400 m, マイル 1401–1799 m, 中距離 1800–2200 m, 長距離
// from 2201 m. Classes are JRDB's 条件 codes under JRA's names: A1 新馬, A2 未出走, A3
// 未勝利, 05 1勝クラス, 10 2勝クラス, 16 3勝クラス (the 500万/1000万/1600万 classes
// under their names since 2019), any other number its prize limit ("09" 900万下), OP
// オープン, except that graded races (グレード 1–3) are their own groups G1, G2, G3.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backtest/backtest.h"

namespace zenk::backtest {

enum class BreakdownBy { Course, Surface, Distance, Class };

// "course", "surface", "distance" or "class", as `zenk-cli backtest --by` takes them.
std::optional<BreakdownBy> BreakdownByName(std::string_view name);
const char* BreakdownName(BreakdownBy by);

// A race's group (UTF-8, "東京", "芝", "マイル (1401–1799m)", "未勝利"; "不明" when the
// program does not say) and where the group stands among the others.
struct GroupKey {
    int order = 0;
    std::string name;
    bool operator<(const GroupKey& o) const { return order != o.order ? order < o.order : name < o.name; }
};
GroupKey GroupOf(const RaceFacts& facts, BreakdownBy by);

struct Group {
    std::string name;
    Totals totals;
};

// The groups that hold a predicted race, in their order; their races add up to the whole.
std::vector<Group> Breakdown(const std::vector<RaceRow>& rows, BreakdownBy by);

}  // namespace zenk::backtest
