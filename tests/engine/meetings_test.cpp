/*
 * Tests the meeting-folder helpers: cutting an archive name's extension, labelling a meeting with
 * the racecourse its last digit picks, listing the .lzh archives under JraData, and pairing W and
 * K report files from WFILE and KFILE by meeting key. Each test builds its files in its own
 * TempFolder, which deletes them on destruction, so no test sees another's files. The report test
 * checks ReportPathsFor, a ReportNames batch and the FindResultFiles listing against one another,
 * so all three must pick the same file among letter-case twins.
 */
#include "folder/meetings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "text/text.h"

namespace zenk {
namespace {

namespace fs = std::filesystem;

// Turns a UTF-16 name into UTF-8 so that failure messages print it readably.
std::string U8(std::u16string_view s) { return ToUtf8(s); }

// A uniquely named scratch directory, removed with everything in it when the object goes out of
// scope.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "zenk-meetings-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX inside the buffer and creates the directory, which
        // is why it gets the string's own writable storage.
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }
    // Creates any missing parent folders first, so a test can touch "WFILE/x.dat" in an empty
    // folder; the one byte gives the file a nonzero size.
    void touch(const std::string& relative) const {
        fs::create_directories(fs::path(path_ + "/" + relative).parent_path());
        std::ofstream(path_ + "/" + relative) << "x";
    }

private:
    std::string path_;
};

// Only text after the last dot is cut; a name that is all extension (".lzh") stays whole, and a
// dot before a separator of either kind belongs to a folder, not an extension.
TEST(RemoveExtension, CutsOnlyTheLastExtensionAndNeverTheFirstCharacter) {
    struct Case { std::u16string name, want; };
    for (const auto& [name, want] : std::vector<Case>{
             {u"abc", u"abc"}, {u"a.b.c", u"a.b"}, {u".lzh", u".lzh"}, {u"9805175.lzh", u"9805175"},
             {u"dir.x\\name", u"dir.x\\name"}, {u"dir.x/name", u"dir.x/name"}, {u"", u""}})
        EXPECT_EQ(RemoveExtension(name), want) << U8(name);
}

// Only the last character decides: 1 to 9 and 0 name ten courses, so "12" still gets 函館, while a
// non-digit last character or an empty name gets no suffix.
TEST(MeetingLabel, AppendsTheRacecourseOfTheLastDigit) {
    struct Case { std::u16string name, want; };
    for (const auto& [name, want] : std::vector<Case>{
             {u"9801041", u"9801041 - 札幌"}, {u"9801042", u"9801042 - 函館"},
             {u"9801043", u"9801043 - 福島"}, {u"9801044", u"9801044 - 新潟"},
             {u"9801045", u"9801045 - 東京"}, {u"9801046", u"9801046 - 中山"},
             {u"9801047", u"9801047 - 中京"}, {u"9801048", u"9801048 - 京都"},
             {u"9801049", u"9801049 - 阪神"}, {u"9801040", u"9801040 - 小倉"},
             {u"980104A", u"980104A"}, {u"12", u"12 - 函館"}, {u"", u""}})
        EXPECT_EQ(MeetingLabel(name), want) << U8(name);
}

// "9712281.LZH" counts despite its upper-case extension; readme.txt, the bare ".lzh" and a
// directory with an archive's name do not. Labels follow the last digit, so 1 gives 札幌 and 5 gives
// 東京.
TEST(ListArchives, LabelsEveryLzhInNameOrder) {
    TempFolder app;
    for (auto f : {"JraData/9805175.lzh", "JraData/9712281.LZH", "JraData/readme.txt", "JraData/.lzh"})
        app.touch(f);
    fs::create_directories(app.path() + "/JraData/9801010.lzh");   // a folder, not an archive
    std::vector<std::u16string> want{u"9712281 - 札幌", u"9805175 - 東京"};
    EXPECT_EQ(ListArchives(app.path()), want);
}

// The fresh folder has no JraData at all, and that reads as an empty list, not a failure.
TEST(ListArchives, MissingFolderGivesNoLabels) {
    TempFolder app;
    EXPECT_TRUE(ListArchives(app.path()).empty());
}

// A W report must end in .dat and a K report in .dab, in any case, so W9803015.txt and
// K9805175.dat are ignored and 9805175 gets no entry. Keys come in descending order: 9803015,
// 9801045, 9712281.
TEST(FindResultFiles, PairsReportsByKeyNewestFirst) {
    TempFolder app;
    for (auto f : {"WFILE/W9801045.dat", "KFILE/K9801045.dab", "WFILE/W9712281.dat",
                   "KFILE/K9803015.dab", "KFILE/k9712281.DAB", "WFILE/W9803015.txt",
                   "KFILE/K9805175.dat"})
        app.touch(f);
    auto entries = FindResultFiles(app.path());
    struct Want { std::u16string name; bool w, k; };
    std::vector<Want> want{{u"9803015", false, true}, {u"9801045", true, true}, {u"9712281", true, true}};
    ASSERT_EQ(entries.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(entries[i].name, want[i].name) << i;
        EXPECT_EQ(!entries[i].WFile.empty(), want[i].w) << U8(want[i].name);
        EXPECT_EQ(!entries[i].KFile.empty(), want[i].k) << U8(want[i].name);
    }
    // The stored path keeps the file name's letter case exactly as it is on disk.
    EXPECT_EQ(entries[1].WFile, app.path() + "/WFILE/W9801045.dat");
    EXPECT_EQ(entries[2].KFile, app.path() + "/KFILE/k9712281.DAB");
}

// Both a folder lacking WFILE and KFILE and a folder that does not exist give an empty list.
TEST(FindResultFiles, MissingFoldersGiveNoEntries) {
    TempFolder app;
    EXPECT_TRUE(FindResultFiles(app.path()).empty());
    EXPECT_TRUE(FindResultFiles(app.path() + "/absent").empty());
}

TEST(ReportPathsFor, FindsAMeetingsReportsInAnyLetterCaseAndTheNewestOfTwins) {
    // The file's write time is set this many seconds before now; a negative age makes a directory
    // of that name instead.
    struct File { const char* name; int age; };   // age in seconds; a folder when negative
    struct Case { const char* what; std::vector<File> files; const char *wantW, *wantK; };
    for (const Case& c : std::vector<Case>{
             {"no reports: the names as the run writes them", {}, "WFILE/W9805175.dat", "KFILE/K9805175.dab"},
             {"lower case", {{"WFILE/w9805175.dat", 5}, {"KFILE/k9805175.dab", 5}},
              "WFILE/w9805175.dat", "KFILE/k9805175.dab"},
             {"mixed case", {{"WFILE/w9805175.DAT", 5}, {"KFILE/K9805175.Dab", 5}},
              "WFILE/w9805175.DAT", "KFILE/K9805175.Dab"},
             {"twins: the newer wins",
              {{"WFILE/W9805175.dat", 50}, {"WFILE/w9805175.DAT", 5}, {"KFILE/K9805175.dab", 5}, {"KFILE/k9805175.dab", 50}},
              "WFILE/w9805175.DAT", "KFILE/K9805175.dab"},
             {"twins of one age: the first by name",
              {{"WFILE/w9805175.dat", 5}, {"WFILE/W9805175.DAT", 5}}, "WFILE/W9805175.DAT", "KFILE/K9805175.dab"},
             {"a folder under a report's name is no report",
              {{"WFILE/W9805175.dat", -1}, {"WFILE/w9805175.dat", 50}}, "WFILE/w9805175.dat", "KFILE/K9805175.dab"},
             {"another meeting or kind is no twin",
              {{"WFILE/W9805176.dat", 1}, {"KFILE/K9805175.dat", 1}, {"KFILE/K98051755.dab", 1}},
              "WFILE/W9805175.dat", "KFILE/K9805175.dab"},
         }) {
        TempFolder app;
        // Both folders exist even in the empty case, so only the file matching is under test.
        fs::create_directories(app.path() + "/WFILE");
        fs::create_directories(app.path() + "/KFILE");
        // One shared "now" keeps the ages exactly comparable between twins.
        const auto now = fs::file_time_type::clock::now();
        for (const File& f : c.files) {
            if (f.age < 0) {
                fs::create_directories(app.path() + "/" + f.name);
                continue;
            }
            app.touch(f.name);
            // Set after writing, because the write itself stamps the file with the current time.
            fs::last_write_time(app.path() + "/" + f.name, now - std::chrono::seconds(f.age));
        }
        const ReportPaths paths = ReportPathsFor(app.path(), u"9805175");
        EXPECT_EQ(paths.W, app.path() + "/" + c.wantW) << c.what;
        EXPECT_EQ(paths.K, app.path() + "/" + c.wantK) << c.what;
        // A batch that read the folders once finds the same files.
        const ReportPaths batch = ReportNames(app.path()).find(u"9805175");
        EXPECT_EQ(batch.W, paths.W) << c.what;
        EXPECT_EQ(batch.K, paths.K) << c.what;
        // The list pairs the same files.
        for (const ZenkFile& entry : FindResultFiles(app.path())) {
            if (entry.name != u"9805175") continue;
            // A side the listing left empty is replaced by the expected path, so only the reports
            // it did pair are compared.
            EXPECT_EQ(entry.WFile.empty() ? paths.W : entry.WFile, paths.W) << c.what;
            EXPECT_EQ(entry.KFile.empty() ? paths.K : entry.KFile, paths.K) << c.what;
        }
    }
}

// Each label is built from the entry's own name; "98010451" ends in 1, so its label reads
// "98010451 - 函館" and still matches only that entry.
TEST(LabelNamesEntry, OnlyTheLinesOwnMeetingIsNamed) {
    struct Case { std::u16string name; bool named; };
    for (const auto& [name, named] : std::vector<Case>{
             {u"9801045", true}, {u"980104A", true}, {u"12A", true},
             {u"12", false},            // "12 - 函" names no meeting
             {u"98010451", true}})      // bound to itself, not to 9801045
        EXPECT_EQ(LabelNamesEntry(MeetingLabel(name), ZenkFile{name, {}, {}}), named) << U8(name);
    // A label matches only the entry of its own meeting, even one differing in the last digit.
    EXPECT_FALSE(LabelNamesEntry(MeetingLabel(u"9801045"), ZenkFile{u"9801046", {}, {}}));
}


TEST(ArchiveFiles, ComeInLabelOrderForEveryList) {
    // "a-b.lzh" sorts before "a.lzh" by name, but its label "a-b" after the label "a":
    // every archive list (the dialogs, zenk-cli) shows the label order.
    TempFolder app;
    for (auto f : {"JraData/a-b.lzh", "JraData/a.lzh", "JraData/9805175.LZH"}) app.touch(f);
    // '-' sorts before '.', which puts "a-b.lzh" ahead of "a.lzh" by name; neither label gets a
    // course because neither ends in a digit.
    EXPECT_EQ(ArchiveFiles(app.path()), (std::vector<std::string>{"9805175.LZH", "a.lzh", "a-b.lzh"}));
    EXPECT_EQ(ListArchives(app.path()), (std::vector<std::u16string>{u"9805175 - 東京", u"a", u"a-b"}));
}

}  // namespace
}  // namespace zenk
