#include "reportfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "paths.h"
#include "text.h"

namespace zenk {

bool ReportStore::writeWhole(const std::string& path, std::string_view bytes, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    // No fsync: what must hold is that a failed or killed run never leaves a partial
    // report under the real name, which the rename gives; flushing every report to the
    // disk would cost more than predicting the meeting.
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool ReportStore::rename(const std::string& from, const std::string& to, std::string& error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
}

void ReportStore::remove(const std::string& path) { ::unlink(path.c_str()); }

ReportStore& DefaultReportStore() {
    static ReportStore store;
    return store;
}

std::string TemporaryReportPath(const std::string& finalPath) {
    size_t slash = finalPath.rfind(kSep);
    std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    return folder + ".~" + name + "." + std::to_string(::getpid()) + ".tmp";
}

namespace {

std::u16string WriteError(const std::string& path, const std::string& reason) {
    return u"予想結果を書き込めませんでした。\n" + FromUtf8(path) + u"\n" + FromUtf8(reason);
}

}  // namespace

bool ReplaceReports(ReportStore& store, const std::string& wPath, std::string_view wBytes,
                    const std::string& kPath, std::string_view kBytes, std::u16string& error) {
    const std::string wTemp = TemporaryReportPath(wPath);
    const std::string kTemp = TemporaryReportPath(kPath);
    std::string reason;
    if (!store.writeWhole(wTemp, wBytes, reason)) {
        store.remove(wTemp);
        error = WriteError(wPath, reason);
        return false;
    }
    if (!store.writeWhole(kTemp, kBytes, reason)) {
        store.remove(wTemp);
        store.remove(kTemp);
        error = WriteError(kPath, reason);
        return false;
    }
    if (!store.rename(kTemp, kPath, reason)) {
        store.remove(wTemp);
        store.remove(kTemp);
        error = WriteError(kPath, reason);
        return false;
    }
    if (!store.rename(wTemp, wPath, reason)) {
        store.remove(wTemp);
        error = WriteError(wPath, reason);
        return false;
    }
    return true;
}

}  // namespace zenk
