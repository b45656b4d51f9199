// Meetings read back from their reports, written out for spreadsheets and programs:
// CSV (one row per runner, or one row per race) and JSON. Both are UTF-8; the columns
// are described in the README.
#pragma once

#include <string>
#include <vector>

#include "report/reportreader.h"

namespace zenk {

// The first columns of the runner table, fixed; more follow them.
inline constexpr char kRunnerCsvFixedHeader[] =
    "key,date,place,race,bracket,horse,name,jockey,weight,mark,fig1,fig2,fig3,fig4,fig5,min,max";

// One row per runner of every race of every meeting, after a header row. With `bom` the
// text starts with the UTF-8 byte-order mark that spreadsheet programs look for. Lines
// end in CR LF and fields are quoted where the CSV rules require it.
std::string RunnersCsv(const std::vector<ReportMeeting>& meetings, bool bom = true);

// One row per race with its picks and percentages.
std::string RacesCsv(const std::vector<ReportMeeting>& meetings, bool bom = true);

// A JSON array with one object per meeting, its races and their runners; numbers are
// JSON numbers.
std::string MeetingsJson(const std::vector<ReportMeeting>& meetings);

// A CSV field as the rules want it: quoted when it holds a comma, a quote or a line
// break, with quotes doubled.
std::string CsvField(const std::string& text);

}  // namespace zenk
