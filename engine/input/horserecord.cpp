/*
 * Copies a horse-file record's name and its five past-run blocks into a Horse, taking every offset
 * from the horsefield layout. Because FieldBytes gives an empty field past the record's end, a
 * short record leaves the missing fields blank.
 */
#include "input/horserecord.h"

#include "base/datafile.h"
#include "base/racecourse.h"
#include "text/text.h"

namespace zenk {
using namespace horsefield;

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
    // The last three digits, read as one number, are seconds * 10 + tenths: "1123" gives 600 + 123
    // = 723.
    const std::u16string_view tenths = time.substr(time.size() < 3 ? 0 : time.size() - 3);   // Right(time, 3)
    return float(Val(minutes) * 600 + Val(tenths));
}

void CopyHorseName(Horse& horse, std::string_view record) {
    horse.name = FieldText(FieldBytes(record, kName));
}

void CopyRun(Horse& horse, std::string_view record, int k) {
    // Run k's block starts at 637 + 136 * (k - 1), so run 5's block starts at byte 1181.
    std::string_view block = Slice(record, kPastRunOffset + kPastRunSize * size_t(k - 1), kPastRunSize);
    auto field = [&](CardField f) { return FieldBytes(block, f); };

    SetField(horse.runPlace(k), field(kRunPlace));
    FixedText<2> year;
    FixedText<4> monthDay;
    SetField(year, field(kRunYear));
    SetField(monthDay, field(kRunMonthDay));
    // The date is yymmdd, built from the two year characters and then the four month-day
    // characters.
    FixedText<6>& date = horse.runDate(k);
    for (int i = 0; i < 2; ++i) date.c[size_t(i)] = year[i];
    for (int i = 0; i < 4; ++i) date.c[size_t(2 + i)] = monthDay[i];
    SetField(horse.runDistance(k), field(kRunDistance));
    horse.runRaceNo(k) = CInt(Val(field(kRunRaceNo)));
    SetField(horse.runIrregular(k), field(kRunIrregular));

    FixedText<2> track;
    SetField(track, field(kRunTrack));
    horse.runSurface(k).c[0] = SurfaceOfTrack(track.view());

    FixedText<4> time;
    SetField(time, field(kRunTime));
    horse.runTime(k) = TimeToTenths(time.view());
    // The field holds tenths, so "545" becomes 54.5.
    horse.runWeight(k) = float(Val(field(kRunWeight)) / 10);
}

}  // namespace zenk
