// Shift_JIS (code page 932) in files, UTF-16 in memory, UTF-8 on terminals; widths and
// cuts counted in Shift_JIS bytes, as every report width is: a full-width character
// counts 2, a half-width one 1.
#pragma once

#include <string>
#include <string_view>

namespace zenk {

// Decodes code-page-932 bytes. A byte sequence that is not valid Shift_JIS becomes "?"
// per byte, so a damaged field never stops a run.
std::u16string FromSjis(std::string_view bytes);

// Encodes to code-page-932 bytes. A character that has no Shift_JIS form becomes "?".
std::string ToSjis(std::u16string_view text);
// The same, appended to `out`.
void AppendSjis(std::string& out, std::u16string_view text);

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

}  // namespace zenk
