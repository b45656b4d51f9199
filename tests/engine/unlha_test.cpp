#include "unlha.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "text.h"

namespace fs = std::filesystem;
using namespace zenk;

namespace {

const std::string kLzh = std::string(ZENK_FIXTURES) + "/lzh/";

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
    for (int i = 1; i <= 400; ++i) {
        std::snprintf(line, sizeof line, "%04d RACE %02d HORSE %02d TIME %d.%d\n", i, i % 12 + 1,
                      i % 18 + 1, 60 + i % 90, i % 10);
        s += line;
    }
    return s;
}
const std::string kHorsesContent = "one\ntwo\nthree\n";

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

int RunUnlha(const std::string& cmd, std::string* output = nullptr) {
    std::vector<char> out(2048, ' ');
    int r = Unlha(0, cmd.c_str(), out.data(), uint32_t(out.size() - 1));
    if (output) *output = out.data();
    return r;
}

}  // namespace

TEST(Unlha, ExtractsEveryMethodAndHeaderLevelUnderTheStoredNames) {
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
    for (const Case& c : std::vector<Case>{
             {"e -cmn " + Quote(jra + "9805175") + " " + Quote(app + "/")},     // ".lzh" added
             {"e " + Quote(jra + "9805175.lzh") + " " + Quote(app + "/")},
             {"E -c -m  " + Quote(jra + "9805175") + "\t" + Quote(app)},        // folder, no '/'
             {"e -cmn " + Quote(jra + "9805165") + " " + Quote(app + "/")},     // stored as .LZH
             {"e -cmn " + Quote(jra + "9805175") + " " + Quote(app + "/") + " *.DAT"},
         }) {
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
    EXPECT_EQ(RunUnlha("e " + Quote(jra + "9805175") + " " + Quote(app + "/") + " card.*"), kUnlhaOk);
    EXPECT_EQ(Names(app), (std::set<std::string>{"Card.DAT"}));
}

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
        EXPECT_FALSE(out.empty()) << c.cmd;
    }
    EXPECT_TRUE(Names(tmp.path).empty());
    EXPECT_EQ(Unlha(0, nullptr, nullptr, 0), kUnlhaBadCommand);
}

TEST(Unlha, ADamagedArchiveLeavesNoFileAndKeepsTheOldOnes) {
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

TEST(Unlha, NothingIsWrittenOutsideTheDestination) {
    for (const char* name : {"hostile_l0", "hostile_l2"}) {
        TempDir tmp;
        fs::path dest = tmp.path / "a" / "b";
        fs::create_directories(dest);
        std::string out;
        EXPECT_EQ(RunUnlha("e " + Quote(kLzh + name) + " " + Quote(dest.string() + "/"), &out),
                  kUnlhaEntryRefused)
            << name;
        EXPECT_EQ(Names(dest), (std::set<std::string>{"SAFE.TXT"})) << name << ": " << out;
        EXPECT_EQ(Names(tmp.path / "a"), (std::set<std::string>{"b"})) << name;
        EXPECT_FALSE(fs::exists("/tmp/zenk-fixture-abs")) << name;
    }
}

TEST(Unlha, RefusesAnEntryLargerThanAMeetingCouldBe) {
    TempDir dest;
    std::string out;
    EXPECT_EQ(RunUnlha("e " + Quote(kLzh + "huge_l0") + " " + Quote(dest.str() + "/"), &out),
              kUnlhaEntryRefused);
    EXPECT_TRUE(Names(dest.path).empty()) << out;
}

TEST(Unlha, NeverWritesPastTheOutputSize) {
    TempDir tmp;
    // The report holds Japanese text, so cuts fall on double-byte characters too.
    std::string cmd = "e " + Quote(tmp.str() + "/missing") + " " + Quote(tmp.str() + "/");
    std::string full;
    RunUnlha(cmd, &full);
    ASSERT_GT(full.size(), 20u);
    for (uint32_t size = 0; size <= full.size() + 2; ++size) {
        std::vector<char> buf(full.size() + 16, 'X');
        Unlha(0, cmd.c_str(), buf.data(), size);
        for (size_t i = size; i < buf.size(); ++i) ASSERT_EQ(buf[i], 'X') << "size " << size;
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

struct FakeCall {
    std::string output;
    int result = 0;
    std::string seenCmd;
    uint32_t seenSize = 0;
    bool bufferWasSpaces = false;
};
FakeCall fake;

int FakeUnlha(intptr_t, const char* cmd, char* out, uint32_t size) {
    fake.seenCmd = cmd;
    fake.seenSize = size;
    fake.bufferWasSpaces = std::string(out, size + 1) == std::string(size + 1, ' ');
    std::memcpy(out, fake.output.c_str(), fake.output.size() + 1);
    return fake.result;
}

int ThrowingUnlha(intptr_t, const char*, char*, uint32_t) { throw std::runtime_error("gone"); }

}  // namespace

TEST(UnLhaExecuteCmd, KeepsTheResultAndEndsOutputLinesWithCrLf) {
    struct Case { std::string output; int result; std::u16string message; int16_t lastError; };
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
        u.ExecuteCmd(u"e -cmn \"/東京/JraData/9805175\" \"/東京/\"", 0);
        EXPECT_EQ(u.Message, c.message) << c.output;
        EXPECT_EQ(u.LastError, c.lastError) << c.output;
    }
    EXPECT_EQ(fake.seenCmd, ToSjis(u"e -cmn \"/東京/JraData/9805175\" \"/東京/\""));
    EXPECT_EQ(fake.seenSize, 2047u);
    EXPECT_TRUE(fake.bufferWasSpaces);
}

TEST(UnLhaExecuteCmd, AnEntryPointThatCannotBeCalledIsNoSuccess) {
    for (UnlhaEntry entry : {UnlhaEntry(nullptr), UnlhaEntry(&ThrowingUnlha)}) {
        UnLha u(entry);
        u.ExecuteCmd(u"e x y/", 0);
        EXPECT_EQ(u.LastError, kUnlhaNotCalled);
    }
}

TEST(UnLhaExecuteCmd, ExtractsThroughTheRealEntryPoint) {
    TempDir dest;
    UnLha u;
    u.ExecuteCmd(FromUtf8("e -cmn \"" + kLzh + "lh6_l1\" \"" + dest.str() + "/\""), 0);
    EXPECT_EQ(u.LastError, 0) << ToUtf8(u.Message);
    EXPECT_NE(u.Message.find(u"Card.DAT"), std::u16string::npos);
    EXPECT_NE(u.Message.find(u"\r\n"), std::u16string::npos);
    EXPECT_EQ(ReadFile(dest.path / "horses.dat"), kHorsesContent);
}
