/*
 * Serves the runners' past results to the threads that predict, from a sliding window of recent
 * racecourse days, and looks up older runs one at a time. runsBefore filters and de-duplicates the
 * keys asked for, then, under the lock, calls slide. slide reads each new day's result lines into
 * one buffer, indexes them in byKey_, builds that day's bias once, and drops days older than the
 * window together with their index entries. Window lines reach the caller with shared pointers to
 * their days, so a later slide cannot free them; older lines are copied into the Runs itself.
 */
#include "backtest/pastresults.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/racecourse.h"
#include "import/rebuild.h"
#include "jrdb/layout.h"
#include "text/numbers.h"

namespace zenk::backtest {

namespace {

// Where a 競走成績キー's 年月日 lies in it (血統登録番号 + 年月日).
constexpr size_t kKeyDate = size_t(jrdb::layout::sed::kDate.pos - jrdb::layout::sed::kResultKey.pos);
// The date is the key's last eight bytes, so substr(kKeyDate) yields exactly yyyymmdd; the build
// fails if the layout ever moves it.
static_assert(kKeyDate + 8 == size_t(jrdb::layout::sed::kResultKey.len));

std::string_view KeyOf(std::string_view line) {
    const jrdb::layout::Field f = jrdb::layout::sed::kResultKey;
    // A line too short to hold the key gives an empty view, which slide never indexes.
    return line.size() < size_t(f.pos - 1 + f.len) ? std::string_view() : line.substr(size_t(f.pos - 1), size_t(f.len));
}

}  // namespace

std::string MonthsBefore(std::string_view yyyymmdd, int months) {
    // Counts months from year 0, e.g. 20250315 with 8: 2025*12 + 3 - 1 - 8 = 24294, which is year
    // 2024 remainder 6, so month 7 and 20240701; the clamp keeps the year within four digits.
    const int n = std::clamp(int(Val(yyyymmdd.substr(0, 4))) * 12 + int(Val(yyyymmdd.substr(4, 2))) - 1 - months, 0,
                             9999 * 12 + 11);
    char out[16];
    std::snprintf(out, sizeof out, "%04d%02d01", n / 12, n % 12 + 1);
    return out;
}

PastResults::PastResults(Store& store) : days_(store.resultDays()) {
    std::sort(days_.begin(), days_.end());   // by date, then racecourse
}

void PastResults::slide(Store& store, std::string_view start, std::string_view end) {
    // A request ending no later than the current end leaves the window as it is; runsBefore sends
    // its keys outside [from_, to_) to single lookups.
    if (end <= to_) return;   // the window never goes back: older runs are looked up
    // from_ only moves forward, so a later call with an earlier start keeps the later boundary.
    from_ = std::max(from_, std::string(start));
    for (; next_ < days_.size() && days_[next_].date < end; ++next_) {
        const MeetingId& d = days_[next_];
        // Days before the window are passed over but still consumed by next_, so they are never
        // read into it.
        if (d.date < from_) continue;
        auto read = std::make_shared<Day>();
        read->date = d.date;
        std::vector<size_t> ends;
        // Only end offsets are recorded while reading, because appending may reallocate bytes; the
        // views are cut once the buffer is complete.
        store.forEachResultLineOn(d.place, d.date, [&](std::string_view line) {
            read->bytes += line;
            ends.push_back(read->bytes.size());
        });
        for (size_t i = 0, begin = 0; i < ends.size(); begin = ends[i++])
            read->lines.push_back(std::string_view(read->bytes).substr(begin, ends[i] - begin));
        std::shared_ptr<const Day> day = std::move(read);
        window_.push_back(day);
        // On one day, the racecourses in order and each one's results by race key and horse
        // number: the first of a key is the one resultLine finds.
        for (std::string_view line : day->lines)
            if (std::string_view key = KeyOf(line); !key.empty()) byKey_.try_emplace(key, Line{line, day});
        if (const int place = PlaceOfCode(d.place)) {
            const jrdb::DayKey key{place, d.date};
            // A day's bias is made from the lines already read, and only if day() has not stored
            // one for that key.
            if (!bias_.count(key)) bias_.emplace(key, jrdb::DayOf(store, key, day->lines));
        }
    }
    to_ = std::string(end);
    while (!window_.empty() && window_.front()->date < from_) {
        for (std::string_view line : window_.front()->lines) {
            auto it = byKey_.find(KeyOf(line));
            // An entry is erased only if it points into this day's bytes; an entry for the same
            // key that lies in another day stays.
            if (it != byKey_.end() && it->second.bytes.data() == line.data()) byKey_.erase(it);
        }
        window_.pop_front();
    }
}

PastResults::Runs PastResults::runsBefore(Store& store, std::string_view date, std::vector<std::string_view> keys) {
    const size_t keyLength = size_t(jrdb::layout::sed::kResultKey.len);
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [&](std::string_view key) {
                                  // Drops keys of the wrong length, all-blank keys and runs on or
                                  // after `date`, so a key never names the meeting's own day or a
                                  // later one.
                                  return key.size() != keyLength || key.find_first_not_of(' ') == std::string_view::npos ||
                                         key.substr(kKeyDate) >= date;
                              }),
               keys.end());
    std::sort(keys.begin(), keys.end());
    // After sorting, unique leaves each key once, however many runners name it.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    Runs runs;
    std::vector<std::string_view> older;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The window runs from the first of the month twelve months back up to `date` itself,
        // exclusive.
        slide(store, MonthsBefore(date, kWindowMonths), date);
        for (std::string_view key : keys) {
            const std::string_view on = key.substr(kKeyDate);
            if (on < from_ || on >= to_) {
                older.push_back(key);
            } else if (auto it = byKey_.find(key); it != byKey_.end()) {
                runs.lines.push_back(it->second.bytes);
                // A day is skipped only when it repeats the last one pushed; holding exists to
                // keep the days alive while the lines are used.
                if (runs.holding.empty() || runs.holding.back() != it->second.day) runs.holding.push_back(it->second.day);
            }
        }
    }
    // older.size() bounds the emplace_backs, so the vector never reallocates and the views pushed
    // into lines keep pointing at its strings; these lookups run outside the lock.
    runs.older.reserve(older.size());   // the lines point into it
    for (std::string_view key : older)
        if (std::optional<std::string> line = store.resultLine(key)) runs.lines.push_back(runs.older.emplace_back(std::move(*line)));
    return runs;
}

const jrdb::DayBias& PastResults::day(Store& store, const jrdb::DayKey& key) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A std::map node never moves, so the reference returned stays valid while other days are
        // added.
        if (auto it = bias_.find(key); it != bias_.end()) return it->second;
    }
    // Read without the lock; two threads that read the same day keep the first.
    jrdb::DayBias read = jrdb::DayOf(store, key);
    std::lock_guard<std::mutex> hold(lock_);
    // If another thread stored the day first, try_emplace keeps its entry and this read is
    // discarded.
    return bias_.try_emplace(key, std::move(read)).first->second;
}

}  // namespace zenk::backtest
