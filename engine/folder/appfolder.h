// Which application folder a session works on, the same way for the window and the command
// line, and what the user is told when that folder lacks its reference tables.
#pragma once

#include <string>
#include <vector>

namespace zenk {

// The reference tables every prediction reads from the application folder.
inline constexpr const char* kTableNames[] = {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"};

// The key, in the window's settings section, of the folder last chosen in the window.
inline constexpr char kDataFolderKey[] = "DataFolder";

// Where the folder came from, for the window's status line and for tests.
enum class FolderSource { Option, Executable, Chosen, PerUser };

struct FolderChoice {
    std::string folder;        // absolute, without a trailing separator
    FolderSource source = FolderSource::PerUser;
};

// What the rule looks at. Empty texts count as absent.
struct FolderClues {
    std::string option;        // --app-folder DIR
    std::string executable;    // the executable's own folder
    std::string lastChosen;    // the folder last chosen in the window
    std::string perUser;       // PerUserFolder() unless a test says otherwise
};

// The rule: the option; else the executable's folder when it holds KIJUN.DAT (a portable
// copy keeps working where it stands); else the folder last chosen, when it still exists;
// else the per-user folder, which is made with JraData, WFILE and KFILE when it is missing.
// Only the per-user folder is ever created.
FolderChoice FindAppFolder(const FolderClues& clues);

// $XDG_DATA_HOME/zenk, or ~/.local/share/zenk.
std::string PerUserFolder();

// $XDG_DATA_HOME/zenk-sample: where a copy of the bundled sample is opened, apart from the
// user's own data.
std::string PerUserSampleFolder();

// The window's settings store: $XDG_CONFIG_HOME/<appName>.ini, or ~/.config/<appName>.ini.
std::string SettingsFile(const std::string& appName);

// The bundled sample folder: <prefix>/share/zenk/sample beside an installed executable,
// else `fallback` (the source tree's sample of a build). "" when neither exists.
std::string BundledSampleFolder(const std::string& executableFolder, const std::string& fallback);

// Makes JraData, WFILE and KFILE in `folder` (and the folder itself). False when one
// could not be made.
bool MakeDataFolders(const std::string& folder);

// The reference tables missing from `folder` (names in any letter case count).
std::vector<std::string> MissingTables(const std::string& folder);

// The Japanese explanation of missing tables: which are missing and where they belong.
std::u16string MissingTablesText(const std::string& folder, const std::vector<std::string>& missing);

// Copies the bundled sample into `target` unless `target` already holds KIJUN.DAT (an
// earlier copy, perhaps with the user's own predictions in it, is kept as it is). Files
// already in `target` are never overwritten. False when something could not be copied.
bool OpenSampleCopy(const std::string& sample, const std::string& target);

}  // namespace zenk
