#include "text/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zenk {

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

double Val(std::string_view text) {
    size_t i = 0;
    auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
    while (at(i) == ' ' || at(i) == '\t' || at(i) == '\r' || at(i) == '\n') ++i;
    {
        // Data-file fields are short runs of plain digits: read them without strtod.
        size_t k = i;
        int64_t whole = 0;
        while (k < text.size() && k - i < 15 && at(k) >= '0' && at(k) <= '9') whole = whole * 10 + (at(k++) - '0');
        const char next = at(k);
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
    if (!digits) return 0;
    if (at(i) == 'e' || at(i) == 'E' || at(i) == 'd' || at(i) == 'D') {
        size_t k = i + 1;
        std::string exponent = "e";
        if (at(k) == '+' || at(k) == '-') exponent += text[k++];
        bool expDigits = false;
        while (at(k) >= '0' && at(k) <= '9') { exponent += text[k++]; expDigits = true; }
        if (expDigits) number += exponent;
    }
    double v = std::strtod(number.c_str(), nullptr);
    return std::isfinite(v) ? v : 0;
}

double Val(std::u16string_view text) {
    // Only the leading ASCII can make a number; data-file fields are short.
    char buffer[64];
    size_t n = 0;
    while (n < text.size() && n < sizeof buffer && text[n] < 0x80) {
        buffer[n] = char(text[n]);
        ++n;
    }
    if (n == sizeof buffer) {
        std::string ascii;
        for (char16_t c : text) {
            if (c >= 0x80) break;
            ascii += char(c);
        }
        return Val(std::string_view(ascii));
    }
    return Val(std::string_view(buffer, n));
}

int16_t CInt(double value) {
    if (std::isnan(value)) return 0;
    double r = std::nearbyint(value);   // the default rounding mode: ties to even
    if (r > 32767) return 32767;
    if (r < -32768) return -32768;
    return int16_t(r);
}

std::u16string Str(long value) {
    std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

namespace {

struct Pattern {
    std::string_view prefix;
    int required = 0;        // '0' places before the point
    bool point = false;
    int fracRequired = 0;    // '0' places after the point
    int fracOptional = 0;    // '#' places after the point
    std::string_view suffix;
};

Pattern ParsePattern(std::string_view p) {
    Pattern pat;
    size_t i = 0;
    while (i < p.size() && p[i] != '#' && p[i] != '0' && p[i] != '.') ++i;
    pat.prefix = p.substr(0, i);
    while (i < p.size() && (p[i] == '#' || p[i] == '0')) {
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
    pat.suffix = p.substr(i);
    return pat;
}

// |value| as decimal digits with `significant` significant digits, then rounded half away
// from zero to `decimals` places. Returns the integer digits and fraction digits.
// The common case without decimal text: when |value| x 10^decimals is plainly away from
// a half, taking it to `significant` digits first cannot change which way it rounds. (Near
// a whole number it cannot either: both sides round to that number.)
bool QuickUnits(double value, int significant, int decimals, uint64_t& units) {
    static constexpr double kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const double v = std::fabs(value);
    if (decimals < 0 || decimals > 6 || significant < 3 || significant > 17 || !(v < 1e9) ||
        (v < 1e-3 && v != 0))
        return false;
    const double scaled = v * kPow10[decimals];
    const double floorPart = std::floor(scaled);
    const double frac = scaled - floorPart;
    // How far taking the value to `significant` digits may move it, in scaled units, with
    // a wide margin: 10^(2 - significant) of the scaled value itself.
    static constexpr double kMargin[] = {1e2,   1e1,   1e0,   1e-1,  1e-2,  1e-3,
                                         1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,
                                         1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
    if (std::fabs(frac - 0.5) <= scaled * kMargin[significant]) return false;
    units = uint64_t(floorPart) + (frac > 0.5 ? 1 : 0);   // |value| x 10^decimals, rounded
    return true;
}

// The pattern's text of a value already rounded to `units` x 10^-decimals, straight from
// the digits.
std::u16string ComposeUnits(bool negative, uint64_t units, int decimals, const Pattern& pat) {
    static constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const uint64_t scale = kScale[decimals];
    char16_t fraction[8];
    uint64_t f = units % scale;
    for (int i = decimals - 1; i >= 0; --i, f /= 10) fraction[i] = char16_t(u'0' + f % 10);
    int fractionLength = decimals;
    // '#' places after the required ones drop trailing zeros.
    while (fractionLength > pat.fracRequired && fraction[fractionLength - 1] == u'0') --fractionLength;
    char16_t whole[24];   // backwards
    int wholeLength = 0;
    for (uint64_t w = units / scale; w > 0; w /= 10) whole[wholeLength++] = char16_t(u'0' + w % 10);

    std::u16string text;
    text.reserve(size_t(2 + std::max(wholeLength, pat.required) + fractionLength) + pat.prefix.size() +
                 pat.suffix.size());
    if (negative && units != 0) text += u'-';
    text.append(pat.prefix.begin(), pat.prefix.end());
    for (int i = wholeLength; i < pat.required; ++i) text += u'0';
    for (int i = wholeLength - 1; i >= 0; --i) text += whole[i];
    if (pat.point) text += u'.';
    text.append(fraction, size_t(fractionLength));
    text.append(pat.suffix.begin(), pat.suffix.end());
    return text;
}

void DecimalDigits(double value, int significant, int decimals, std::string& whole,
                   std::string& fraction) {
    char buffer[64];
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
        digits = std::string(size_t(-pointPos), '0') + mantissa;
        lead = 0;
    } else {
        digits = mantissa;
        if (int(digits.size()) < pointPos) digits.append(size_t(pointPos - int(digits.size())), '0');
        lead = pointPos;
    }
    int keep = lead + decimals;
    if (int(digits.size()) < keep) digits.append(size_t(keep - int(digits.size())), '0');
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
            digits.insert(digits.begin(), '1');
            ++lead;
        }
    }
    whole = digits.substr(0, size_t(lead));
    fraction = digits.substr(size_t(lead));
    size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? std::string() : whole.substr(nz);
}

std::u16string FormatWith(double value, int significant, std::string_view pattern,
                          bool quick = true) {
    Pattern pat = ParsePattern(pattern);
    if (!std::isfinite(value)) value = 0;
    int decimals = pat.fracRequired + pat.fracOptional;
    uint64_t units = 0;
    if (quick && QuickUnits(value, significant, decimals, units))
        return ComposeUnits(value < 0, units, decimals, pat);
    std::string whole, fraction;
    DecimalDigits(value, significant, decimals, whole, fraction);
    // '#' places after the required ones drop trailing zeros.
    while (int(fraction.size()) > pat.fracRequired && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    bool zero = whole.empty() && fraction.find_first_not_of('0') == std::string::npos;
    if (int(whole.size()) < pat.required) whole.insert(0, size_t(pat.required - int(whole.size())), '0');
    std::u16string text;
    text.reserve(1 + pat.prefix.size() + whole.size() + 1 + fraction.size() + pat.suffix.size());
    if (value < 0 && !zero) text += u'-';
    text.append(pat.prefix.begin(), pat.prefix.end());
    text.append(whole.begin(), whole.end());
    if (pat.point) text += u'.';
    text.append(fraction.begin(), fraction.end());
    text.append(pat.suffix.begin(), pat.suffix.end());
    return text;
}

}  // namespace

std::u16string FormatDouble(double value, std::string_view pattern) {
    return FormatWith(value, 15, pattern);
}

std::u16string FormatSingle(float value, std::string_view pattern) {
    return FormatWith(double(value), 7, pattern);
}

std::u16string FormatByDecimalText(double value, int significant, std::string_view pattern) {
    return FormatWith(value, significant, pattern, false);
}

std::u16string FormatText(std::u16string_view text, std::string_view pattern) {
    size_t at = pattern.find('@');
    std::u16string out(pattern.begin(), pattern.begin() + std::ptrdiff_t(at == std::string_view::npos ? pattern.size() : at));
    out += text;
    if (at != std::string_view::npos) out.append(pattern.begin() + std::ptrdiff_t(at + 1), pattern.end());
    return out;
}

}  // namespace zenk
