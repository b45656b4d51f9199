/*
 * Picks the application folder from clues in a fixed order: an explicit option, the executable's
 * folder when it holds the kKijunTable table, the last chosen folder, and finally a per-user XDG
 * data folder made on the spot. It also gives the XDG paths of the settings file and of the file
 * that remembers the last folder, reads and rewrites that file, and finds or copies a bundled
 * sample folder. The table check goes through AppFolder::tablePath, so the table is found in any
 * letter case.
 */
#include "folder/findfolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "folder/appfolder.h"
#include "folder/names.h"
#include "folder/paths.h"

namespace fs = std::filesystem;

namespace zenk {
namespace {

// An empty path never counts, and an error from the check counts as no table.
bool HasStandardTimes(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_regular_file(AppFolder(folder).tablePath(kKijunTable), ec);
}

// When the path cannot be made absolute it is returned as given; otherwise it is normalised and
// trailing separators are dropped, though a lone "/" is kept.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) return path;
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == kSep) text.pop_back();
    return text;
}

// An XDG base folder: the variable when it holds an absolute path, else ~/<fallback>.
std::string BaseFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // Only an absolute value is used; a relative one is ignored like an unset one, and a missing
    // or empty HOME falls back to "/tmp".
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return JoinPath(home && home[0] ? home : "/tmp", fallback);
}

std::string ConfigFolder() { return BaseFolder("XDG_CONFIG_HOME", ".config"); }

}  // namespace

FolderChoice FindAppFolder(const FolderClues& clues) {
    // An option wins even when no folder exists there yet.
    if (!clues.option.empty()) return {Absolute(clues.option), FolderSource::Option};
    // The executable's folder needs the table, while the last chosen folder only has to be a
    // folder.
    if (IsFolder(clues.executable) && HasStandardTimes(clues.executable))
        return {Absolute(clues.executable), FolderSource::Executable};
    if (IsFolder(clues.lastChosen)) return {Absolute(clues.lastChosen), FolderSource::Chosen};
    std::string perUser = clues.perUser.empty() ? PerUserFolder() : clues.perUser;
    // The per-user folder gets its archive and report folders here, each time it is chosen.
    AppFolder(perUser).makeFolders();
    return {Absolute(perUser), FolderSource::PerUser};
}

std::string PerUserFolder() { return JoinPath(BaseFolder("XDG_DATA_HOME", ".local/share"), "zenk"); }

std::string PerUserSampleFolder() {
    return JoinPath(BaseFolder("XDG_DATA_HOME", ".local/share"), "zenk-sample");
}

std::string SettingsFile(const std::string& appName) { return JoinPath(ConfigFolder(), appName + ".ini"); }

std::string LastFolderFile(const std::string& configFolder) {
    return JoinPath(JoinPath(configFolder, "zenk"), "last-folder");
}

std::string LastFolderFile() { return LastFolderFile(ConfigFolder()); }

std::optional<std::string> ReadLastFolder(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();   // written by hand on another system
    return line;
}

bool WriteLastFolder(const std::string& file, const std::string& folder) {
    // A line break could not survive ReadLastFolder, which reads back a single line.
    if (folder.find_first_of("\r\n") != std::string::npos) return false;
    std::error_code ec;
    const fs::path target(file);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // The process id keeps two processes from writing the same temporary file, and the rename
    // below replaces the target in one step, so a reader sees the old line or the whole new one.
    const std::string temporary = file + "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << folder << '\n';
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    if (!ec) return true;
    fs::remove(temporary, ec);
    return false;
}

std::string BundledSampleFolder(const std::string& executableFolder, const std::string& fallback) {
    // An installed layout keeps the sample at <executable folder>/../share/zenk/sample; "" when
    // neither place holds the table.
    std::string installed = JoinPath(executableFolder, "../share/zenk/sample");
    if (HasStandardTimes(installed)) return Absolute(installed);
    if (HasStandardTimes(fallback)) return Absolute(fallback);
    return {};
}

bool OpenSampleCopy(const std::string& sample, const std::string& target) {
    // An existing copy that holds the table is left as it is, and skip_existing below keeps any
    // file already in the target.
    if (HasStandardTimes(target)) return true;
    if (!IsFolder(sample)) return false;
    std::error_code ec;
    fs::create_directories(target, ec);
    fs::copy(sample, target, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    if (ec) return false;
    // The copy is the user's to predict in, whatever the permissions of the installed files.
    for (const auto& entry : fs::recursive_directory_iterator(target, ec)) {
        std::error_code ignored;
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms::owner_all
                                                           : fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, ignored);
    }
    const AppFolder copy(target);
    // True only when the folders could be made and no reference table is missing from the copy.
    return copy.makeFolders() && copy.missingTables().empty();
}

}  // namespace zenk
