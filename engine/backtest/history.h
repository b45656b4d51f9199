// What was known before a meeting, for predicting it as it could have been predicted then:
// standard times from the results of the months before its own, and the track
// corrections of the days its runners ran on, and the results its runners' past runs
// name. A backtest builds this once for a period and predicts every meeting of the period
// from it, on any number of threads (read only).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "jrdb/tablebuild.h"

namespace zenk {
class Store;
}

namespace zenk::backtest {

// The KIJUN.DAT a backtest falls back on where the history is too thin: the table as it
// stood before any import rewrote it (kept beside it as KIJUN.DAT.orig), or the current
// table when the importer never wrote it; none otherwise, since a table the importer
// wrote was made from results of any date.
std::string FallbackKijun(const std::string& appFolder, Store& store);

class History {
public:
    // Reads every stored result once and keeps their lines. months: the yyyymm of the meetings to be predicted;
    // each gets its KIJUN.DAT from the results dated before the month's first day.
    History(Store& store, std::string fallbackKijun, const std::vector<std::string>& months);

    // The KIJUN.DAT image for meetings of month yyyymm (one given to the constructor).
    const std::string& kijun(std::string_view yyyymm) const;
    // Courses too thin for a standard time in that month's table.
    const std::vector<std::u16string>& thin(std::string_view yyyymm) const;

    // A past racecourse day as its results describe it (races and their 馬場差, with
    // KAB's forecast where a surface has no 馬場差); null when no result of it is stored.
    const jrdb::DayBias* day(const jrdb::DayKey& key) const;

    // The result with this 競走成績キー as Store::resultLine finds it (the first by race
    // key and horse number): its key and line, both the history's own bytes; none when no
    // result has it. Of any date: the caller takes only the runs before its meeting.
    struct StoredResult {
        std::string_view resultKey, line;
    };
    std::optional<StoredResult> result(std::string_view resultKey) const;

private:
    // Bytes that stay where they are once added (views into them stay valid).
    class Arena {
    public:
        std::string_view add(std::string_view bytes);

    private:
        std::vector<std::unique_ptr<char[]>> blocks_;
        size_t size_ = 0, used_ = 0;
    };

    struct Month {
        std::string kijun;
        std::vector<std::u16string> thin;
    };
    std::map<std::string, Month, std::less<>> months_;
    std::map<jrdb::DayKey, jrdb::DayBias> days_;
    // The results by 競走成績キー (views into lines_); the first of a key stays.
    Arena lines_;
    std::unordered_map<std::string_view, StoredResult> results_;
};

}  // namespace zenk::backtest
