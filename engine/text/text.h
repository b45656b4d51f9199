// Text and number rules shared by every reader and report writer. This header brings in
// the parts that have files of their own (the character rules, Shift_JIS, the full-width
// form, numbers) and holds the fixed-length text fields. A part includes only the parts
// it uses, never this header.
//
// Text is UTF-16 in memory and Shift_JIS (code page 932) in every file. Report widths
// are Shift_JIS bytes: a full-width character counts 2, a half-width one 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/characters.h"
#include "text/fullwidth.h"
#include "text/numbers.h"
#include "text/sjis.h"

namespace zenk {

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
