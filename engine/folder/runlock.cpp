#include "folder/runlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include "folder/names.h"
#include "folder/paths.h"

namespace zenk {

std::string RunLock::LockPath(const std::string& appFolder) {
    return JoinPath(appFolder, kRunLockFile);
}

RunLock::RunLock(const std::string& appFolder, std::chrono::milliseconds patience) {
    fd_ = ::open(LockPath(appFolder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        // A folder where no lock file can be made cannot take the data files either;
        // the run finds that out itself and says so.
        held_ = true;
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

RunLock::~RunLock() {
    if (fd_ >= 0) ::close(fd_);   // closing releases the lock
}

}  // namespace zenk
