#include "folder/addarchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "text/text.h"

namespace zenk {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// An application folder with an empty JraData, and a download folder beside it.
struct Folders {
    fs::path root, app, downloads;
    Folders() {
        std::string t = (fs::temp_directory_path() / "zenk-add-XXXXXX").string();
        root = mkdtemp(t.data());
        app = root / "app";
        downloads = root / "downloads";
        fs::create_directories(app / "JraData");
        fs::create_directories(downloads);
    }
    ~Folders() { fs::remove_all(root); }
    // A sample archive saved in the downloads under `name`.
    std::string download(const std::string& name, const char* sample = "9805175.lzh") const {
        fs::copy_file(fs::path(ZENK_SAMPLE) / "JraData" / sample, downloads / name);
        return (downloads / name).string();
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(downloads / name, std::ios::binary) << bytes;
        return (downloads / name).string();
    }
    // Everything in JraData, hidden entries included.
    std::vector<std::string> jraData() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(app / "JraData")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(AddArchive, TakesAMeetingArchiveWhateverTheCaseOfItsExtension) {
    Folders f;
    for (const char* name : {"9805175.lzh", "9805165.LZH"}) {
        std::string file = f.download(name, name[5] == '7' ? "9805175.lzh" : "9805165.lzh");
        EXPECT_EQ(CheckArchive(file, f.app.string()).status, AddStatus::Added) << name;
        AddResult r = AddArchive(file, f.app.string(), false);
        EXPECT_EQ(r.status, AddStatus::Added) << name << ": " << ToUtf8(r.reason);
        EXPECT_EQ(r.target, (f.app / "JraData" / name).string());
        EXPECT_EQ(ReadAll(r.target), ReadAll(file));
        EXPECT_TRUE(fs::exists(file)) << "the download stays";
    }
    EXPECT_EQ(f.jraData(), (std::vector<std::string>{"9805165.LZH", "9805175.lzh"}));
}

TEST(AddArchive, RefusesEachBadFileWithItsReasonAndLeavesNothingBehind) {
    Folders f;
    std::string good = ReadAll(fs::path(ZENK_SAMPLE) / "JraData/9805175.lzh");
    struct Case { std::string file; AddStatus want; };
    std::vector<Case> cases = {
        {f.download("98051755.lzh"), AddStatus::BadName},             // 8 characters
        {f.download("980517.lzh"), AddStatus::BadName},               // 6 characters
        {f.download("9805175.zip"), AddStatus::BadName},              // not .lzh
        {f.download("9805175"), AddStatus::BadName},                  // no extension
        {f.write("9805176.lzh", "just some text, not an archive\n"), AddStatus::NotArchive},
        {f.write("9805177.lzh", good.substr(0, good.size() / 2)), AddStatus::NotArchive},   // cut short
        {(f.downloads / "9805174.lzh").string(), AddStatus::Unreadable},                    // no such file
    };
    // An intact LZH archive that holds other files than a meeting's.
    fs::copy_file(fs::path(ZENK_FIXTURES) / "lzh/lh5_l2.lzh", f.downloads / "9805173.lzh");
    cases.push_back({(f.downloads / "9805173.lzh").string(), AddStatus::NoMeetingData});
    for (const auto& [file, want] : cases) {
        AddResult r = AddArchive(file, f.app.string(), true);
        EXPECT_EQ(r.status, want) << file << ": " << ToUtf8(r.reason);
        EXPECT_FALSE(r.reason.empty()) << file;
        EXPECT_FALSE(r.taken());
    }
    EXPECT_TRUE(f.jraData().empty()) << f.jraData().front();
}

TEST(AddArchive, ReplacesAnArchiveOfTheSameKeyOnlyWhenAsked) {
    Folders f;
    // The archive already there is stored in upper case; the new one comes in lower case.
    fs::copy_file(fs::path(ZENK_SAMPLE) / "JraData/9805165.lzh", f.app / "JraData/9805175.LZH");
    const std::string before = ReadAll(f.app / "JraData/9805175.LZH");
    std::string file = f.download("9805175.lzh");

    EXPECT_EQ(CheckArchive(file, f.app.string()).status, AddStatus::Exists);
    AddResult kept = AddArchive(file, f.app.string(), false);
    EXPECT_EQ(kept.status, AddStatus::Exists);
    EXPECT_FALSE(kept.reason.empty());
    EXPECT_EQ(ReadAll(f.app / "JraData/9805175.LZH"), before);

    AddResult replaced = AddArchive(file, f.app.string(), true);
    EXPECT_EQ(replaced.status, AddStatus::Replaced) << ToUtf8(replaced.reason);
    EXPECT_EQ(ReadAll(f.app / "JraData/9805175.LZH"), ReadAll(file));
    EXPECT_EQ(f.jraData(), std::vector<std::string>{"9805175.LZH"}) << "one archive per key";

    // The archive of JraData itself is not added onto itself.
    EXPECT_EQ(AddArchive((f.app / "JraData/9805175.LZH").string(), f.app.string(), true).status,
              AddStatus::AlreadyThere);
    EXPECT_EQ(ReadAll(f.app / "JraData/9805175.LZH"), ReadAll(file));
}

TEST(AddArchive, RefusesAFullLengthArchiveWithOneByteFlippedAndKeepsTheOneThere) {
    // The sample's 9805175.lzh: two level-1 headers of 44 bytes (base header 0-38 under
    // its checksum, then the extended header 39-43 with the header's CRC), each followed
    // by its -lh5- data; the end-of-archive byte last.
    //   0  JRA#DEN1.DAT header   44  its data   1480  JRA#UMAJ.DAT header   1524  its data
    const std::string good = ReadAll(fs::path(ZENK_SAMPLE) / "JraData/9805175.lzh");
    ASSERT_EQ(good.size(), 14515u);
    ASSERT_EQ(good.substr(2, 5), "-lh5-");
    ASSERT_EQ(good.substr(1482, 5), "-lh5-");
    // Already in JraData under the same key: another meeting's archive, to be kept.
    const std::string there = ReadAll(fs::path(ZENK_SAMPLE) / "JraData/9805165.lzh");
    struct Case { size_t at; const char* what; AddStatus want; };
    for (auto [at, what, want] : std::vector<Case>{
             {3, "a letter of the first header's method", AddStatus::NotArchive},
             {16, "the first header's time stamp, under the header's checksum", AddStatus::NotArchive},
             {26, "a letter of the first stored name", AddStatus::NotArchive},
             // The CRC of a level-1 header guards the same bytes as its checksum, which
             // both decoders check; libarchive does not check the CRC as well. Every
             // field and every byte of data is as packed, and each file's own CRC matches:
             // the meeting comes out exactly as it went in.
             {40, "the first header's CRC", AddStatus::Replaced},
             {760, "the first file's data", AddStatus::NotArchive},
             {1484, "a letter of the last header's method", AddStatus::NotArchive},
             {8000, "the last file's data", AddStatus::NotArchive},
             {14513, "the last byte of the last file's data", AddStatus::NotArchive},
             {14514, "the end-of-archive byte, now a header cut short", AddStatus::NotArchive},
         }) {
        Folders f;
        std::ofstream(f.app / "JraData/9805175.lzh", std::ios::binary) << there;
        std::string flipped = good;
        flipped[at] = char(flipped[at] ^ 0xFF);
        const std::string file = f.write("9805175.lzh", flipped);

        AddResult checked = CheckArchive(file, f.app.string());   // what the window asks first
        AddResult r = AddArchive(file, f.app.string(), true);
        EXPECT_EQ(r.status, want) << what << ": " << ToUtf8(r.reason);
        EXPECT_EQ(checked.status, want == AddStatus::Replaced ? AddStatus::Exists : want) << what;
        EXPECT_EQ(f.jraData(), std::vector<std::string>{"9805175.lzh"}) << what;
        if (want == AddStatus::Replaced) {
            EXPECT_EQ(ReadAll(f.app / "JraData/9805175.lzh"), flipped) << what;
            continue;
        }
        EXPECT_NE(r.reason.find(u"LZH アーカイブとして読めません"), std::u16string::npos) << what;
        EXPECT_EQ(ReadAll(f.app / "JraData/9805175.lzh"), there) << what;
    }
}

TEST(AddArchive, MakesAMissingJraDataAndLeavesOneItCannotWriteIntoUntouched) {
    Folders f;
    fs::remove_all(f.app / "JraData");
    std::string file = f.download("9805178.lzh", "9805178.lzh");
    EXPECT_EQ(AddArchive(file, f.app.string(), false).status, AddStatus::Added);
    EXPECT_EQ(f.jraData(), std::vector<std::string>{"9805178.lzh"});

    // A plain file where JraData belongs: no user, root included, can copy into it.
    Folders g;
    fs::remove_all(g.app / "JraData");
    std::ofstream(g.app / "JraData", std::ios::binary) << "not a folder";
    AddResult r = AddArchive(g.download("9805175.lzh"), g.app.string(), false);
    EXPECT_EQ(r.status, AddStatus::CopyFailed) << ToUtf8(r.reason);
    EXPECT_EQ(ReadAll(g.app / "JraData"), "not a folder");
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(g.app)) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"JraData"}) << "nothing of the copy is left";
}

}  // namespace
}  // namespace zenk
