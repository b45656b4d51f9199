// Which application folder a session works on, the same way for the window and the command
// line; the per-user places around it; and the folder last chosen in the window, kept where
// both front ends read it.
#pragma once

#include <optional>
#include <string>

namespace zenk {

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

// The rule: the option; else the executable's folder when it holds the standard-time table
// (a portable copy keeps working where it stands); else the folder last chosen, when it
// still exists; else the per-user folder, which is made with its archive and report folders
// when it is missing. Only the per-user folder is ever created.
FolderChoice FindAppFolder(const FolderClues& clues);

// $XDG_DATA_HOME/zenk, or ~/.local/share/zenk.
std::string PerUserFolder();

// $XDG_DATA_HOME/zenk-sample: where a copy of the bundled sample is opened, apart from the
// user's own data.
std::string PerUserSampleFolder();

// The window's settings store: $XDG_CONFIG_HOME/<appName>.ini, or ~/.config/<appName>.ini.
std::string SettingsFile(const std::string& appName);

// The key, in the window's settings section, under which earlier versions kept the folder
// last chosen; read once to carry the choice over to LastFolderFile.
inline constexpr char kDataFolderKey[] = "DataFolder";

// Where the folder last chosen in the window is kept: one line of UTF-8 in
// <configFolder>/zenk/last-folder; by default $XDG_CONFIG_HOME/zenk/last-folder, or
// ~/.config/zenk/last-folder.
std::string LastFolderFile(const std::string& configFolder);
std::string LastFolderFile();

// The folder kept in `file`; nothing when the file is absent or unreadable, "" when it holds
// no folder.
std::optional<std::string> ReadLastFolder(const std::string& file);

// Keeps `folder` in `file`, making its folder: written to a temporary name and renamed, so
// a reader finds the previous choice or this one. False when it could not be kept, or the
// folder's name has a line break (the file holds one line).
bool WriteLastFolder(const std::string& file, const std::string& folder);

// The bundled sample folder: <prefix>/share/zenk/sample beside an installed executable,
// else `fallback` (the source tree's sample of a build). "" when neither exists.
std::string BundledSampleFolder(const std::string& executableFolder, const std::string& fallback);

// Copies the bundled sample into `target` unless `target` already holds the standard-time
// table (an earlier copy, perhaps with the user's own predictions in it, is kept as it is).
// Files already in `target` are never overwritten. False when something could not be copied.
bool OpenSampleCopy(const std::string& sample, const std::string& target);

}  // namespace zenk
