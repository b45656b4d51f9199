// Writing LZH archives: the meeting archives the JRDB import makes for JraData. Every file
// is stored as it is (method -lh0-), under a level-2 header that carries its name in an
// extended header and the header's own CRC, so that every LZH reader takes it and checks
// both the header and the data.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace zenk {

struct LzhMember {
    std::string name;         // the stored name, a base name (no "/" or "\")
    std::string_view bytes;   // the file's data
};

// The largest file a level-2 header can describe: its sizes are 32-bit.
inline constexpr uint64_t kLzhMaxMemberBytes = 0xFFFFFFFFull;

// The bytes of an archive holding `members` in the order given, each with the time
// `mtime` (seconds since 1970, as a level-2 header keeps it), and the end-of-archive zero
// byte. The same members and time always give the same bytes, so an archive written again
// from unchanged data compares equal to the one already there. "" when a member cannot be
// stored: larger than kLzhMaxMemberBytes, or a name that is empty, holds "/", "\" or a
// zero byte, or is too long for a header.
std::string WriteLzh(const std::vector<LzhMember>& members, std::time_t mtime);

}  // namespace zenk
