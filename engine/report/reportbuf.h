// A report file built in memory as the Shift_JIS bytes that go to disk, so that a file
// is only ever written whole.
#pragma once

#include <string>
#include <string_view>

namespace zenk {

class ReportBuffer {
public:
    // Appends the piece in Shift_JIS.
    void write(std::u16string_view piece);
    // Appends the piece and ends the line with CR LF.
    void writeLine(std::u16string_view piece = {});
    const std::string& bytes() const { return bytes_; }
    // The bytes, leaving the buffer empty.
    std::string take() { return std::move(bytes_); }
    void clear() { bytes_.clear(); }

private:
    std::string bytes_;
};

}  // namespace zenk
