// Run figures: every past run with a time and a known standard time gets a figure, and
// each runner a low and a high figure, the bounds of its score draw in the simulation.
#pragma once

#include <cstdint>
#include <string_view>

#include "input/records.h"
#include "input/tableindex.h"
#include "port.h"
#include "text/text.h"

namespace zenk {

// Fills one runner from one horse-file record: the copy step and, run by run, its
// figure; then figureCount, minFigure, maxFigure, and scratched = 0. flag is the race's
// highTurfFlag: "1" counts dirt form for less and raises the low figure to turf form.
void RateHorse(Horse& horse, std::string_view record, const LookupTables& tables, const FixedText<1>& flag,
               Host& host);

// The figure of run k (1..5) from its copied fields; warns through host when the
// standard time or the day's correction is missing.
void RateRun(Horse& horse, int k, const LookupTables& tables, Host& host);

// How well the standard-time table covers the past runs rated: the runs it is meant to
// hold (a time, run without incident on the turf or dirt of racecourse 01..10) and those
// of them it has no standard time for, which therefore go without a figure.
struct StandardTimeCover {
    int timed = 0;
    int missing = 0;

    StandardTimeCover& operator+=(const StandardTimeCover& o) {
        timed += o.timed;
        missing += o.missing;
        return *this;
    }
    // More than a tenth of them go without a figure: the table lacks history.
    bool thin() const { return missing * 10 > timed; }
};

// The cover of the past runs of horses 1..n, as RateHorse copied them.
StandardTimeCover CountStandardTimes(const HorseArray& horses, int n, const LookupTables& tables);

// figureCount, minFigure, maxFigure and scratched from the five run figures.
void SettleFigures(Horse& horse, char16_t flag);

// The standard time in tenths of a second for the course, surface and distance on the
// run's date; 0 when the table has none. The first matching entry decides.
float StandardTime(const LookupTables& tables, std::u16string_view place, std::u16string_view surface,
                   std::u16string_view distance, std::u16string_view date);

// Whether a replacement dated changeDate holds on date. Both are yymmdd, read as
// calendar dates with years 50..99 in the 1900s and 00..49 in the 2000s. A date that is
// not six digits cannot be placed, so the replacement is taken as not yet in force.
bool ChangeDateReached(std::u16string_view changeDate, std::u16string_view date);

// The day's correction in figure points for a run at place on date; 0 when none
// applies. A missing course and day shows the correction warning (progress text and a
// message box titled "データ不足") and gives 0. A per-race entry asked for a race number
// outside 1..12 has no slot for it and gives the day value of the surface.
int16_t TrackCorrection(const LookupTables& tables, std::u16string_view place, std::u16string_view date,
                        std::u16string_view surface, int raceNo, Host& host);

}  // namespace zenk
