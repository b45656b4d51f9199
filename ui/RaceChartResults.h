// What the race chart shows of a meeting's results: each runner's place, the winner, and
// how the W line's picks fared, with their payouts. The results come from the folder's
// store as `zenk-cli results` reads them, and every hit and payout is the engine's count
// (results::Score); the chart only words them.
#pragma once

#include <optional>
#include <string>

#include "RaceChart.h"
#include "folder/appfolder.h"
#include "results/meetingtable.h"

namespace zenk {

// The results of the meeting `key` from the store of `app`, beside the picks of its
// reports; none when the folder has no store, the store holds no results of the meeting,
// or it cannot be read now (written by an import and busy, made by a newer zenk,
// damaged): the chart then shows the reports alone, as it does without a store. Reads a
// few dozen rows without the folder's run lock: the store lets a reader in while an
// import writes. A folder without a store gets none made.
std::optional<results::MeetingTable> ReadChartResults(const AppFolder& app, const std::u16string& key,
                                                      const ReportMeeting& report);

// Words a race's results into its chart: the runners' places and the winner, the result
// line, and the outcome of ◎ and of each pair. `row` null: the store has the meeting but
// not this race's results.
void AddResults(ChartRace& chart, const results::ResultRow* row);

}  // namespace zenk
