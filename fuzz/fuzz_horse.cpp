// The horse file reader and the rating: any bytes as one runner's record, rated against
// the sample reference tables. The first byte picks the race's high-turf flag.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "predict/rating.h"
#include "input/tableindex.h"
#include "input/tables.h"

using namespace zenk;

namespace {

struct Tables {
    KijunArray kijun;
    ZenkArray zenk;
    LookupTables scanned, indexed;
    Tables() {
        fuzz::QuietHost host;
        const int kijunCount = LoadKijun(kijun, ZENK_SAMPLE, "KIJUN.DAT", host);
        const int zenkCount = LoadZenk(zenk, ZENK_SAMPLE, host);
        if (kijunCount == 0 || zenkCount == 0) std::abort();
        scanned = {kijun.first(kijunCount), zenk.first(zenkCount)};
        indexed = {scanned.kijun, scanned.zenk, new TableIndex(scanned.kijun, scanned.zenk)};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Tables t;
    if (size == 0) return 0;
    const FixedText<1> flag = (data[0] & 1) ? u"1" : u" ";
    std::string_view record(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz::QuietHost host;
    static Horse horse, indexed;
    // The indexed search must find what the scan from the top finds.
    RateHorse(horse, record, t.scanned, flag, host);
    RateHorse(indexed, record, t.indexed, flag, host);
    if (horse.minFigure != indexed.minFigure || horse.maxFigure != indexed.maxFigure ||
        horse.figureCount != indexed.figureCount)
        __builtin_trap();
    if (horse.figureCount < 0 || horse.figureCount > 5 || horse.scratched != 0) __builtin_trap();
    if (std::isnan(horse.minFigure) || std::isnan(horse.maxFigure)) __builtin_trap();
    return 0;
}
