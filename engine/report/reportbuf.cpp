/*
 * Converts each piece to Shift_JIS into the buffer; writeLine then appends CR LF.
 */
#include "report/reportbuf.h"

#include "text/text.h"

namespace zenk {

void ReportBuffer::write(std::u16string_view piece) { AppendSjis(bytes_, piece); }

void ReportBuffer::writeLine(std::u16string_view piece) {
    write(piece);
    bytes_ += "\r\n";
}

}  // namespace zenk
