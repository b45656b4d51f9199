// Extraction of any bytes as an LZH archive. Whatever the archive holds, files may only
// appear in the destination folder, and only when the whole archive came out intact.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "unlha.h"

using namespace zenk;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string box = fuzz::Sandbox();
    static const fs::path out = fs::path(box) / "out";
    static const std::string cmd = "e -cmn \"" + box + "/a\" \"" + box + "/out/\"";
    fs::create_directories(out);
    fuzz::WriteFile(box + "/a.lzh", std::string_view(reinterpret_cast<const char*>(data), size));

    char buf[2048];
    int r = Unlha(0, cmd.c_str(), buf, 2047);
    if (std::memchr(buf, 0, 2047) == nullptr) __builtin_trap();

    // Nothing beside the archive and the destination, nothing but plain files inside it,
    // and nothing at all unless the archive came out whole (or with refused entries).
    size_t besides = 0;
    for (const auto& e : fs::directory_iterator(box)) besides += e.path().filename() != "a.lzh" && e.path() != out;
    if (besides != 0) __builtin_trap();
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(out)) {
        if (!e.is_regular_file() || e.is_symlink()) __builtin_trap();
        if (e.path().filename().string().rfind(".unlha-", 0) == 0) __builtin_trap();   // a leftover
        ++files;
    }
    if (files != 0 && r != kUnlhaOk && r != kUnlhaEntryRefused) __builtin_trap();
    fs::remove_all(out);
    return 0;
}
