/*
 * Gives the commands their shared helpers: one-line UTF-8 messages on standard error, the
 * executable's folder from /proc/self/exe and modules loaded beside it, and the application folder
 * found from --app-folder and its fallbacks. It also has table and store checks that print their
 * own error and a strict whole-number parse. TakeAppFolder is what Arguments::appFolder relies on,
 * and HasTables and HasStore return false after printing, so a command only has to turn that into
 * its exit status.
 */
#include "common.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>

#include "folder/appfolder.h"
#include "folder/findfolder.h"
#include "folder/meetings.h"
#include "folder/paths.h"
#include "text/text.h"

namespace zenk::cli {

std::string MessageLine(const std::u16string& text, const std::u16string& title) {
    // Line breaks become spaces, so each message takes exactly one line on standard error, after
    // "title: ".
    std::u16string line = text;
    for (char16_t& c : line)
        if (c == u'\n' || c == u'\r') c = u' ';
    return ToUtf8(title) + ": " + ToUtf8(line) + "\n";
}

std::string RemarkLine(const std::u16string& text) { return MessageLine(text, u"注意"); }

// The icon is ignored on the console; only the title and the text are shown.
void ConsoleHost::message(const std::u16string& text, const std::u16string& title, MessageIcon) {
    std::cerr << MessageLine(text, title);
}

void ConsoleHost::remark(const std::u16string& text) { std::cerr << RemarkLine(text); }

std::string ExecutableFolder() {
    char buffer[4096];
    // readlink does not add a terminating null, so the string is built from its n bytes, and one
    // byte of the buffer is kept back. A failure, or an empty result, gives ".".
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, size_t(n));
    size_t slash = path.rfind('/');
    // "/usr/bin/zenk-cli" gives "/usr/bin", while "/zenk-cli" gives "/" rather than an empty
    // string.
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

void* LoadModule(const char* name, std::string& tried) {
    // Beside the executable in the build tree; in the library folder once installed.
    for (const std::string& folder : {ExecutableFolder(), JoinPath(ExecutableFolder(), ZENK_MODULE_DIR)}) {
        tried = JoinPath(folder, name);
        if (::access(tried.c_str(), F_OK) == 0) return ::dlopen(tried.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return nullptr;
}

std::string LastChosenFolder() { return ReadLastFolder(LastFolderFile()).value_or(""); }

// Removes the first --app-folder, in either the separate or the "=" form, from args. When it has
// no value it prints an error and returns false with folder unchanged. The folder last chosen in
// the window is only offered to FindAppFolder when no option was given.
bool TakeAppFolder(std::vector<std::string>& args, std::string& folder) {
    std::string option;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--app-folder") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                std::cerr << "zenk-cli: --app-folder needs a folder\n";
                return false;
            }
            option = args[i + 1];
            args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i + 2));
            break;
        }
        if (args[i].rfind("--app-folder=", 0) == 0) {
            // 13 is the length of "--app-folder=".
            option = args[i].substr(13);
            args.erase(args.begin() + std::ptrdiff_t(i));
            if (option.empty()) {
                std::cerr << "zenk-cli: --app-folder needs a folder\n";
                return false;
            }
            break;
        }
    }
    folder = FindAppFolder({option, ExecutableFolder(), option.empty() ? LastChosenFolder() : "", ""}).folder;
    return true;
}

bool HasTables(const std::string& folder) {
    const AppFolder app(folder);
    std::vector<std::string> missing = app.missingTables();
    if (missing.empty()) return true;
    std::cerr << "zenk-cli: " << ToUtf8(app.missingTablesText(missing)) << "\n";
    return false;
}

bool WantsHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") return true;
    return false;
}

void PrintUtf8(const std::u16string& text) { std::cout << ToUtf8(text); }

void PrintError(const std::u16string& text) { std::cerr << ToUtf8(text) << "\n"; }

std::vector<std::u16string> ArchiveNames(const std::string& appFolder) {
    std::vector<std::u16string> names;
    for (const std::string& file : AppFolder(appFolder).archiveFiles()) names.push_back(FromUtf8(file));
    return names;
}

bool HasStore(const std::string& appFolder) {
    const AppFolder folder(appFolder);
    if (folder.hasStore()) return true;
    PrintError(u"zenk-cli: 成績データベースがありません (" + FromUtf8(folder.storePath()) +
               u" がありません。JRDB のデータを zenk-cli import で取り込んでください)");
    return false;
}

bool ParseWhole(const std::string& text, long min, long max, long& out) {
    const char* end = text.data() + text.size();
    // from_chars accepts no leading spaces or '+', and it reports overflow as an error. Together
    // with p == end this means "12a", " 12" and "" all fail, and "7" passes only when it lies
    // within [min, max].
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && out >= min && out <= max;
}

}  // namespace zenk::cli
