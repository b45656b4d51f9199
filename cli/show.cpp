// zenk-cli show: a meeting's reports as UTF-8, for a terminal or a pipe.
#include <iostream>

#include "common.h"
#include "input/datafile.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "report/reportfiles.h"
#include "predict/run.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

const char* const kShowUsage =
    "usage: zenk-cli show [--app-folder DIR] KEY [--w|--k]\n"
    "\n"
    "Prints the W report (WFILE/W<KEY>.dat) and then the K report (KFILE/K<KEY>.dab) of the\n"
    "meeting, converted from Shift_JIS to UTF-8. --w or --k prints only that one. Report\n"
    "names are matched in any letter case.\n";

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

}  // namespace

int Show(std::vector<std::string> args) {
    if (WantsHelp(args)) {
        std::cout << kShowUsage;
        return kOk;
    }
    std::string appFolder;
    if (!TakeAppFolder(args, appFolder)) return kUsage;
    bool w = true, k = true;
    std::string key;
    for (const std::string& a : args) {
        if (a == "--w") {
            k = false;
        } else if (a == "--k") {
            w = false;
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("unknown option " + a, kShowUsage);
        } else if (key.empty()) {
            key = a;
        } else {
            return UsageError("only one KEY, please", kShowUsage);
        }
    }
    if (key.empty()) return UsageError("KEY is missing", kShowUsage);
    if (!w && !k) return UsageError("--w and --k together: leave both out for both", kShowUsage);
    // The key names the report files: it must not lead out of the report folders.
    if (key.find('/') != std::string::npos || key == "." || key == "..")
        return UsageError("not a meeting key: " + key, kShowUsage);

    const AppFolder app(appFolder);
    app.settleLeftovers();
    const ReportPaths paths = app.reportPaths(FromUtf8(key));
    bool ok = true;
    if (w) ok = PrintReport(paths.W) && ok;
    if (k) ok = PrintReport(paths.K) && ok;
    return ok ? kOk : kFailed;
}

}  // namespace zenk::cli
