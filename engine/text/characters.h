// The character rules of text fields: cutting, padding, trimming and aligning by
// characters, with half-width spaces as the filler.
#pragma once

#include <string>
#include <string_view>

namespace zenk {

// Text(n): exactly n characters, cut on the right or padded with half-width spaces.
std::u16string FixText(std::u16string_view text, int n);
std::u16string Left(std::u16string_view text, int n);
std::u16string Right(std::u16string_view text, int n);
std::u16string Mid(std::u16string_view text, int start1, int length);   // 1-based
std::u16string TrimSpaces(std::u16string_view text);                    // half-width spaces
std::u16string RTrimSpaces(std::u16string_view text);
std::u16string LTrimSpaces(std::u16string_view text);
std::u16string Spaces(int n);
std::u16string Repeat(char16_t c, int n);

// Right-aligns the text in n characters: padded with spaces on the left, cut to its
// last n characters when longer.
std::u16string RightAlign(std::u16string_view text, int n);
// The same, appended to `out`.
void AppendRightAligned(std::u16string& out, std::u16string_view text, int n);

}  // namespace zenk
