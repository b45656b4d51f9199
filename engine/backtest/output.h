// A backtest written out: the race rows as CSV (UTF-8 with a BOM, header first), rows and
// totals as JSON ({races, totals}), and a plain-text summary. The columns are those the
// README's section "Backtest" describes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backtest/backtest.h"
#include "backtest/breakdown.h"

namespace zenk::backtest {

std::string Csv(const Backtest& b);
// With `by`, a "breakdown" beside the races and totals: the groups, each with the totals' keys.
std::string Json(const Backtest& b, std::optional<BreakdownBy> by = std::nullopt);
// The groups as CSV (UTF-8 with a BOM), one row each: its name, races and the figures.
std::string GroupsCsv(const std::vector<Group>& groups);
// The groups as a text table, one line each.
std::string GroupsText(const std::vector<Group>& groups, BreakdownBy by);
std::string Summary(const BacktestRun& run);   // UTF-8

// A meeting's chances: CSV (UTF-8 with a BOM) one row per runner; JSON with the fit; text
// for a terminal, race by race.
std::string ChancesCsv(const MeetingChances& c);
std::string ChancesJson(const MeetingChances& c);
std::string ChancesText(const MeetingChances& c);
// The fit line: its month, α, β and races, or why there is none.
std::string FitText(const MonthFit& f);

}  // namespace zenk::backtest
