// Whether a downloaded file is the archive it claims to be: it opens as an LZH or ZIP
// archive, holds at least one member, and every member reads to its end with its CRC
// right. A login page or any other answer in place of an archive fails here, before it
// takes a name in the cache.
#pragma once

#include <string>

namespace zenk::fetch {

// True when the file at `path` is a whole archive; otherwise false with the reason, in
// Japanese, in `why`.
bool CheckArchive(const std::string& path, std::u16string& why);

}  // namespace zenk::fetch
