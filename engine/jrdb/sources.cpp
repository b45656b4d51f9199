#include "jrdb/sources.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "text/sjis.h"

namespace fs = std::filesystem;

namespace zenk::jrdb {

namespace {

std::u16string U(const std::string& utf8) { return FromUtf8(utf8); }

bool IsPackName(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".lzh" || ext == ".zip";
}

// The order records must be stored in: what a record refers to comes before it.
int TypeRank(FileType type) {
    switch (type) {
        case FileType::Program: return 0;
        case FileType::MeetingDay: return 1;
        case FileType::Jockey: return 2;
        case FileType::JockeyChange: return 3;
        case FileType::PastResult: return 4;
        case FileType::Result: return 5;
        case FileType::Entry: return 6;
        case FileType::Payout: return 7;
        case FileType::Unused: return 8;
    }
    return 8;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

struct Archive {
    archive* a = archive_read_new();
    Archive() {
        archive_read_support_format_zip(a);
        archive_read_support_format_lha(a);
        archive_read_support_filter_all(a);
    }
    ~Archive() { archive_read_free(a); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    bool open(const std::string& path) { return archive_read_open_filename(a, path.c_str(), 64 * 1024) == ARCHIVE_OK; }
    // libarchive's word on the last failure, in brackets; nothing when it has none (a pack
    // cut short may end without one).
    std::u16string reason() const {
        const char* e = archive_error_string(a);
        return e && *e ? u"（" + FromUtf8(e) + u"）" : u"";
    }
};

// A member's path as stored, reduced to its base name; packs made on Windows may use
// backslashes.
std::string BaseName(std::string stored) {
    size_t slash = stored.find_last_of("/\\");
    return slash == std::string::npos ? stored : stored.substr(slash + 1);
}

void GatherPack(const std::string& path, Gathered& out) {
    Archive ar;
    const std::u16string where = U(path);
    if (!ar.open(path)) {
        out.errors.push_back(where + u": 書庫として開けません" + ar.reason());
        return;
    }
    int members = 0;
    std::vector<DataFile> found;
    std::vector<std::u16string> junk, skipped;
    for (;;) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(ar.a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
            out.errors.push_back(where + u": 書庫が壊れています" + ar.reason());
            return;
        }
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        ++members;
        const char* raw = archive_entry_pathname(entry);
        std::string stored = raw ? raw : "";
        std::string name = BaseName(stored);
        std::optional<FileKind> kind = KindOfName(name);
        DataFile f{path, stored, name, kind.value_or(FileKind{})};
        if (!kind)
            junk.push_back(U(f.display()) + u": JRDB のデータファイルではありません。取り込みませんでした。");
        else if (kind->type == FileType::Unused)
            skipped.push_back(U(f.display()) + u": 使わない種類のファイルです（" + U(kind->prefix) + u"）");
        else
            found.push_back(std::move(f));
        archive_read_data_skip(ar.a);
    }
    if (members == 0) {
        out.errors.push_back(where + u": 空の書庫です。取り込むファイルがありません。");
        return;
    }
    out.errors.insert(out.errors.end(), junk.begin(), junk.end());
    out.skipped.insert(out.skipped.end(), skipped.begin(), skipped.end());
    for (DataFile& f : found) out.files.push_back(std::move(f));
}

void GatherFile(const std::string& path, bool named, Gathered& out) {
    std::string name = fs::path(path).filename().string();
    if (IsPackName(name)) return GatherPack(path, out);
    std::optional<FileKind> kind = KindOfName(name);
    if (!kind) {
        // A folder holds what else its owner keeps there; only a file named on its own is
        // worth a word.
        if (named) out.errors.push_back(U(path) + u": JRDB のデータファイルではありません（名前の頭が種類を表していません）");
        return;
    }
    if (kind->type == FileType::Unused) {
        out.skipped.push_back(U(path) + u": 使わない種類のファイルです（" + U(kind->prefix) + u"）");
        return;
    }
    out.files.push_back(DataFile{path, "", name, *kind});
}

}  // namespace

std::string DataFile::display() const { return member.empty() ? path : path + ":" + member; }

Gathered GatherInputs(const std::vector<std::string>& inputs) {
    Gathered out;
    for (const std::string& input : inputs) {
        std::error_code ec;
        fs::file_status st = fs::status(input, ec);
        if (ec || !fs::exists(st)) {
            out.errors.push_back(U(input) + u": ファイルが見つかりません");
            continue;
        }
        if (fs::is_directory(st)) {
            std::vector<std::string> paths;
            for (fs::recursive_directory_iterator it(input, fs::directory_options::skip_permission_denied, ec), end;
                 !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec)) paths.push_back(it->path().string());
            if (ec) out.errors.push_back(U(input) + u": フォルダーを読めません（" + U(ec.message()) + u"）");
            std::sort(paths.begin(), paths.end());
            for (const std::string& p : paths) GatherFile(p, false, out);
            continue;
        }
        GatherFile(input, true, out);
    }
    std::stable_sort(out.files.begin(), out.files.end(), [](const DataFile& a, const DataFile& b) {
        int ra = TypeRank(a.kind.type), rb = TypeRank(b.kind.type);
        if (ra != rb) return ra < rb;
        return Upper(a.name) < Upper(b.name);
    });
    return out;
}

void ReadDataFile(const DataFile& file, const std::function<void(const ChunkSource&)>& use) {
    if (file.member.empty()) {
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(file.path.c_str(), "rb"), &std::fclose);
        if (!f) throw SourceError{U(file.path) + u": 開けません"};
        use([&](char* buf, std::size_t n) -> std::ptrdiff_t {
            size_t got = std::fread(buf, 1, n, f.get());
            if (got == 0 && std::ferror(f.get())) return -1;
            return std::ptrdiff_t(got);
        });
        return;
    }
    Archive ar;
    if (!ar.open(file.path)) throw SourceError{U(file.path) + u": 書庫として開けません" + ar.reason()};
    for (;;) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(ar.a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) throw SourceError{U(file.path) + u": 書庫が壊れています" + ar.reason()};
        const char* raw = archive_entry_pathname(entry);
        if (archive_entry_filetype(entry) != AE_IFREG || !raw || file.member != raw) {
            archive_read_data_skip(ar.a);
            continue;
        }
        use([&](char* buf, std::size_t n) -> std::ptrdiff_t {
            la_ssize_t got = archive_read_data(ar.a, buf, n);
            return got < 0 ? -1 : std::ptrdiff_t(got);
        });
        return;
    }
    throw SourceError{U(file.display()) + u": 書庫の中に見つかりません"};
}

long long DataFileSize(const DataFile& file) {
    std::error_code ec;
    if (file.member.empty()) {
        auto size = fs::file_size(file.path, ec);
        return ec ? 0 : (long long)size;
    }
    Archive ar;
    if (!ar.open(file.path)) return 0;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(ar.a, &entry) == ARCHIVE_OK) {
        const char* raw = archive_entry_pathname(entry);
        if (raw && file.member == raw)
            return archive_entry_size_is_set(entry) ? (long long)archive_entry_size(entry) : 0;
        archive_read_data_skip(ar.a);
    }
    return 0;
}

}  // namespace zenk::jrdb
