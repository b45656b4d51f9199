// zenk-cli show: a meeting's reports as UTF-8, for a terminal or a pipe.
#include <iostream>

#include "base/datafile.h"
#include "command.h"
#include "common.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "folder/reportfiles.h"
#include "predict/run.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

// Reads the whole file and decodes it from Shift_JIS. An unreadable file prints a message and
// returns false, so the caller can still print the other report.
bool PrintReport(const std::string& path) {
    std::string bytes;
    if (ReadFileBytes(path, bytes) != FileStatus::Ok) {
        PrintError(u"読み込めません: " + FromUtf8(path));
        return false;
    }
    std::u16string text = FromSjis(bytes);
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) out += text[i];
    PrintUtf8(out);
    return true;
}

class Show : public Command {
public:
    Show()
        : Command({
              .name = "show",
              .operands = "KEY",
              .summary = "print a meeting's W and K reports as text",
              .about = "Prints the W report ({wreport}) and then the K report ({kreport}) of the meeting KEY "
                       "on standard output, as UTF-8 text with plain line ends. The report names are found in "
                       "any letter case.",
              .options = {{{"--w"}, "", "print only the W report", "", false, 1},
                          {{"--k"}, "", "print only the K report", "", false, 1}},
              .examples = "zenk-cli show 9805175                both reports\n"
                          "zenk-cli show 9805175 --k | less     the K report, a page at a time\n",
              .exitStatus = "0 when the reports were printed, 1 when one could not be read, 2 for a usage error.",
          }) {}

protected:
    int execute(const Arguments& args) const override;
};

}  // namespace

const Command& ShowCommand() {
    static const Show command;
    return command;
}

// The key is checked for count, presence, flag conflict and path safety before any folder is
// touched; each of these is a usage error with status 2.
int Show::execute(const Arguments& args) const {
    if (args.operands.size() > 1) return usageError("only one KEY, please");
    const std::string key = args.operands.empty() ? "" : args.operands.front();
    if (key.empty()) return usageError("KEY is missing");
    // --w alone turns k off and --k alone turns w off; both together turn both off, which is
    // rejected below.
    const bool w = !args.has("--k"), k = !args.has("--w");
    if (!w && !k) return usageError("--w and --k together: leave both out for both");
    // The key names the report files: it must not lead out of the report folders.
    if (key.find('/') != std::string::npos || key == "." || key == "..")
        return usageError("not a meeting key: " + key);
    const std::string& appFolder = args.appFolder();

    const AppFolder app(appFolder);
    // Leftovers from a cut-off run are settled before the paths are resolved, so the reports read
    // are the ones in place.
    app.settleLeftovers();
    const ReportPaths paths = app.reportPaths(FromUtf8(key));
    bool ok = true;
    // The call comes before `&& ok` so that the K report is still printed after the W report
    // fails; `ok` ends false if either fails.
    if (w) ok = PrintReport(paths.W) && ok;
    if (k) ok = PrintReport(paths.K) && ok;
    return ok ? kOk : kFailed;
}

}  // namespace zenk::cli
