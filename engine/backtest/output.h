// A backtest written out: the race rows as CSV (UTF-8 with a BOM, header first), rows and
// totals as JSON ({races, totals}), and a plain-text summary. The columns are those the
// README's section "Backtest" describes.
#pragma once

#include <string>

#include "backtest/backtest.h"

namespace zenk::backtest {

std::string Csv(const Backtest& b);
std::string Json(const Backtest& b);
std::string Summary(const BacktestRun& run);   // UTF-8

}  // namespace zenk::backtest
