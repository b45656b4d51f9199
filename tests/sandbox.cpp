// Every test process gets a home of its own: HOME, the XDG folders and TMPDIR point into a
// temporary folder made before main and removed when the process ends. The programs a
// test starts inherit them, so neither the tests nor zenk, zenk-cli or Qt write into the
// home of whoever runs the suite (a CI runner's included), and whatever a test makes under
// the temporary folder (std::filesystem::temp_directory_path, mkdtemp, QTemporaryDir,
// and the files it puts beside those) lies inside its one folder.
//
// A process killed before its end (CTest's timeout) leaves its folder behind. The folder
// is locked (flock) for as long as its process lives, and every start first removes the
// folders of earlier ones whose lock is free: their process is gone, whoever has its pid
// now. tests/sandbox.sh does the same for the tests that are scripts.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "zenk-home-";
// Written once the folder's maker holds its lock: a folder without it is being made, and
// its lock is free only for that moment.
constexpr const char* kOwner = "owner";

[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::abort();
}

// Removes the folders in `base` whose process is gone. Each is removed only while its lock
// is held here, so a start never takes a folder another holds, and through the folder it
// locked: by the time the lock is taken its name may be a newer folder's.
void RemoveLeftovers(const fs::path& base) {
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dir = it->path();
        if (dir.filename().string().rfind(kPrefix, 0) != 0) continue;
        // Another user's folder does not open, nor one removed meanwhile.
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat locked, named, owner;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(fd, kOwner, &owner, AT_SYMLINK_NOFOLLOW) == 0 &&
            fstat(fd, &locked) == 0 && lstat(dir.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
        close(fd);
    }
}

class Sandbox {
public:
    Sandbox() {
        const fs::path base = fs::temp_directory_path();
        RemoveLeftovers(base);
        std::string t = (base / (std::string(kPrefix) + "XXXXXX")).string();
        if (!mkdtemp(t.data())) Fail("zenk tests: no temporary home");
        root_ = t;
        // Not passed on to the programs a test starts: the folder is the test's for as long
        // as the test runs. It waits only while another start looks into the new folder.
        lock_ = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock_ < 0) Fail("zenk tests: temporary home");
        while (flock(lock_, LOCK_EX) != 0)
            if (errno != EINTR) Fail("zenk tests: no lock on the temporary home");
        std::ofstream(root_ / kOwner) << getpid() << '\n';
        point("HOME", "home");
        point("XDG_DATA_HOME", "data");
        point("XDG_CONFIG_HOME", "config");
        point("XDG_CACHE_HOME", "cache");
        point("XDG_STATE_HOME", "state");
        // Qt refuses a runtime folder others may read.
        point("XDG_RUNTIME_DIR", "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
        point("TMPDIR", "tmp");
    }
    // A child made by fork without exec ends through here too: only the process that
    // made the folder removes it. The child shares the lock, so the folder stays while
    // either runs.
    ~Sandbox() {
        std::error_code ec;
        if (getpid() == owner_) fs::remove_all(root_, ec);
        close(lock_);
    }

private:
    void point(const char* variable, const char* name) {
        const fs::path dir = root_ / name;
        fs::create_directory(dir);
        setenv(variable, dir.c_str(), 1);
    }

    fs::path root_;
    int lock_ = -1;
    pid_t owner_ = getpid();
};

const Sandbox sandbox;

}  // namespace
