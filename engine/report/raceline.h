// A race's forecast as one W report line and as the K report's three summary lines.
#pragma once

#include <cstdint>
#include <string>

#include "input/records.h"
#include "report/reportbuf.h"

namespace zenk {

// The W line: race number, win pick and up to six pairs in 6-character slots, always
// 43 characters, without line end.
std::u16string RaceLine(const Race& race, const RaceTally& tally);

// The text of one summary line, without its suffix or line end: the win pick with its
// percentage, then pair A and pair B (blanks for a pair whose percentage is 0).
// Percentages above 99.9 (or not a number) are clipped to 99.9 where they are kept.
void WriteSummaryLine(ReportBuffer& k, int16_t n, int16_t pick, float& pickPct, int16_t codeA,
                      float& pctA, int16_t codeB, float& pctB);

}  // namespace zenk
