// Extraction of any bytes as an LZH archive. Whatever the archive holds, files may only
// appear in the destination folder, and only when the whole archive came out intact.
// The same bytes then go through each decoder alone (libarchive, liblhasa) in memory:
// every file handed on has a base name that stays in the destination, at most
// kUnlhaMaxEntryBytes, and a damaged archive hands on nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "folder/unlha.h"

using namespace zenk;
namespace fs = std::filesystem;

namespace {

// Checks the order of the calls and what each file may be.
class CheckingSink : public ExtractSink {
public:
    bool wants(const std::string&) override { return true; }
    bool begin(const std::string& base) override {
        if (open_) __builtin_trap();
        if (base.empty() || base == "." || base == ".." || base.find('/') != std::string::npos) __builtin_trap();
        open_ = true;
        size_ = 0;
        return true;
    }
    bool write(const char*, size_t size) override {
        if (!open_) __builtin_trap();
        size_ += int64_t(size);
        if (size_ > kUnlhaMaxEntryBytes) __builtin_trap();
        return true;
    }
    bool end(bool keep) override {
        if (!open_) __builtin_trap();
        open_ = false;
        if (keep) ++kept;
        return true;
    }
    void discard() override {
        open_ = false;
        kept = 0;
    }
    int kept = 0;

private:
    bool open_ = false;
    int64_t size_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string box = fuzz::Sandbox();
    static const fs::path out = fs::path(box) / "out";
    static const std::string cmd = "e -cmn \"" + box + "/a\" \"" + box + "/out/\"";
    fs::create_directories(out);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(box + "/a.lzh", bytes);

    // Filled with non-zero bytes, so that the check below sees what Unlha wrote.
    char buf[2048];
    std::memset(buf, 'x', sizeof buf);
    int r = Unlha(cmd.c_str(), buf, 2047);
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

    for (LzhDecoder decoder : {LzhDecoder::Libarchive, LzhDecoder::Lhasa}) {
        CheckingSink sink;
        ExtractResult result = DecodeArchive(bytes, sink, decoder);
        if (result.code != kUnlhaOk && result.code != kUnlhaEntryRefused && sink.kept != 0) __builtin_trap();
    }
    return 0;
}
