// Where each field of a meeting's two files sits: the race card JRA#DEN1.DAT (one record
// per race, its runners' entries inside it) and the horse file JRA#UMAJ.DAT (one record
// per runner, with five past-run blocks). The run's readers take the fields from here
// and the JRDB import writes them here. Offsets are 0-based within their record, block
// or entry.
#pragma once

#include <cstddef>
#include <string_view>

namespace zenk {

// A fixed-width field: its first byte and its length.
struct CardField {
    size_t offset;
    size_t length;
};

inline constexpr size_t kRaceCardRecordSize = 584;
inline constexpr size_t kRunnerEntrySize = 23;
inline constexpr size_t kHorseRecordSize = 1825;
inline constexpr size_t kPastRunOffset = 637;   // the first past-run block in a horse record
inline constexpr size_t kPastRunSize = 136;
inline constexpr int kPastRunCount = 5;

// A race-card record.
namespace cardfield {
inline constexpr CardField kPlace{0, 2}, kYear{2, 2}, kKai{4, 1}, kNichi{5, 1}, kRaceNo{6, 2}, kMonthDay{8, 4},
    kWeekday{12, 1}, kStartTime{13, 4}, kName{17, 60}, kClass{80, 2}, kDistance{98, 4}, kTrack{102, 2},
    kGrade{104, 1}, kRunners{105, 2};
// Four condition codes side by side, the first from this field on.
inline constexpr CardField kCondition{86, 3};
inline constexpr int kConditionCount = 4;
// The runner entries, horse number 1 first, kRunnerEntrySize bytes each.
inline constexpr size_t kEntries = 168;
// Within a runner entry.
inline constexpr CardField kEntryWeight{11, 3}, kEntryJockey{14, 4};
}  // namespace cardfield

// A horse-file record and a past-run block within it.
namespace horsefield {
inline constexpr CardField kName{9, 36};
inline constexpr CardField kRunPlace{0, 2}, kRunYear{2, 2}, kRunRaceNo{6, 2}, kRunMonthDay{10, 4},
    kRunDistance{17, 4}, kRunTrack{21, 2}, kRunIrregular{79, 1}, kRunTime{80, 4}, kRunWeight{84, 3};
}  // namespace horsefield

// The bytes of `field` in `record`, cut short where the record ends.
inline std::string_view FieldBytes(std::string_view record, CardField field) {
    if (field.offset >= record.size()) return {};
    return record.substr(field.offset, field.length);
}

}  // namespace zenk
