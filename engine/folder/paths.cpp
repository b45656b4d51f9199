#include "folder/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <strings.h>

namespace zenk {

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    while (!name.empty() && name.front() == kSep) name.remove_prefix(1);
    // A name joined onto no folder stays relative; it must not turn into one at the root.
    if (!path.empty() && path.back() != kSep) path += kSep;
    path += name;
    return path;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithTrailingSep(std::string_view folder) {
    std::string path(folder);
    while (path.size() > 1 && path.back() == kSep && path[path.size() - 2] == kSep) path.pop_back();
    if (path.empty() || path.back() != kSep) path += kSep;
    return path;
}

std::string FindNoCase(std::string_view folder, std::string_view name) {
    std::string exact = JoinPath(folder, name);
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0) return exact;   // the exact name wins, without a scan
    std::string dirPath(folder.empty() ? std::string_view(".") : folder);
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) return exact;
    std::string found;
    std::string wanted(name);
    while (dirent* e = readdir(dir))
        if (strcasecmp(wanted.c_str(), e->d_name) == 0) {
            found = e->d_name;
            break;
        }
    closedir(dir);
    return found.empty() ? exact : JoinPath(folder, found);
}

}  // namespace zenk
