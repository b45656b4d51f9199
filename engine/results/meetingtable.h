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
// the store holds neither races nor results of it. A meeting with results alone (its SED
// imported, not its BAC) has no race card to predict it from: Store::programLines is empty.
std::optional<MeetingId> FindStoredMeeting(Store& store, std::string_view archiveKey);

// The racecourse days with results but no races (SED and HJC imported, BAC and KYI not),
// newest first: results with nothing to predict them from.
std::vector<MeetingId> ResultDaysWithoutRaceCards(Store& store);
// Why such a meeting has no prediction.
inline constexpr char16_t kNoRaceCardText[] = u"出馬表 (BAC・KYI) が取り込まれていないため予想できません";
// What a backtest tells of `meetings` such days in its period: left out, and what to import.
std::u16string WithoutRaceCardsText(size_t meetings);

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
