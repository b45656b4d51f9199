// The results a backtest's meetings read as their runners' past runs, a window of months
// at a time. A backtest predicts its meetings oldest first, and nearly every past run lies
// in the months just before its meeting: those months' results are read once, a racecourse
// day at a time, and kept while meetings need them; the few older runs are looked up one
// by one. Ten years are read once in all, never held at once.
//
// Shared by the threads that predict: each reads through its own Store connection.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "jrdb/tablebuild.h"
#include "store/store.h"

namespace zenk::backtest {

class PastResults {
public:
    // The months before a meeting whose results are kept: nearly every past run was run
    // within them (in ten synthetic years, 199 in 200).
    static constexpr int kWindowMonths = 12;

    // Reads which racecourse days have results.
    explicit PastResults(Store& store);

    // The results with these 競走成績キー (blank and unknown keys left out) run before
    // `date` (yyyymmdd), each as Store::resultLine finds it (the first by race key and
    // horse number), once however often it is named; read through `store`. The lines stay
    // valid as long as the Runs.
    struct Runs {
        std::vector<std::string_view> lines;
        std::vector<std::shared_ptr<const void>> holding;   // what the lines lie in
        std::vector<std::string> older;                      // runs before the window
    };
    Runs runsBefore(Store& store, std::string_view date, std::vector<std::string_view> keys);

    // A racecourse day as jrdb::DayOf makes it, read through `store` the first time any
    // thread asks for it (or made from the window's results), and kept.
    const jrdb::DayBias& day(Store& store, const jrdb::DayKey& key);

private:
    // Reads into the window every day dated up to `end` (exclusive) not read yet, and lets
    // go of those before `start`.
    void slide(Store& store, std::string_view start, std::string_view end);

    struct Day {
        std::string date;
        std::string bytes;                    // its results, one after another
        std::vector<std::string_view> lines;  // into bytes, by race key and horse number
    };
    struct Line {
        std::string_view bytes;
        std::shared_ptr<const Day> day;   // what it lies in
    };

    std::mutex lock_;
    std::vector<MeetingId> days_;   // every racecourse day with results, oldest first
    size_t next_ = 0;               // days_[next_] is the first not read yet
    std::string from_, to_;         // the window holds every result dated from_ <= date < to_
    std::deque<std::shared_ptr<const Day>> window_;   // oldest first
    std::unordered_map<std::string_view, Line> byKey_;   // keys into the lines
    std::map<jrdb::DayKey, jrdb::DayBias> bias_;   // nodes stay where they are
};

// yyyymmdd's first day of the month `months` months before its own: 20250315, 8 → 20240701.
std::string MonthsBefore(std::string_view yyyymmdd, int months);

}  // namespace zenk::backtest
