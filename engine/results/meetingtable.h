// A stored meeting's results beside the picks of its W report, race by race, as
// `zenk-cli results` prints them: text for a terminal, CSV (UTF-8 with a byte-order mark,
// CR LF, header first) and JSON. The CSV columns are the race-row columns of the backtest
// less pick_pct (results/racecolumns.h); the README describes each.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/reportreader.h"
#include "results/raceresult.h"
#include "store/store.h"

namespace zenk::results {

// The stored meeting of an archive key (yymmdd and the racecourse's last digit); none when
// the store holds no races of it.
std::optional<MeetingId> FindStoredMeeting(Store& store, std::string_view archiveKey);

// The W line of a race as the report printed it: ◎ and the pairs present, in order.
Picks PicksOf(const ReportRace& race);

struct ResultRow {
    RaceResult result;
    bool predicted = false;   // the W report holds the race
    Picks picks;
    RaceScore score;
    bool hasResults() const { return !result.runners.empty(); }
};

struct MeetingTable {
    std::string key;           // the archive key
    bool hasReport = false;    // the meeting's W report was read
    std::vector<ResultRow> rows;
};

// The rows of a meeting: each race of the results, with its picks where `report` (the
// meeting's reports, read) has the race.
MeetingTable BuildMeetingTable(std::string_view key, std::vector<RaceResult> races, const ReportMeeting* report);

std::string ResultsCsv(const MeetingTable& table, bool bom = true);
std::string ResultsJson(const MeetingTable& table);
std::u16string ResultsText(const MeetingTable& table);

}  // namespace zenk::results
