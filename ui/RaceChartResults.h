// What the race chart shows of a meeting's results: each runner's place, the winner, and
// how the W line's picks fared, with their payouts. The results come from the folder's
// store as `zenk-cli results` reads them, and every hit and payout is the engine's count
// (results::Score); the chart only words them. The chances beside the runners are the
// engine's too (backtest::ChancesOf), as `zenk-cli chances` prints them.
#pragma once

#include <optional>
#include <string>

#include "RaceChart.h"
#include "backtest/backtest.h"
#include "folder/appfolder.h"
#include "results/meetingtable.h"

namespace zenk {

// The results of the meeting `key` from the store of `app`, beside the picks of its
// reports; none when the folder has no store or the store holds no results of the meeting:
// the chart then shows the reports alone. A store that cannot be read now (written by an
// import and busy, made by a newer zenk, damaged) gives no results and `unreadable`, the
// line that says so and why. Reads a few dozen rows without the folder's run lock: the
// store lets a reader in while an import writes. A folder without a store gets none made.
struct ChartResults {
    std::optional<results::MeetingTable> table;
    QString unreadable;
};
ChartResults ReadChartResults(const AppFolder& app, const std::u16string& key, const ReportMeeting& report);

// Words a race's results into its chart: the runners' places and the winner, the result
// line, and the outcome of ◎ and of each pair. `row` null: the store has the meeting but
// not this race's results.
void AddResults(ChartRace& chart, const results::ResultRow* row);

// A meeting's chances for the chart: the engine's, and the line under the rows (the fit,
// why there is none, or why there are no chances).
struct ChartChances {
    std::u16string key;                                 // the meeting
    std::optional<backtest::MeetingChances> chances;    // none: the line says why
    QString line;
};

// The line while the chances are worked out.
QString ChancesPendingLine();

// The chances of the meeting `key` from the store of `app`, predicted as `zenk-cli
// chances KEY` predicts it (seed 0, the default threshold): the first time a month is asked
// for, every earlier meeting with results is predicted for its fit, and kept. Taken under
// the folder's run lock, as the backtest is; a folder busy with a run or an import gives a
// line saying so. None, and no line, when the folder has no store, the store does not hold
// the meeting or cannot be read (the chart then shows no chance columns). Slow: call it off
// the window's thread.
std::optional<ChartChances> ReadChartChances(const AppFolder& app, const std::u16string& key);

// Words a race's chances into its chart: each runner's blend, expected return and value
// mark (matched by horse number), and the line. `race` null: the meeting's chances have
// none of this race, and the columns stay empty.
void AddChances(ChartRace& chart, const backtest::RaceChances* race, const QString& line);

}  // namespace zenk
