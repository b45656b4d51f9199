// The race card JRA#DEN1.DAT: one 584-byte record per race of the meeting day.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/racecourse.h"
#include "input/cardlayout.h"
#include "input/records.h"

namespace zenk {

// What a reader of a meeting file hands back: the count it read, or the reason the
// run cannot go on. A refused file has count 0 and a non-empty error.
struct ReadResult {
    int16_t count = 0;
    std::u16string error;
    bool ok() const { return error.empty(); }
};

// Fills Races and RaceDays 1..count from the race card in appFolder. An empty card is
// count 0. Refused (error text, arrays untouched): the file missing or unreadable, more
// than 13 races, a race announcing a runner count outside 0..18. A last record that the
// file length rounds up to reads as blanks where the file ends.
ReadResult ReadRaceCard(RaceArray& races, const std::string& appFolder,
                        const std::string& fileName, RaceDayArray& raceDays);

// The same over a race card already held in memory; fileLabel names it in messages.
ReadResult ReadRaceCardFrom(RaceArray& races, std::string_view file, const std::u16string& fileLabel,
                            RaceDayArray& raceDays);

// Fills one race from one record (584 bytes; a shorter one reads as blanks beyond its
// end). Runner entries are read for at most 18 runners.
void ConvertRaceCard(Race& race, std::string_view record);

// The texts the card's codes stand for.
std::u16string CourseText(std::u16string_view trackCode);
std::u16string GradeText(std::u16string_view gradeLetter);

inline constexpr char16_t kTurfCourse[] = u"（　芝　）";
inline constexpr char16_t kDirtCourse[] = u"（ダート）";
inline constexpr char16_t kJumpCourse[] = u"（ 障害 ）";

}  // namespace zenk
