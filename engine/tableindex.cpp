#include "tableindex.h"

namespace zenk {
namespace {

// Key fields side by side; a field of another length than its slot never matches
// an entry, so such a key is marked unusable.
template <size_t N>
bool Pack(std::array<char16_t, N>& key, std::initializer_list<std::pair<std::u16string_view, size_t>> fields) {
    size_t at = 0;
    for (auto [text, width] : fields) {
        if (text.size() != width) return false;
        for (char16_t c : text) key[at++] = c;
    }
    return true;
}

}  // namespace

template <size_t N>
void TableIndex::Finish(Entries<N>& entries) {
    std::sort(entries.begin(), entries.end());
    // Equal keys sort by entry number: the first of each run is the scan's answer.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  entries.end());
}

template <size_t N>
int TableIndex::Find(const Entries<N>& entries, const Key<N>& key) {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const auto& e, const Key<N>& k) { return e.first < k; });
    return it != entries.end() && it->first == key ? it->second : 0;
}

TableIndex::TableIndex(int kijunCount, const KijunArray& kijun, int zenkCount, const ZenkArray& zenk)
    : kijun_(&kijun), zenk_(&zenk), kijunCount_(kijunCount), zenkCount_(zenkCount) {
    for (int i = 1; i <= std::min(kijunCount, kMaxKijun); ++i) {
        const KijunData& e = kijun(i);
        Key<7> key;
        // An entry whose fields do not fill their slots equals no key the index is asked for.
        if (Pack(key, {{e.place, 2}, {e.surface, 1}, {e.distance, 4}})) kijunKeys_.emplace_back(key, i);
    }
    for (int i = 1; i <= std::min(zenkCount, kMaxZenk); ++i) {
        const ZenkData& e = zenk(i);
        Key<8> key;
        if (Pack(key, {{e.place, 2}, {e.raceDate, 6}})) zenkKeys_.emplace_back(key, i);
    }
    Finish(kijunKeys_);
    Finish(zenkKeys_);
}

int TableIndex::findKijun(std::u16string_view place, std::u16string_view surface,
                          std::u16string_view distance) const {
    Key<7> key;
    return Pack(key, {{place, 2}, {surface, 1}, {distance, 4}}) ? Find(kijunKeys_, key) : 0;
}

int TableIndex::findZenk(std::u16string_view place, std::u16string_view date) const {
    Key<8> key;
    return Pack(key, {{place, 2}, {date, 6}}) ? Find(zenkKeys_, key) : 0;
}

}  // namespace zenk
