// Decoding LZH archives: the files of an archive, by base name, handed to a sink that
// keeps them in memory (a prediction run) or writes them to a folder (the archive
// command line). libarchive decodes first; what it cannot open or decode, liblhasa
// decodes instead (lh1 to lh4, lz4, lz5, lzs, pm1, pm2, header dialects libarchive
// refuses).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zenk {

// Result codes of the extraction, shared with the entry point Unlha. 0 means every
// wanted file of the archive came out, intact, under its own base name.
inline constexpr int kUnlhaOk = 0;
inline constexpr int kUnlhaArchiveMissing = 1;     // no archive at that path, or unreadable
inline constexpr int kUnlhaArchiveDamaged = 2;     // CRC error, truncated, not an LZH archive
inline constexpr int kUnlhaWriteFailed = 3;        // destination missing or a file not written
inline constexpr int kUnlhaBadCommand = 4;         // the command line cannot be understood
inline constexpr int kUnlhaEntryRefused = 5;       // an entry whose base name would still leave
                                                   // the destination ("", ".", "..") or one
                                                   // larger than kUnlhaMaxEntryBytes was not
                                                   // extracted; the other files were
inline constexpr int kUnlhaNotCalled = 6;          // ExecuteCmd could not run the entry point

// A meeting's data files are a few hundred kilobytes; anything this large is not one.
inline constexpr int64_t kUnlhaMaxEntryBytes = 64LL * 1024 * 1024;

// Which library decodes. Both follow the same rules for names, links and sizes.
enum class LzhDecoder {
    Auto,         // libarchive, and liblhasa when libarchive cannot open or decode
    Libarchive,   // libarchive only
    Lhasa,        // liblhasa only
};

// Receives the regular files of an archive one after the other. A decoder that gives up
// half-way calls discard(), and the next decoder starts again from the first file.
class ExtractSink {
public:
    virtual ~ExtractSink() = default;
    // Whether the file of this base name (as stored, usually Shift_JIS) is wanted at all;
    // an unwanted file is never decoded.
    virtual bool wants(const std::string& baseName) = 0;
    // One file: begin, its bytes in pieces, end. end(false) drops the file begun (it
    // turned out too large). false from any of them: the file could not be kept (a write
    // failed), which ends the extraction.
    virtual bool begin(const std::string& baseName) = 0;
    // After begin: the size the archive announces for the file, when it gives one. Only a
    // hint (the header may be wrong), to make room once.
    virtual void expect(int64_t /*announcedSize*/) {}
    virtual bool write(const char* data, size_t size) = 0;
    virtual bool end(bool keep) = 0;
    // Drops the file begun and every file kept so far.
    virtual void discard() = 0;
};

// One line of what the extraction did, for the report of the command line and the
// message of a run.
struct ExtractNote {
    enum Kind {
        Extracted,   // a file came out
        Skipped,     // a link or anything else that is not a regular file
        Refused,     // a base name that would leave the destination
        TooLarge,    // larger than kUnlhaMaxEntryBytes
        Damaged,     // this entry's data are damaged (CRC error, truncated, unknown method)
        NotLzh,      // the archive cannot be read as LZH at all
        WriteFailed, // the sink could not keep this file
    };
    Kind kind;
    std::string name;   // the entry's name as stored in the archive
};

struct ExtractResult {
    int code = kUnlhaOk;
    std::vector<ExtractNote> notes;
    LzhDecoder decodedBy = LzhDecoder::Libarchive;   // which library gave the files
};

// Decodes the archive's bytes into the sink. Every regular file is taken by its base
// name (the stored name after its last "/" or "\"); folders, links and anything else are
// skipped. A damaged archive hands on nothing: the sink has been told to discard.
ExtractResult DecodeArchive(std::string_view archive, ExtractSink& sink,
                            LzhDecoder decoder = LzhDecoder::Auto);

// The base name of a stored entry name: what follows the last "/" or "\". A "\" that is
// the second byte of a Shift_JIS character ("表" is 0x95 0x5C) does not count.
std::string EntryBaseName(std::string_view storedName);

// The text of a note as the command line reports it, in Shift_JIS.
std::string NoteText(const ExtractNote& note);

// A file's bytes mapped read-only into memory; empty when the file cannot be opened
// (missing() tells which) or is empty.
class MappedFile {
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    bool opened() const { return opened_; }
    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
    bool opened_ = false;
};

// The two data files of a meeting archive, in memory.
struct MeetingFiles {
    std::string raceCard;   // JRA#DEN1.DAT
    std::string horses;     // JRA#UMAJ.DAT
    bool hasRaceCard = false;
    bool hasHorses = false;
    std::string archive;    // the bytes of the archive they came from
};

// The two data files taken out of every meeting archive, in any letter case.
inline constexpr char kRaceCardFile[] = "JRA#DEN1.DAT";
inline constexpr char kHorseFile[] = "JRA#UMAJ.DAT";

// Takes JRA#DEN1.DAT and JRA#UMAJ.DAT (any letter case) out of the archive at
// `archivePath` into memory; nothing is written anywhere. The code is kUnlhaOk when the
// archive came out whole (one of the files may still be absent from it). The strings of
// `files` keep their room, so a caller that reuses them allocates nothing.
ExtractResult ExtractMeetingFiles(const std::string& archivePath, MeetingFiles& files,
                                  LzhDecoder decoder = LzhDecoder::Auto);

}  // namespace zenk
