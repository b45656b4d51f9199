// The reference tables made again from the store: what the stored meetings need decides
// what the tables hold first (their jockeys, the courses and days of their runners' past
// runs, their own days), and years of results are read one at a time to make them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "jrdb/tablebuild.h"

namespace zenk {
class Store;
}

namespace zenk::jrdb {

struct RebuiltTables {
    std::string kijun, zenk, kisyu;     // the bytes of KIJUN.DAT, ZENK.DAT, KISYU.DAT
    std::vector<std::u16string> thin;   // courses whose history is too thin for a standard time
};

// A racecourse day as the store holds it: its races, one a race, from their results (a
// coming day's from its programme), and KAB's forecast 馬場差.
DayBias DayOf(Store& store, const DayKey& day);
// The same from the day's results as Store::resultLinesOn gives them (by race key and horse
// number: the first of each race stands for it).
DayBias DayOf(Store& store, const DayKey& day, const std::vector<std::string_view>& results);

// existingKijun: the current KIJUN.DAT, whose entries stay where the history is thin.
RebuiltTables RebuildTables(Store& store, std::string_view existingKijun);

}  // namespace zenk::jrdb
