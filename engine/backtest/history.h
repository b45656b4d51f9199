// What was known before a meeting, for predicting it as it could have been predicted then:
// standard times from the results of the months before its own, and its runners' past
// runs with the days they were run on (PastResults). A backtest builds this once for the
// meetings it predicts and predicts them from it on any number of threads. What it holds
// is bounded by those meetings, never the whole store: the winners are read one at a time,
// the past runs a window of months at a time.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "backtest/pastresults.h"
#include "jrdb/tablebuild.h"

namespace zenk {
class Store;
struct MeetingId;
}

namespace zenk::backtest {

// The KIJUN.DAT a backtest falls back on where the history is too thin: the table as it
// stood before any import rewrote it (kept beside it as KIJUN.DAT.orig), or the current
// table when the importer never wrote it; none otherwise, since a table the importer
// wrote was made from results of any date.
std::string FallbackKijun(const std::string& appFolder, Store& store);

class History {
public:
    // meetings: those to be predicted. Each month of theirs gets its KIJUN.DAT from the
    // results dated before the month's first day.
    History(Store& store, std::string fallbackKijun, const std::vector<MeetingId>& meetings);

    // The KIJUN.DAT image for meetings of month yyyymm (a month of the meetings given).
    const std::string& kijun(std::string_view yyyymm) const;
    // Courses too thin for a standard time in that month's table.
    const std::vector<std::u16string>& thin(std::string_view yyyymm) const;

    // The past runs and their days, read through the calling thread's own `store`.
    PastResults& past() const { return past_; }

private:
    struct Month {
        std::string kijun;
        std::vector<std::u16string> thin;
    };
    std::map<std::string, Month, std::less<>> months_;
    mutable PastResults past_;
};

}  // namespace zenk::backtest
