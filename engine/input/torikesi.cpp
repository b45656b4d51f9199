#include "input/torikesi.h"

#include "folder/meetings.h"
#include "text/text.h"

namespace zenk {

bool ScratchCollection::contains(const std::u16string& key) const {
    for (const CTorikesi& e : items_)
        if (SameKey(e.key, key)) return true;
    return false;
}

bool ScratchCollection::add(const CTorikesi& entry) {
    if (contains(entry.key)) return false;
    items_.push_back(entry);
    return true;
}

bool ScratchCollection::remove(const std::u16string& key) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (SameKey(it->key, key)) {
            items_.erase(it);
            return true;
        }
    }
    return false;
}

std::u16string RaceLineText(int raceNo) { return u"R" + ToWide(long(raceNo)); }

std::u16string ScratchEntryText(const std::u16string& label, const std::u16string& raceLine,
                                const std::u16string& horseText) {
    return label + u"\t" + raceLine + u"\t" + horseText;
}

std::u16string ScratchKey(const std::u16string& label, int raceNo, int horseNo) {
    return ScratchEntryText(label, RaceLineText(raceNo), Str(horseNo));
}

int16_t PlaceFromKeyDigit(char16_t digit) {
    if (digit < u'0' || digit > u'9') return 0;
    return digit == u'0' ? 10 : int16_t(digit - u'0');
}

std::optional<CTorikesi> MakeScratch(const std::u16string& label, int raceNo, int horseNo) {
    return MakeScratch(label, raceNo, horseNo, Str(horseNo));
}

std::optional<CTorikesi> MakeScratch(const std::u16string& label, int raceNo, int horseNo,
                                     const std::u16string& horseText) {
    if (label.size() < 7) return std::nullopt;
    int16_t place = PlaceFromKeyDigit(label[6]);
    if (place == 0) return std::nullopt;
    CTorikesi t;
    t.place = place;
    t.TDate = label.substr(0, 6);
    t.raceNo = int16_t(raceNo);
    t.horseNo = int16_t(horseNo);
    t.key = ScratchEntryText(label, RaceLineText(raceNo), horseText);
    return t;
}

std::u16string LabelArchiveName(const std::u16string& label) {
    constexpr size_t kRacecourseText = 5;   // " - 東京"
    if (label.size() > kRacecourseText) {
        std::u16string name = label.substr(0, label.size() - kRacecourseText);
        if (MeetingLabel(name) == label) return name;
    }
    return label;
}

std::optional<std::u16string> LabelArchiveKey(const std::u16string& label) {
    std::u16string name = LabelArchiveName(label);
    if (!IsValidArchiveKey(name)) return std::nullopt;
    return name;
}

}  // namespace zenk
