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

#include "input/records.h"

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
    // equal words.
    using Key = std::pair<uint64_t, uint64_t>;

    // Each key once, with its first entry, in an open-addressed table of twice as many
    // slots as keys or more; entry 0 marks an empty slot.
    class Entries {
    public:
        void build(const std::vector<std::pair<Key, int>>& entries);   // in entry order
        int find(const Key& key) const;

    private:
        size_t home(const Key& key) const {
            const uint64_t h = key.first * 0x9E3779B97F4A7C15ull ^ (key.second + 0x632BE59BD9B4E019ull) * 0xD1B54A32D192ED03ull;
            return size_t(h >> 32) & mask_;
        }
        std::vector<std::pair<Key, int>> slots_;
        size_t mask_ = 0;
    };

    const KijunArray* kijun_ = nullptr;
    const ZenkArray* zenk_ = nullptr;
    int kijunCount_ = -1, zenkCount_ = -1;
    Entries kijunKeys_;   // place, surface, distance
    Entries zenkKeys_;    // place, date
};

}  // namespace zenk
