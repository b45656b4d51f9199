// Numbers in data files and reports: the lenient read of digits, the conversion to a
// 16-bit Integer, and the report number formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zenk {

// The lenient decimal read of data files: leading blanks skipped, an optional sign,
// digits with an optional decimal point and exponent, stopping at the first character
// that cannot continue the number; no digits gives 0.
// An ASCII digit; a text of ASCII digits only, not empty.
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool AllDigits(std::string_view text);

// The year of a two-digit year as JRA's keys and reports write it: 00-49 are 2000-2049,
// 50-99 are 1950-1999.
inline int FullYear(int twoDigits) { return twoDigits < 50 ? 2000 + twoDigits : 1900 + twoDigits; }

double Val(std::string_view text);
double Val(std::u16string_view text);

// Conversion to a 16-bit Integer: round half to even; values outside the range clamp
// to its ends (a data file can hold any digits).
int16_t CInt(double value);

// Decimal text of a whole number without a leading space ("12", "-3").
std::u16string Str(long value);

// The report number formats: "#0.0", "##0", "###", "0", "#", " ###.#" and the like.
// A pattern is an optional literal prefix, then digit places ('#' optional, '0'
// required), optionally '.' and fraction places. The value is rounded half away from
// zero at the shown precision, as decimal text: a Double is first taken to 15
// significant digits, a Single to 7, as the display of those types does.
std::u16string FormatDouble(double value, std::string_view pattern);
std::u16string FormatSingle(float value, std::string_view pattern);
// The same, always through the full decimal text (FormatDouble and FormatSingle take a
// quicker road when a value is plainly away from a half); for checking that road.
std::u16string FormatByDecimalText(double value, int significant, std::string_view pattern);
// The text format " @": the prefix before '@' followed by the text.
std::u16string FormatText(std::u16string_view text, std::string_view pattern);

}  // namespace zenk
