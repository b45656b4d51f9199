/*
 * Reads the race card, from disk or from memory, into the Races and RaceDays arrays, one 584-byte
 * record per race. ParseRaceCard refuses the whole card before writing anything when it has more
 * than kMaxRaces records or any record's runner count lies outside 0..kMaxRunners. After that
 * check, ConvertRaceCard turns each record's codes into display texts and the high-turf flag and
 * reads its runner entries, and the meeting data is filled at the same index.
 */
#include "input/racecard.h"

#include <charconv>

#include "base/datafile.h"
#include "folder/paths.h"

namespace zenk {
using namespace cardfield;

namespace {

// The runner count is the two bytes at offsets 105 and 106.
int16_t CardRunnerCount(std::string_view record) { return CInt(Val(FieldBytes(record, kRunners))); }

// Decimal text of a condition code as the card's number reading gives it.
std::u16string NumberText(double v) {
    // to_chars gives the shortest form of the value, so 16 becomes "16" and 5 becomes "5".
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::u16string(buf, res.ptr);
}

}  // namespace

std::u16string CourseText(std::u16string_view t) {
    switch (SurfaceOfTrackCode(t)) {
        case Surface::Turf: return kTurfCourse;
        case Surface::Dirt: return kDirtCourse;
        case Surface::Jump: return kJumpCourse;
        case Surface::Other: break;
    }
    // Five full-width spaces, as wide as the course texts.
    return u"　　　　　";
}

std::u16string GradeText(std::u16string_view g) {
    if (g == u"A") return u"Ｇ１";
    if (g == u"B") return u"Ｇ２";
    if (g == u"C") return u"Ｇ３";
    if (g == u"D") return u"重賞";
    if (g == u"E") return u"特別";
    return u"　　";
}

void ConvertRaceCard(Race& race, std::string_view record) {
    race.raceNo = CInt(Val(FieldBytes(record, kRaceNo)));
    race.horseCount = CardRunnerCount(record);
    SetField(race.startTime, FieldBytes(record, kStartTime));
    race.raceName = Left(FieldText(FieldBytes(record, kName)), 10);
    race.classCode = CInt(Val(FieldBytes(record, kClass)));
    SetField(race.distance, FieldBytes(record, kDistance));
    race.courseText = CourseText(FieldText(FieldBytes(record, kTrack)));
    race.gradeText = GradeText(FieldText(FieldBytes(record, kGrade)));
    // The flag is reset first; below, only a turf race with condition 9..99, 100 or 999 sets it to
    // "1".
    race.highTurfFlag = u" ";

    const bool turf = race.courseText == kTurfCourse;
    race.conditionText.clear();
    // The first of the four codes above zero decides the text, and the loop stops there. If no
    // code is above zero, the text stays empty. For example, codes 0 and 16 on turf give the text
    // of 16 followed by "００万", and a flag of "1".
    for (size_t e = 0; e < size_t(kConditionCount); ++e) {
        double v = Val(Slice(record, kCondition.offset + kCondition.length * e, kCondition.length));
        if (!(v > 0)) continue;
        if (v >= 1 && v <= 99) {
            race.conditionText = ToWide(Right(NumberText(v), 2)) + u"００万";
            if (v >= 9 && turf) race.highTurfFlag = u"1";
        } else if (v == 100) {
            race.conditionText = u"     １億 ";
            if (turf) race.highTurfFlag = u"1";
        } else if (v == 701) {
            race.conditionText = u"     新馬 ";
        } else if (v == 702) {
            race.conditionText = u"   未出走 ";
        } else if (v == 703) {
            race.conditionText = u"   未勝利 ";
        } else if (v == 999) {
            race.conditionText = u" オープン ";
            if (turf) race.highTurfFlag = u"1";
        } else {
            race.conditionText = u"　　　　　";
        }
        break;
    }

    // Runner 18's entry starts at 168 + 23 * 17 = 559 and ends at byte 582, inside the 584-byte
    // record.
    const int runners = race.horseCount < kMaxRunners ? race.horseCount : kMaxRunners;
    for (int f = 1; f <= runners; ++f) {
        std::string_view entry = Slice(record, kEntries + kRunnerEntrySize * size_t(f - 1), kRunnerEntrySize);
        race.weight(f) = float(Val(FieldBytes(entry, kEntryWeight)) / 10);
        SetField(race.jockeyCode(f), FieldBytes(entry, kEntryJockey));
    }
}

namespace {

// The card's records from its first bytes (at least one record more than a card may
// hold, when the file is that long) and the whole file's length.
ReadResult ParseRaceCard(RaceArray& races, std::string_view file, uint64_t length,
                         const std::u16string& label, RaceDayArray& raceDays) {
    ReadResult result;
    // The count comes from the whole file's length, not from the bytes read, so a card longer than
    // the read window is still counted and refused.
    const int64_t count = RoundedRecordCount(length, kRaceCardRecordSize);
    if (count > kMaxRaces) {
        result.error = label + u" のレース数が多すぎます（" + Str(long(count)) + u"レース、上限 " +
                       Str(kMaxRaces) + u"レース）";
        return result;
    }

    std::string records[kMaxRaces];
    // Every runner count is checked before any race is converted, so a refused card leaves Races
    // and RaceDays as they were.
    for (int b = 1; b <= count; ++b) {
        records[b - 1] = RecordAt(file, b, kRaceCardRecordSize, ' ');
        int16_t runners = CardRunnerCount(records[b - 1]);
        if (runners < 0 || runners > kMaxRunners) {
            result.error = label + u" の" + Str(b) + u"レース目の出走頭数が正しくありません（" +
                           Str(runners) + u"頭、上限 " + Str(kMaxRunners) + u"頭）";
            return result;
        }
    }

    for (int b = 1; b <= count; ++b) {
        std::string_view record = records[b - 1];
        ConvertRaceCard(races(b), record);
        RaceDay& day = raceDays(b);
        day.place = CInt(Val(FieldBytes(record, kPlace)));
        day.raceDate = FieldText(FieldBytes(record, kYear)) + FieldText(FieldBytes(record, kMonthDay));
        SetField(day.kai, FieldBytes(record, kKai));
        SetField(day.nichi, FieldBytes(record, kNichi));
        day.weekday = CInt(Val(FieldBytes(record, kWeekday)));
    }
    result.count = int16_t(count);
    return result;
}

}  // namespace

ReadResult ReadRaceCard(RaceArray& races, const std::string& appFolder,
                        const std::string& fileName, RaceDayArray& raceDays) {
    ReadResult result;
    const std::u16string label = FileLabel(fileName);
    const std::string path = FindNoCase(appFolder, fileName);

    // One record more than the card may hold is enough to tell a card that is too long.
    std::string file;
    uint64_t length = 0;
    // At most (13 + 1) * 584 = 8176 bytes are read, while length still receives the file's full
    // size.
    FileStatus status = ReadFileBytes(path, file, 0, (kMaxRaces + 1) * kRaceCardRecordSize, &length);
    if (status == FileStatus::Missing) { result.error = label + u" が見つかりません"; return result; }
    if (status != FileStatus::Ok) { result.error = label + u" を読み込めません"; return result; }
    return ParseRaceCard(races, file, length, label, raceDays);
}

ReadResult ReadRaceCardFrom(RaceArray& races, std::string_view file, const std::u16string& fileLabel,
                            RaceDayArray& raceDays) {
    // The held bytes are the whole file, so their size serves as its length.
    return ParseRaceCard(races, file, file.size(), fileLabel, raceDays);
}

}  // namespace zenk
