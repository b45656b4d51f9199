/*
 * Sorts backtest rows into groups by racecourse, surface, distance band or class and tallies each
 * group with TotalsOf. Each BreakdownBy has its own classifier that turns a race's RaceFacts into
 * a GroupKey. Breakdown gathers row pointers in a map keyed by GroupKey, so groups come out
 * ordered by the key's order number and then by name. Facts that match no case land in the "不明"
 * group.
 */
#include "backtest/breakdown.h"

#include <map>

#include "base/racecourse.h"
#include "text/numbers.h"
#include "text/sjis.h"

namespace zenk::backtest {

namespace {

// Order of the "不明" group; in surface, distance and class it sorts after every other group, whose
// highest order is 203.
constexpr int kUnknown = 999;
const char kUnknownName[] = "不明";


// Courses sort by their place code; a code for which PlaceName gives an empty name becomes the
// unknown group.
GroupKey CourseOf(const RaceFacts& f) {
    const std::u16string name = PlaceName(f.place);
    return name.empty() ? GroupKey{kUnknown, kUnknownName} : GroupKey{f.place, ToUtf8(name)};
}

GroupKey SurfaceOf(const RaceFacts& f) {
    if (f.surface == "1") return {1, "芝"};
    if (f.surface == "2") return {2, "ダート"};
    if (f.surface == "3") return {3, "障害"};
    return {kUnknown, kUnknownName};
}

// Band edges traced: 1400 → 短距離, 1401 and 1799 → マイル, 1800 and 2200 → 中距離, 2201 → 長距離; a distance
// of 0 or less is unknown.
GroupKey DistanceOf(const RaceFacts& f) {
    if (f.distance <= 0) return {kUnknown, kUnknownName};
    if (f.distance <= 1400) return {1, "短距離 (～1400m)"};
    if (f.distance < 1800) return {2, "マイル (1401–1799m)"};
    if (f.distance <= 2200) return {3, "中距離 (1800–2200m)"};
    return {4, "長距離 (2201m～)"};
}

// Orders: A1–A3 take 1–3, a two-digit code takes 10 + its number (so "05" → 15, "09" → 19 as
// 900万下, "16" → 26), and open races take 200–203, after any two-digit code (at most 109). "00"
// gives limit 0 and falls through to unknown.
GroupKey ClassOf(const RaceFacts& f) {
    const std::string& c = f.condition;
    if (c == "A1") return {1, "新馬"};
    if (c == "A2") return {2, "未出走"};
    if (c == "A3") return {3, "未勝利"};
    if (c.size() == 2 && IsDigit(c[0]) && IsDigit(c[1])) {
        const int limit = int(Val(c));
        if (limit == 5) return {10 + limit, "1勝クラス"};
        if (limit == 10) return {10 + limit, "2勝クラス"};
        if (limit == 16) return {10 + limit, "3勝クラス"};
        if (limit > 0) return {10 + limit, std::to_string(limit * 100) + "万下"};
    }
    if (c == "OP") {
        if (f.grade == "3") return {201, "G3"};
        if (f.grade == "2") return {202, "G2"};
        if (f.grade == "1") return {203, "G1"};
        return {200, "オープン"};
    }
    return {kUnknown, kUnknownName};
}

}  // namespace

// Searches the four values for the one whose BreakdownName matches, so the two functions are
// inverses; any other name gives none.
std::optional<BreakdownBy> BreakdownByName(std::string_view name) {
    for (BreakdownBy by : {BreakdownBy::Course, BreakdownBy::Surface, BreakdownBy::Distance, BreakdownBy::Class})
        if (name == BreakdownName(by)) return by;
    return std::nullopt;
}

const char* BreakdownName(BreakdownBy by) {
    switch (by) {
    case BreakdownBy::Course: return "course";
    case BreakdownBy::Surface: return "surface";
    case BreakdownBy::Distance: return "distance";
    case BreakdownBy::Class: return "class";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

GroupKey GroupOf(const RaceFacts& facts, BreakdownBy by) {
    switch (by) {
    case BreakdownBy::Course: return CourseOf(facts);
    case BreakdownBy::Surface: return SurfaceOf(facts);
    case BreakdownBy::Distance: return DistanceOf(facts);
    case BreakdownBy::Class: return ClassOf(facts);
    }
    return {kUnknown, kUnknownName};
}

// Groups whose totals count no races are dropped, so a group holding only rows that TotalsOf does
// not count as races does not appear.
std::vector<Group> Breakdown(const std::vector<RaceRow>& rows, BreakdownBy by) {
    std::map<GroupKey, std::vector<const RaceRow*>> groups;
    for (const RaceRow& r : rows) groups[GroupOf(r.facts, by)].push_back(&r);
    std::vector<Group> out;
    for (const auto& [key, members] : groups) {
        Totals t = TotalsOf(members);
        if (t.races) out.push_back({key.name, std::move(t)});
    }
    return out;
}

}  // namespace zenk::backtest
