#include "predict/horsefile.h"

#include "base/datafile.h"
#include "folder/paths.h"
#include "input/horserecord.h"
#include "predict/rating.h"

namespace zenk {
namespace {

// Where race raceIndex's records start (records before it), or -1 when the card's
// runner counts cannot be trusted.
long FirstRecordOf(int raceIndex, const RaceArray& races) {
    long before = 0;
    for (int r = 1; r <= raceIndex; ++r) {
        int n = races(r).horseCount;
        if (n < 0 || n > kMaxRunners) return -1;
        if (r < raceIndex) before += n;
    }
    return before;
}

std::u16string RunnerCountError(std::u16string_view label, int raceIndex) {
    return std::u16string(label) + u" を読めません：" + Str(raceIndex) + u"レース目の出走頭数が正しくありません";
}

std::u16string ShortFileError(std::u16string_view label, int raceIndex, long needed, long held) {
    return std::u16string(label) + u" の馬データが足りません（" + Str(raceIndex) + u"レース目まで " + Str(needed) +
           u"頭分が必要、ファイルは " + Str(held) + u"頭分）";
}

// Rates the runners of one race from `slice`, which holds exactly their records.
void RateRunners(HorseArray& horses, std::string_view slice, const Race& race, const LookupTables& tables,
                 Host& host) {
    for (int j = 1; j <= race.horseCount; ++j)
        RateHorse(horses(j), Slice(slice, size_t(j - 1) * kHorseRecordSize, kHorseRecordSize), tables,
                  race.highTurfFlag, host);
}

}  // namespace

ReadResult ReadHorsesFrom(HorseArray& horses, const HorseFile& file, int raceIndex, const RaceArray& races,
                          const LookupTables& tables, Host& host) {
    ReadResult result;
    const std::u16string_view label = file.label;
    const long start = raceIndex >= 1 && raceIndex <= kMaxRaces ? FirstRecordOf(raceIndex, races) : -1;
    if (start < 0) { result.error = RunnerCountError(label, raceIndex); return result; }
    const Race& race = races(raceIndex);
    const long needed = start + race.horseCount;
    const long held = long(file.bytes.size() / kHorseRecordSize);
    if (held < needed) { result.error = ShortFileError(label, raceIndex, needed, held); return result; }

    RateRunners(horses, Slice(file.bytes, size_t(start) * kHorseRecordSize, size_t(race.horseCount) * kHorseRecordSize),
                race, tables, host);
    result.count = race.horseCount;
    return result;
}

ReadResult ReadHorses(HorseArray& horses, const std::string& appFolder, const std::string& fileName,
                      int raceIndex, const RaceArray& races, const LookupTables& tables, Host& host) {
    ReadResult result;
    const std::u16string label = FileLabel(fileName);
    const long start = raceIndex >= 1 && raceIndex <= kMaxRaces ? FirstRecordOf(raceIndex, races) : -1;
    if (start < 0) { result.error = RunnerCountError(label, raceIndex); return result; }
    const Race& race = races(raceIndex);

    // Only this race's records are read: the file is read once per race.
    std::string slice;
    uint64_t length = 0;
    FileStatus status = ReadFileBytes(FindNoCase(appFolder, fileName), slice,
                                      uint64_t(start) * kHorseRecordSize,
                                      uint64_t(race.horseCount) * kHorseRecordSize, &length);
    if (status == FileStatus::Missing) { result.error = label + u" が見つかりません"; return result; }
    if (status != FileStatus::Ok) { result.error = label + u" を読み込めません"; return result; }
    const long needed = start + race.horseCount;
    if (slice.size() < size_t(race.horseCount) * kHorseRecordSize) {
        result.error = ShortFileError(label, raceIndex, needed, long(length / kHorseRecordSize));
        return result;
    }

    RateRunners(horses, slice, race, tables, host);
    result.count = race.horseCount;
    return result;
}

}  // namespace zenk
