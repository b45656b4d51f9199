#include "folder/lzhcrc.h"

#include <array>

namespace zenk {

uint16_t LzhCrc16(uint16_t crc, std::string_view bytes) {
    static constexpr std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned r = i;
            for (int b = 0; b < 8; ++b) r = (r & 1) ? (r >> 1) ^ 0xA001 : r >> 1;
            t[i] = uint16_t(r);
        }
        return t;
    }();
    for (unsigned char c : bytes) crc = uint16_t(table[(crc ^ c) & 0xFF] ^ (crc >> 8));
    return crc;
}

}  // namespace zenk
