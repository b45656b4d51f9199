#include "input/tableindex.h"

namespace zenk {
namespace {

// Key fields side by side; a field of another length than its slot never matches
// an entry, so such a key is marked unusable.
bool Pack(std::pair<uint64_t, uint64_t>& key,
          std::initializer_list<std::pair<std::u16string_view, size_t>> fields) {
    uint64_t words[2] = {0, 0};
    size_t at = 0;
    for (auto [text, width] : fields) {
        if (text.size() != width || at + width > 8) return false;
        for (char16_t c : text) {
            words[at / 4] |= uint64_t(c) << (16 * (at % 4));
            ++at;
        }
    }
    key = {words[0], words[1]};
    return true;
}

}  // namespace

void TableIndex::Entries::build(const std::vector<std::pair<Key, int>>& entries) {
    // In entry order: the first entry of each key stays, the one the scan from entry 1 finds.
    size_t size = 8;
    while (size < 2 * entries.size()) size *= 2;
    slots_.assign(size, {Key{}, 0});
    mask_ = size - 1;
    for (const auto& [key, entry] : entries) {
        size_t at = home(key);
        while (slots_[at].second != 0 && slots_[at].first != key) at = (at + 1) & mask_;
        if (slots_[at].second == 0) slots_[at] = {key, entry};
    }
}

int TableIndex::Entries::find(const Key& key) const {
    if (slots_.empty()) return 0;
    for (size_t at = home(key);; at = (at + 1) & mask_) {
        const auto& [k, entry] = slots_[at];
        if (entry == 0) return 0;
        if (k == key) return entry;
    }
}

TableIndex::TableIndex(std::span<const KijunData> kijun, std::span<const ZenkData> zenk)
    : kijun_(kijun), zenk_(zenk) {
    std::vector<std::pair<Key, int>> entries;
    for (int i = 1; i <= int(kijun.size()); ++i) {
        const KijunData& e = kijun[size_t(i - 1)];
        Key key;
        // An entry whose fields do not fill their slots equals no key the index is asked for.
        if (Pack(key, {{e.place, 2}, {e.surface, 1}, {e.distance, 4}})) entries.emplace_back(key, i);
    }
    kijunKeys_.build(entries);
    entries.clear();
    for (int i = 1; i <= int(zenk.size()); ++i) {
        const ZenkData& e = zenk[size_t(i - 1)];
        Key key;
        if (Pack(key, {{e.place, 2}, {e.raceDate, 6}})) entries.emplace_back(key, i);
    }
    zenkKeys_.build(entries);
}

int TableIndex::findKijun(std::u16string_view place, std::u16string_view surface,
                          std::u16string_view distance) const {
    Key key;
    return Pack(key, {{place, 2}, {surface, 1}, {distance, 4}}) ? kijunKeys_.find(key) : 0;
}

int TableIndex::findZenk(std::u16string_view place, std::u16string_view date) const {
    Key key;
    return Pack(key, {{place, 2}, {date, 6}}) ? zenkKeys_.find(key) : 0;
}

}  // namespace zenk
