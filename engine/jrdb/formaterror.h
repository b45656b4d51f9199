// A JRDB file that is not what its name says: where (the 1-based line, 0 while the reader
// of one record does not know it) and what, in words the user reads.
#pragma once

#include <stdexcept>
#include <string>

#include "text/sjis.h"

namespace zenk::jrdb {

struct FormatError : std::runtime_error {
    FormatError(long line, std::u16string message)
        : std::runtime_error(ToUtf8(message)), line(line), message(std::move(message)) {}

    long line;
    std::u16string message;   // what was expected and what was found
};

}  // namespace zenk::jrdb
