// The CRC an LZH archive keeps over each file's data and over each level-2 header: CRC-16
// with the reflected polynomial 0xA001, starting at 0, nothing added at the end. The
// extraction checks it, the archive writer computes it.
#pragma once

#include <cstdint>
#include <string_view>

namespace zenk {

// The CRC of `bytes` continued from `crc` (0 for the first piece).
uint16_t LzhCrc16(uint16_t crc, std::string_view bytes);

}  // namespace zenk
