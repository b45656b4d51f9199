#include "folder/extract.h"

#include "base/datafile.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <lhasa.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "folder/lzhcrc.h"
#include "text/text.h"

namespace zenk {

namespace {

// ---- The rules every decoder follows ----------------------------------------------------

enum class Verdict { Decode, Unwanted, Refused, TooLarge };

// What becomes of a regular file: decoded under its base name, passed over because
// nobody wants it, or refused.
Verdict Judge(const std::string& base, int64_t announcedSize, ExtractSink& sink) {
    if (!sink.wants(base)) return Verdict::Unwanted;
    if (base.empty() || base == "." || base == "..") return Verdict::Refused;
    if (announcedSize > kUnlhaMaxEntryBytes) return Verdict::TooLarge;
    return Verdict::Decode;
}

enum class Pumped { Whole, Damaged, TooLarge, WriteFailed };

// Feeds one file's data into the sink. `read` gives the next piece: a count, 0 at the
// end, negative on a decoding error. With `crc`, the data's CRC is computed on the way:
// liblhasa checks it only inside its own extraction, which writes to a file; reading
// through lha_reader_read leaves the check to the caller.
template <class Read>
Pumped Pump(const std::string& base, int64_t announcedSize, ExtractSink& sink, uint16_t* crc,
            int64_t* total, Read read) {
    static thread_local std::vector<char> buffer(64 * 1024);
    if (!sink.begin(base)) return Pumped::WriteFailed;
    if (announcedSize > 0) sink.expect(announcedSize);
    *total = 0;
    for (;;) {
        long n = read(buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            sink.end(false);
            return Pumped::Damaged;
        }
        *total += n;
        if (*total > kUnlhaMaxEntryBytes) {
            if (!sink.end(false)) return Pumped::WriteFailed;
            return Pumped::TooLarge;
        }
        if (crc) *crc = LzhCrc16(*crc, std::string_view(buffer.data(), size_t(n)));
        if (!sink.write(buffer.data(), size_t(n))) {
            sink.end(false);
            return Pumped::WriteFailed;
        }
    }
    return Pumped::Whole;
}

// How one decoder's pass over the archive ended.
enum class Pass {
    Done,          // every entry read; result holds the notes
    CannotDecode,  // this library cannot open or decode the archive
    WriteFailed,   // the sink failed; nothing more to try
};

// Handles one regular file of either decoder after its verdict. Returns false when the
// pass must stop with `stop`.
template <class Read>
bool TakeFile(const std::string& stored, int64_t announcedSize, ExtractSink& sink, ExtractResult& result,
              Pass& stop, Read read, const uint16_t* expectedCrc = nullptr) {
    const std::string base = EntryBaseName(stored);
    switch (Judge(base, announcedSize, sink)) {
    case Verdict::Unwanted:
        return true;
    case Verdict::Refused:
        result.notes.push_back({ExtractNote::Refused, stored});
        result.code = kUnlhaEntryRefused;
        return true;
    case Verdict::TooLarge:
        result.notes.push_back({ExtractNote::TooLarge, stored});
        result.code = kUnlhaEntryRefused;
        return true;
    case Verdict::Decode:
        break;
    }
    uint16_t crc = 0;
    int64_t total = 0;
    switch (Pump(base, announcedSize, sink, expectedCrc ? &crc : nullptr, &total, read)) {
    case Pumped::Whole:
        if (expectedCrc && (crc != *expectedCrc || total != announcedSize)) {
            sink.end(false);
            result.notes.push_back({ExtractNote::Damaged, stored});
            stop = Pass::CannotDecode;
            return false;
        }
        if (!sink.end(true)) {
            result.notes.push_back({ExtractNote::WriteFailed, stored});
            stop = Pass::WriteFailed;
            return false;
        }
        result.notes.push_back({ExtractNote::Extracted, base});
        return true;
    case Pumped::TooLarge:
        result.notes.push_back({ExtractNote::TooLarge, stored});
        result.code = kUnlhaEntryRefused;
        return true;
    case Pumped::Damaged:
        result.notes.push_back({ExtractNote::Damaged, stored});
        stop = Pass::CannotDecode;
        return false;
    case Pumped::WriteFailed:
        result.notes.push_back({ExtractNote::WriteFailed, stored});
        stop = Pass::WriteFailed;
        return false;
    }
    return true;
}

// ---- libarchive ---------------------------------------------------------------------------

Pass DecodeWithLibarchive(std::string_view bytes, ExtractSink& sink, ExtractResult& result) {
    struct Reader {
        archive* a = archive_read_new();
        ~Reader() { archive_read_free(a); }
    } reader;
    archive* a = reader.a;
    archive_read_support_format_lha(a);
    archive_read_support_filter_none(a);
    if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
        result.notes.push_back({ExtractNote::NotLzh, ""});
        return Pass::CannotDecode;
    }
    for (;;) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) return Pass::Done;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            result.notes.push_back({ExtractNote::NotLzh, ""});
            return Pass::CannotDecode;
        }
        const char* raw = archive_entry_pathname(entry);
        std::string stored = raw ? raw : "";
        auto type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) continue;                       // folders are never made
        if (type != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry)) {
            result.notes.push_back({ExtractNote::Skipped, stored});
            continue;
        }
        int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        Pass stop = Pass::Done;
        auto read = [a](char* buf, size_t n) -> long { return long(archive_read_data(a, buf, n)); };
        if (!TakeFile(stored, size, sink, result, stop, read)) return stop;
    }
}

// ---- liblhasa -----------------------------------------------------------------------------

struct MemoryStream {
    std::string_view bytes;
    size_t pos = 0;
};

int StreamRead(void* handle, void* buf, size_t len) {
    auto* s = static_cast<MemoryStream*>(handle);
    size_t n = std::min(len, s->bytes.size() - s->pos);
    if (n > 0) std::memcpy(buf, s->bytes.data() + s->pos, n);
    s->pos += n;
    return int(n);
}

int StreamSkip(void* handle, size_t len) {
    auto* s = static_cast<MemoryStream*>(handle);
    if (len > s->bytes.size() - s->pos) return 0;
    s->pos += len;
    return 1;
}

void StreamClose(void*) {}

const LHAInputStreamType kMemoryStreamType = {StreamRead, StreamSkip, StreamClose};

// liblhasa ends the list of entries in the same way at the end of an archive and at a
// header it cannot read. The archive ended cleanly when nothing follows the last entry's
// data, or the end-of-archive zero byte does. Entries follow each other without gaps:
// each header, then its data.
bool EndsCleanly(std::string_view bytes, size_t end) {
    return end == bytes.size() || (end < bytes.size() && bytes[end] == 0);
}

Pass DecodeWithLhasa(std::string_view bytes, ExtractSink& sink, ExtractResult& result) {
    MemoryStream stream{bytes};
    LHAInputStream* in = lha_input_stream_new(&kMemoryStreamType, &stream);
    if (!in) return Pass::CannotDecode;
    LHAReader* reader = lha_reader_new(in);
    if (!reader) {
        lha_input_stream_free(in);
        return Pass::CannotDecode;
    }
    struct Closer {
        LHAReader* r;
        LHAInputStream* in;
        ~Closer() { lha_reader_free(r); lha_input_stream_free(in); }
    } closer{reader, in};
    lha_reader_set_dir_policy(reader, LHA_READER_DIR_PLAIN);

    size_t next = 0;            // where the next header starts
    bool first = true;
    for (;;) {
        LHAFileHeader* h = lha_reader_next_file(reader);
        if (!h) {
            // An archive without a single entry is no archive (an empty download, say):
            // libarchive refuses it too.
            if (!first && EndsCleanly(bytes, next)) return Pass::Done;
            result.notes.push_back({ExtractNote::NotLzh, ""});
            return Pass::CannotDecode;
        }
        // Where this header stands: liblhasa has just read it whole, and nothing past it.
        // (A self-extracting archive has a program before the first one; liblhasa keeps
        // the header's raw bytes only after checking them, so they cannot be searched for.)
        const size_t at = stream.pos >= h->raw_data_len ? stream.pos - h->raw_data_len : 0;
        // liblhasa passes over whatever precedes the first header it recognises, taking it
        // for such a program; so a first header damaged where it names its method would
        // leave an archive of the later files alone. As libarchive does, only a DOS or
        // Windows program ("MZ") may stand before the first header.
        if (first && at != 0 && !bytes.starts_with("MZ")) {
            result.notes.push_back({ExtractNote::NotLzh, ""});
            return Pass::CannotDecode;
        }
        if (!first && at != next) {
            result.notes.push_back({ExtractNote::NotLzh, ""});
            return Pass::CannotDecode;
        }
        first = false;
        next = at + h->raw_data_len + h->compressed_length;

        std::string stored = std::string(h->path ? h->path : "") + (h->filename ? h->filename : "");
        if (std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) == 0) {
            if (h->symlink_target) result.notes.push_back({ExtractNote::Skipped, stored});
            continue;
        }
        Pass stop = Pass::Done;
        auto read = [reader](char* buf, size_t n) -> long { return long(lha_reader_read(reader, buf, n)); };
        const uint16_t crc = h->crc;
        if (!TakeFile(stored, int64_t(h->length), sink, result, stop, read, &crc)) return stop;
    }
}

}  // namespace

std::string EntryBaseName(std::string_view name) {
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        auto b = static_cast<unsigned char>(name[i]);
        if (b == '/' || b == '\\') {
            start = i + 1;
        } else if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < name.size()) {
            // The second byte of a double-byte character, when it can be one: a "/"
            // after a lead byte (liblhasa gives one for a stored "\\" or 0xFF) still
            // separates folders.
            const auto t = static_cast<unsigned char>(name[i + 1]);
            if (t >= 0x40 && t <= 0xFC && t != 0x7F) ++i;
        }
    }
    return std::string(name.substr(start));
}

std::string NoteText(const ExtractNote& note) {
    switch (note.kind) {
    case ExtractNote::Extracted: return note.name + ToSjis(u"  展開");
    case ExtractNote::Skipped: return ToSjis(u"展開しません (通常のファイルではありません): ") + note.name;
    case ExtractNote::Refused: return ToSjis(u"展開しません (書庫の外を指す名前): ") + note.name;
    case ExtractNote::TooLarge: return ToSjis(u"展開しません (大きすぎます): ") + note.name;
    case ExtractNote::Damaged:
        return note.name + ToSjis(u"  データが壊れています (CRC エラー、途中で切れている、または知らない圧縮方法)");
    case ExtractNote::NotLzh: return ToSjis(u"LZH 書庫として読めません");
    case ExtractNote::WriteFailed: return note.name + ToSjis(u"  書き込みできません");
    }
    return {};
}

ExtractResult DecodeArchive(std::string_view archive, ExtractSink& sink, LzhDecoder decoder) {
    ExtractResult result;
    Pass pass = Pass::CannotDecode;
    if (decoder != LzhDecoder::Lhasa) {
        result.decodedBy = LzhDecoder::Libarchive;
        pass = DecodeWithLibarchive(archive, sink, result);
    }
    if (pass == Pass::CannotDecode && decoder != LzhDecoder::Libarchive) {
        // What libarchive gave so far is dropped: liblhasa starts from the first file.
        sink.discard();
        result = ExtractResult();
        result.decodedBy = LzhDecoder::Lhasa;
        pass = DecodeWithLhasa(archive, sink, result);
    }
    if (pass != Pass::Done) {
        sink.discard();
        for (auto it = result.notes.begin(); it != result.notes.end();)
            it = it->kind == ExtractNote::Extracted ? result.notes.erase(it) : it + 1;
        result.code = pass == Pass::WriteFailed ? kUnlhaWriteFailed : kUnlhaArchiveDamaged;
    }
    return result;
}

MappedFile::MappedFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        opened_ = true;
        if (st.st_size > 0) {
            void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p == MAP_FAILED) {
                opened_ = false;
            } else {
                data_ = p;
                size_ = size_t(st.st_size);
            }
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (data_) munmap(data_, size_);
}

namespace {

// Keeps the two data files of a meeting in memory, in the strings of `files`, whose
// room is kept from one meeting to the next.
class MeetingSink : public ExtractSink {
public:
    explicit MeetingSink(MeetingFiles& files) : files_(files) {}
    bool wants(const std::string& base) override { return slot(base) != nullptr; }
    bool begin(const std::string& base) override {
        current_ = slot(base);
        if (current_) {
            current_->clear();
            has(current_) = false;
        }
        return current_ != nullptr;
    }
    void expect(int64_t announcedSize) override {
        // Room for the whole file at once, rather than growing it step by step with a copy
        // each time; a header's claim beyond a few megabytes is not taken on trust. The
        // room is rounded up, so that the next meeting's file of about the same size fits
        // in it as well: a batch then makes room once, not once more for each file a little
        // larger than the last. Room never written costs no memory.
        constexpr int64_t kTrusted = 4 * 1024 * 1024, kStep = 256 * 1024;
        const int64_t room = (std::min(announcedSize, kTrusted) + kStep - 1) / kStep * kStep;
        if (size_t(room) > current_->capacity()) current_->reserve(size_t(room));
    }
    bool write(const char* data, size_t size) override {
        current_->append(data, size);
        return true;
    }
    bool end(bool keep) override {
        if (current_) {
            if (keep) has(current_) = true;
            else current_->clear();
        }
        current_ = nullptr;
        return true;
    }
    void discard() override {
        files_.raceCard.clear();
        files_.horses.clear();
        files_.hasRaceCard = files_.hasHorses = false;
        current_ = nullptr;
    }

private:
    std::string* slot(const std::string& base) {
        if (strcasecmp(base.c_str(), kRaceCardFile) == 0) return &files_.raceCard;
        if (strcasecmp(base.c_str(), kHorseFile) == 0) return &files_.horses;
        return nullptr;
    }
    bool& has(const std::string* slot) { return slot == &files_.raceCard ? files_.hasRaceCard : files_.hasHorses; }
    MeetingFiles& files_;
    std::string* current_ = nullptr;
};

}  // namespace

ExtractResult ExtractMeetingFiles(const std::string& archivePath, MeetingFiles& files, LzhDecoder decoder) {
    MeetingSink sink(files);
    sink.discard();
    // Read into room kept from one meeting to the next rather than mapped: unmapping a file
    // in a process with several threads stops every other thread's processor for a moment.
    if (ReadFileBytes(archivePath, files.archive) != FileStatus::Ok) {
        ExtractResult missing;
        missing.code = kUnlhaArchiveMissing;
        return missing;
    }
    return DecodeArchive(files.archive, sink, decoder);
}

}  // namespace zenk
