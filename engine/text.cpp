/*
 * Converts text between UTF-16 in memory, Shift_JIS bytes in files and UTF-8 for terminals;
 * measures and cuts text by Shift_JIS width; widens half-width characters; and reads and formats
 * numbers. The Shift_JIS paths use one iconv converter per direction and thread, reset before each
 * use, and fall back to ASCII-or-"?" when a converter cannot be opened. The width helpers count
 * each character through CharWidth, which calls ToSjis only outside the common ranges. The number
 * formatters parse a pattern, get rounded decimal digits from DecimalDigits, which tries the quick
 * road first, then put together sign, prefix, digits and suffix.
 */
#include "text.h"

#include <iconv.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zenk {

namespace {

// One converter per direction and thread; opening a converter costs far more than a
// field's worth of conversion.
class Converter {
public:
    // iconv_open reports failure as (iconv_t)-1; that value is kept and tested by ok() instead of
    // failing here, so each caller can choose its fallback.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() { if (ok()) iconv_close(cd_); }
    // Copying is deleted so that two objects never close the same descriptor.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() {
        // Clears any shift state left by a conversion that stopped midway, so each use starts as
        // if the converter were new.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
        return cd_;
    }

private:
    iconv_t cd_;
};

Converter& SjisDecoder() {
    // thread_local gives each thread its own converter, opened on first use in that thread, so
    // iconv's mutable state is never shared between threads.
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}

Converter& SjisEncoder() {
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}

// The half-width katakana range, which is also the index range of kKanaWide; each such character
// takes one Shift_JIS byte.
bool IsHalfWidthKana(char16_t c) { return c >= 0xFF61 && c <= 0xFF9F; }

}  // namespace

std::u16string FromSjis(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    Converter& conv = SjisDecoder();
    if (!conv.ok()) {
        // Without a converter, ASCII bytes pass through and every other byte becomes "?", so the
        // run still goes on.
        for (unsigned char b : bytes) out += b < 0x80 ? char16_t(b) : u'?';
        return out;
    }
    iconv_t cd = conv.get();
    // Output is produced in chunks through a fixed buffer; each chunk is appended before the
    // result of the call is checked.
    char16_t buffer[256];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Appended even when iconv fails, because iconv has already moved outPtr past the
        // characters it did convert.
        out.append(buffer, size_t(reinterpret_cast<char16_t*>(outPtr) - buffer));
        if (r == size_t(-1)) {
            // E2BIG only means the buffer is full; the next pass empties it and iconv resumes
            // where it stopped.
            if (errno == E2BIG) continue;
            // A byte that starts no valid character, or a lead byte cut off by the end
            // of the field: one "?" for it, and go on with the next byte.
            out += u'?';
            // in points at the byte iconv could not use; skipping exactly that byte lets the valid
            // characters after it still decode.
            ++in;
            --inLeft;
            // The state is reset after the skip so that the next call does not inherit a half-read
            // sequence.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string ToSjis(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    // Plain ASCII needs no converter; most report pieces are.
    size_t i = 0;
    while (i < text.size() && text[i] < 0x80) out += char(text[i++]);
    // All-ASCII text returns here without touching the converter.
    if (i == text.size()) return out;

    Converter& conv = SjisEncoder();
    if (!conv.ok()) {
        // The fallback mirrors FromSjis: ASCII units are kept and every other unit becomes "?".
        for (; i < text.size(); ++i) out += text[i] < 0x80 ? char(text[i]) : '?';
        return out;
    }
    iconv_t cd = conv.get();
    char buffer[512];
    // Conversion resumes at the first non-ASCII unit, because the ASCII prefix is already in out.
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data() + i));
    // iconv counts in bytes, so the remaining units are scaled by the size of char16_t.
    size_t inLeft = (text.size() - i) * sizeof(char16_t);
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, size_t(outPtr - buffer));
        if (r == size_t(-1)) {
            if (errno == E2BIG) continue;
            out += '?';
            // Skips one UTF-16 unit, or only the stray odd byte when fewer than two remain, so
            // each pass of the loop makes progress.
            size_t skip = inLeft < sizeof(char16_t) ? inLeft : sizeof(char16_t);
            in += skip;
            inLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one makes one code point; for example, D83D DE00
            // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as four bytes.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no code point and is written as U+FFFD.
            c = 0xFFFD;
        }
        // The bands follow the UTF-8 lengths: below 0x80 one byte, below 0x800 two, below 0x10000
        // three, and four otherwise.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    // cont checks that position k exists and holds a 10xxxxxx continuation byte, so a sequence cut
    // off by the end of the text is never read past it.
    auto cont = [&](size_t k) { return k < text.size() && (uint8_t(text[k]) & 0xC0) == 0x80; };
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        // A lead byte that is not valid, or that lacks its continuation bytes, keeps this U+FFFD
        // and len 1; the next byte is then tried as a fresh start.
        uint32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0 && cont(i + 1)) {
            c = ((b & 0x1Fu) << 6) | (uint8_t(text[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            c = ((b & 0x0Fu) << 12) | ((uint8_t(text[i + 1]) & 0x3Fu) << 6) |
                (uint8_t(text[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            c = ((b & 0x07u) << 18) | ((uint8_t(text[i + 1]) & 0x3Fu) << 12) |
                ((uint8_t(text[i + 2]) & 0x3Fu) << 6) | (uint8_t(text[i + 3]) & 0x3Fu);
            len = 4;
        }
        // Code points above U+FFFF become a surrogate pair; for example, 0x1F600 - 0x10000 =
        // 0xF600 gives 0xD800 + 0x3D and 0xDC00 + 0x200.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += len;
    }
    return out;
}

namespace {

// Shift_JIS bytes of one character: the ranges every report uses are known, anything
// else asks the converter.
int CharWidth(char16_t c) {
    if (c < 0x80 || IsHalfWidthKana(c)) return 1;
    if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
        (c >= 0xFF01 && c <= 0xFF60))
        return 2;
    // Any other character is encoded on its own and measured; one without a Shift_JIS form encodes
    // as "?" and so counts 1.
    return int(ToSjis(std::u16string_view(&c, 1)).size());
}

}  // namespace

int SjisWidth(std::u16string_view text) {
    int width = 0;
    // The sum runs over UTF-16 units.
    for (char16_t c : text) width += CharWidth(c);
    return width;
}

std::u16string LeftBytes(std::u16string_view text, int n) {
    std::u16string out;
    int width = 0;
    for (char16_t c : text) {
        int w = CharWidth(c);
        // Stops at the first character that would pass n, so a two-byte character at the edge is
        // left out whole: "ab" followed by a full-width character, with n = 3, gives "ab".
        if (width + w > n) break;
        width += w;
        out += c;
    }
    return out;
}

std::u16string RightBytes(std::u16string_view text, int n) {
    int width = 0;
    size_t start = text.size();
    while (start > 0) {
        // Walks back from the end under the same rule; start ends on the first unit that is kept.
        int w = CharWidth(text[start - 1]);
        if (width + w > n) break;
        width += w;
        --start;
    }
    return std::u16string(text.substr(start));
}

// ---- Full-width conversion -------------------------------------------------------------

namespace {

// Half-width katakana U+FF61..U+FF9F to their full-width forms.
constexpr char16_t kKanaWide[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7,
    0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8,
    0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB,
    0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD,
    0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1,
    0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF,
    0x30F3, 0x309B, 0x309C};
// One entry per code point of the half-width range, which the index c - 0xFF61 in ToWide relies
// on.
static_assert(sizeof kKanaWide / sizeof kKanaWide[0] == 0xFF9F - 0xFF61 + 1);

// Base kana whose voiced form is the next code point; ToWide adds 1 to them.
bool TakesVoicedMark(char16_t k) {
    return (k >= 0x30AB && k <= 0x30C8 && k != 0x30C3) || k == 0x30CF || k == 0x30D2 ||
           k == 0x30D5 || k == 0x30D8 || k == 0x30DB;
}

// Base kana whose semi-voiced form is two code points on; ToWide adds 2 to them.
bool TakesSemiVoicedMark(char16_t k) {
    return k == 0x30CF || k == 0x30D2 || k == 0x30D5 || k == 0x30D8 || k == 0x30DB;
}

char16_t WideAscii(char16_t c) {
    switch (c) {
        case u' ': return 0x3000;
        case u'"': return 0x201D;
        case u'\'': return 0x2019;
        // For example, 'A' (0x41) + 0xFEE0 = 0xFF21; '\' and '~' also take this path, to U+FF3C
        // and U+FF5E.
        default: return char16_t(c + 0xFEE0);   // U+0021..U+007E to U+FF01..U+FF5E
    }
}

}  // namespace

std::u16string ToWide(std::u16string_view value) {
    // Trimming comes first, so only spaces inside the text become U+3000.
    std::u16string trimmed = TrimSpaces(value);
    std::u16string out;
    out.reserve(trimmed.size());
    for (size_t i = 0; i < trimmed.size(); ++i) {
        char16_t c = trimmed[i];
        if (c >= 0x20 && c < 0x7F) {
            out += WideAscii(c);
        } else if (IsHalfWidthKana(c)) {
            char16_t k = kKanaWide[c - 0xFF61];
            char16_t next = i + 1 < trimmed.size() ? trimmed[i + 1] : 0;
            // U+FF9E and U+FF9F are the half-width voiced and semi-voiced marks; a mark that joins
            // is consumed by ++i and not written on its own. This case is tested before the
            // general voiced rule because its result is not k + 1.
            if (next == 0xFF9E && k == 0x30A6) {
                k = 0x30F4;   // ｳﾞ -> ヴ
                ++i;
            } else if (next == 0xFF9E && TakesVoicedMark(k)) {
                k = char16_t(k + 1);
                ++i;
            } else if (next == 0xFF9F && TakesSemiVoicedMark(k)) {
                k = char16_t(k + 2);
                ++i;
            }
            out += k;
        } else {
            // Everything else, including full-width characters and controls, passes through
            // unchanged.
            out += c;
        }
    }
    return out;
}

// The decimal text is widened character by character: -12 becomes "－１２".
std::u16string ToWide(long value) { return ToWide(Str(value)); }

// ---- Characters ------------------------------------------------------------------------

std::u16string FixText(std::u16string_view text, int n) {
    if (n <= 0) return {};
    std::u16string out(text.substr(0, size_t(n)));
    // substr cuts at n and resize pads with half-width spaces, so the result is always n units
    // long: "ab" with n = 4 gives "ab  ".
    out.resize(size_t(n), u' ');
    return out;
}

std::u16string Left(std::u16string_view text, int n) {
    return n <= 0 ? std::u16string() : std::u16string(text.substr(0, size_t(n)));
}

std::u16string Right(std::u16string_view text, int n) {
    if (n <= 0) return {};
    // k is clamped to the text length so that the subtraction below cannot wrap.
    size_t k = size_t(n) < text.size() ? size_t(n) : text.size();
    return std::u16string(text.substr(text.size() - k));
}

std::u16string Mid(std::u16string_view text, int start1, int length) {
    // A start before 1 or past the end, or a length of zero or less, gives empty text; substr
    // clamps the length, so Mid("abc", 2, 10) is "bc".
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

// Only half-width spaces are removed; U+3000 is kept.
std::u16string TrimSpaces(std::u16string_view text) { return LTrimSpaces(RTrimSpaces(text)); }

std::u16string Spaces(int n) { return n > 0 ? std::u16string(size_t(n), u' ') : std::u16string(); }

std::u16string Repeat(char16_t c, int n) {
    return n > 0 ? std::u16string(size_t(n), c) : std::u16string();
}

// ---- Numbers ---------------------------------------------------------------------------

double Val(std::string_view text) {
    size_t i = 0;
    // at yields '\0' past the end, so the lookaheads below need no separate bounds checks.
    auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
    while (at(i) == ' ' || at(i) == '\t' || at(i) == '\r' || at(i) == '\n') ++i;
    {
        // Data-file fields are short runs of plain digits: read them without strtod.
        size_t k = i;
        int64_t whole = 0;
        while (k < text.size() && k - i < 15 && at(k) >= '0' && at(k) <= '9') whole = whole * 10 + (at(k++) - '0');
        const char next = at(k);
        // Taken only when at least one digit was read and the next character cannot continue the
        // number: "42 " gives 42, while "4.5", "4e2" or a leading sign go on to the full read.
        if (k > i && !(next >= '0' && next <= '9') && next != '.' && next != 'e' && next != 'E' &&
            next != 'd' && next != 'D')
            return double(whole);
    }
    std::string number;
    if (at(i) == '+' || at(i) == '-') number += text[i++];
    bool digits = false;
    while (at(i) >= '0' && at(i) <= '9') { number += text[i++]; digits = true; }
    if (at(i) == '.') {
        number += text[i++];
        while (at(i) >= '0' && at(i) <= '9') { number += text[i++]; digits = true; }
    }
    // Text with no digits, such as "-" or ".", reads as 0.
    if (!digits) return 0;
    // 'd' and 'D' mark an exponent just as 'e' does and are rewritten as 'e' for strtod; a marker
    // with no digits after it is ignored, so "1.5e" reads as 1.5.
    if (at(i) == 'e' || at(i) == 'E' || at(i) == 'd' || at(i) == 'D') {
        size_t k = i + 1;
        std::string exponent = "e";
        if (at(k) == '+' || at(k) == '-') exponent += text[k++];
        bool expDigits = false;
        while (at(k) >= '0' && at(k) <= '9') { exponent += text[k++]; expDigits = true; }
        if (expDigits) number += exponent;
    }
    double v = std::strtod(number.c_str(), nullptr);
    // A value that overflows to infinity, such as "1e999", reads as 0.
    return std::isfinite(v) ? v : 0;
}

double Val(std::u16string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t c : text) {
        // Reading stops at the first non-ASCII unit, and Val then stops at whatever it cannot use.
        if (c >= 0x80) break;
        ascii += char(c);
    }
    return Val(std::string_view(ascii));
}

int16_t CInt(double value) {
    if (std::isnan(value)) return 0;
    // For example, 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    double r = std::nearbyint(value);   // the default rounding mode: ties to even
    // Out-of-range values clamp: 40000.0 gives 32767.
    if (r > 32767) return 32767;
    if (r < -32768) return -32768;
    return int16_t(r);
}

std::u16string Str(long value) {
    std::string s = std::to_string(value);
    // to_string writes only ASCII, so widening each byte keeps the same characters.
    return std::u16string(s.begin(), s.end());
}

namespace {

struct Pattern {
    std::string prefix;
    int required = 0;        // '0' places before the point
    bool point = false;
    int fracRequired = 0;    // '0' places after the point
    int fracOptional = 0;    // '#' places after the point
    std::string suffix;
};

// " ###.#" gives prefix " ", required 0, a point and fracOptional 1; "#0.0" gives required 1 and
// fracRequired 1. Whatever follows the fraction places becomes the suffix.
Pattern ParsePattern(std::string_view p) {
    Pattern pat;
    size_t i = 0;
    while (i < p.size() && p[i] != '#' && p[i] != '0' && p[i] != '.') pat.prefix += p[i++];
    while (i < p.size() && (p[i] == '#' || p[i] == '0')) {
        // Integer '#' places add nothing: whole digits are never cut, only padded up to the '0'
        // count.
        if (p[i] == '0') ++pat.required;
        ++i;
    }
    if (i < p.size() && p[i] == '.') {
        pat.point = true;
        ++i;
        while (i < p.size() && (p[i] == '#' || p[i] == '0')) {
            if (p[i] == '0') ++pat.fracRequired; else ++pat.fracOptional;
            ++i;
        }
    }
    pat.suffix = std::string(p.substr(i));
    return pat;
}

// |value| as decimal digits with `significant` significant digits, then rounded half away
// from zero to `decimals` places. Returns the integer digits and fraction digits.
// The common case without decimal text: when |value| x 10^decimals is plainly away from
// a half, taking it to `significant` digits first cannot change which way it rounds.
bool QuickDecimalDigits(double value, int significant, int decimals, std::string& whole,
                        std::string& fraction) {
    static constexpr double kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const double v = std::fabs(value);
    // The quick road takes only 0 to 6 decimals (the size of kPow10) and magnitudes from 1e-3 to
    // below 1e9, so scaled stays under 1e15 and fits in uint64_t; other values return false.
    if (decimals < 0 || decimals > 6 || !(v < 1e9) || v < 1e-3) return false;
    const double scaled = v * kPow10[decimals];
    const double floorPart = std::floor(scaled);
    const double frac = scaled - floorPart;
    // How far taking the value to `significant` digits may move it, in scaled units,
    // with a wide margin.
    const int exponent = int(std::floor(std::log10(v)));
    // For example, v = 123.456 with 15 significant digits and 1 decimal gives exponent 2 and
    // tolerance 10^(2 - 15 + 2 + 1) = 1e-10.
    const double tolerance = std::pow(10.0, exponent - significant + 2 + decimals);
    // Declines near a half or near a whole unit, where the decimal text at `significant` digits
    // could round the other way.
    if (std::fabs(frac - 0.5) <= tolerance || frac <= tolerance || 1 - frac <= tolerance)
        return false;
    // Rounds the magnitude half away from zero; FormatWith adds the sign.
    const uint64_t units = uint64_t(floorPart) + (frac > 0.5 ? 1 : 0);
    const uint64_t scale = uint64_t(kPow10[decimals]);
    whole = units / scale ? std::to_string(units / scale) : std::string();
    fraction = std::to_string(units % scale);
    // Restores the leading zeros of the fraction: units 5 with scale 100 gives whole "" and
    // fraction "05".
    if (int(fraction.size()) < decimals) fraction.insert(0, size_t(decimals - int(fraction.size())), '0');
    // With 0 decimals the scale is 1, so units % scale gives "0", which is cleared here.
    if (decimals == 0) fraction.clear();
    return true;
}

void DecimalDigits(double value, int significant, int decimals, std::string& whole,
                   std::string& fraction, bool quick) {
    if (quick && QuickDecimalDigits(value, significant, decimals, whole, fraction)) return;
    char buffer[64];
    // With a precision of significant - 1, printf writes exactly `significant` mantissa digits:
    // 2.675 at 15 digits prints 2.67500000000000e+00, although the double is slightly below 2.675.
    std::snprintf(buffer, sizeof buffer, "%.*e", significant - 1, std::fabs(value));
    // buffer: d.ddddde[+-]xx
    std::string mantissa;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') mantissa += *p;
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // The value is 0.mantissa x 10^(exponent + 1).
    int pointPos = exponent + 1;   // digits before the decimal point
    std::string digits;            // all digits, with `lead` digits before the point
    int lead;
    if (pointPos <= 0) {
        // A value below 1 gets zeros before its mantissa: 0.0123 has exponent -2 and pointPos -1,
        // which gives digits "0123..." with lead 0.
        digits = std::string(size_t(-pointPos), '0') + mantissa;
        lead = 0;
    } else {
        digits = mantissa;
        if (int(digits.size()) < pointPos) digits.append(size_t(pointPos - int(digits.size())), '0');
        lead = pointPos;
    }
    int keep = lead + decimals;
    if (int(digits.size()) < keep) digits.append(size_t(keep - int(digits.size())), '0');
    // The first dropped digit decides the rounding: 2.675 to 2 decimals keeps "267", sees '5',
    // becomes "268", and splits into "2" and "68".
    bool roundUp = int(digits.size()) > keep && digits[size_t(keep)] >= '5';
    digits.resize(size_t(keep));
    if (roundUp) {
        int k = keep - 1;
        for (; k >= 0; --k) {
            if (digits[size_t(k)] == '9') {
                digits[size_t(k)] = '0';
            } else {
                ++digits[size_t(k)];
                break;
            }
        }
        if (k < 0) {
            // A carry past the first digit adds a new leading 1: 9.995 to 2 decimals turns "999"
            // into "1000" with lead 2, giving "10" and "00".
            digits.insert(digits.begin(), '1');
            ++lead;
        }
    }
    whole = digits.substr(0, size_t(lead));
    fraction = digits.substr(size_t(lead));
    size_t nz = whole.find_first_not_of('0');
    // Leading zeros are dropped and an all-zero whole becomes empty; FormatWith pads it back to
    // the '0' count.
    whole = nz == std::string::npos ? std::string() : whole.substr(nz);
}

std::u16string FormatWith(double value, int significant, std::string_view pattern,
                          bool quick = true) {
    Pattern pat = ParsePattern(pattern);
    // NaN and the infinities format as 0.
    if (!std::isfinite(value)) value = 0;
    int decimals = pat.fracRequired + pat.fracOptional;
    std::string whole, fraction;
    DecimalDigits(value, significant, decimals, whole, fraction, quick);
    // '#' places after the required ones drop trailing zeros.
    while (int(fraction.size()) > pat.fracRequired && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // zero is tested on the rounded digits, so -0.001 under "0" prints "0" with no minus sign.
    bool zero = whole.empty() && fraction.find_first_not_of('0') == std::string::npos;
    // Under "#0.0", 0.25 rounds to whole "" and fraction "3", and the padding makes it "0.3".
    if (int(whole.size()) < pat.required) whole.insert(0, size_t(pat.required - int(whole.size())), '0');
    std::string text;
    if (value < 0 && !zero) text += '-';
    text += pat.prefix;
    text += whole;
    if (pat.point) text += '.';
    text += fraction;
    text += pat.suffix;
    return std::u16string(text.begin(), text.end());
}

}  // namespace

std::u16string FormatDouble(double value, std::string_view pattern) {
    // Double values are taken to 15 significant digits, and Single values below to 7.
    return FormatWith(value, 15, pattern);
}

std::u16string FormatSingle(float value, std::string_view pattern) {
    return FormatWith(double(value), 7, pattern);
}

std::u16string FormatByDecimalText(double value, int significant, std::string_view pattern) {
    // quick is false, so the value always takes the full decimal-text path.
    return FormatWith(value, significant, pattern, false);
}

std::u16string FormatText(std::u16string_view text, std::string_view pattern) {
    size_t at = pattern.find('@');
    // Without '@', the whole pattern comes before the text; with one, the text takes the place of
    // the first '@' and the rest of the pattern follows it.
    std::u16string out(pattern.begin(), pattern.begin() + std::ptrdiff_t(at == std::string_view::npos ? pattern.size() : at));
    out += text;
    if (at != std::string_view::npos) out.append(pattern.begin() + std::ptrdiff_t(at + 1), pattern.end());
    return out;
}

std::u16string RightAlign(std::u16string_view text, int n) {
    if (n <= 0) return {};
    // Longer text keeps its last n units; shorter text is padded on the left with spaces.
    if (int(text.size()) >= n) return std::u16string(text.substr(text.size() - size_t(n)));
    return Spaces(n - int(text.size())) + std::u16string(text);
}

}  // namespace zenk
