/*
 * Checks how AppFolder maps one data folder to the paths of its archives, reports, tables and lock
 * file, dropping a trailing separator and finding existing files in any letter case. Missing
 * tables are listed in a set order and explained in one message. Removals of a meeting's reports
 * or archive go through the run lock: they are refused as Busy while it is held and done once it
 * is released, with files already gone counting as removed. Reports removed after a cut-off run
 * stay removed once the folder is settled, and a failed deletion names its file.
 */
#include "folder/appfolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "folder/reportfiles.h"
#include "temp_tree.h"
#include "text/text.h"

namespace zenk {
namespace {

namespace fs = std::filesystem;

using Temp = testing::TempTree;

TEST(AppFolder, NamesEveryPathUnderTheFolderAndFindsFilesInAnyLetterCase) {
    Temp t;
    t.make("JraData/9805175.LZH");
    t.make("WFILE/w9805175.DAT");
    t.make("Kijun.Dat");
    const std::string root = t.path.string();
    // Trailing separators are dropped: path() comes back as root with no slash.
    const AppFolder app(root + "//");   // as the window keeps it, with a separator at the end
    struct Case { std::string got, want; };
    // Existing files are found in the case they were made in (9805175.LZH, w9805175.DAT,
    // Kijun.Dat); absent ones get a fixed spelling: lower-case .lzh for archives, K with .dab for
    // K reports, upper-case ZENK.DAT for tables.
    for (const auto& [got, want] : std::vector<Case>{
             {app.path(), root},
             {app.archiveFolder(), root + "/JraData"},
             {app.archivePath(u"9805175"), root + "/JraData/9805175.LZH"},
             {app.archivePath(u"9805165"), root + "/JraData/9805165.lzh"},
             {app.reportPaths(u"9805175").W, root + "/WFILE/w9805175.DAT"},
             {app.reportPaths(u"9805175").K, root + "/KFILE/K9805175.dab"},
             {app.tablePath(kKijunTable), root + "/Kijun.Dat"},
             {app.tablePath(kZenkTable), root + "/ZENK.DAT"},
             {app.lockPath(), root + "/.zenk-run.lock"}})
        EXPECT_EQ(got, want);
}

TEST(AppFolder, MissingTablesAreNamedWithWhereTheyBelong) {
    Temp t;
    const AppFolder app(t.path.string());
    // With none present all three are listed in the order KIJUN, ZENK, KISYU; below, Kijun.Dat in
    // mixed case counts as present.
    EXPECT_EQ(app.missingTables(), (std::vector<std::string>{"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"}));
    t.make("Kijun.Dat");
    t.make("KISYU.DAT");
    std::vector<std::string> missing = app.missingTables();
    ASSERT_EQ(missing, std::vector<std::string>{"ZENK.DAT"});
    const std::string text = ToUtf8(app.missingTablesText(missing));
    EXPECT_EQ(text, "データフォルダー " + t.path.string() +
                        " に基準表 ZENK.DAT がありません。\n基準表 KIJUN.DAT、ZENK.DAT、KISYU.DAT は"
                        "データフォルダーの直下に置いてください。\n予想する LZH アーカイブはその中の JraData "
                        "フォルダーに入れます。");
    t.make("ZENK.DAT");
    EXPECT_TRUE(app.missingTables().empty());
    // makeFolders works on a folder that does not exist yet and creates it with JraData, WFILE and
    // KFILE inside.
    ASSERT_TRUE(AppFolder((t.path / "new").string()).makeFolders());
    for (const char* sub : {"JraData", "WFILE", "KFILE"}) EXPECT_TRUE(fs::is_directory(t.path / "new" / sub)) << sub;
}

// A run on the folder (zenk-cli predict -j 2, say) holds the lock for its whole batch; a
// deletion meanwhile is refused and changes nothing.
TEST(AppFolder, RemovalsWaitForNoRunAndAreRefusedWhileOneHoldsTheFolder) {
    struct Case { const char* what; bool archive; };
    for (const auto& [what, archive] : std::vector<Case>{{"reports", false}, {"archive", true}}) {
        Temp t;
        t.make("WFILE/W9805175.dat");
        t.make("KFILE/K9805175.dab");
        t.make("JraData/9805175.lzh");
        const AppFolder app(t.path.string());
        auto remove = [&] { return archive ? app.removeArchive(u"9805175") : app.removeReports(u"9805175"); };
        {
            // A zero wait succeeds here because nothing else holds the lock; the RunLock keeps it
            // until the end of this block.
            RunLock run = app.lock(std::chrono::milliseconds(0));
            ASSERT_TRUE(run.held());
            const RemoveResult refused = remove();
            EXPECT_EQ(refused.status, RemoveStatus::Busy) << what;
            EXPECT_EQ(ToUtf8(refused.reason), "データフォルダー " + t.path.string() +
                                                  " では予想を実行中です。予想が終わってからもう一度削除してください。");
            EXPECT_TRUE(t.has("WFILE/W9805175.dat") && t.has("KFILE/K9805175.dab") && t.has("JraData/9805175.lzh"))
                << what;
        }
        // The RunLock went out of scope above, releasing the lock, so this removal goes ahead.
        const RemoveResult done = remove();
        EXPECT_TRUE(done.removed()) << what << ": " << ToUtf8(done.reason);
        EXPECT_TRUE(done.reason.empty());
        // An archive removal leaves the reports, and a report removal leaves the archive.
        EXPECT_EQ(t.has("JraData/9805175.lzh"), !archive) << what;
        EXPECT_EQ(t.has("WFILE/W9805175.dat"), archive) << what;
        EXPECT_EQ(t.has("KFILE/K9805175.dab"), archive) << what;
        // A removal of files that are already gone still reports removed, so it can be repeated.
        EXPECT_TRUE(remove().removed()) << what << ": already gone counts as removed";
    }
}

TEST(AppFolder, RemovedReportsStayRemovedAfterACutOffRunIsSettled) {
    Temp t;
    // A run cut off after both new reports took their names, before the kept old K went.
    t.make("WFILE/W9805175.dat", "new W");
    t.make("KFILE/K9805175.dab", "new K");
    // The old K as a run cut off at that point leaves it, renamed aside in KFILE beside the new
    // one.
    t.make("KFILE/.~K9805175.dab.4242.tmp.old", "old K");
    const AppFolder app(t.path.string());
    ASSERT_TRUE(app.removeReports(u"9805175").removed());
    // Settling the folder must bring back neither the old K nor any new report, leaving both
    // folders empty.
    RecoverAllReports(app.path());   // what the next list or run does
    EXPECT_TRUE(t.names("WFILE").empty());
    EXPECT_TRUE(t.names("KFILE").empty()) << t.names("KFILE").front();
}

TEST(AppFolder, ARemovalThatFailsSaysWhichFile) {
    Temp t;
    // A folder with content at the W report's path makes deleting that report fail.
    t.make("WFILE/W9805175.dat/inside");   // a folder where the report would be
    t.make("KFILE/K9805175.dab");
    const RemoveResult r = AppFolder(t.path.string()).removeReports(u"9805175");
    EXPECT_EQ(r.status, RemoveStatus::Failed);
    EXPECT_NE(ToUtf8(r.reason).find((t.path / "WFILE/W9805175.dat").string() + " を削除できませんでした。"),
              std::string::npos)
        << ToUtf8(r.reason);
    // The failure on W does not stop the removal of K, yet the status is still Failed.
    EXPECT_FALSE(t.has("KFILE/K9805175.dab")) << "the other report goes all the same";
}

}  // namespace
}  // namespace zenk
