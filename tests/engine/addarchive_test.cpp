#include "folder/addarchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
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

TEST(AddArchive, MakesAMissingJraDataAndLeavesAReadOnlyOneUntouched) {
    Folders f;
    fs::remove_all(f.app / "JraData");
    std::string file = f.download("9805178.lzh", "9805178.lzh");
    EXPECT_EQ(AddArchive(file, f.app.string(), false).status, AddStatus::Added);
    EXPECT_EQ(f.jraData(), std::vector<std::string>{"9805178.lzh"});

    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    chmod((f.app / "JraData").c_str(), 0555);
    AddResult r = AddArchive(f.download("9805175.lzh"), f.app.string(), false);
    chmod((f.app / "JraData").c_str(), 0755);
    EXPECT_EQ(r.status, AddStatus::CopyFailed);
    EXPECT_EQ(f.jraData(), std::vector<std::string>{"9805178.lzh"});
}

}  // namespace
}  // namespace zenk
