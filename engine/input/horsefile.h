// The horse file JRA#UMAJ.DAT: one 1825-byte record per runner of the meeting day, in
// race-card order, each with the horse's name and its last five runs.
#pragma once

#include <string>
#include <string_view>

#include "port.h"
#include "input/racecard.h"
#include "input/records.h"
#include "input/tableindex.h"

namespace zenk {

inline constexpr size_t kHorseRecordSize = 1825;
inline constexpr size_t kPastRunOffset = 637;
inline constexpr size_t kPastRunSize = 136;

// Fills and rates Horses 1..horseCount of race raceIndex from the horse file in
// appFolder; count is the race's horseCount. The race's records follow those of every
// earlier race on the card. Refused (error text, count 0, Horses untouched): the file
// missing or unreadable, fewer records than the card says up to this race, a race index
// outside the card's bounds or a runner count outside 0..18. index, when given and built
// from these tables, speeds the table searches of the rating.
ReadResult ReadHorses(HorseArray& horses, const std::string& appFolder, const std::string& fileName,
                      int raceIndex, const RaceArray& races, int kijunCount, const KijunArray& kijunTable,
                      int zenkCount, const ZenkArray& zenkTable, Host& host, const TableIndex* index = nullptr);

// The same over a horse file already held in memory.
ReadResult ReadHorsesFrom(HorseArray& horses, std::string_view file, const std::u16string& fileLabel,
                          int raceIndex, const RaceArray& races, int kijunCount,
                          const KijunArray& kijunTable, int zenkCount, const ZenkArray& zenkTable,
                          Host& host, const TableIndex* index = nullptr);

// The copy step: the horse's name, and run k (1..5) from its past-run block. A record
// shorter than 1825 bytes reads as blanks beyond its end.
void CopyHorseName(Horse& horse, std::string_view record);
void CopyRun(Horse& horse, std::string_view record, int k);

// The surface code of a track code: "0" turf, "1" dirt, "5" jump, "-" anything else.
char16_t SurfaceOfTrack(std::u16string_view trackCode);

// A finishing time msss ("1123" is 1 min 12.3 s) in tenths of a second: 723.
float TimeToTenths(std::u16string_view time);

}  // namespace zenk
