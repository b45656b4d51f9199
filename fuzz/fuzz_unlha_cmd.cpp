// The archive layer's command-line parsing: any bytes as the command line of Unlha,
// with any output buffer size. The first byte picks the buffer size (0: no buffer).
//
// The target runs in its own folder holding a real meeting archive, a damaged one and a
// folder to extract into, so that well-formed command lines really extract. Command
// lines that could name a place outside that folder (an argument starting at the root,
// a "..") are passed over: parsing them is no different, and extracting them would write
// on this machine.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "folder/unlha.h"

using namespace zenk;
namespace fs = std::filesystem;

namespace {

bool StaysInside(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) return false;                         // the line ends there anyway
        if (data[i] == '.' && i + 1 < size && data[i + 1] == '.') return false;
        if (data[i] == '/') {
            if (i == 0) return false;
            uint8_t p = data[i - 1];
            bool plain = (p >= '0' && p <= '9') || (p >= 'A' && p <= 'Z') || (p >= 'a' && p <= 'z') ||
                         p == '.' || p == '_' || p == '-';
            if (!plain) return false;
        }
    }
    return true;
}

void Prepare() {
    const std::string& box = fuzz::Sandbox();
    fs::create_directories(fs::path(box) / "JraData");
    fs::create_directories(fs::path(box) / "out");
    fs::copy_file(fs::path(ZENK_SAMPLE) / "JraData" / "9805175.lzh", fs::path(box) / "JraData" / "9805175.lzh",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(ZENK_FIXTURES) / "lzh" / "crc_lh5.lzh", fs::path(box) / "JraData" / "crc.lzh",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(ZENK_FIXTURES) / "lzh" / "hostile_l2.lzh", fs::path(box) / "hostile.lzh",
                  fs::copy_options::overwrite_existing);
    if (chdir(box.c_str()) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Prepare(), true);
    (void)ready;
    if (size == 0 || !StaysInside(data + 1, size - 1)) return 0;
    const uint32_t outSize = data[0] == 0 ? 0 : uint32_t(data[0]) * 8;
    std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::unique_ptr<char[]> out(outSize ? new char[outSize] : nullptr);
    if (outSize) std::memset(out.get(), 'x', outSize);
    int r = Unlha(line.c_str(), out.get(), outSize);
    if (r < kUnlhaOk || r > kUnlhaEntryRefused) __builtin_trap();
    if (outSize && std::memchr(out.get(), 0, outSize) == nullptr) __builtin_trap();
    return 0;
}
