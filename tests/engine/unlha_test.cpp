/*
 * Tests the LZH extraction layer in three ways. The first is the Unlha entry point, which parses
 * an "e" command line, extracts into a folder and writes a Shift_JIS report into a caller-sized
 * buffer. The second is the UnLha wrapper, which calls an entry point through a function pointer
 * and converts its report and result. The third is DecodeArchive, which decodes archive bytes into
 * an ExtractSink with libarchive first and liblhasa for what libarchive cannot read. Fixture
 * archives under ZENK_FIXTURES cover every method and header level, damage, hostile names, links
 * and oversized entries. Each test checks both the result code and the exact set of files left
 * behind.
 */
#include "folder/unlha.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "text/text.h"

namespace fs = std::filesystem;
using namespace zenk;

namespace {

// Ends with a slash. Fixture names are appended with or without ".lzh", since the command line
// adds the extension itself.
const std::string kLzh = std::string(ZENK_FIXTURES) + "/lzh/";

// mkdtemp replaces the XXXXXX in the template with a unique name and creates the folder.
// remove_all deletes the folder with its contents when the test ends.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "unlha-test-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
    std::string str() const { return path.string(); }
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Every name in the folder, dot files (temporary files) included.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The contents the fixture script packed.
std::string CardContent() {
    std::string s;
    char line[64];
    // 400 lines of about 33 bytes each, enough for the compressing methods to have real work to
    // do.
    for (int i = 1; i <= 400; ++i) {
        std::snprintf(line, sizeof line, "%04d RACE %02d HORSE %02d TIME %d.%d\n", i, i % 12 + 1,
                      i % 18 + 1, 60 + i % 90, i % 10);
        s += line;
    }
    return s;
}
const std::string kHorsesContent = "one\ntwo\nthree\n";

// Quotes a path so that names with spaces, such as "Jra Data", stay a single argument.
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Passes a 2048-byte buffer of spaces but declares a size one less, 2047, as the UnLha wrapper
// does. The report must be NUL-terminated inside the declared size, or the test fails.
int RunUnlha(const std::string& cmd, std::string* output = nullptr) {
    std::vector<char> out(2048, ' ');
    int r = Unlha(cmd.c_str(), out.data(), uint32_t(out.size() - 1));
    size_t end = strnlen(out.data(), out.size() - 1);
    EXPECT_LT(end, out.size() - 1) << "output not terminated within its size: " << cmd;
    if (output) *output = std::string(out.data(), end);
    return r;
}

}  // namespace

TEST(Unlha, ExtractsEveryMethodAndHeaderLevelUnderTheStoredNames) {
    // Covers methods lh0 to lh7 and header levels 0 to 2. Every fixture holds the same two files,
    // which must come out byte for byte under their stored letter case.
    for (const char* name : {"lh0_l0", "lh5_l0", "lh5_l1", "lh5_l2", "lh6_l1", "lh7_l2"}) {
        TempDir dest;
        std::string out;
        int r = RunUnlha("e -cmn " + Quote(kLzh + name) + " " + Quote(dest.str() + "/"), &out);
        EXPECT_EQ(r, kUnlhaOk) << name << ": " << out;
        EXPECT_EQ(Names(dest.path), (std::set<std::string>{"Card.DAT", "horses.dat"})) << name;
        EXPECT_EQ(ReadFile(dest.path / "Card.DAT"), CardContent()) << name;
        EXPECT_EQ(ReadFile(dest.path / "horses.dat"), kHorsesContent) << name;
    }
}

TEST(Unlha, FindsTheArchiveAsTheCommandLineNamesIt) {
    TempDir tmp;
    fs::create_directories(tmp.path / "Jra Data");
    fs::create_directories(tmp.path / "app folder");
    fs::copy_file(kLzh + "lh5_l1.lzh", tmp.path / "Jra Data" / "9805175.lzh");
    fs::copy_file(kLzh + "lh5_l2.lzh", tmp.path / "Jra Data" / "9805165.LZH");
    std::string jra = tmp.str() + "/Jra Data/", app = tmp.str() + "/app folder";
    struct Case { std::string cmd; };
    // The archive name may lack its extension, which is found as .lzh or as .LZH. The options may
    // be "-cmn" or "-c -m", the separators spaces or a tab, and the command a capital E. The
    // destination may lack its trailing slash, and a trailing *.DAT pattern may follow.
    for (const Case& c : std::vector<Case>{
             {"e -cmn " + Quote(jra + "9805175") + " " + Quote(app + "/")},     // ".lzh" added
             {"e " + Quote(jra + "9805175.lzh") + " " + Quote(app + "/")},
             {"E -c -m  " + Quote(jra + "9805175") + "\t" + Quote(app)},        // folder, no '/'
             {"e -cmn " + Quote(jra + "9805165") + " " + Quote(app + "/")},     // stored as .LZH
             {"e -cmn " + Quote(jra + "9805175") + " " + Quote(app + "/") + " *.DAT"},
         }) {
        // Empties the destination so that each command must produce Card.DAT itself.
        fs::remove_all(app);
        fs::create_directories(app);
        std::string out;
        EXPECT_EQ(RunUnlha(c.cmd, &out), kUnlhaOk) << c.cmd << ": " << out;
        EXPECT_EQ(ReadFile(fs::path(app) / "Card.DAT"), CardContent()) << c.cmd;
    }
    // A name pattern limits what comes out, without regard to letter case.
    EXPECT_EQ(Names(app), (std::set<std::string>{"Card.DAT", "horses.dat"}));
    fs::remove_all(app);
    fs::create_directories(app);
    // The lower-case pattern card.* matches Card.DAT only, so horses.dat stays in the archive.
    EXPECT_EQ(RunUnlha("e " + Quote(jra + "9805175") + " " + Quote(app + "/") + " card.*"), kUnlhaOk);
    EXPECT_EQ(Names(app), (std::set<std::string>{"Card.DAT"}));
}

// An existing HORSES.DAT is overwritten in place and keeps its name. No second file named
// horses.dat appears beside it.
TEST(Unlha, OverwritesAFileStoredInAnotherLetterCase) {
    TempDir dest;
    WriteFile(dest.path / "HORSES.DAT", "stale data of the last run");
    ASSERT_EQ(RunUnlha("e " + Quote(kLzh + "lh5_l2") + " " + Quote(dest.str() + "/")), kUnlhaOk);
    EXPECT_EQ(Names(dest.path), (std::set<std::string>{"Card.DAT", "HORSES.DAT"}));
    EXPECT_EQ(ReadFile(dest.path / "HORSES.DAT"), kHorsesContent);
}

TEST(Unlha, FailuresHaveTheirOwnResults) {
    TempDir tmp;
    std::string dest = tmp.str() + "/";
    struct Case { std::string cmd; int want; };
    // Each failure has its own code: a missing archive, an unwritable destination with or without
    // a slash, an empty or blank command, missing arguments, an empty archive name, an unknown
    // command letter and an unclosed quote.
    for (const Case& c : std::vector<Case>{
             {"e -cmn " + Quote(tmp.str() + "/missing") + " " + Quote(dest), kUnlhaArchiveMissing},
             {"e " + Quote(kLzh + "lh5_l1") + " " + Quote(tmp.str() + "/no such folder/"),
              kUnlhaWriteFailed},
             {"e " + Quote(kLzh + "lh5_l1") + " " + Quote(tmp.str() + "/no such folder"),
              kUnlhaWriteFailed},
             {"", kUnlhaBadCommand},
             {"   ", kUnlhaBadCommand},
             {"e -cmn", kUnlhaBadCommand},
             {"e \"\" " + Quote(dest), kUnlhaBadCommand},
             {"x " + Quote(kLzh + "lh5_l1") + " " + Quote(dest), kUnlhaBadCommand},
             {"e \"" + kLzh + "lh5_l1 " + Quote(dest), kUnlhaBadCommand},   // open quote
         }) {
        std::string out;
        EXPECT_EQ(RunUnlha(c.cmd, &out), c.want) << c.cmd;
        // Every failure still writes a report.
        EXPECT_FALSE(out.empty()) << c.cmd;
    }
    // No failing case creates anything, not even the missing destination folder.
    EXPECT_TRUE(Names(tmp.path).empty());
    // A null command is rejected even with a null buffer and size 0.
    EXPECT_EQ(Unlha(nullptr, nullptr, 0), kUnlhaBadCommand);
}

TEST(Unlha, ADamagedArchiveLeavesNoFileAndKeepsTheOldOnes) {
    // Before the failure is reported, the first file of each archive was decoded. Nothing may
    // reach the destination all the same: no new file, no temporary file, and the old horses.dat
    // untouched.
    for (const char* name : {"crc_lh0", "crc_lh5", "truncated", "not_lzh"}) {
        TempDir dest;
        // The second file of each broken archive is the damaged one; an old copy stays.
        WriteFile(dest.path / "horses.dat", "old");
        std::string out;
        EXPECT_EQ(RunUnlha("e -cmn " + Quote(kLzh + name) + " " + Quote(dest.str() + "/"), &out),
                  kUnlhaArchiveDamaged)
            << name;
        EXPECT_EQ(Names(dest.path), (std::set<std::string>{"horses.dat"})) << name << ": " << out;
        EXPECT_EQ(ReadFile(dest.path / "horses.dat"), "old") << name;
    }
}

TEST(Unlha, TakesBaseNamesSoNothingIsWrittenOutsideTheDestination) {
    // Entries named "../EVIL.TXT", "/tmp/zenk-fixture-abs/ABS.TXT", "dir\sub\PATH.TXT",
    // "\LEAD.TXT": each comes out under its base name, in the destination.
    struct Case { const char* name; std::set<std::string> want; };
    // Every entry must land directly in a/b under its base name. Nothing may appear in a, and
    // nothing at the absolute path.
    for (const Case& c : std::vector<Case>{
             {"hostile_l0", {"SAFE.TXT", "EVIL.TXT", "ABS.TXT"}},
             {"hostile_l2", {"SAFE.TXT", "EVIL.TXT", "ABS.TXT"}},
             {"paths_l0", {"Card.DAT", "PATH.TXT", "LEAD.TXT"}},
             {"paths_l1", {"Card.DAT", "PATH.TXT", "LEAD.TXT"}},
         }) {
        TempDir tmp;
        fs::path dest = tmp.path / "a" / "b";
        fs::create_directories(dest);
        std::string out;
        EXPECT_EQ(RunUnlha("e " + Quote(kLzh + c.name) + " " + Quote(dest.string() + "/"), &out), kUnlhaOk)
            << c.name << ": " << out;
        EXPECT_EQ(Names(dest), c.want) << c.name << ": " << out;
        EXPECT_EQ(Names(tmp.path / "a"), (std::set<std::string>{"b"})) << c.name;
        EXPECT_FALSE(fs::exists("/tmp/zenk-fixture-abs")) << c.name;
    }
}

// A base name of ".." is refused while the other entries still come out. The whole command then
// returns kUnlhaEntryRefused, and the report carries the refusal text.
TEST(Unlha, RefusesOnlyBaseNamesThatWouldLeaveTheDestination) {
    // "..", "a\.." and SAFE.TXT: the two are refused, the third comes out.
    TempDir tmp;
    fs::path dest = tmp.path / "a" / "b";
    fs::create_directories(dest);
    std::string out;
    EXPECT_EQ(RunUnlha("e " + Quote(kLzh + "dots_l0") + " " + Quote(dest.string() + "/"), &out),
              kUnlhaEntryRefused);
    EXPECT_EQ(Names(dest), (std::set<std::string>{"SAFE.TXT"})) << out;
    EXPECT_EQ(Names(tmp.path / "a"), (std::set<std::string>{"b"}));
    EXPECT_NE(out.find(ToSjis(u"書庫の外を指す名前")), std::string::npos) << out;
}

// A link entry is skipped, and no folder is created. Whatever remains is a regular file.
TEST(Unlha, SkipsLinksAndMakesNoFolders) {
    // A symbolic link entry beside two data files, from the hardening fixtures.
    TempDir dest;
    std::string out;
    EXPECT_EQ(RunUnlha("e " + Quote(std::string(ZENK_FIXTURES) + "/hardening/link.lzh") + " " +
                           Quote(dest.str() + "/"),
                       &out),
              kUnlhaOk)
        << out;
    for (const auto& e : fs::directory_iterator(dest.path))
        EXPECT_TRUE(e.is_regular_file() && !e.is_symlink()) << e.path();
}

// An entry too large to be meeting data is refused, and no file is written.
TEST(Unlha, RefusesAnEntryLargerThanAMeetingCouldBe) {
    TempDir dest;
    std::string out;
    EXPECT_EQ(RunUnlha("e " + Quote(kLzh + "huge_l0") + " " + Quote(dest.str() + "/"), &out),
              kUnlhaEntryRefused);
    EXPECT_TRUE(Names(dest.path).empty()) << out;
}

// The report for a missing archive is rerun for every buffer size from 0 to two bytes past the
// full report. No byte at or after the size may change. The text must be terminated inside the
// size and must be a prefix of the full report. It may be at most one byte shorter than what fits,
// and only so that a double-byte character is never split, which the Shift_JIS round trip checks.
TEST(Unlha, NeverWritesPastTheOutputSize) {
    TempDir tmp;
    // The report holds Japanese text, so cuts fall on double-byte characters too.
    std::string cmd = "e " + Quote(tmp.str() + "/missing") + " " + Quote(tmp.str() + "/");
    std::string full;
    RunUnlha(cmd, &full);
    ASSERT_GT(full.size(), 20u);
    for (uint32_t size = 0; size <= full.size() + 2; ++size) {
        std::vector<char> buf(full.size() + 16, 'X');
        Unlha(cmd.c_str(), buf.data(), size);
        for (size_t i = size; i < buf.size(); ++i) ASSERT_EQ(buf[i], 'X') << "size " << size;
        // With size 0, nothing is written at all, not even a terminator.
        if (size == 0) continue;
        std::string got(buf.data(), strnlen(buf.data(), size));
        ASSERT_LT(got.size(), size) << "size " << size << ": not terminated";
        EXPECT_EQ(full.substr(0, got.size()), got) << "size " << size;
        size_t fits = std::min<size_t>(size - 1, full.size());
        EXPECT_GE(got.size() + 1, fits) << "size " << size << ": cut too short";
        EXPECT_EQ(ToSjis(FromSjis(got)), got) << "size " << size << ": split character";
    }
}

// ---- UnLha -------------------------------------------------------------------------------

namespace {

// Records what the wrapper passed and scripts what the fake entry point returns. It is a global
// because the entry point is a plain function pointer that takes no context.
struct FakeCall {
    std::string output;
    int result = 0;
    std::string seenCmd;
    uint32_t seenSize = 0;
    bool bufferWasSpaces = false;
};
FakeCall fake;

int FakeUnlha(const char* cmd, char* out, uint32_t size) {
    fake.seenCmd = cmd;
    fake.seenSize = size;
    // The wrapper must hand over size + 1 bytes of spaces, one more than the size it declares.
    fake.bufferWasSpaces = std::string(out, size + 1) == std::string(size + 1, ' ');
    // Copies the scripted report including its terminator. The scripted outputs are far shorter
    // than the buffer.
    std::memcpy(out, fake.output.c_str(), fake.output.size() + 1);
    return fake.result;
}

int ThrowingUnlha(const char*, char*, uint32_t) { throw std::runtime_error("gone"); }

}  // namespace

TEST(UnLhaExecuteCmd, KeepsTheResultAndEndsOutputLinesWithCrLf) {
    struct Case { std::string output; int result; std::u16string message; int16_t lastError; };
    // LF becomes CR LF, and Shift_JIS bytes are decoded. The result is kept as a 16-bit LastError,
    // so 0x8005 comes back negative. A result that does not fit, 0x10000, becomes -1, so it can
    // never read as 0, which means success. An empty report still replaces the old Message.
    for (const Case& c : std::vector<Case>{
             {"", 0, u"", 0},
             {"ok", 0, u"ok", 0},
             {"line1\nline2", 5, u"line1\r\nline2", 5},
             {"a\n\nb\n", -1, u"a\r\n\r\nb\r\n", -1},
             {"\x93\x8c\x8b\x9e", 0x8005, u"東京", int16_t(0x8005)},   // Shift_JIS, 16-bit code
             {"", 0x10000, u"", -1},                                  // never read as success
         }) {
        fake = FakeCall();
        fake.output = c.output;
        fake.result = c.result;
        UnLha u(&FakeUnlha);
        u.Message = u"from before";
        u.ExecuteCmd(u"e -cmn \"/東京/JraData/9805175\" \"/東京/\"");
        EXPECT_EQ(u.Message, c.message) << c.output;
        EXPECT_EQ(u.LastError, c.lastError) << c.output;
    }
    // These checks hold the values seen on the last call. The command reaches the entry point as
    // Shift_JIS, with size 2047 and a buffer filled with spaces.
    EXPECT_EQ(fake.seenCmd, ToSjis(u"e -cmn \"/東京/JraData/9805175\" \"/東京/\""));
    EXPECT_EQ(fake.seenSize, 2047u);
    EXPECT_TRUE(fake.bufferWasSpaces);
}

TEST(UnLhaExecuteCmd, AnEntryPointThatCannotBeCalledIsNoSuccess) {
    // A null entry point and one that throws both leave kUnlhaNotCalled rather than any code the
    // entry point could return.
    for (UnlhaEntry entry : {UnlhaEntry(nullptr), UnlhaEntry(&ThrowingUnlha)}) {
        UnLha u(entry);
        u.ExecuteCmd(u"e x y/");
        EXPECT_EQ(u.LastError, kUnlhaNotCalled);
    }
}

// A default-constructed UnLha uses the real Unlha. Its report names the extracted files and ends
// its lines with CR LF.
TEST(UnLhaExecuteCmd, ExtractsThroughTheRealEntryPoint) {
    TempDir dest;
    UnLha u;
    u.ExecuteCmd(FromUtf8("e -cmn \"" + kLzh + "lh6_l1\" \"" + dest.str() + "/\""));
    EXPECT_EQ(u.LastError, 0) << ToUtf8(u.Message);
    EXPECT_NE(u.Message.find(u"Card.DAT"), std::u16string::npos);
    EXPECT_NE(u.Message.find(u"\r\n"), std::u16string::npos);
    EXPECT_EQ(ReadFile(dest.path / "horses.dat"), kHorsesContent);
}

// ---- DecodeArchive: the decoding both the command line and a run use ----------------------

namespace {

// Keeps every file in memory, by base name, and in the order kept: a file handed on twice
// shows twice in `kept`.
class MemorySink : public ExtractSink {
public:
    // Holds the last content kept under each name.
    std::map<std::string, std::string> files;
    // Holds every keep in order, so a file handed on twice appears twice here.
    std::vector<std::pair<std::string, std::string>> kept;
    bool wants(const std::string&) override { return true; }
    bool begin(const std::string& base) override {
        name_ = base;
        bytes_.clear();
        return true;
    }
    bool write(const char* data, size_t size) override {
        bytes_.append(data, size);
        return true;
    }
    // Keeps the content only when keep is true. A file ended without keeping is dropped.
    bool end(bool keep) override {
        if (keep) {
            files[name_] = bytes_;
            kept.emplace_back(name_, bytes_);
        }
        return true;
    }
    // Forgets every file kept so far, both by name and in order.
    void discard() override {
        files.clear();
        kept.clear();
    }

private:
    std::string name_, bytes_;
};

std::string Lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for Shift_JIS bytes above 0x7F.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The files of a folder by lower-case name: Debian's lha writes the names of an MS-DOS
// archive stored in capitals in lower case, the archive layer as stored.
std::map<std::string, std::string> FilesByLowerName(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::directory_iterator(dir)) files[Lower(e.path().filename().string())] = ReadFile(e.path());
    return files;
}

struct Decoded {
    ExtractResult result;
    std::map<std::string, std::string> files;   // by lower-case name
};

// Reads the whole archive and decodes it in memory. The files are re-keyed by lower-case name so
// they can be compared with lha's output.
Decoded Decode(const std::string& archive, LzhDecoder decoder = LzhDecoder::Auto) {
    MemorySink sink;
    std::string bytes = ReadFile(archive);
    Decoded d;
    d.result = DecodeArchive(bytes, sink, decoder);
    for (auto& [name, data] : sink.files) d.files[Lower(name)] = data;
    return d;
}

}  // namespace

TEST(DecodeArchive, EveryFixtureComesOutAsDebiansLhaExtractsIt) {
    // tools/make-fixtures.sh put what Debian's lha extracts from each archive beside it,
    // and NAME.failed where lha failed on it.
    int compared = 0;
    // Each folder under expected holds lha's output for the archive of the same name.
    for (auto& e : fs::directory_iterator(kLzh + "expected")) {
        if (!e.is_directory()) continue;
        const std::string name = e.path().filename().string();
        const bool lhaFailed = fs::exists(kLzh + "expected/" + name + ".failed");
        const auto want = FilesByLowerName(e.path());
        // In memory, and through the command line into a folder.
        Decoded got = Decode(kLzh + name + ".lzh");
        TempDir dest;
        int code = RunUnlha("e " + Quote(kLzh + name) + " " + Quote(dest.str() + "/"));
        // Extracting into a folder through the command line must give the same files and the same
        // code as decoding in memory.
        EXPECT_EQ(FilesByLowerName(dest.path), got.files) << name;
        EXPECT_EQ(code, got.result.code) << name;
        if (lhaFailed) {
            // lha refuses these too (a name that leaves the destination; lh2 and lh3 as
            // jLHA writes them): whatever came out is what lha gave.
            EXPECT_NE(got.result.code, kUnlhaOk) << name;
            // want.at throws for a file lha did not give, so an extra file fails the test.
            for (auto& [file, bytes] : got.files) EXPECT_EQ(want.at(file), bytes) << name << ": " << file;
        } else {
            EXPECT_EQ(got.result.code, kUnlhaOk) << name;
            EXPECT_EQ(got.files, want) << name;
        }
        ++compared;
    }
    // At least 40 fixtures must be compared, so an empty or missing expected folder cannot pass.
    EXPECT_GE(compared, 40);
}

TEST(DecodeArchive, LibarchiveFirstAndLiblhasaForWhatItCannotRead) {
    struct Case { const char* name; LzhDecoder by; };
    // Fixes which decoder served each method. libarchive reads lh0, lh5, lh6, lh7 and the stored
    // lz4, and liblhasa takes lh1, lh4, lzs and lz5.
    for (const Case& c : std::vector<Case>{
             {"m_lh0_l0", LzhDecoder::Libarchive}, {"m_lh5_l1", LzhDecoder::Libarchive},
             {"m_lh6_l2", LzhDecoder::Libarchive}, {"m_lh7_l0", LzhDecoder::Libarchive},
             {"m_lh1_l0", LzhDecoder::Lhasa},      {"m_lh4_l1", LzhDecoder::Lhasa},
             {"m_lzs_l2", LzhDecoder::Lhasa},      {"m_lz5_l0", LzhDecoder::Lhasa},
             {"m_lz4_l0", LzhDecoder::Libarchive},   // stored data, which libarchive reads
         }) {
        Decoded d = Decode(kLzh + c.name + ".lzh");
        EXPECT_EQ(d.result.code, kUnlhaOk) << c.name;
        EXPECT_EQ(d.result.decodedBy, c.by) << c.name;
        EXPECT_EQ(d.files["card.dat"], CardContent()) << c.name;
    }
}

TEST(DecodeArchive, EachDecoderAloneGivesTheSameFilesAndRefusesTheSameDamage) {
    // Forcing either decoder alone must give the same files, including the reduced base names of
    // paths_l0 and hostile_l2.
    for (const char* name : {"lh0_l0", "lh5_l0", "lh5_l1", "lh5_l2", "lh6_l1", "lh7_l2", "paths_l0", "hostile_l2"}) {
        Decoded a = Decode(kLzh + name + ".lzh", LzhDecoder::Libarchive);
        Decoded b = Decode(kLzh + name + ".lzh", LzhDecoder::Lhasa);
        EXPECT_EQ(a.result.code, kUnlhaOk) << name;
        EXPECT_EQ(b.result.code, kUnlhaOk) << name;
        EXPECT_EQ(a.files, b.files) << name;
    }
    for (const char* name : {"crc_lh0", "crc_lh5", "truncated", "not_lzh"}) {
        // Every damaged fixture is refused by each decoder choice, with nothing kept.
        for (LzhDecoder decoder : {LzhDecoder::Auto, LzhDecoder::Libarchive, LzhDecoder::Lhasa}) {
            Decoded d = Decode(kLzh + name + ".lzh", decoder);
            EXPECT_EQ(d.result.code, kUnlhaArchiveDamaged) << name << " decoder " << int(decoder);
            EXPECT_TRUE(d.files.empty()) << name << " decoder " << int(decoder);
        }
    }
    // An archive of nothing, or of the end-of-archive byte alone, is no archive.
    for (std::string bytes : {std::string(), std::string(1, '\0')}) {
        MemorySink sink;
        // A single NUL byte counts as damage, the same as no bytes at all.
        EXPECT_EQ(DecodeArchive(bytes, sink).code, kUnlhaArchiveDamaged) << bytes.size();
    }
}

TEST(EntryBaseName, TakesWhatFollowsTheLastSlashOrBackslash) {
    struct Case { std::string stored, base; };
    // Only a slash or backslash that stands alone as a character separates. In 表, 0x5C is the
    // second byte of a Shift_JIS character, so it is no separator. A slash after the lead byte
    // 0x8E still separates, because no double-byte character ends in "/". "dir/" has an empty base
    // name.
    for (const Case& c : std::vector<Case>{
             {"JRA#DEN1.DAT", "JRA#DEN1.DAT"},
             {"dir/sub/A.TXT", "A.TXT"},
             {"dir\\sub\\A.TXT", "A.TXT"},
             {"\\LEAD.TXT", "LEAD.TXT"},
             {"/tmp/x/ABS.TXT", "ABS.TXT"},
             {"..\\EVIL.TXT", "EVIL.TXT"},
             {"a\\..", ".."},
             {"dir/", ""},
             {"C:\\DATA\\A.TXT", "A.TXT"},
             {ToSjis(u"競馬\\表.DAT"), ToSjis(u"表.DAT")},   // 表 is 0x95 0x5C
             {"a\x8e/EVIL.TXT", "EVIL.TXT"},                   // no character ends in "/"
             {"a\x8e/..", ".."},
         })
        EXPECT_EQ(EntryBaseName(c.stored), c.base) << c.stored;
}

// ---- Both decoders in one archive ----------------------------------------------------------

namespace {

// Names of the files the notes report as extracted, in report order.
std::vector<std::string> Extracted(const ExtractResult& r) {
    std::vector<std::string> names;
    for (const ExtractNote& n : r.notes)
        if (n.kind == ExtractNote::Extracted) names.push_back(n.name);
    return names;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one byte after each match, so overlapping occurrences are counted too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// mixed_lh0_lh1 holds JRA#UMAJ.DAT stored, which libarchive hands on, then JRA#DEN1.DAT in
// -lh1-, which it cannot decode: liblhasa starts again from the first file, and what
// libarchive gave must not come out a second time.
TEST(DecodeArchive, LiblhasaTakesOverAfterLibarchiveHandedOnTheFirstFile) {
    const std::string bytes = ReadFile(kLzh + "mixed_lh0_lh1.lzh");
    // Bytes 2 to 6 of the first header hold the method name, so these asserts stop the test when
    // the fixture no longer matches its description.
    ASSERT_EQ(bytes.substr(2, 5), "-lh0-") << "the fixture's first file is no longer stored";
    ASSERT_NE(bytes.find("-lh1-"), std::string::npos) << "the fixture's second file is no longer -lh1-";
    const std::vector<std::string> both = {"JRA#UMAJ.DAT", "JRA#DEN1.DAT"};

    MemorySink sink;
    ExtractResult r = DecodeArchive(bytes, sink);
    EXPECT_EQ(r.code, kUnlhaOk);
    EXPECT_EQ(r.decodedBy, LzhDecoder::Lhasa);
    EXPECT_EQ(Extracted(r), both);
    using Kept = std::vector<std::pair<std::string, std::string>>;
    // Each file is kept exactly once and in archive order, even though libarchive had already
    // handed on JRA#UMAJ.DAT before liblhasa started again.
    EXPECT_EQ(sink.kept, (Kept{{"JRA#UMAJ.DAT", kHorsesContent}, {"JRA#DEN1.DAT", CardContent()}}));

    // A prediction run's files in memory.
    MeetingFiles files;
    // ExtractMeetingFiles is the in-memory path of a prediction run. Its expectations show
    // JRA#UMAJ.DAT arriving as horses and JRA#DEN1.DAT as the race card.
    r = ExtractMeetingFiles(kLzh + "mixed_lh0_lh1.lzh", files);
    EXPECT_EQ(r.code, kUnlhaOk);
    EXPECT_EQ(Extracted(r), both);
    EXPECT_TRUE(files.hasHorses && files.hasRaceCard);
    EXPECT_EQ(files.horses, kHorsesContent);
    EXPECT_EQ(files.raceCard, CardContent());

    // The archive command, into a folder: each file once, under its name, no temporary left.
    TempDir dest;
    std::string out;
    EXPECT_EQ(RunUnlha("e " + Quote(kLzh + "mixed_lh0_lh1") + " " + Quote(dest.str() + "/"), &out), kUnlhaOk) << out;
    EXPECT_EQ(Names(dest.path), (std::set<std::string>{"JRA#DEN1.DAT", "JRA#UMAJ.DAT"}));
    EXPECT_EQ(ReadFile(dest.path / "JRA#UMAJ.DAT"), kHorsesContent);
    EXPECT_EQ(ReadFile(dest.path / "JRA#DEN1.DAT"), CardContent());
    // The report names each file once, so the file libarchive handed on is not reported again.
    for (const std::string& name : both) EXPECT_EQ(Count(out, name), 1u) << name << " in: " << out;
}

// crc_mixed: the same archive with a byte of the -lh1- data flipped. libarchive hands on
// the stored file and gives up; liblhasa decodes the second file to the wrong bytes, which
// only its CRC tells.
TEST(DecodeArchive, ADamagedFileAfterTheTakeOverIsDamageAndNothingComesOut) {
    const std::string bytes = ReadFile(kLzh + "crc_mixed.lzh");
    MemorySink sink;
    ExtractResult r = DecodeArchive(bytes, sink);
    EXPECT_EQ(r.code, kUnlhaArchiveDamaged);
    EXPECT_EQ(r.decodedBy, LzhDecoder::Lhasa);
    // Although libarchive had handed on the stored file, nothing is kept, and the only note is the
    // damage to JRA#DEN1.DAT.
    EXPECT_TRUE(sink.kept.empty());
    EXPECT_TRUE(Extracted(r).empty());
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0].kind, ExtractNote::Damaged);
    EXPECT_EQ(r.notes[0].name, "JRA#DEN1.DAT");

    MeetingFiles files;
    EXPECT_EQ(ExtractMeetingFiles(kLzh + "crc_mixed.lzh", files).code, kUnlhaArchiveDamaged);
    EXPECT_FALSE(files.hasHorses || files.hasRaceCard);
    EXPECT_TRUE(files.horses.empty() && files.raceCard.empty());

    TempDir dest;
    // The old JRA#UMAJ.DAT must survive, even though the new one was decoded before the damage was
    // found.
    WriteFile(dest.path / "JRA#UMAJ.DAT", "old");
    std::string out;
    EXPECT_EQ(RunUnlha("e " + Quote(kLzh + "crc_mixed") + " " + Quote(dest.str() + "/"), &out), kUnlhaArchiveDamaged);
    EXPECT_EQ(Names(dest.path), std::set<std::string>{"JRA#UMAJ.DAT"}) << out;
    EXPECT_EQ(ReadFile(dest.path / "JRA#UMAJ.DAT"), "old");
    // The report must hold no 展開 line, so no file is reported as extracted.
    EXPECT_EQ(Count(out, ToSjis(u"展開\n")), 0u) << out;
}

// liblhasa passes over bytes before the first header it recognises, as the program of a
// self-extracting archive. A first header damaged in its method name is such a header it
// does not recognise: the archive is damaged, not one of the files after it.
TEST(DecodeArchive, AFirstHeaderDamagedInItsMethodIsDamageNotAShorterArchive) {
    const std::string good = ReadFile(kLzh + "m_lh1_l0.lzh");   // Card.DAT in -lh1-, horses.dat stored
    struct Case { std::string bytes, what; int want; };
    std::vector<Case> cases;
    // Flips every byte of "-lh1-" except the digit at offset 5, one byte per case.
    for (size_t at : {2, 3, 4, 6}) {   // "-lh1-": all but the digit
        std::string b = good;
        b[at] = char(b[at] ^ 0xFF);
        cases.push_back({b, "method byte " + std::to_string(at), kUnlhaArchiveDamaged});
    }
    // 300 bytes of text before a valid archive count as damage. The same bytes after "MZ" are
    // passed over as a self-extracting program, and both files come out.
    cases.push_back({std::string(300, 'x') + good, "text before the archive", kUnlhaArchiveDamaged});
    cases.push_back({"MZ" + std::string(300, 'x') + good, "a self-extracting program", kUnlhaOk});
    for (const Case& c : cases) {
        // m_lh1_l0 needs liblhasa, so Auto and a forced Lhasa are both checked.
        for (LzhDecoder decoder : {LzhDecoder::Auto, LzhDecoder::Lhasa}) {
            MemorySink sink;
            ExtractResult r = DecodeArchive(c.bytes, sink, decoder);
            EXPECT_EQ(r.code, c.want) << c.what << ", decoder " << int(decoder);
            if (c.want == kUnlhaOk) EXPECT_EQ(sink.kept.size(), 2u) << c.what;
            else EXPECT_TRUE(sink.kept.empty()) << c.what << ", decoder " << int(decoder);
        }
    }
}
