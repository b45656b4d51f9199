// A look-up index over the loaded standard-time and track-correction tables. Every run
// of every runner searches both tables; the index answers with exactly the entry the
// linear scan from entry 1 would find first, without walking up to 1000 entries.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "records.h"

namespace zenk {

class TableIndex {
public:
    TableIndex() = default;
    // Built once after the tables are loaded; it answers only for exactly these tables
    // and counts, and must be rebuilt when they are loaded again.
    TableIndex(int kijunCount, const KijunArray& kijun, int zenkCount, const ZenkArray& zenk);

    // Whether the index was built from these tables with these counts.
    bool covers(int kijunCount, const KijunArray& kijun) const { return kijun_ == &kijun && kijunCount_ == kijunCount; }
    bool covers(int zenkCount, const ZenkArray& zenk) const { return zenk_ == &zenk && zenkCount_ == zenkCount; }

    // The first entry with the key, or 0.
    int findKijun(std::u16string_view place, std::u16string_view surface, std::u16string_view distance) const;
    int findZenk(std::u16string_view place, std::u16string_view date) const;

private:
    // Up to eight UTF-16 units of key fields side by side, as two words: equal keys have
    // equal words, and the words compare in two instructions.
    using Key = std::pair<uint64_t, uint64_t>;
    using Entries = std::vector<std::pair<Key, int>>;

    static void Finish(Entries& entries);
    static int Find(const Entries& entries, const Key& key);

    const KijunArray* kijun_ = nullptr;
    const ZenkArray* zenk_ = nullptr;
    int kijunCount_ = -1, zenkCount_ = -1;
    Entries kijunKeys_;   // place, surface, distance
    Entries zenkKeys_;    // place, date
};

}  // namespace zenk
