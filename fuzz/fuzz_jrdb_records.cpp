// JRDB's record stream and the reader of each record type over any file contents. The
// first byte picks the type, the second the size of the chunks the stream is fed; the rest
// is the file. A bad file must end in FormatError, never in a crash or a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "jrdb/layout.h"
#include "jrdb/parse.h"
#include "jrdb/recordstream.h"

using namespace zenk::jrdb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int type = data[0] % 6;
    std::size_t chunk = 1 + data[1] % 64 * 97;
    std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);
    static constexpr int kLengths[] = {layout::bac::kLength, layout::kyi::kLength, layout::sed::kLength,
                                       layout::kab::kLength, layout::kza::kLength, layout::hjc::kLength};
    std::size_t pos = 0;
    RecordStream stream(
        [&](char* buf, std::size_t n) -> std::ptrdiff_t {
            std::size_t k = std::min({n, chunk, file.size() - pos});
            std::memcpy(buf, file.data() + pos, k);
            pos += k;
            return std::ptrdiff_t(k);
        },
        kLengths[type]);
    try {
        std::string_view record;
        while (stream.next(record)) {
            try {
                switch (type) {
                case 0: (void)ReadProgram(record); break;
                case 1: (void)ReadEntry(record); break;
                case 2: (void)ReadResult(record); break;
                case 3: (void)ReadMeetingDay(record); break;
                case 4: (void)ReadJockey(record); break;
                default: (void)ReadPayout(record); break;
                }
            } catch (const FormatError& e) {
                if (e.line != 0 || e.message.empty()) __builtin_trap();
            }
        }
    } catch (const FormatError& e) {
        if (e.line < 1 || e.message.empty()) __builtin_trap();
    }
    return 0;
}
