#include "folder/lzhwriter.h"

#include <algorithm>

#include "folder/lzhcrc.h"

namespace zenk {
namespace {

// The level-2 header: 26 fixed bytes, then extended headers, each ending in the size of
// the next one (0 after the last).
//    0  u16  size of the whole header, extended headers included
//    2  5    method "-lh0-"
//    7  u32  size of the stored data
//   11  u32  size of the file
//   15  u32  time of the file, seconds since 1970
//   19  u8   attribute (0x20: a plain file)
//   20  u8   header level, 2
//   21  u16  CRC of the file's data
//   23  u8   system that made the archive: 'U' (Unix); readers change the letter case of
//            the names of an MS-DOS archive, and keep these as stored
//   24  u16  size of the first extended header
// Extended headers: a type byte, its data, the size of the next. All numbers little-endian.
constexpr size_t kFixedSize = 26;
constexpr uint8_t kHeaderCrcType = 0x00;   // data: the header's CRC
constexpr uint8_t kFileNameType = 0x01;    // data: the file's name
constexpr size_t kHeaderCrcSize = 1 + 2 + 2;
constexpr size_t kFileNameOverhead = 1 + 2;
constexpr size_t kMaxHeaderSize = 0xFFFF;

void Put16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, uint16_t(v & 0xFFFF));
    Put16(out, uint16_t(v >> 16));
}

void Set16(std::string& out, size_t at, uint16_t v) {
    out[at] = char(v & 0xFF);
    out[at + 1] = char(v >> 8);
}

bool Storable(const LzhMember& m) {
    if (m.bytes.size() > kLzhMaxMemberBytes || m.name.empty()) return false;
    if (m.name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return false;
    // One more byte than the exact size: the padding a header may need (below).
    return kFixedSize + kHeaderCrcSize + kFileNameOverhead + m.name.size() + 1 <= kMaxHeaderSize;
}

// Appends one member: its header, then its data.
void AppendMember(std::string& out, const LzhMember& m, uint32_t time) {
    const size_t start = out.size();
    size_t headerSize = kFixedSize + kHeaderCrcSize + kFileNameOverhead + m.name.size();
    // The first byte of a header cannot be 0: a 0 there ends the archive. A header whose
    // size is a multiple of 256 gets one zero byte more at its end.
    const bool padded = (headerSize & 0xFF) == 0;
    if (padded) ++headerSize;

    Put16(out, uint16_t(headerSize));
    out += "-lh0-";
    Put32(out, uint32_t(m.bytes.size()));
    Put32(out, uint32_t(m.bytes.size()));
    Put32(out, time);
    out += char(0x20);
    out += char(2);
    Put16(out, LzhCrc16(0, m.bytes));
    out += 'U';
    Put16(out, uint16_t(kHeaderCrcSize));

    const size_t headerCrcAt = out.size() + 1;
    out += char(kHeaderCrcType);
    Put16(out, 0);   // the header's CRC, computed over the header with 0 here
    Put16(out, uint16_t(kFileNameOverhead + m.name.size()));

    out += char(kFileNameType);
    out += m.name;
    Put16(out, 0);   // no further extended header
    if (padded) out += char(0);

    Set16(out, headerCrcAt, LzhCrc16(0, std::string_view(out).substr(start, headerSize)));
    out += m.bytes;
}

}  // namespace

std::string WriteLzh(const std::vector<LzhMember>& members, std::time_t mtime) {
    if (!std::all_of(members.begin(), members.end(), Storable)) return {};
    size_t total = 1;
    for (const LzhMember& m : members) total += kFixedSize + kHeaderCrcSize + kFileNameOverhead + m.name.size() + 1 + m.bytes.size();
    const uint32_t time = uint32_t(std::clamp<std::time_t>(mtime, 0, 0xFFFFFFFF));
    std::string out;
    out.reserve(total);
    for (const LzhMember& m : members) AppendMember(out, m, time);
    out += char(0);   // the end of the archive
    return out;
}

}  // namespace zenk
