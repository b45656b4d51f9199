/*
 * Reads whole or partial files with POSIX calls and slices them into fixed-size records padded
 * with a fill byte, rounding a record count to the nearest whole and turning field bytes into
 * UTF-16.
 */
#include "base/datafile.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zenk {

FileStatus ReadFileBytes(const std::string& path, std::string& out, uint64_t offset,
                         uint64_t maxBytes, uint64_t* fileSize) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file or a missing directory on the path is Missing; any other open failure is
    // Unreadable.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileStatus::Missing : FileStatus::Unreadable;
    struct stat st {};
    // Directories, devices and other non-regular files count as Unreadable.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileStatus::Unreadable;
    }
    uint64_t length = uint64_t(st.st_size);
    if (fileSize) *fileSize = length;
    // An offset at or past the end gives an empty Ok read; the read is capped at maxBytes.
    uint64_t want = offset >= length ? 0 : length - offset;
    if (want > maxBytes) want = maxBytes;
    out.resize(size_t(want));
    size_t done = 0;
    while (done < out.size()) {
        // pread reads at an explicit offset, and a call interrupted by a signal is retried.
        ssize_t r = ::pread(fd, out.data() + done, out.size() - done, off_t(offset + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) { ::close(fd); out.clear(); return FileStatus::Unreadable; }
        // A read that stops short trims out to the bytes actually read and still returns Ok.
        if (r == 0) break;                      // the file shrank while we read it
        done += size_t(r);
    }
    out.resize(done);
    ::close(fd);
    return FileStatus::Ok;
}

std::string RecordAt(std::string_view buf, int64_t number, size_t size, char fill) {
    std::string record(size, fill);
    // Record numbers start at 1; a number below 1 yields a record made only of fill.
    if (number < 1) return record;
    std::string_view have = Slice(buf, size_t(number - 1) * size, size);
    // Whatever Slice returns replaces the front of the record, and the rest stays fill.
    record.replace(0, have.size(), have);
    return record;
}

int64_t RoundedRecordCount(uint64_t length, size_t size) {
    uint64_t whole = length / size, rest = length % size;
    // Rounds half to even: with size 100, length 250 gives 2 (2 is even), length 350 gives 4 (3 is
    // odd).
    if (rest * 2 > size || (rest * 2 == size && whole % 2 == 1)) ++whole;
    return int64_t(whole);
}

std::u16string FieldText(std::string_view bytes) {
    for (char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80) return FromSjis(bytes);
    return std::u16string(bytes.begin(), bytes.end());
}

std::u16string FileLabel(const std::string& fileName) { return FromUtf8(fileName); }

}  // namespace zenk
