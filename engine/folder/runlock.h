// One run at a time per application folder: runs replace reports and settle what a
// cut-off run left, which two runs side by side would do over each other's files.
#pragma once

#include <chrono>
#include <string>

namespace zenk {

class RunLock {
public:
    // Waits up to `patience` for the folder's lock.
    RunLock(const std::string& appFolder, std::chrono::milliseconds patience);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;
    bool held() const { return held_; }

    // The hidden file the lock is taken on.
    static std::string LockPath(const std::string& appFolder);

private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace zenk
