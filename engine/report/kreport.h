// The framing of the reports: rule lines, and the lines of a K report race block that
// surround the horse lines.
#pragma once

#include <string>
#include <string_view>

#include "input/records.h"
#include "report/layout.h"
#include "report/reportbuf.h"

namespace zenk {

// The race heading: race number, name (or class) column, grade, condition column,
// track and distance.
std::u16string RaceHeadingLine(const Race& race);

// Lines 1-5 of a race block: double rule, banner, rule, heading, empty line.
void WriteRaceHeading(ReportBuffer& k, const Race& race, std::u16string_view banner);

// "##0" kept in three characters: 0 gives "  0", 38 " 38", 100 "100".
std::u16string ThreeDigits(float value);

// The lines after the horse lines: rule, the three summary lines (start time, total win
// percentage, coverage) and the closing double rule. Writing a summary line may clip
// the tally's percentages to 99.9.
void WriteRaceClosing(ReportBuffer& k, RaceTally& tally, const Race& race, float coverage);

}  // namespace zenk
