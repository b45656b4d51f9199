/*
 * Reads the runners of one race from the horse file, either from disk or from bytes already in
 * memory, and passes each runner's record to RateHorse. Both readers find where the race's records
 * start by summing the runner counts of the card's earlier races. They refuse the read, with error
 * text and count 0, when any count up to this race lies outside 0..kMaxRunners or the file holds
 * too few records. The copy helpers take a record's name and past-run fields into a Horse.
 */
#include "input/horsefile.h"

#include "input/datafile.h"
#include "folder/paths.h"
#include "predict/rating.h"

namespace zenk {
namespace {

// Field offsets of a horse-file record and of a past-run block within it.
constexpr size_t kName = 9, kNameLength = 36;
// Offsets within a 136-byte past-run block, not within the whole record.
constexpr size_t kRunPlace = 0, kRunYear = 2, kRunRaceNo = 6, kRunMonthDay = 10, kRunDistance = 17,
                 kRunTrack = 21, kRunIrregular = 79, kRunTime = 80, kRunWeight = 84;

// Where race raceIndex's records start (records before it), or -1 when the card's
// runner counts cannot be trusted.
long FirstRecordOf(int raceIndex, const RaceArray& races) {
    // The counts of races 1..raceIndex are all checked, this race's own included, but only the
    // earlier ones are summed. With counts 12, 16 and 14 and raceIndex 3, the start is 28 records.
    long before = 0;
    for (int r = 1; r <= raceIndex; ++r) {
        int n = races(r).horseCount;
        if (n < 0 || n > kMaxRunners) return -1;
        if (r < raceIndex) before += n;
    }
    return before;
}

std::u16string RunnerCountError(const std::u16string& label, int raceIndex) {
    return label + u" を読めません：" + Str(raceIndex) + u"レース目の出走頭数が正しくありません";
}

// needed and held are counts of records, not bytes.
std::u16string ShortFileError(const std::u16string& label, int raceIndex, long needed, long held) {
    return label + u" の馬データが足りません（" + Str(raceIndex) + u"レース目まで " + Str(needed) +
           u"頭分が必要、ファイルは " + Str(held) + u"頭分）";
}

// Rates the runners of one race from `slice`, which holds exactly their records.
void RateRunners(HorseArray& horses, std::string_view slice, const Race& race, int kijunCount,
                 const KijunArray& kijunTable, int zenkCount, const ZenkArray& zenkTable, Host& host,
                 const TableIndex* index) {
    // Runner j's record is the j-th 1825-byte piece of the slice, so horse 1 starts at byte 0 and
    // horse 3 at byte 3650.
    for (int j = 1; j <= race.horseCount; ++j)
        RateHorse(horses(j), Slice(slice, size_t(j - 1) * kHorseRecordSize, kHorseRecordSize),
                  kijunCount, kijunTable, zenkCount, zenkTable, race.highTurfFlag, host, index);
}

}  // namespace

char16_t SurfaceOfTrack(std::u16string_view t) {
    switch (SurfaceOfTrackCode(t)) {
        case Surface::Turf: return u'0';
        case Surface::Dirt: return u'1';
        case Surface::Jump: return u'5';
        case Surface::Other: break;
    }
    return u'-';
}

float TimeToTenths(std::u16string_view time) {
    const std::u16string_view minutes = time.substr(0, 1);                        // Left(time, 1)
    // The last three digits, read as one number, are seconds * 10 + tenths, so "1123" gives 1 *
    // 600 + 123 = 723.
    const std::u16string_view tenths = time.substr(time.size() < 3 ? 0 : time.size() - 3);   // Right(time, 3)
    return float(Val(minutes) * 600 + Val(tenths));
}

void CopyHorseName(Horse& horse, std::string_view record) {
    horse.name = FieldText(Slice(record, kName, kNameLength));
}

void CopyRun(Horse& horse, std::string_view record, int k) {
    // Run k's block starts 136 bytes after run k-1's: run 1 at byte 637, run 5 at byte 1181.
    std::string_view block = Slice(record, kPastRunOffset + kPastRunSize * size_t(k - 1), kPastRunSize);
    auto field = [&](size_t offset, size_t length) { return Slice(block, offset, length); };

    SetField(horse.runPlace(k), field(kRunPlace, 2));
    FixedText<2> year;
    FixedText<4> monthDay;
    SetField(year, field(kRunYear, 2));
    SetField(monthDay, field(kRunMonthDay, 4));
    // The stored date is yymmdd: the two year characters, then the four month-day characters,
    // written into the horse's slot in place.
    FixedText<6>& date = horse.runDate(k);
    for (int i = 0; i < 2; ++i) date.c[size_t(i)] = year[i];
    for (int i = 0; i < 4; ++i) date.c[size_t(2 + i)] = monthDay[i];
    SetField(horse.runDistance(k), field(kRunDistance, 4));
    horse.runRaceNo(k) = CInt(Val(field(kRunRaceNo, 2)));
    SetField(horse.runIrregular(k), field(kRunIrregular, 1));

    FixedText<2> track;
    SetField(track, field(kRunTrack, 2));
    horse.runSurface(k).c[0] = SurfaceOfTrack(track.view());

    FixedText<4> time;
    SetField(time, field(kRunTime, 4));
    horse.runTime(k) = TimeToTenths(time.view());
    // The field holds tenths, so "545" becomes 54.5.
    horse.runWeight(k) = float(Val(field(kRunWeight, 3)) / 10);
}

ReadResult ReadHorsesFrom(HorseArray& horses, std::string_view file, const std::u16string& label,
                          int raceIndex, const RaceArray& races, int kijunCount,
                          const KijunArray& kijunTable, int zenkCount, const ZenkArray& zenkTable,
                          Host& host, const TableIndex* index) {
    ReadResult result;
    // The index is checked here because Slots asserts 1..kMaxRaces on every access that
    // FirstRecordOf makes.
    const long start = raceIndex >= 1 && raceIndex <= kMaxRaces ? FirstRecordOf(raceIndex, races) : -1;
    if (start < 0) { result.error = RunnerCountError(label, raceIndex); return result; }
    const Race& race = races(raceIndex);
    const long needed = start + race.horseCount;
    // Only whole records count; the division drops a trailing partial record.
    const long held = long(file.size() / kHorseRecordSize);
    // With start 28 and 14 runners, 42 records (76650 bytes) must be present.
    if (held < needed) { result.error = ShortFileError(label, raceIndex, needed, held); return result; }

    RateRunners(horses, Slice(file, size_t(start) * kHorseRecordSize, size_t(race.horseCount) * kHorseRecordSize),
                race, kijunCount, kijunTable, zenkCount, zenkTable, host, index);
    result.count = race.horseCount;
    return result;
}

ReadResult ReadHorses(HorseArray& horses, const std::string& appFolder, const std::string& fileName,
                      int raceIndex, const RaceArray& races, int kijunCount, const KijunArray& kijunTable,
                      int zenkCount, const ZenkArray& zenkTable, Host& host, const TableIndex* index) {
    ReadResult result;
    const std::u16string label = FileLabel(fileName);
    const long start = raceIndex >= 1 && raceIndex <= kMaxRaces ? FirstRecordOf(raceIndex, races) : -1;
    if (start < 0) { result.error = RunnerCountError(label, raceIndex); return result; }
    const Race& race = races(raceIndex);

    // Only this race's records are read: the file is read once per race.
    std::string slice;
    uint64_t length = 0;
    // Reads just this race's byte range. length receives the file's whole length, which the
    // short-file message reports as the records held.
    FileStatus status = ReadFileBytes(FindNoCase(appFolder, fileName), slice,
                                      uint64_t(start) * kHorseRecordSize,
                                      uint64_t(race.horseCount) * kHorseRecordSize, &length);
    if (status == FileStatus::Missing) { result.error = label + u" が見つかりません"; return result; }
    if (status != FileStatus::Ok) { result.error = label + u" を読み込めません"; return result; }
    const long needed = start + race.horseCount;
    // The check is on the bytes actually read, so a file that ends inside this race's records is
    // refused.
    if (slice.size() < size_t(race.horseCount) * kHorseRecordSize) {
        result.error = ShortFileError(label, raceIndex, needed, long(length / kHorseRecordSize));
        return result;
    }

    RateRunners(horses, slice, race, kijunCount, kijunTable, zenkCount, zenkTable, host, index);
    result.count = race.horseCount;
    return result;
}

}  // namespace zenk
