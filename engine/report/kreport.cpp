/*
 * Writes the lines that open and close a K report race block around its horse lines, with the
 * heading and summary text they need.
 */
#include "report/kreport.h"

#include "report/banner.h"
#include "report/layout.h"
#include "report/raceline.h"
#include "text/text.h"

namespace zenk {

std::u16string RaceHeadingLine(const Race& race) {
    std::u16string name = RTrimSpaces(race.raceName);
    // A blank race name falls back to the class text of its code.
    if (TrimSpaces(race.raceName).empty()) name = RTrimSpaces(RaceClassText(race.classCode));

    using L = HeadingLayout;
    // The race number is two full-width characters, a blank first below 10.
    std::u16string s = Right(std::u16string(u"　").append(ToWide(long(race.raceNo))), L::raceNo.width / 2);
    s += L::kRaceMark;
    // Name and condition are padded with spaces and then cut by byte width, the name kept from the
    // left and the condition kept at the right.
    s += LeftBytes(name + Spaces(L::name.width), L::name.width);
    s += race.gradeText;
    s += RightBytes(Spaces(L::condition.width) + race.conditionText, L::condition.width);
    s += race.courseText;
    s += L::kDistanceGap;
    s += race.distance.view();
    s += L::kMetres;
    return s;
}

void WriteRaceHeading(ReportBuffer& k, const Race& race, std::u16string_view banner) {
    k.writeLine(kKDoubleRule);
    k.writeLine(banner);
    k.writeLine(kKRule);
    k.writeLine(RaceHeadingLine(race));
    k.writeLine();
}

std::u16string ThreeDigits(float value) { return Right(u"   " + FormatSingle(value, "##0"), 3); }

void WriteRaceClosing(ReportBuffer& k, RaceTally& tally, const Race& race, float coverage) {
    const int16_t n = race.horseCount;
    const std::u16string_view start = race.startTime.view();
    // Summary line i carries win pick i and pairs i and i+3, so three lines show six pairs.
    auto summary = [&](int i) {
        WriteSummaryLine(k, n, tally.winPick(i), tally.winPct(i), tally.pairCode(i),
                         tally.pairPct(i), tally.pairCode(i + 3), tally.pairPct(i + 3));
    };

    k.writeLine(kKRule);
    summary(1);
    // startTime holds HHMM: its first two and last two characters give the time.
    k.writeLine(u" [" + Left(start, 2) + u":" + Right(start, 2) + u"]");
    summary(2);
    // The total is taken once lines 1 and 2 may have clipped their percentages.
    float total = 0;
    for (int i = 1; i <= 6; ++i) total += tally.winPct(i);
    k.writeLine(u" To:" + ThreeDigits(total) + u"%");
    summary(3);
    k.writeLine(u" Da:" + ThreeDigits(coverage) + u"%");
    k.writeLine(kKDoubleRule);
}

}  // namespace zenk
