// What every command of zenk-cli shares: the application folder, the host that prints
// the engine's messages, and argument helpers.
#pragma once

#include <string>
#include <vector>

#include "port.h"

namespace zenk::cli {

// Exit codes.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// Prints message boxes to standard error and goes on; progress is not shown.
class ConsoleHost : public Host {
public:
    void setProgress(const std::u16string& text) override { progress_ = text; }
    std::u16string progress() const override { return progress_; }
    void message(const std::u16string& text, const std::u16string& title,
                 MessageIcon icon) override;
    void remark(const std::u16string& text) override;

private:
    std::u16string progress_;
};

// A message box as one line of standard error: "title: text", line breaks as blanks.
std::string MessageLine(const std::u16string& text, const std::u16string& title);
// A run's remark as one line of standard error: "注意: text".
std::string RemarkLine(const std::u16string& text);

// The folder of the running executable.
std::string ExecutableFolder();

// The folder last chosen in the window (ReadLastFolder); "" when none.
std::string LastChosenFolder();

// Loads one of zenk-cli's modules (zenk-cli-pdf.so); null when it
// cannot, `tried` naming the file last looked for.
void* LoadModule(const char* name, std::string& tried);

// Takes "--app-folder DIR" (or "--app-folder=DIR") out of args and finds the application
// folder as the window does: DIR; else the executable's folder when it holds KIJUN.DAT;
// else the folder last chosen in the window; else the per-user folder, made on first use.
// False with a message on standard error when DIR is missing.
bool TakeAppFolder(std::vector<std::string>& args, std::string& folder);

// True when the folder holds the three reference tables; otherwise says on standard error
// which are missing and where they belong.
bool HasTables(const std::string& folder);

// True when args holds -h or --help.
bool WantsHelp(const std::vector<std::string>& args);

// A command that reads the store never makes one: false, with the message that the folder
// has none, when it has no zenk.db.
bool HasStore(const std::string& appFolder);

// A whole number from min to max, nothing else in the text.
bool ParseWhole(const std::string& text, long min, long max, long& out);


void PrintUtf8(const std::u16string& text);        // to standard output
void PrintError(const std::u16string& text);       // to standard error, with a newline

// The archive file names of JraData ("*.lzh", any letter case), in the order of their
// labels, as the prediction dialog lists them.
std::vector<std::u16string> ArchiveNames(const std::string& appFolder);

}  // namespace zenk::cli
