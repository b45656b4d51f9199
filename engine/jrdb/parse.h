// One JRDB record into the fields the importer reads (jrdb/records.h), every field the
// bytes as they stand. The day's own races (BAC, KYI, KAB) are checked where the importer
// relies on them; results (SED, ZED) also describe runs at other organisers' courses and
// abroad and are read as they are. A record that fails a check, or is not of its type's
// length, throws FormatError with line 0: the caller knows the line.
#pragma once

#include <string_view>

#include "jrdb/formaterror.h"
#include "jrdb/records.h"

namespace zenk::jrdb {

Program ReadProgram(std::string_view record);       // BAC
Entry ReadEntry(std::string_view record);           // KYI
Result ReadResult(std::string_view record);         // SED, ZED
MeetingDay ReadMeetingDay(std::string_view record); // KAB
Jockey ReadJockey(std::string_view record);         // KZA, KSA
Payout ReadPayout(std::string_view record);         // HJC

// A result that won its race: 着順 1 (a dead heat gives each of the tied their 1). The
// standard times, the backtest's history and the store's winners (a wider first cut by
// SQL) all take their winners from here.
bool IsWinner(const Result& result);

}  // namespace zenk::jrdb
