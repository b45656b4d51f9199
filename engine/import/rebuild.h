// The reference tables made again from the store: what the stored meetings need decides
// what the tables hold first (their jockeys, the courses and days of their runners' past
// runs, their own days), and years of results are read one at a time to make them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zenk {
class Store;
}

namespace zenk::jrdb {

struct RebuiltTables {
    std::string kijun, zenk, kisyu;     // the bytes of KIJUN.DAT, ZENK.DAT, KISYU.DAT
    std::vector<std::u16string> thin;   // courses whose history is too thin for a standard time
};

// existingKijun: the current KIJUN.DAT, whose entries stay where the history is thin.
RebuiltTables RebuildTables(Store& store, std::string_view existingKijun);

}  // namespace zenk::jrdb
