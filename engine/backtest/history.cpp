/*
 * Builds, for each month of the meetings to be predicted, a KIJUN.DAT image and its list of thin
 * courses from the winners run before that month. A single pass over the store's winner lines
 * feeds one builder, and a copy of it is settled each time the dates reach the next month's first
 * day. FallbackKijun picks the table that builds fall back on.
 */
#include "backtest/history.h"

#include <algorithm>

#include "folder/appfolder.h"
#include "folder/names.h"
#include "jrdb/parse.h"
#include "store/store.h"

namespace zenk::backtest {

// Preference: the kept copy with the kept-table extension, then the current table if the store
// says it never wrote it, else an empty string.
std::string FallbackKijun(const std::string& appFolder, Store& store) {
    const AppFolder folder(appFolder);
    if (std::optional<std::string> kept = folder.readTable(std::string(kKijunTable) + kKeptTableExtension))
        return *kept;
    if (!store.writtenTable(kKijunTable)) return folder.readTable(kKijunTable).value_or("");
    return "";
}

History::History(Store& store, std::string fallbackKijun, const std::vector<MeetingId>& meetings) : past_(store) {
    if (meetings.empty()) return;
    std::vector<std::string> months;
    for (const MeetingId& m : meetings) months.push_back(m.date.substr(0, 6));
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());

    // One table per month, from the winners before its first day, fed in the order run.
    jrdb::KijunBuilder builder;
    size_t next = 0;
    // Settles the months in sorted order through `next`; building from a copy leaves the shared
    // builder intact to keep collecting winners for later months.
    auto settle = [&] {
        jrdb::KijunBuilder copy = builder;   // build() settles what it holds
        Month& m = months_[months[next++]];
        m.kijun = copy.build(fallbackKijun, jrdb::NeedList{}, m.thin);
    };
    store.forEachWinnerLineBefore(months.back() + "01", [&](std::string_view line) {
        const jrdb::Result r = jrdb::ReadResult(line);
        while (next < months.size() && r.date >= months[next] + "01") settle();
        if (jrdb::IsWinner(r)) builder.add(r);
    });
    while (next < months.size()) settle();
}

// yyyymm must be one of the meetings' months: the result of find is dereferenced without a check.
const std::string& History::kijun(std::string_view yyyymm) const { return months_.find(yyyymm)->second.kijun; }

const std::vector<std::u16string>& History::thin(std::string_view yyyymm) const {
    return months_.find(yyyymm)->second.thin;
}

}  // namespace zenk::backtest
