// Scratched runners recorded before a prediction, shared by the window and the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zenk {

// One recorded scratch.
class CTorikesi {
public:
    int16_t place = 0;          // racecourse code 1..10
    std::u16string TDate;       // the meeting's date, yymmdd
    int16_t raceNo = 0;         // race number 1..13
    int16_t horseNo = 0;
    std::u16string key;         // the entry's list text
};

// The scratches of this session, keyed by `key` without regard to letter case; 1-based
// like the collection the dialogs show. Never saved.
class ScratchCollection {
public:
    int count() const { return int(items_.size()); }
    const CTorikesi& operator()(int i) const { return items_.at(size_t(i - 1)); }
    bool contains(const std::u16string& key) const;
    // False, and nothing added, when the key is already there.
    bool add(const CTorikesi& entry);
    bool remove(const std::u16string& key);
    void clear() { items_.clear(); }

private:
    std::vector<CTorikesi> items_;
};

// The scratch dialog's line for race n of the race list: "R" and the full-width number
// ("R１" .. "R１３").
std::u16string RaceLineText(int raceNo);

// The entry text of a scratch as the scratch dialog shows it, also the collection key:
// the meeting label, the race line and the horse number text, separated by tabs.
std::u16string ScratchEntryText(const std::u16string& label, const std::u16string& raceLine,
                                const std::u16string& horseText);

// The entry text for race and horse numbers: the horse number written without leading
// zeros, as the dialog records a horse number typed plainly.
std::u16string ScratchKey(const std::u16string& label, int raceNo, int horseNo);

// Racecourse code of the place digit that ends an archive key or a meeting label
// (the numbering of archive keys), 0 when the digit is not one.
int16_t PlaceFromKeyDigit(char16_t digit);

// Builds a scratch from a meeting label ("9805175 - 東京" or the bare key) and the race and
// horse numbers; nothing when the label cannot form a date and a place.
std::optional<CTorikesi> MakeScratch(const std::u16string& label, int raceNo, int horseNo);
// The same with the horse number as typed ("05"), which goes into the key unchanged.
std::optional<CTorikesi> MakeScratch(const std::u16string& label, int raceNo, int horseNo,
                                     const std::u16string& horseText);

// The archive name behind a list label: the label without its racecourse text.
std::u16string LabelArchiveName(const std::u16string& label);

// The archive key a list label stands for: the archive name, when it is a valid archive
// key of 7 characters. A longer name begins with another meeting's key and a shorter one
// is filled up by the racecourse text, so their labels name no archive of their own.
std::optional<std::u16string> LabelArchiveKey(const std::u16string& label);

}  // namespace zenk
