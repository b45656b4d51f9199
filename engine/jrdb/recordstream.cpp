#include "jrdb/recordstream.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zenk::jrdb {

namespace {

// Room for many records of the longest type (KYI, 1022 bytes), so that one read call
// brings in many lines.
constexpr std::size_t kBufferSize = 64 * 1024;

std::u16string Number(long n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

std::u16string WrongLength(std::size_t found, int expected) {
    return u"レコード長が " + Number(long(found)) + u" バイトです（" + Number(expected) +
           u" バイトのはずです）";
}

}  // namespace

RecordStream::RecordStream(Source source, int recordLength)
    : source_(std::move(source)),
      length_(recordLength),
      buffer_(std::max<std::size_t>(kBufferSize, std::size_t(recordLength) * 2 + 2)) {}

bool RecordStream::fill() {
    if (atEnd_) return false;
    if (begin_ > 0) {   // keep the unfinished line at the front
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) {
        // A whole buffer without a line end cannot be one record.
        ++line_;
        throw FormatError(line_, u"レコード長が " + Number(long(buffer_.size())) +
                                     u" バイトを超えています（" + Number(length_) +
                                     u" バイトのはずです）");
    }
    std::ptrdiff_t n = source_(buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0) throw FormatError(line_ + 1, u"ファイルを読み込めません");
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += std::size_t(n);
    return true;
}

bool RecordStream::next(std::string_view& record) {
    std::size_t searched = begin_;
    for (;;) {
        const char* from = buffer_.data() + searched;
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - searched));
        if (lf) {
            std::string_view line(buffer_.data() + begin_, std::size_t(lf - buffer_.data()) - begin_);
            begin_ = std::size_t(lf - buffer_.data()) + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            ++line_;
            if (line.size() != std::size_t(length_)) throw FormatError(line_, WrongLength(line.size(), length_));
            record = line;
            return true;
        }
        searched = end_ - begin_;   // offset after fill() moves the kept bytes to the front
        if (!fill()) break;
        // fill() kept the unfinished line at the front: search only what came in.
    }
    std::string_view rest(buffer_.data() + begin_, end_ - begin_);
    begin_ = end_;
    if (rest.empty() || rest == "\x1a") return false;
    ++line_;
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    if (rest.size() == std::size_t(length_)) {   // the whole record, only its line end missing
        record = rest;
        return true;
    }
    throw FormatError(line_, u"最後の行が途中で切れています（" + Number(long(rest.size())) + u" バイト、" +
                                 Number(length_) + u" バイトのはずです）");
}

}  // namespace zenk::jrdb
