/*
 * Computes dates in Japan's time by shifting a time_t by nine hours and reading it as UTC. Date
 * arithmetic goes through timegm and gmtime_r, so month and year boundaries roll over.
 */
#include "fetch/calendar.h"

#include <cstdio>

#include "text/numbers.h"

namespace zenk::fetch {

namespace {

constexpr std::time_t kJapanOffset = 9 * 3600;

std::tm JapanTime(std::time_t now) {
    std::time_t shifted = now + kJapanOffset;
    std::tm tm{};
    gmtime_r(&shifted, &tm);
    return tm;
}

std::string Format(const std::tm& tm) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

}  // namespace

std::string JapanDate(std::time_t now) { return Format(JapanTime(now)); }

std::string AddDays(const std::string& yyyymmdd, int days) {
    std::tm tm{};
    tm.tm_year = std::stoi(yyyymmdd.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(yyyymmdd.substr(4, 2)) - 1;
    // Out-of-range days are left to timegm, which normalises them: day 32 of a 31-day month
    // becomes the 1st of the next month.
    tm.tm_mday = std::stoi(yyyymmdd.substr(6, 2)) + days;
    tm.tm_hour = 12;
    std::time_t t = timegm(&tm);
    std::tm out{};
    gmtime_r(&t, &out);
    return Format(out);
}

std::optional<std::string> ParseDate(std::string_view typed) {
    if (!AllDigits(typed) || (typed.size() != 6 && typed.size() != 8)) return std::nullopt;
    std::string date = typed.size() == 8 ? std::string(typed)
                                         : std::string(typed[0] >= '9' ? "19" : "20") + std::string(typed);
    // A day that does not exist (0229 of a common year, 1131) comes back changed.
    if (std::stoi(date.substr(4, 2)) < 1 || std::stoi(date.substr(4, 2)) > 12) return std::nullopt;
    if (AddDays(date, 0) != date) return std::nullopt;
    return date;
}

void DefaultPeriod(std::string& from, std::string& to, std::time_t now) {
    const std::string today = JapanDate(now);
    from = AddDays(today, -6);
    to = AddDays(today, 2);
}

bool InRaceHours(std::time_t now) {
    std::tm tm = JapanTime(now);
    // The hours run from 08:00 up to, but not including, 19:00.
    return tm.tm_hour >= 8 && tm.tm_hour < 19;
}

bool InBusyHours(std::time_t now) {
    std::tm tm = JapanTime(now);
    // tm_wday is 0 for Sunday and 6 for Saturday.
    return (tm.tm_wday == 0 || tm.tm_wday == 6) && InRaceHours(now);
}

}  // namespace zenk::fetch
