// Every test process gets a home of its own: HOME and the XDG folders point into a
// temporary folder made before main and removed when the process ends. The programs a
// test starts inherit them, so neither the tests nor zenk, zenk-cli or Qt write into the
// home of whoever runs the suite (a CI runner's included).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class Sandbox {
public:
    Sandbox() {
        std::string t = (fs::temp_directory_path() / "zenk-home-XXXXXX").string();
        if (!mkdtemp(t.data())) {
            std::perror("zenk tests: no temporary home");
            std::abort();
        }
        root_ = t;
        point("HOME", "home");
        point("XDG_DATA_HOME", "data");
        point("XDG_CONFIG_HOME", "config");
        point("XDG_CACHE_HOME", "cache");
        point("XDG_STATE_HOME", "state");
        // Qt refuses a runtime folder others may read.
        point("XDG_RUNTIME_DIR", "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
    }
    // A child made by fork without exec ends through here too: only the process that
    // made the folder removes it.
    ~Sandbox() {
        std::error_code ec;
        if (getpid() == owner_) fs::remove_all(root_, ec);
    }

private:
    void point(const char* variable, const char* name) {
        const fs::path dir = root_ / name;
        fs::create_directory(dir);
        setenv(variable, dir.c_str(), 1);
    }

    fs::path root_;
    pid_t owner_ = getpid();
};

const Sandbox sandbox;

}  // namespace
