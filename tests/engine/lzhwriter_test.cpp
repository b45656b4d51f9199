#include "folder/lzhwriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <lhasa.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "folder/appfolder.h"
#include "folder/extract.h"
#include "temp_tree.h"
#include "text/text.h"

// Debian's lhasa, found by the build; "" when the machine has none.
#ifndef ZENK_LHASA
#define ZENK_LHASA ""
#endif

extern char** environ;

namespace zenk {
namespace {

namespace fs = std::filesystem;

using Temp = testing::TempTree;
using Files = std::vector<std::pair<std::string, std::string>>;   // name, bytes; archive order

constexpr std::time_t kTime = 1767398400;   // 2026-01-03 00:00 UTC

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Bytes of every value, the same on every run.
std::string Binary(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    return out;
}

// A race card line as the meeting files hold them: Shift_JIS text ("表" and "ソ" end in
// 0x5C), CR LF, and the bytes a text reader trips over (0x00, 0x1A, 0xFF).
const std::string kRaceCard = std::string("0526010311") + "\x95\x5c\x83\x5c\x82\xa0" + std::string("\0\x1a\xff", 3) +
                              "\r\n" + "0526010312 " + "\x8b\xa3\x91\x96" + "\r\n";

std::string Archive(const Files& files, std::time_t mtime = kTime) {
    std::vector<LzhMember> members;
    for (const auto& [name, bytes] : files) members.push_back({name, bytes});
    return WriteLzh(members, mtime);
}

struct Case {
    const char* what;
    Files files;
};

std::vector<Case> Cases() {
    return {
        {"a meeting", {{"JRA#DEN1.DAT", kRaceCard}, {"JRA#UMAJ.DAT", Binary(3000, 1)}}},
        {"an empty member", {{"JRA#DEN1.DAT", kRaceCard}, {"EMPTY.DAT", ""}, {"JRA#UMAJ.DAT", "x\r\n"}}},
        {"a member over 64 KiB", {{"JRA#UMAJ.DAT", Binary(200 * 1024 + 7, 2)}, {"JRA#DEN1.DAT", kRaceCard}}},
        // 222 bytes of name make a header of 256 bytes, which gets its padding byte.
        {"a header padded off a multiple of 256", {{std::string(222, 'N'), kRaceCard}, {"B.DAT", "b"}}},
    };
}

// ---- The readers -------------------------------------------------------------------------

// Keeps every file the engine's extraction hands on, in order.
class Collect : public ExtractSink {
public:
    Files files;
    bool wants(const std::string&) override { return true; }
    bool begin(const std::string& name) override {
        files.emplace_back(name, "");
        return true;
    }
    bool write(const char* data, size_t size) override {
        files.back().second.append(data, size);
        return true;
    }
    bool end(bool keep) override {
        if (!keep) files.pop_back();
        return true;
    }
    void discard() override { files.clear(); }
};

// liblhasa's reader over the archive file: every member's data, or with `check` only
// whether its CRC matched ("ok" or "bad" in place of the data), up to the first header it
// cannot read.
struct LhasaRead {
    Files files;
    std::vector<int> levels;
    std::vector<unsigned> times;
};

LhasaRead ReadWithLhasa(const std::string& path, bool check) {
    LhasaRead r;
    LHAInputStream* in = lha_input_stream_from(const_cast<char*>(path.c_str()));
    if (!in) return r;
    LHAReader* reader = lha_reader_new(in);
    while (LHAFileHeader* h = lha_reader_next_file(reader)) {
        r.levels.push_back(h->header_level);
        r.times.push_back(h->timestamp);
        std::string bytes;
        if (check) {
            bytes = lha_reader_check(reader, nullptr, nullptr) ? "ok" : "bad";
        } else {
            char buffer[4096];
            while (size_t n = lha_reader_read(reader, buffer, sizeof buffer)) bytes.append(buffer, n);
        }
        r.files.emplace_back(h->filename ? h->filename : "", bytes);
    }
    lha_reader_free(reader);
    lha_input_stream_free(in);
    return r;
}

// Runs a program with its output into `out`; its exit status, or -1.
int RunTool(std::vector<std::string> args, const fs::path& out) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveLhasa() { return std::strlen(ZENK_LHASA) > 0; }

// ---- WriteLzh ----------------------------------------------------------------------------

TEST(WriteLzh, EveryReaderGetsBackEveryMemberByteForByte) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        Temp t;
        const std::string bytes = Archive(c.files);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), '\0') << "the end-of-archive byte";
        const std::string path = t.make("archive.lzh", bytes);

        // The engine's own extraction, through libarchive.
        Collect sink;
        const ExtractResult r = DecodeArchive(bytes, sink, LzhDecoder::Libarchive);
        EXPECT_EQ(r.code, kUnlhaOk);
        EXPECT_EQ(sink.files, c.files);

        // liblhasa's reader: level-2 headers with the time given, the data, the CRCs.
        const LhasaRead read = ReadWithLhasa(path, false);
        EXPECT_EQ(read.files, c.files);
        EXPECT_EQ(read.levels, std::vector<int>(c.files.size(), 2));
        EXPECT_EQ(read.times, std::vector<unsigned>(c.files.size(), unsigned(kTime)));
        for (const auto& [name, verdict] : ReadWithLhasa(path, true).files) EXPECT_EQ(verdict, "ok") << name;
    }
}

TEST(WriteLzh, DebiansLhasaTestsAndExtractsTheArchive) {
    if (!HaveLhasa()) GTEST_SKIP() << "lhasa is not installed (tools/deps.sh installs it)";
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        Temp t;
        const std::string path = t.make("archive.lzh", Archive(c.files));
        const fs::path out = t.path / "out.txt";
        EXPECT_EQ(RunTool({ZENK_LHASA, "-t", path}, out), 0) << ReadAll(out);

        const std::string into = t.dir("extracted");
        EXPECT_EQ(RunTool({ZENK_LHASA, "xqw=" + into, path}, out), 0) << ReadAll(out);
        std::map<std::string, std::string> extracted, want(c.files.begin(), c.files.end());
        for (const auto& e : fs::directory_iterator(into)) extracted[e.path().filename().string()] = ReadAll(e.path());
        EXPECT_EQ(extracted, want);

        // One member to standard output.
        EXPECT_EQ(RunTool({ZENK_LHASA, "pq", path, c.files.front().first}, out), 0);
        EXPECT_EQ(ReadAll(out), c.files.front().second);
    }
}

TEST(WriteLzh, AFlippedByteIsCaughtByTheCrcOfTheDataOrOfTheHeader) {
    const Files files = {{"JRA#DEN1.DAT", kRaceCard}, {"JRA#UMAJ.DAT", Binary(3000, 1)}};
    const std::string good = Archive(files);
    const size_t data = good.find(kRaceCard);
    ASSERT_NE(data, std::string::npos);
    // A damaged header is no header to liblhasa: it reads no member from there on.
    struct Flip {
        const char* what;
        size_t at;
        bool inHeader;
    };
    for (const auto& [what, at, inHeader] : {Flip{"a data byte", data + 5, false}, Flip{"the header's time", 15, true}}) {
        SCOPED_TRACE(what);
        Temp t;
        std::string bad = good;
        bad[at] = char(bad[at] ^ 0x01);
        const std::string path = t.make("archive.lzh", bad);

        Collect sink;
        EXPECT_EQ(DecodeArchive(bad, sink, LzhDecoder::Libarchive).code, kUnlhaArchiveDamaged);
        EXPECT_TRUE(sink.files.empty());

        const LhasaRead checked = ReadWithLhasa(path, true);
        if (inHeader)
            EXPECT_TRUE(checked.files.empty());
        else
            EXPECT_EQ(checked.files, (Files{{"JRA#DEN1.DAT", "bad"}, {"JRA#UMAJ.DAT", "ok"}}));

        if (HaveLhasa()) {
            const fs::path out = t.path / "out.txt";
            if (inHeader) {
                EXPECT_EQ(RunTool({ZENK_LHASA, "l", path}, out), 0);
                EXPECT_EQ(ReadAll(out).find("JRA#"), std::string::npos) << ReadAll(out);
            } else {
                EXPECT_NE(RunTool({ZENK_LHASA, "-t", path}, out), 0) << ReadAll(out);
            }
        }
    }
}

TEST(WriteLzh, TheSameMembersAndTimeGiveTheSameBytes) {
    const Files files = {{"JRA#DEN1.DAT", kRaceCard}, {"JRA#UMAJ.DAT", Binary(3000, 1)}};
    const std::string once = Archive(files);
    EXPECT_EQ(Archive(files), once);
    Files changed = files;
    changed[1].second[1500] ^= 0x20;
    EXPECT_NE(Archive(changed), once) << "a changed byte";
    EXPECT_NE(Archive(files, kTime + 1), once) << "another time";
    EXPECT_EQ(Archive({}), std::string(1, '\0')) << "no member: the end byte alone";
}

TEST(WriteLzh, RefusesAMemberNoHeaderCanDescribe) {
    struct Refused {
        const char* what;
        std::string name;
    };
    for (const auto& [what, name] : {Refused{"no name", ""}, Refused{"a folder in the name", "DATA/JRA#DEN1.DAT"},
                                     Refused{"a DOS folder in the name", "DATA\\JRA#DEN1.DAT"},
                                     Refused{"a zero byte", std::string("JRA\0.DAT", 8)},
                                     Refused{"a name longer than a header", std::string(70000, 'N')}})
        EXPECT_EQ(WriteLzh({{"JRA#DEN1.DAT", "x"}, {name, "y"}}, kTime), "") << what;

    // 4 GiB and one byte of address space, never touched: too large for the 32-bit sizes.
    const size_t huge = size_t(kLzhMaxMemberBytes) + 1;
    void* p = mmap(nullptr, huge, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    EXPECT_EQ(WriteLzh({{"JRA#UMAJ.DAT", std::string_view(static_cast<const char*>(p), huge)}}, kTime), "");
    munmap(p, huge);
}

// ---- AppFolder::writeArchive --------------------------------------------------------------

struct Stamp {
    ino_t inode;
    timespec mtime;
};

Stamp StampOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return {st.st_ino, st.st_mtim};
}

TEST(WriteArchive, WritesMakingJraDataThenLeavesTheSameBytesUntouched) {
    Temp t;
    const AppFolder app(t.path.string());
    const std::string bytes = Archive({{"JRA#DEN1.DAT", kRaceCard}, {"JRA#UMAJ.DAT", "u\r\n"}});
    std::u16string error;
    ASSERT_EQ(app.writeArchive(u"2601036", bytes, error), ArchiveWrite::Written) << ToUtf8(error);
    EXPECT_EQ(error, u"");
    const fs::path target = t.path / "JraData/2601036.lzh";
    EXPECT_EQ(ReadAll(target), bytes);
    EXPECT_EQ(t.names("JraData"), std::vector<std::string>{"2601036.lzh"});

    // What a prediction reads of it.
    MeetingFiles files;
    ASSERT_EQ(ExtractMeetingFiles(target.string(), files).code, kUnlhaOk);
    EXPECT_EQ(files.raceCard, kRaceCard);
    EXPECT_EQ(files.horses, "u\r\n");

    // An old time, so that a rewrite within the same clock tick would still show.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), old, 0), 0);
    const Stamp before = StampOf(target);
    EXPECT_EQ(app.writeArchive(u"2601036", bytes, error), ArchiveWrite::Unchanged) << ToUtf8(error);
    const Stamp after = StampOf(target);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
    EXPECT_EQ(t.names("JraData"), std::vector<std::string>{"2601036.lzh"});
}

TEST(WriteArchive, ReplacesChangedContentUnderTheNameThereInAnyLetterCase) {
    Temp t;
    t.make("JraData/2601036.LZH", "old archive");
    // What a write cut off before its rename left behind.
    t.make("JraData/.~2601036.LZH.4242.tmp", "half an archive");
    t.make("JraData/2601035.lzh", "another meeting");
    const AppFolder app(t.path.string());
    const std::string bytes = Archive({{"JRA#DEN1.DAT", kRaceCard}, {"JRA#UMAJ.DAT", "u\r\n"}});
    std::u16string error;
    EXPECT_EQ(app.writeArchive(u"2601036", bytes, error), ArchiveWrite::Written) << ToUtf8(error);
    EXPECT_EQ(ReadAll(t.path / "JraData/2601036.LZH"), bytes);
    EXPECT_EQ(t.names("JraData"), (std::vector<std::string>{"2601035.lzh", "2601036.LZH"}));
    EXPECT_EQ(ReadAll(t.path / "JraData/2601035.lzh"), "another meeting");
}

TEST(WriteArchive, AFailedWriteSaysWhyAndLeavesTheFolderAsItWas) {
    const std::string bytes = Archive({{"JRA#DEN1.DAT", kRaceCard}});
    std::u16string error;
    {
        SCOPED_TRACE("JraData is a file: no user, root included, can write into it");
        Temp t;
        t.make("JraData", "not a folder");
        const AppFolder app(t.path.string());
        EXPECT_EQ(app.writeArchive(u"2601036", bytes, error), ArchiveWrite::Failed);
        EXPECT_NE(error.find(FromUtf8((t.path / "JraData").string())), std::u16string::npos) << ToUtf8(error);
        EXPECT_EQ(ReadAll(t.path / "JraData"), "not a folder");
    }
    {
        SCOPED_TRACE("the archive's name is taken by a folder: the rename fails, as root too");
        Temp t;
        t.make("JraData/2601036.lzh/inside", "kept");
        const AppFolder app(t.path.string());
        EXPECT_EQ(app.writeArchive(u"2601036", bytes, error), ArchiveWrite::Failed);
        EXPECT_NE(error.find(u"2601036.lzh"), std::u16string::npos) << ToUtf8(error);
        EXPECT_EQ(t.names("JraData"), std::vector<std::string>{"2601036.lzh"}) << "no temporary file left";
        EXPECT_EQ(ReadAll(t.path / "JraData/2601036.lzh/inside"), "kept");
    }
    {
        SCOPED_TRACE("a key that is no archive key");
        Temp t;
        const AppFolder app(t.path.string());
        EXPECT_EQ(app.writeArchive(u"../2601036", bytes, error), ArchiveWrite::Failed);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(t.has("JraData"));
    }
}

}  // namespace
}  // namespace zenk
