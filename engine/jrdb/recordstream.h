// One JRDB file's records, read in chunks through a buffer of fixed size, so that memory
// stays flat whatever the file's size. Lines end in CR LF as JRDB writes them, or in LF
// alone (a file whose line ends a tool has changed); a single 0x1A after the last line
// (the DOS end of file) is taken as the end.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "jrdb/formaterror.h"

namespace zenk::jrdb {

class RecordStream {
public:
    // Reads up to n bytes into buf: the bytes read, 0 at the end, negative on a read error.
    using Source = std::function<std::ptrdiff_t(char* buf, std::size_t n)>;

    RecordStream(Source source, int recordLength);

    // The next record without its line end (valid until the next call); false at the end
    // of the file. Throws
    // FormatError for a line of another length, a cut-off last line or a read error.
    bool next(std::string_view& record);

    // The 1-based line number of the last record given (or of the fault thrown).
    long line() const { return line_; }

private:
    bool fill();   // reads more after what is kept; false at the end

    Source source_;
    int length_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool atEnd_ = false;
    long line_ = 0;
};

}  // namespace zenk::jrdb
