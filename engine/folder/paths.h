// Paths under the application folder.
#pragma once

#include <string>
#include <string_view>

namespace zenk {

// The native separator.
inline constexpr char kSep = '/';

// Joins folder and name with exactly one separator between them, whether or not the
// folder already ends in one. With no folder the name stays as it is, relative.
std::string JoinPath(std::string_view folder, std::string_view name);

// Whether `path` names a folder (or a link to one); false for "".
bool IsFolder(const std::string& path);

// The folder with exactly one trailing separator (AppFolder).
std::string WithTrailingSep(std::string_view folder);

// The path of a file named `name` in `folder`, found without regard to letter case
// (archives made on DOS or Windows store names in any case). When no file matches,
// the path with the name as given.
std::string FindNoCase(std::string_view folder, std::string_view name);

}  // namespace zenk
