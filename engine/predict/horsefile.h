// The horse file JRA#UMAJ.DAT: one record per runner of the meeting day (horserecord.h),
// in race-card order, each with the horse's name and its last five runs.
#pragma once

#include <string>
#include <string_view>

#include "input/racecard.h"
#include "input/records.h"
#include "input/tableindex.h"
#include "port.h"

namespace zenk {

// A horse file held in memory, and the name its messages give it ("JRA#UMAJ.DAT").
struct HorseFile {
    std::string_view bytes;
    std::u16string_view label;
};

// Fills and rates Horses 1..horseCount of race raceIndex from the horse file in
// appFolder; count is the race's horseCount. The race's records follow those of every
// earlier race on the card. Refused (error text, count 0, Horses untouched): the file
// missing or unreadable, fewer records than the card says up to this race, a race index
// outside the card's bounds or a runner count outside 0..18.
ReadResult ReadHorses(HorseArray& horses, const std::string& appFolder, const std::string& fileName,
                      int raceIndex, const RaceArray& races, const LookupTables& tables, Host& host);

// The same over a horse file already held in memory.
ReadResult ReadHorsesFrom(HorseArray& horses, const HorseFile& file, int raceIndex, const RaceArray& races,
                          const LookupTables& tables, Host& host);

}  // namespace zenk
