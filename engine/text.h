// Text and number rules shared by every reader and report writer.
//
// Text is UTF-16 in memory and Shift_JIS (code page 932) in every file. Report widths
// are Shift_JIS bytes: a full-width character counts 2, a half-width one 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zenk {

// ---- Shift_JIS ----------------------------------------------------------------------

// Decodes code-page-932 bytes. A byte sequence that is not valid Shift_JIS becomes "?"
// per byte, so a damaged field never stops a run.
std::u16string FromSjis(std::string_view bytes);

// Encodes to code-page-932 bytes. A character that has no Shift_JIS form becomes "?".
std::string ToSjis(std::u16string_view text);

// UTF-8 for terminals and logs.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// Width of the text in Shift_JIS bytes.
int SjisWidth(std::u16string_view text);

// The first n Shift_JIS bytes of the text (LeftB of the Shift_JIS form). A double-byte
// character that the cut would split is dropped whole.
std::u16string LeftBytes(std::u16string_view text, int n);
// The last n Shift_JIS bytes of the text, dropping a split character likewise.
std::u16string RightBytes(std::u16string_view text, int n);

// ---- Full-width conversion -----------------------------------------------------------

// The value's plain text, trimmed of spaces, with every half-width character replaced by
// its full-width form: "0"-"9" to "０"-"９", ASCII letters and symbols to their
// full-width forms, the space to "　", half-width katakana to full-width katakana (a
// following voiced or semi-voiced mark joins the kana before it). Code page 932 writes
// a few ASCII symbols with characters that are not the plain U+FFxx twins:
//   "  -> ”  (U+201D)    '  -> ’  (U+2019)    \  -> ＼ (U+FF3C)    ~  -> ～ (U+FF5E)
// Full-width characters stay as they are.
std::u16string ToWide(std::u16string_view value);
std::u16string ToWide(long value);

// ---- Characters ---------------------------------------------------------------------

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

// ---- Numbers ------------------------------------------------------------------------

// The lenient decimal read of data files: leading blanks skipped, an optional sign,
// digits with an optional decimal point and exponent, stopping at the first character
// that cannot continue the number; no digits gives 0.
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

// Right-aligns the text in n characters: padded with spaces on the left, cut to its
// last n characters when longer.
std::u16string RightAlign(std::u16string_view text, int n);

// ---- Fixed-length text fields -------------------------------------------------------

// Text(N) stored inline: exactly N characters, cut and padded on assignment.
template <int N>
struct FixedText {
    std::array<char16_t, N> c;

    FixedText() { c.fill(u' '); }
    FixedText(std::u16string_view s) { assign(s); }       // NOLINT: reads like Text(n) = s
    FixedText(const char16_t* s) { assign(s); }           // NOLINT
    FixedText& operator=(std::u16string_view s) { assign(s); return *this; }
    FixedText& operator=(const char16_t* s) { assign(s); return *this; }

    void assign(std::u16string_view s) {
        size_t n = s.size() < size_t(N) ? s.size() : size_t(N);
        for (size_t i = 0; i < n; ++i) c[i] = s[i];
        for (size_t i = n; i < size_t(N); ++i) c[i] = u' ';
    }
    std::u16string str() const { return std::u16string(c.begin(), c.end()); }
    std::u16string_view view() const { return std::u16string_view(c.data(), N); }
    operator std::u16string_view() const { return view(); }
    char16_t operator[](int i) const { return c[size_t(i)]; }
    bool operator==(const FixedText& o) const = default;
    bool operator==(std::u16string_view s) const { return view() == s; }
    bool operator==(const char16_t* s) const { return view() == std::u16string_view(s); }
};

}  // namespace zenk
