// The report reader: any bytes as a W report and a K report. An input holds the W
// report, two zero bytes and the K report; without the separator all of it is the K
// report, read with an empty W report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/reportreader.h"
#include "text/text.h"

using namespace zenk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string_view w, k = bytes;
    if (size_t cut = bytes.find(std::string_view("\0\0", 2)); cut != std::string_view::npos) {
        w = bytes.substr(0, cut);
        k = bytes.substr(cut + 2);
    }
    ReportReadResult r = ParseReports(w, u"W", k, u"K");
    // Either a whole meeting or a message naming the file, never both.
    if (!r.ok() && !r.meeting.races.empty()) __builtin_trap();
    if (!r.ok() && r.error.rfind(u"W の ", 0) != 0 && r.error.rfind(u"K の ", 0) != 0) __builtin_trap();
    for (const ReportRace& race : r.meeting.races) {
        if (race.runners.empty()) __builtin_trap();
        for (size_t i = 0; i < race.runners.size(); ++i)
            if (race.runners[i].horse != int(i) + 1) __builtin_trap();
        (void)race.banner.isoDate();
    }
    (void)r.meeting.banner.isoDate();
    return 0;
}
