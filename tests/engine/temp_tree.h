// A temporary folder tree for the tests of the application folder, removed with everything
// in it at the end of the test.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zenk::testing {

struct TempTree {
    std::filesystem::path path;
    TempTree() {
        std::string t = (std::filesystem::temp_directory_path() / "zenk-folder-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempTree() { std::filesystem::remove_all(path); }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // A file at `relative`, its folders made; its path.
    std::string make(const std::string& relative, const std::string& text = "x") const {
        std::filesystem::path p = path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    // A folder at `relative`, made with its parents; its path.
    std::string dir(const std::string& relative) const {
        std::filesystem::create_directories(path / relative);
        return (path / relative).string();
    }
    bool has(const std::string& relative) const { return std::filesystem::exists(path / relative); }
    // Every name in a folder of the tree, hidden ones too, in order.
    std::vector<std::string> names(const std::string& folder) const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path / folder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace zenk::testing
