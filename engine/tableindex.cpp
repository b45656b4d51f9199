#include "tableindex.h"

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

void TableIndex::Finish(Entries& entries) {
    std::sort(entries.begin(), entries.end());
    // Equal keys sort by entry number: the first of each run is the scan's answer.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  entries.end());
}

int TableIndex::Find(const Entries& entries, const Key& key) {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const auto& e, const Key& k) { return e.first < k; });
    return it != entries.end() && it->first == key ? it->second : 0;
}

TableIndex::TableIndex(int kijunCount, const KijunArray& kijun, int zenkCount, const ZenkArray& zenk)
    : kijun_(&kijun), zenk_(&zenk), kijunCount_(kijunCount), zenkCount_(zenkCount) {
    for (int i = 1; i <= std::min(kijunCount, kMaxKijun); ++i) {
        const KijunData& e = kijun(i);
        Key key;
        // An entry whose fields do not fill their slots equals no key the index is asked for.
        if (Pack(key, {{e.place, 2}, {e.surface, 1}, {e.distance, 4}})) kijunKeys_.emplace_back(key, i);
    }
    for (int i = 1; i <= std::min(zenkCount, kMaxZenk); ++i) {
        const ZenkData& e = zenk(i);
        Key key;
        if (Pack(key, {{e.place, 2}, {e.raceDate, 6}})) zenkKeys_.emplace_back(key, i);
    }
    Finish(kijunKeys_);
    Finish(zenkKeys_);
}

int TableIndex::findKijun(std::u16string_view place, std::u16string_view surface,
                          std::u16string_view distance) const {
    Key key;
    return Pack(key, {{place, 2}, {surface, 1}, {distance, 4}}) ? Find(kijunKeys_, key) : 0;
}

int TableIndex::findZenk(std::u16string_view place, std::u16string_view date) const {
    Key key;
    return Pack(key, {{place, 2}, {date, 6}}) ? Find(zenkKeys_, key) : 0;
}

}  // namespace zenk
