// The two files of a meeting archive made from JRDB's records: the race card JRA#DEN1.DAT
// (one 584-byte record per race) and the horse file JRA#UMAJ.DAT (one 1825-byte record per
// runner with its last five runs), laid out exactly as the run's readers take them
// (input/racecard.h, input/horserecord.h). Every byte no field names is a space.
//
// Each field keeps the bytes JRDB's record holds where the run reads the same thing
// (racecourse, year, race number, distance, time, weights), so past runs at other
// organisers' courses, race numbers like "A2" and left-aligned distances reach the run as
// they are and are read there as leniently as any other field. Codes that differ between
// JRDB and the run (track, class, condition, grade, weekday, irregularity, jockey) are
// translated by the functions below.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "jrdb/records.h"

namespace zenk::jrdb {

// One race of a meeting day: its BAC record and its KYI runners.
struct MeetingRace {
    Program program;
    std::vector<Entry> entries;   // in horse-number order
};

// The result (SED or ZED) whose 競走成績キー is resultKey; null when there is none.
using FindResult = std::function<const Result*(std::string_view resultKey)>;

// The bytes of the two files, and what the caller should tell the user. A meeting that
// cannot be laid out as the run reads it (more than 13 races, more than 18 runners, a
// horse number outside 1..18, missing or twice, a race number twice, races of another
// day or racecourse) gives an error naming the race and no files.
struct MeetingFiles {
    std::string raceCard;              // JRA#DEN1.DAT, races in race-number order
    std::string horseFile;             // JRA#UMAJ.DAT, races in order, runners by 馬番
    std::vector<std::u16string> notes; // kept going, but worth a line in the summary
    std::u16string error;              // empty when the files are sound
    bool ok() const { return error.empty(); }
};

MeetingFiles BuildMeetingFiles(const std::vector<MeetingRace>& races, const FindResult& findResult);

// One record of each file, as BuildMeetingFiles lays it out.
std::string RaceCardRecord(const Program& program, const std::vector<Entry>& entries);
std::string HorseRecord(const Entry& entry, const FindResult& findResult);
// A past-run block of the horse file (136 bytes); all blanks for no result.
std::string PastRunBlock(const Result* result);

// The card's track code from 芝ダ障害 (1 turf, 2 dirt, 3 jump), 右左 (1 right, 2 left,
// 3 straight) and 内外 (2 outer): turf straight "10", left "11" (outer "12"), right "17"
// (outer "18"); dirt left "23", right "24", straight "29"; jump "51"; any other turf
// "11", dirt "23"; blanks for an unknown surface.
std::string TrackCode(std::string_view surface, std::string_view direction, std::string_view inOut);

// The card's class code from 種別: "11" to "14" as they are, "20" (jump) "18", else "00".
std::string ClassCode(std::string_view kind);

// The card's condition code from 条件: two digits nn "0nn", A1 "701", A2 "702", A3 "703",
// OP "999", anything else "000".
std::string ConditionCode(std::string_view condition);

// The card's grade letter from グレード: 1..5 'A'..'E', 6 'L', anything else a space.
char GradeLetter(std::string_view grade);

// The card's weekday code of a date yyyymmdd: '1' Saturday, '2' Sunday, '3' any other
// day (a holiday); a space for text that is not a date.
char WeekdayCode(std::string_view yyyymmdd);

// The horse file's irregularity code from 異常区分: 0 '0', 1 取消 '1', 2 除外 '2',
// 3 中止 '4', 4 失格 '5', 5 降着 '7', 6 再騎乗 '6'; anything else a space.
char IrregularCode(std::string_view jrdbCode);

// The card's four-character jockey code from JRDB's five digits c1 c2 c3 c4 c5: c1 c3 c4
// c5. c2 is "0" in every JRDB code; taking the last four instead would give jockeys of
// different origins one code.
std::string JockeyCode(std::string_view jrdbCode);
// Whether a code's c2 is something other than "0" (a blank code is no jockey, not odd).
bool IsUnusualJockeyCode(std::string_view jrdbCode);

// The race name of the card: レース名, or レース名９文字 when that is blank; trailing
// spaces (full- and half-width) removed, then half-width spaces to 60 bytes. Shift_JIS
// bytes in and out; a name longer than 60 bytes is cut before the character it would split.
std::string CardRaceName(std::string_view name, std::string_view name9);

// The archive key of a meeting: yymmdd of the date and the last digit of the racecourse
// code (小倉 "10" is "0").
std::string ArchiveKey(std::string_view yyyymmdd, std::string_view place);

}  // namespace zenk::jrdb
