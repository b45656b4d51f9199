/*
 * Character-count helpers for UTF-16 text: cutting, padding, trimming half-width spaces and
 * repeating. All counts are UTF-16 units, not Shift_JIS bytes, and a count of zero or less gives
 * empty text. RightAlign builds its result through AppendRightAligned, which writes into a string
 * the caller passes in.
 */
#include "text/characters.h"

namespace zenk {

std::u16string FixText(std::u16string_view text, int n) {
    if (n <= 0) return {};
    std::u16string out(text.substr(0, size_t(n)));
    out.resize(size_t(n), u' ');
    return out;
}

std::u16string Left(std::u16string_view text, int n) {
    return n <= 0 ? std::u16string() : std::u16string(text.substr(0, size_t(n)));
}

std::u16string Right(std::u16string_view text, int n) {
    if (n <= 0) return {};
    size_t k = size_t(n) < text.size() ? size_t(n) : text.size();
    return std::u16string(text.substr(text.size() - k));
}

std::u16string Mid(std::u16string_view text, int start1, int length) {
    // Positions are 1-based; a start past the end gives empty text, and substr clamps the length,
    // so Mid("abc", 2, 10) is "bc".
    if (start1 < 1 || length <= 0 || size_t(start1) > text.size()) return {};
    return std::u16string(text.substr(size_t(start1 - 1), size_t(length)));
}

std::u16string LTrimSpaces(std::u16string_view text) {
    size_t b = 0;
    while (b < text.size() && text[b] == u' ') ++b;
    return std::u16string(text.substr(b));
}

std::u16string RTrimSpaces(std::u16string_view text) {
    size_t e = text.size();
    while (e > 0 && text[e - 1] == u' ') --e;
    return std::u16string(text.substr(0, e));
}

std::u16string TrimSpaces(std::u16string_view text) { return LTrimSpaces(RTrimSpaces(text)); }

std::u16string Spaces(int n) { return n > 0 ? std::u16string(size_t(n), u' ') : std::u16string(); }

std::u16string Repeat(char16_t c, int n) {
    return n > 0 ? std::u16string(size_t(n), c) : std::u16string();
}

// Appends without clearing out. Longer text keeps its last n units; shorter text gets n - size
// spaces first, so "42" with n = 5 appends "   42".
void AppendRightAligned(std::u16string& out, std::u16string_view text, int n) {
    if (n <= 0) return;
    if (int(text.size()) >= n) {
        out.append(text.substr(text.size() - size_t(n)));
    } else {
        out.append(size_t(n - int(text.size())), u' ');
        out.append(text);
    }
}

std::u16string RightAlign(std::u16string_view text, int n) {
    std::u16string out;
    AppendRightAligned(out, text, n);
    return out;
}

}  // namespace zenk
