#include "folder/appfolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "folder/paths.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace zenk {
namespace {

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool HasFile(const std::string& folder, const char* name) {
    std::error_code ec;
    return fs::is_regular_file(FindNoCase(folder, name), ec);
}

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
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return JoinPath(home && home[0] ? home : "/tmp", fallback);
}

}  // namespace

FolderChoice FindAppFolder(const FolderClues& clues) {
    if (!clues.option.empty()) return {Absolute(clues.option), FolderSource::Option};
    if (IsFolder(clues.executable) && HasFile(clues.executable, "KIJUN.DAT"))
        return {Absolute(clues.executable), FolderSource::Executable};
    if (IsFolder(clues.lastChosen)) return {Absolute(clues.lastChosen), FolderSource::Chosen};
    std::string perUser = clues.perUser.empty() ? PerUserFolder() : clues.perUser;
    MakeDataFolders(perUser);
    return {Absolute(perUser), FolderSource::PerUser};
}

std::string PerUserFolder() { return JoinPath(BaseFolder("XDG_DATA_HOME", ".local/share"), "zenk"); }

std::string PerUserSampleFolder() {
    return JoinPath(BaseFolder("XDG_DATA_HOME", ".local/share"), "zenk-sample");
}

std::string SettingsFile(const std::string& appName) {
    return JoinPath(BaseFolder("XDG_CONFIG_HOME", ".config"), appName + ".ini");
}

std::string BundledSampleFolder(const std::string& executableFolder, const std::string& fallback) {
    std::string installed = JoinPath(executableFolder, "../share/zenk/sample");
    if (HasFile(installed, "KIJUN.DAT")) return Absolute(installed);
    if (HasFile(fallback, "KIJUN.DAT")) return Absolute(fallback);
    return {};
}

bool MakeDataFolders(const std::string& folder) {
    bool ok = true;
    for (const char* sub : {"JraData", "WFILE", "KFILE"}) {
        std::error_code ec;
        fs::create_directories(JoinPath(folder, sub), ec);
        ok = ok && IsFolder(JoinPath(folder, sub));
    }
    return ok;
}

std::vector<std::string> MissingTables(const std::string& folder) {
    std::vector<std::string> missing;
    for (const char* name : kTableNames)
        if (!HasFile(folder, name)) missing.push_back(name);
    return missing;
}

std::u16string MissingTablesText(const std::string& folder, const std::vector<std::string>& missing) {
    std::u16string names;
    for (const std::string& name : missing) {
        if (!names.empty()) names += u"、";
        names += FromUtf8(name);
    }
    const std::u16string where = FromUtf8(folder);
    return u"データフォルダー " + where + u" に基準表 " + names +
           u" がありません。\n基準表 KIJUN.DAT、ZENK.DAT、KISYU.DAT はデータフォルダーの直下に置いてください。"
           u"\n予想する LZH アーカイブはその中の JraData フォルダーに入れます。";
}

bool OpenSampleCopy(const std::string& sample, const std::string& target) {
    if (HasFile(target, "KIJUN.DAT")) return true;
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
    return MakeDataFolders(target) && MissingTables(target).empty();
}

}  // namespace zenk
