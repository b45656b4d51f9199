// What the fuzz targets share: a private folder to play the application folder in, the
// sample reference tables, and a host that swallows every message.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "port.h"

namespace zenk::fuzz {

// A fresh folder under the temporary folder, made once per process and removed at exit.
// Every file a target writes goes under it.
inline const std::string& Sandbox() {
    // Never destroyed: the exit handler that removes the folder still needs its name.
    static const std::string* path = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zenk-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        auto* p = new std::string(tmpl);
        std::atexit([] { std::error_code ec; std::filesystem::remove_all(Sandbox(), ec); });
        return p;
    }();
    return *path;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) std::abort();
}

// The reference tables of the sample application folder, copied into the sandbox.
inline void CopySampleTables(const std::string& to) {
    for (const char* name : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        std::filesystem::copy_file(std::filesystem::path(ZENK_SAMPLE) / name,
                                   std::filesystem::path(to) / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

class QuietHost : public Host {
public:
    void setProgress(const std::u16string& text) override { text_ = text; }
    std::u16string progress() const override { return text_; }
    void message(const std::u16string&, const std::u16string&, MessageIcon) override {}

private:
    std::u16string text_;
};

}  // namespace zenk::fuzz
