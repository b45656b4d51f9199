/*
 * Tests how the application folder is chosen and where the sample copy and the last choice are
 * kept. FindAppFolder weighs its clues in a fixed order and reports which clue won. PerUserFolder
 * and LastFolderFile follow the XDG variables, which two tests set and then restore.
 * OpenSampleCopy and BundledSampleFolder work from the sample at ZENK_SAMPLE, and WriteLastFolder
 * and ReadLastFolder keep a single line that reads back unchanged.
 */
#include "folder/findfolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "folder/appfolder.h"
#include "temp_tree.h"

namespace zenk {
namespace {

namespace fs = std::filesystem;

using Temp = testing::TempTree;

TEST(FindAppFolder, TakesTheOptionThenAPortableCopyThenTheLastChoiceThenThePerUserFolder) {
    Temp t;
    const std::string option = t.dir("option"), portable = t.dir("portable"), bare = t.dir("bare"),
                      chosen = t.dir("chosen"), perUser = (t.path / "home/zenk").string();
    // Only portable holds the table, so only that executable folder counts as a portable copy;
    // bare does not.
    t.make("portable/kijun.dat");   // any letter case
    struct Case { FolderClues clues; std::string want; FolderSource source; };
    // A last choice that no longer exists is passed over for the per-user folder, just like an
    // empty one.
    for (const auto& [clues, want, source] : std::vector<Case>{
             {{option, portable, chosen, perUser}, option, FolderSource::Option},
             {{"", portable, chosen, perUser}, portable, FolderSource::Executable},
             {{"", bare, chosen, perUser}, chosen, FolderSource::Chosen},
             {{"", bare, (t.path / "gone").string(), perUser}, perUser, FolderSource::PerUser},
             {{"", bare, "", perUser}, perUser, FolderSource::PerUser}}) {
        FolderChoice got = FindAppFolder(clues);
        EXPECT_EQ(got.folder, want) << clues.executable << " / " << clues.lastChosen;
        EXPECT_EQ(got.source, source) << want;
    }
    // Only the per-user folder is made, with its three folders; the others are left alone.
    for (const char* sub : {"JraData", "WFILE", "KFILE"}) {
        EXPECT_TRUE(fs::is_directory(fs::path(perUser) / sub)) << sub;
        EXPECT_FALSE(fs::exists(fs::path(chosen) / sub)) << sub;
    }
    // The missing last choice is not created either.
    EXPECT_FALSE(fs::exists(t.path / "gone"));
}

TEST(FindAppFolder, PerUserFolderFollowsXdgDataHome) {
    Temp t;
    // The old value is saved and then restored, or the variable is unset, so later tests see the
    // environment as it was. A failing EXPECT does not return early, so the restore always runs.
    const char* old = getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", t.path.c_str(), 1);
    EXPECT_EQ(PerUserFolder(), (t.path / "zenk").string());
    EXPECT_EQ(PerUserSampleFolder(), (t.path / "zenk-sample").string());
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST(OpenSampleCopy, CopiesTheSampleOnceAndNeverOverAnEarlierCopy) {
    Temp t;
    const std::string target = (t.path / "sample-copy").string();
    ASSERT_TRUE(OpenSampleCopy(ZENK_SAMPLE, target));
    // An empty missingTables means the copy holds every reference table the folder checks for.
    EXPECT_TRUE(AppFolder(target).missingTables().empty());
    EXPECT_TRUE(fs::exists(fs::path(target) / "JraData/9805175.lzh"));
    EXPECT_TRUE(fs::is_directory(fs::path(target) / "WFILE"));
    // A report predicted in the copy, and a table changed there, stay as they are.
    t.make("sample-copy/WFILE/W9805175.dat", "mine");
    t.make("sample-copy/KIJUN.DAT", "changed");
    // A second call onto an existing copy succeeds, but keeps the changed KIJUN.DAT and the
    // report.
    ASSERT_TRUE(OpenSampleCopy(ZENK_SAMPLE, target));
    std::ifstream in(fs::path(target) / "KIJUN.DAT");
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "changed");
    EXPECT_TRUE(fs::exists(fs::path(target) / "WFILE/W9805175.dat"));
    // A sample folder that does not exist gives false.
    EXPECT_FALSE(OpenSampleCopy((t.path / "no-sample").string(), (t.path / "other").string()));
}

TEST(BundledSampleFolder, PrefersTheInstalledSampleBesideTheExecutable) {
    Temp t;
    t.make("usr/share/zenk/sample/KIJUN.DAT");
    const std::string bin = t.dir("usr/bin");
    // bin's sibling share/zenk/sample wins because it holds KIJUN.DAT. From elsewhere the given
    // fallback comes back in normal form, and a fallback that does not exist gives an empty text.
    EXPECT_EQ(BundledSampleFolder(bin, ZENK_SAMPLE), (t.path / "usr/share/zenk/sample").string());
    EXPECT_EQ(BundledSampleFolder(t.dir("elsewhere"), ZENK_SAMPLE), fs::path(ZENK_SAMPLE).lexically_normal().string());
    EXPECT_EQ(BundledSampleFolder(t.dir("elsewhere"), (t.path / "none").string()), "");
}

TEST(LastFolder, IsKeptAsOneLineThatTheNextReadGivesBack) {
    Temp t;
    const std::string file = LastFolderFile(t.path.string());
    EXPECT_EQ(file, (t.path / "zenk/last-folder").string());
    EXPECT_EQ(ReadLastFolder(file), std::nullopt) << "nothing kept yet";
    struct Case { std::string folder; };
    // A name with a space and non-ASCII text, an ordinary path and the empty name each read back
    // unchanged. The empty name is a kept value, not nothing kept.
    for (const auto& [folder] : std::vector<Case>{{"/srv/競馬 data"}, {"/home/u/zenk"}, {""}}) {
        ASSERT_TRUE(WriteLastFolder(file, folder)) << folder;
        EXPECT_EQ(ReadLastFolder(file), folder);
    }
    // One line: a name with a line break is refused and the choice before it stays.
    ASSERT_TRUE(WriteLastFolder(file, "/home/u/zenk"));
    EXPECT_FALSE(WriteLastFolder(file, "/a\n/b"));
    EXPECT_EQ(ReadLastFolder(file), "/home/u/zenk");
    // Kept by hand on another system.
    t.make("zenk/last-folder", "/mnt/data\r\n");
    // A trailing CRLF is stripped on reading.
    EXPECT_EQ(ReadLastFolder(file), "/mnt/data");
    // Nothing of the temporary copy stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path / "zenk"), fs::directory_iterator()), 1);
}

TEST(LastFolder, FollowsXdgConfigHome) {
    Temp t;
    const char* old = getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", t.path.c_str(), 1);
    EXPECT_EQ(LastFolderFile(), (t.path / "zenk/last-folder").string());
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace zenk
