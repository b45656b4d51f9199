// A look-up index over the loaded standard-time and track-correction tables. Every run
// of every runner searches both tables; the index answers with exactly the entry the
// linear scan from entry 1 would find first, without walking up to 1000 entries.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "input/records.h"

namespace zenk {

class TableIndex {
public:
    TableIndex() = default;
    // Built once after the tables are loaded, from their filled entries; it answers only
    // for exactly these entries, and must be rebuilt when they are loaded again.
    TableIndex(std::span<const KijunData> kijun, std::span<const ZenkData> zenk);

    // Whether the index was built from exactly these entries.
    bool covers(std::span<const KijunData> kijun) const {
        return kijun.data() == kijun_.data() && kijun.size() == kijun_.size();
    }
    bool covers(std::span<const ZenkData> zenk) const {
        return zenk.data() == zenk_.data() && zenk.size() == zenk_.size();
    }

    // The number of the first entry with the key, counted from 1 like the table, or 0.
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

    std::span<const KijunData> kijun_;
    std::span<const ZenkData> zenk_;
    Entries kijunKeys_;   // place, surface, distance
    Entries zenkKeys_;    // place, date
};

// The two tables every run of every runner is looked up in: the filled entries of each,
// entry i of the table at [i - 1], and an index built from exactly these entries (or
// null: the entries are scanned from the first).
struct LookupTables {
    std::span<const KijunData> kijun;
    std::span<const ZenkData> zenk;
    const TableIndex* index = nullptr;
};

}  // namespace zenk
