#include "backtest/pastresults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "jrdb/parse.h"
#include "temp_tree.h"

namespace zenk::backtest {
namespace {

using testing::TempTree;

// A SED line: race key, horse number and 競走成績キー (血統登録番号 + 年月日) where the
// format has them, the rest blank.
std::string Line(const std::string& race, const std::string& horse, const std::string& key) {
    std::string l(374, ' ');
    l.replace(0, 8, race).replace(8, 2, horse).replace(10, 16, key);
    return l;
}

std::vector<std::string> Sorted(const PastResults::Runs& runs) {
    std::vector<std::string> out(runs.lines.begin(), runs.lines.end());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PastResults, MonthsBeforeTakesTheFirstDayOfTheMonth) {
    for (auto [date, months, expected] : std::vector<std::tuple<const char*, int, const char*>>{
             {"20250315", 8, "20240701"}, {"20250131", 1, "20241201"}, {"20251201", 12, "20241201"},
             {"20250301", 0, "20250301"}, {"00000101", 3, "00000101"}})
        EXPECT_EQ(MonthsBefore(date, months), expected) << date << " " << months;
}

// Whatever the window holds, a run is found as Store::resultLine finds it: in the window,
// before it, the same key at two racecourses on one day, and asked for by a meeting
// behind one already predicted (another thread's).
TEST(PastResults, FindsEachRunAsTheStoreDoesWhereverTheWindowIs) {
    TempTree dir;
    Store store((dir.path / "zenk.db").string());
    const std::string recent = "1111111120251221", twice = "2222222220251221", old = "3333333320230105",
                      sameDay = "4444444420260104", later = "5555555520260111", missing = "9999999920251101";
    for (auto [race, horse, key] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"09255801", "05", recent}, {"09255801", "06", twice}, {"06255501", "03", twice},
             {"06231101", "01", old}, {"06261101", "02", sameDay}, {"06262101", "01", later}})
        ASSERT_TRUE(store.put(jrdb::ReadResult(Line(race, horse, key))));

    const std::vector<std::string_view> keys{recent, twice, old, sameDay, later, missing, recent,
                                             std::string_view("                "), "short"};
    auto expected = [&](std::vector<std::string> found) {
        std::vector<std::string> lines;
        for (const std::string& k : found) lines.push_back(*store.resultLine(k));
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    PastResults past(store);
    EXPECT_EQ(Sorted(past.runsBefore(store, "20260104", keys)), expected({recent, twice, old}));
    EXPECT_EQ(Sorted(past.runsBefore(store, "20260112", keys)), expected({recent, twice, old, sameDay, later}));
    // Behind the window: what it let go of is looked up.
    EXPECT_EQ(Sorted(past.runsBefore(store, "20251222", keys)), expected({recent, twice, old}));
    EXPECT_EQ(Sorted(past.runsBefore(store, "20230106", keys)), expected({old}));
    EXPECT_NE(std::string(store.resultLine(twice)->substr(0, 2)), "09") << "the first by race key";
}

// Threads that each read through their own connection, meetings handed out in date order
// as the backtest's workers take them, find what the store finds, and each day as one
// thread alone would make it.
TEST(PastResults, ThreadsFindWhatTheStoreFinds) {
    TempTree dir;
    const std::string path = (dir.path / "zenk.db").string();
    std::vector<std::string> dates, keys;
    {
        Store store(path);
        Store::Transaction t(store);
        for (int year = 2023; year <= 2025; ++year)
            for (int month = 1; month <= 12; ++month)
                for (int day = 1; day <= 28; day += 9) {
                    char date[9], race[9];
                    std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
                    dates.push_back(date);
                    for (int n = 1; n <= 6; ++n) {
                        // 場 年 回 日 R: a 回 and 日 of each day's own.
                        std::snprintf(race, sizeof race, "06%02d%c%c%02d", year % 100, 'A' + month - 1,
                                      '1' + day / 9, n);
                        const std::string key = std::to_string(10000000 + int(dates.size()) * 10 + n) + date;
                        ASSERT_TRUE(store.put(jrdb::ReadResult(Line(race, "0" + std::to_string(n), key))));
                        keys.push_back(key);
                    }
                }
        t.commit();
    }
    Store reference(path);
    PastResults past(reference);
    std::atomic<size_t> next{0};
    std::atomic<int> wrong{0};
    auto work = [&] {
        Store store(path);
        for (size_t i; (i = next++) < dates.size();) {
            // Every third key of the store: most before the meeting, some long before.
            std::vector<std::string_view> asked;
            for (size_t k = i % 3; k < keys.size(); k += 3) asked.push_back(keys[k]);
            std::vector<std::string> expected;
            for (std::string_view k : asked)
                if (k.substr(8) < dates[i]) expected.push_back(*store.resultLine(k));
            std::sort(expected.begin(), expected.end());
            if (Sorted(past.runsBefore(store, dates[i], asked)) != expected) ++wrong;
            if (past.day(store, {6, dates[i / 2]}).races.size() != 6) ++wrong;
        }
    };
    std::thread a(work), b(work);
    work();
    a.join();
    b.join();
    EXPECT_EQ(wrong, 0);
}

TEST(PastResults, ADayIsTheOneTheTablesWouldMake) {
    TempTree dir;
    Store store((dir.path / "zenk.db").string());
    ASSERT_TRUE(store.put(jrdb::ReadResult(Line("06261101", "02", "4444444420260104"))));
    ASSERT_TRUE(store.put(jrdb::ReadResult(Line("06261102", "01", "5555555520260104"))));
    PastResults past(store);
    past.runsBefore(store, "20260105", {"4444444420260104"});   // the day read into the window
    const jrdb::DayBias& inWindow = past.day(store, {6, "20260104"});
    ASSERT_EQ(inWindow.races.size(), 2u);
    EXPECT_EQ(inWindow.races[1].raceNo, 2);
    PastResults fresh(store);
    const jrdb::DayBias& read = fresh.day(store, {6, "20260104"});
    ASSERT_EQ(read.races.size(), 2u);
    EXPECT_EQ(read.races[0].raceNo, inWindow.races[0].raceNo);
    EXPECT_TRUE(fresh.day(store, {5, "20260104"}).races.empty());
}

}  // namespace
}  // namespace zenk::backtest
