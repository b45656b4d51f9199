/*
 * Opens a downloaded file with libarchive as ZIP or LHA under any compression filter and reads
 * every member's data through a 64 KiB buffer. It stops with a Japanese reason at the first error,
 * and an archive that opens but holds no members also fails.
 */
#include "fetch/archivecheck.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <vector>

#include "text/sjis.h"

namespace zenk::fetch {

bool CheckArchive(const std::string& path, std::u16string& why) {
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    archive_read_support_format_lha(a.get());
    archive_read_support_filter_all(a.get());
    // When libarchive has its own error text, it is appended to the given reason in full-width
    // brackets.
    auto failed = [&](const std::u16string& what) {
        const char* detail = archive_error_string(a.get());
        why = what + (detail ? u"（" + FromUtf8(detail) + u"）" : u"");
        return false;
    };
    if (archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK)
        return failed(u"LZH か ZIP の書庫ではありません");
    std::vector<char> buffer(64 * 1024);
    int members = 0;
    archive_entry* entry = nullptr;
    while (true) {
        int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        // ARCHIVE_WARN is let through; only worse header results fail.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return failed(u"書庫が壊れています");
        ++members;
        // Reading every byte is what makes libarchive check the member's CRC.
        while (true) {
            la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
            if (n == 0) break;
            if (n < 0) return failed(u"書庫のデータが壊れています");
        }
    }
    if (members == 0) {
        why = u"書庫に何も入っていません";
        return false;
    }
    return true;
}

}  // namespace zenk::fetch
