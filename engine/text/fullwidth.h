// The full-width form of a value, as the code-page-932 conversion gives it.
#pragma once

#include <string>
#include <string_view>

namespace zenk {

// The value's plain text, trimmed of spaces, with every half-width character replaced by
// its full-width form: "0"-"9" to "０"-"９", ASCII letters and symbols to their
// full-width forms, the space to "　", half-width katakana to full-width katakana (a
// following voiced or semi-voiced mark joins the kana before it). Code page 932 writes
// a few ASCII symbols with characters that are not the plain U+FFxx twins:
//   "  -> ”  (U+201D)    '  -> ’  (U+2019)    \  -> ＼ (U+FF3C)    ~  -> ～ (U+FF5E)
// Full-width characters stay as they are.
std::u16string ToWide(std::u16string_view value);
std::u16string ToWide(long value);

}  // namespace zenk
