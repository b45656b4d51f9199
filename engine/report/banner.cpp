/*
 * Builds the meeting banner and the progress caption from fixed-width pieces of the race records,
 * with helpers that turn codes and date digits into display text.
 */
#include "report/banner.h"

#include "input/racecard.h"
#include "text/text.h"

namespace zenk {

std::u16string WideTwoDigits(std::u16string_view text) {
    // Only the leading digits count: a sign, a point or an exponent ends the number, so a
    // damaged date piece can never print as a negative or a scaled value.
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    // Leading zeros are dropped so that a single digit gets the full-width blank: "05" keeps "5".
    // Right then keeps the last two characters, so "123" would show "２３".
    std::u16string digits;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (!digits.empty() || text[i] != u'0') digits += text[i];
    if (digits.empty()) digits = u"0";
    return Right(std::u16string(u"　").append(ToWide(digits)), 2);
}

std::u16string WeekdayText(int16_t code) {
    static constexpr std::u16string_view kDays = u"土日祝月火水木金";
    // Codes count from 1, so code 1 is the first character; 0, negatives and codes past the end
    // give the empty string.
    if (code < 1 || code > int16_t(kDays.size())) return {};
    return std::u16string(1, kDays[size_t(code - 1)]);
}

std::u16string RaceClassText(int16_t code) {
    switch (code) {
        case 11: return u"サラ３歳指定";
        case 12: return u"サラ４歳指定";
        case 13: return u"サラ４歳以上";
        case 14: return u"サラ５歳以上";
        case 18: return u"障害４歳以上";
        case 19: return u"障害５歳以上";
        case 21: return u"アラ３歳指定";
        case 22: return u"アラ４歳指定";
        case 23: return u"アラ４歳以上";
        case 24: return u"アラ５歳以上";
        default: return Spaces(12);
    }
}

std::u16string MeetingBanner(const RaceDay& day, std::u16string_view bannerCode,
                             std::u16string_view programBanner) {
    // raceDate holds the date as a two-digit year, month and day, read at offsets 0, 2 and 4.
    const std::u16string_view date = day.raceDate.view();
    std::u16string s;
    s += u" ";
    s += PlaceName(day.place);
    s += u"  ";
    s += WideTwoDigits(date.substr(0, 2));
    s += u" 年 ";
    s += ToWide(day.kai.view());
    s += u" 回 ";
    s += ToWide(day.nichi.view());
    s += u" 日目 ";
    s += WideTwoDigits(date.substr(2, 2));
    s += u"月";
    s += WideTwoDigits(date.substr(4, 2));
    s += u"日（";
    s += WeekdayText(day.weekday);
    s += u"）[";
    s += bannerCode;
    s += u"] ";
    s += Left(programBanner, 21);
    return s;
}

std::u16string RaceProgressText(const Race& race) {
    const std::u16string_view start = race.startTime.view();
    // Race number and runner count are right-aligned in two characters. The start time is stored
    // as four digits HHMM and printed as "HH:MM". An empty race name leaves a single space.
    std::u16string s = Right(u"  " + Str(race.raceNo), 2) + u"Ｒ ";
    s += Right(u"  " + Str(race.horseCount), 2) + u"頭 ";
    s += std::u16string(start.substr(0, 2)) + u":" + std::u16string(start.substr(2, 2)) + u"発走 ";
    s += race.raceName.empty() ? std::u16string(u" ") : race.raceName;
    return s;
}

void ShowRaceProgress(const Race& race, Host& host) { host.setProgress(RaceProgressText(race)); }

}  // namespace zenk
