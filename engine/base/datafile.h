// Reading the meeting files and reference tables: whole files into memory, records
// sliced from the buffer, fields turned into text and numbers without reading past it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

namespace zenk {

enum class FileStatus { Ok, Missing, Unreadable };

// Reads up to maxBytes of the file from offset into out (fewer when the file ends first)
// and, when asked, reports the whole file's length.
FileStatus ReadFileBytes(const std::string& path, std::string& out, uint64_t offset = 0,
                         uint64_t maxBytes = UINT64_MAX, uint64_t* fileSize = nullptr);

// The bytes [offset, offset + length) of buf, cut short where buf ends.
inline std::string_view Slice(std::string_view buf, size_t offset, size_t length) {
    if (offset >= buf.size()) return {};
    return buf.substr(offset, length);
}

// Record number `number` (1-based) of `size` bytes; where the buffer ends first, the
// missing bytes are `fill`. A record wholly past the end is all `fill`.
std::string RecordAt(std::string_view buf, int64_t number, size_t size, char fill);

// Number of records for a file length, as the fixed-record files count them: the
// quotient rounded to the nearest whole number, ties to the even neighbour.
int64_t RoundedRecordCount(uint64_t length, size_t size);

// A data-file field as text. Fields are ASCII almost always; anything else is decoded
// from Shift_JIS.
std::u16string FieldText(std::string_view bytes);

// Assigns a field to a fixed-length text without building a string for ASCII fields.
template <int N>
void SetField(FixedText<N>& target, std::string_view bytes) {
    bool ascii = true;
    for (char b : bytes) ascii = ascii && static_cast<unsigned char>(b) < 0x80;
    if (!ascii) { target = FromSjis(bytes); return; }
    size_t n = bytes.size() < size_t(N) ? bytes.size() : size_t(N);
    for (size_t i = 0; i < n; ++i) target.c[i] = char16_t(static_cast<unsigned char>(bytes[i]));
    for (size_t i = n; i < size_t(N); ++i) target.c[i] = u' ';
}

// The name of a data file for messages.
std::u16string FileLabel(const std::string& fileName);

}  // namespace zenk
