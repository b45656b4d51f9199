// Dates as a fetch counts them: race dates in yyyymmdd, in Japan's time (JST, UTC+9, no
// summer time), whatever the machine's own time zone.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace zenk::fetch {

// Today in Japan, yyyymmdd, at the moment `now`.
std::string JapanDate(std::time_t now);
// `days` after (or before) a yyyymmdd date.
std::string AddDays(const std::string& yyyymmdd, int days);
// A date typed as YYMMDD (or YYYYMMDD) as yyyymmdd; nullopt when it is no date.
std::optional<std::string> ParseDate(std::string_view typed);

// The default period at `now`: from 6 days before today to 2 days after, in Japan: last
// weekend's results and the coming weekend's cards.
void DefaultPeriod(std::string& from, std::string& to, std::time_t now = std::time(nullptr));

// Whether `now` falls within a race day's busy hours, 08:00-19:00 in Japan on a Saturday
// or Sunday, when JRDB asks its members not to fetch past data in bulk. A race day on
// another day (a holiday's meeting) is known only from the packs JRDB lists for it:
// InRaceHours tells the hours alone.
bool InBusyHours(std::time_t now = std::time(nullptr));
bool InRaceHours(std::time_t now = std::time(nullptr));

}  // namespace zenk::fetch
