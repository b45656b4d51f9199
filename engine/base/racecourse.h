// The racecourses and track codes of the data files. Every other part of the system asks
// here: the race card, the horse file, the reference tables and the meeting lists.
#pragma once

#include <string>
#include <string_view>

namespace zenk {

// What a race is run on.
enum class Surface { Turf, Dirt, Jump, Other };

// The surface of a two-digit track code: "11" to "22" turf, "23" and "24" dirt, "51" to
// "59" jumps; anything else Other.
Surface SurfaceOfTrackCode(std::u16string_view trackCode);

// The racecourse name of code 1..10 ("東京" for 5); empty for any other code.
std::u16string PlaceName(int code);

// The racecourse 1..10 of a two-digit racecourse code ("05" is 5); 0 for anything else,
// such as the codes above 10 that other organisers' courses carry in JRDB's data.
int PlaceOfCode(std::string_view code);
int PlaceOfCode(std::u16string_view code);

// The racecourse code of an archive key's last digit: "1" to "9" are codes 1 to 9, "0"
// is 10 (小倉); 0 for anything else.
int PlaceOfKeyDigit(char16_t digit);

// The racecourse code ("05") of a reference table's one-digit course number ("0"), which
// counts in an order of its own; empty for any other text.
std::u16string PlaceDigitToCode(std::u16string_view digit);

}  // namespace zenk
