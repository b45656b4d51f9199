/*
 * Converts a value to its full-width text. It first trims half-width spaces, then maps each
 * character in turn: printable ASCII through WideAscii, and half-width katakana through kKanaWide,
 * folding a directly following voiced or semi-voiced mark into the kana. Any other character is
 * copied unchanged.
 */
#include "text/fullwidth.h"

#include "text/characters.h"
#include "text/numbers.h"

namespace zenk {

namespace {

bool IsHalfWidthKana(char16_t c) { return c >= 0xFF61 && c <= 0xFF9F; }


// Half-width katakana U+FF61..U+FF9F to their full-width forms.
constexpr char16_t kKanaWide[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7,
    0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8,
    0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB,
    0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD,
    0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1,
    0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF,
    0x30F3, 0x309B, 0x309C};
// Keeps one table entry per code point in the range, so the index c - 0xFF61 always stays inside
// the table.
static_assert(sizeof kKanaWide / sizeof kKanaWide[0] == 0xFF9F - 0xFF61 + 1);

bool TakesVoicedMark(char16_t k) {
    return (k >= 0x30AB && k <= 0x30C8 && k != 0x30C3) || k == 0x30CF || k == 0x30D2 ||
           k == 0x30D5 || k == 0x30D8 || k == 0x30DB;
}

bool TakesSemiVoicedMark(char16_t k) {
    return k == 0x30CF || k == 0x30D2 || k == 0x30D5 || k == 0x30D8 || k == 0x30DB;
}

char16_t WideAscii(char16_t c) {
    switch (c) {
        case u' ': return 0x3000;
        case u'"': return 0x201D;
        case u'\'': return 0x2019;
        default: return char16_t(c + 0xFEE0);   // U+0021..U+007E to U+FF01..U+FF5E
    }
}

}  // namespace

std::u16string ToWide(std::u16string_view value) {
    // Trimming first means outer spaces are dropped rather than turned into U+3000; inner spaces
    // still widen.
    std::u16string trimmed = TrimSpaces(value);
    std::u16string out;
    out.reserve(trimmed.size());
    for (size_t i = 0; i < trimmed.size(); ++i) {
        char16_t c = trimmed[i];
        if (c >= 0x20 && c < 0x7F) {
            out += WideAscii(c);
        } else if (IsHalfWidthKana(c)) {
            char16_t k = kKanaWide[c - 0xFF61];
            // At the end of the text next is 0, so a final mark never joins anything and is mapped
            // on its own.
            char16_t next = i + 1 < trimmed.size() ? trimmed[i + 1] : 0;
            // The voiced form of U+30A6 is not the next code point, so it is checked before the
            // general +1 rule.
            if (next == 0xFF9E && k == 0x30A6) {
                k = 0x30F4;   // ｳﾞ -> ヴ
                ++i;
            } else if (next == 0xFF9E && TakesVoicedMark(k)) {
                // Among full-width katakana, a voiced form sits one code point after its base and
                // a semi-voiced form two after.
                k = char16_t(k + 1);
                ++i;
            } else if (next == 0xFF9F && TakesSemiVoicedMark(k)) {
                k = char16_t(k + 2);
                ++i;
            }
            out += k;
        } else {
            out += c;
        }
    }
    return out;
}

// Goes through Str, so -12 becomes "－１２".
std::u16string ToWide(long value) { return ToWide(Str(value)); }

}  // namespace zenk
