// The K report's line for one runner: bracket and number, name, jockey, prediction
// mark, weight, the last five runs and the rating range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/records.h"
#include "report/reportbuf.h"

namespace zenk {

// The bracket (frame) of horse number b in a field of `runners`: eight brackets filled
// from the outside.
int16_t BracketNumber(int16_t runners, int16_t b);

// The three-character name of the first jockey whose code equals `code` exactly, among
// entries 1..count; "　　　" when there is none.
std::u16string JockeyName(int16_t count, const KisyuArray& table, std::u16string_view code);

// The runner's line, CR LF included, in the columns of HorseLineLayout. markRank is the
// runner's place in the ranking (1..9), 0 when it is not among the first nine,
// kScratchedRank when it was scratched; MarkOfRank gives the mark it prints.
void WriteHorseLine(ReportBuffer& k, const Horse& horse, const Race& race, int16_t horseNo,
                    int16_t runners, int16_t kisyuCount, const KisyuArray& kisyu,
                    int16_t markRank);

// The same line as text, without the line end.
std::u16string HorseLineText(const Horse& horse, const Race& race, int16_t horseNo,
                             int16_t runners, int16_t kisyuCount, const KisyuArray& kisyu,
                             int16_t markRank);

}  // namespace zenk
