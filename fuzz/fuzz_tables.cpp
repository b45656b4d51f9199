// The three reference-table loaders over any file contents. Built three times, once per
// table, with ZENK_TABLE naming the loader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "input/tables.h"
#include "text/text.h"

using namespace zenk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const std::string folder = fuzz::Sandbox();
    fuzz::QuietHost host;
#if ZENK_TABLE == 1
    static KijunArray table;
    fuzz::WriteFile(folder + "/KIJUN.DAT", bytes);
    int n = LoadKijun(table, folder, "KIJUN.DAT", host);
    if (n < 0 || n > kMaxKijun) __builtin_trap();
#elif ZENK_TABLE == 2
    static ZenkArray table;
    fuzz::WriteFile(folder + "/ZENK.DAT", bytes);
    int n = LoadZenk(table, folder, host);
    if (n < 0 || n > kMaxZenk) __builtin_trap();
#else
    static KisyuArray table;
    fuzz::WriteFile(folder + "/KISYU.DAT", bytes);
    int n = LoadKisyu(table, folder, host);
    if (n < 0 || n > kMaxKisyu) __builtin_trap();
    // The horse line prints the names in Shift_JIS.
    for (int i = 1; i <= n; ++i) (void)ToSjis(table(i).name.view());
#endif
    return 0;
}
