#include "exportpdf.h"

#include <dlfcn.h>

#include "common.h"
#include "folder/paths.h"
#include "report/reportreader.h"
#include "text/text.h"

namespace zenk::cli {

// The mark of a K report line for the module's drawing: its kind (0 for none) and where
// its glyph starts.
int MarkOfLine(const char16_t* line, int length, int* from) {
    const std::optional<ReportRunner> runner = ReadRunnerLine(std::u16string_view(line, size_t(length)));
    if (!runner || runner->markKind == Mark::None) return 0;
    *from = runner->markAt;
    return int(runner->markKind);
}

// The module's entry point, in zenk-cli-pdf.so beside the executable (pdfmodule.cpp).
using WritePdfFunction = int (*)(const char* path, const char* w, const char* k,
                                 int (*markOf)(const char16_t*, int, int*), char* error, unsigned errorSize);

bool WritePdf(const std::string& path, const std::u16string& w, const std::u16string& k, bool colour,
              std::u16string& error) {
    std::string module;
    // Loaded only here, so that the commands without a PDF never map Qt.
    void* handle = LoadModule("zenk-cli-pdf.so", module);
    if (!handle) {
        const char* why = ::dlerror();
        error = u"PDF を書く部品を読み込めません: " + FromUtf8(module) + u"\n" + FromUtf8(why ? why : "");
        return false;
    }
    auto write = reinterpret_cast<WritePdfFunction>(::dlsym(handle, "zenk_write_pdf"));
    if (!write) {
        error = u"PDF を書く部品が壊れています: " + FromUtf8(module);
        return false;
    }
    char message[1024] = {};
    const bool ok = write(path.c_str(), ToUtf8(w).c_str(), ToUtf8(k).c_str(), colour ? &MarkOfLine : nullptr,
                          message, sizeof message) == 0;
    if (!ok) error = FromUtf8(message);
    // The module stays loaded: Qt does not unload cleanly, and the process ends soon.
    return ok;
}

}  // namespace zenk::cli
