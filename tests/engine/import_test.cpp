// The JRDB import end to end: packs made by tools/jrdbgen.py go into the store, the
// meeting archives and the tables, and the archives predict as any downloaded one does.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "folder/appfolder.h"
#include "import/importer.h"
#include "input/torikesi.h"
#include "input_builders.h"
#include "predict/run.h"
#include "python.h"
#include "store/sqlite.h"
#include "store/store.h"
#include "temp_tree.h"
#include "text/sjis.h"

namespace zenk::testing {
namespace {

namespace fs = std::filesystem;
using jrdb::ImportJrdb;
using jrdb::ImportListener;
using jrdb::ImportOptions;
using jrdb::ImportSummary;

// Runs the generator into dir: `days` synthetic meeting days, as packs or as plain files.
void Generate(const fs::path& dir, int days, bool packs, const std::string& extra = "") {
    // A fixed seed makes the generator write the same bytes every time. That is what lets tests
    // compare two folders byte for byte.
    std::string command = test::JrdbGen("--synthetic-days " + std::to_string(days) + " --seed 7 --out " +
                                        test::Quoted(dir.string()) + (packs ? " --packs" : "") + extra);
    // std::system returns 0 only when the generator ran and succeeded.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode so that damaged CR LF bytes are written exactly as built.
void Write(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Passes a plain ImportListener whose events the test ignores, and returns the summary for the
// test to check.
ImportSummary Import(const std::string& folder, const std::vector<std::string>& inputs, ImportOptions options = {}) {
    ImportListener quiet;
    return ImportJrdb(AppFolder(folder), inputs, options, quiet);
}

// Joins lines with LF, to print in failure messages.
std::string Lines(const std::vector<std::u16string>& lines) {
    std::string out;
    for (const std::u16string& l : lines) out += ToUtf8(l) + "\n";
    return out;
}

// Every row of every table of the store, in key order.
std::string StoreDump(const std::string& dbPath) {
    sqlite3* db = nullptr;
    // Opened read-only. A folder with no store gives "(no store)", so outcomes can still be
    // compared.
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "(no store)";
    std::ostringstream out;
    std::vector<std::string> tables;
    sqlite3_stmt* s = nullptr;
    // Table names are sorted, so the dump does not depend on the order in which tables were
    // created.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const std::string& t : tables) {
        out << "[" << t << "]\n";
        // Sorting by the first two columns makes the row order independent of insertion order.
        sqlite3_prepare_v2(db, ("SELECT * FROM " + t + " ORDER BY 1, 2").c_str(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                out << std::string(static_cast<const char*>(sqlite3_column_blob(s, c)) ?: "",
                                   size_t(sqlite3_column_bytes(s, c)))
                    << "|";
            out << "\n";
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out.str();
}

// What an import leaves in a folder: the store's rows, every archive and every table.
std::map<std::string, std::string> Outcome(const std::string& folder) {
    // Keys are "zenk.db", "JraData/<name>" for each archive, and each table or kept table that
    // exists. Two folders compare equal only when they hold the same files with the same bytes.
    std::map<std::string, std::string> out;
    out["zenk.db"] = StoreDump(AppFolder(folder).storePath());
    for (const auto& e : fs::directory_iterator(AppFolder(folder).archiveFolder()))
        out["JraData/" + e.path().filename().string()] = Read(e.path());
    // A kept copy is recorded beside its table, so a stray kept copy makes two outcomes differ.
    for (const char* table : kTableNames)
        for (std::string name : {std::string(table), std::string(table) + kKeptTableExtension})
            if (fs::exists(fs::path(folder) / name)) out[name] = Read(fs::path(folder) / name);
    return out;
}

// Map keys come out sorted, so comparing names alone shows which files differ without dumping
// every byte.
std::vector<std::string> Names(const std::map<std::string, std::string>& outcome) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : outcome) names.push_back(name);
    return names;
}

// Directory order is unspecified, so sorting makes packs go in day by day and identically on every
// run.
std::vector<std::string> Packs(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Eight generated days import with three tables written and one archive per reported meeting. Each
// archive must then predict to completion, with no message shown and no progress text naming
// Zenk.DAT.
TEST(Import, GeneratedPacksPredictWithoutAMissingCorrection) {
    ASSERT_PYTHON();
    TempTree t;
    Generate(t.path / "packs", 8, true);
    const std::string app = t.dir("app");
    ImportSummary s = Import(app, {(t.path / "packs").string()});
    ASSERT_TRUE(s.ok()) << Lines(s.lines());
    EXPECT_EQ(s.tablesWritten.size(), 3u) << Lines(s.lines());

    std::vector<std::string> archives = AppFolder(app).archiveFiles();
    ASSERT_EQ(archives.size(), s.meetings.size());
    ASSERT_GE(archives.size(), 8u);
    int predicted = 0;   // the first day's runners have no past runs to be rated from
    for (const std::string& file : archives) {
        // The prediction key of an archive is its file name without the extension.
        std::u16string key = FromUtf8(fs::path(file).stem().string());
        RunState state;
        RecordingHost host;
        ScratchCollection scratches;
        RunSummary run = RunPrediction(state, app, key, host, scratches);
        EXPECT_EQ(run.outcome, RunOutcome::Done) << file;
        for (const auto& m : host.messages) ADD_FAILURE() << file << ": " << U8(m.title) << ": " << U8(m.text);
        for (const std::u16string& p : host.progressHistory)
            EXPECT_EQ(p.find(u"Zenk.DAT"), std::u16string::npos) << file << ": " << U8(p);
        predicted += run.racesPredicted;
    }
    // Counted over every archive together.
    EXPECT_GT(predicted, 12 * 3 * 4);
}

// Importing the same packs again stores no records and reports every file unchanged. It lists no
// meetings and writes no tables. The folder must stay byte-identical, and the archives must keep
// their write times, so they are not even rewritten with the same bytes.
TEST(Import, ASecondImportChangesNothing) {
    ASSERT_PYTHON();
    TempTree t;
    Generate(t.path / "packs", 4, true);
    const std::string app = t.dir("app");
    ASSERT_TRUE(Import(app, {(t.path / "packs").string()}).ok());
    const auto before = Outcome(app);
    std::map<std::string, fs::file_time_type> times;
    // The times are taken before the second import, so a rewrite with identical bytes would still
    // show.
    for (const auto& e : fs::directory_iterator(AppFolder(app).archiveFolder())) times[e.path()] = e.last_write_time();

    ImportSummary again = Import(app, {(t.path / "packs").string()});
    EXPECT_TRUE(again.ok()) << Lines(again.lines());
    EXPECT_EQ(again.recordsStored, 0);
    EXPECT_EQ(again.filesUnchanged, again.filesRead);
    EXPECT_TRUE(again.meetings.empty()) << Lines(again.meetings);
    EXPECT_TRUE(again.tablesWritten.empty()) << Lines(again.tablesWritten);
    EXPECT_EQ(Outcome(app), before);
    for (const auto& [path, time] : times) EXPECT_EQ(fs::last_write_time(path), time) << path;
}

// Stops the process at its n-th word to the listener, as a kill there would.
class StopAt : public ImportListener {
public:
    // Every listener event counts as one word. At the n-th word the process ends at once with
    // status 0. With n = -1 the count never matches, so the listener only counts.
    explicit StopAt(long n) : n_(n) {}
    void fileStarted(const std::string&, int, int) override { tick(); }
    void fileProgress(long, long long, long long) override { tick(); }
    void deriving(const std::u16string&, int, int) override { tick(); }
    void archiveBuilt(const std::u16string&) override {
        tick();
        // Records the count at the first archiveBuilt, so cutting at exactly that count stops
        // right there.
        if (!firstArchive) firstArchive = calls;
    }
    void meetingWritten(const std::u16string&) override { tick(); }
    long calls = 0;
    long firstArchive = 0;   // the word just before the first archive goes into JraData

private:
    void tick() {
        // _exit skips destructors, atexit handlers and stream flushes, so nothing is tidied up,
        // just as with a kill.
        if (++calls == n_) _exit(0);
    }
    long n_;
};

// One full import into a reference folder gives the expected outcome. For each cut point, a child
// process imports into a fresh folder and stops at that word. The parent then imports again into
// the same folder and expects the reference outcome exactly.
TEST(Import, CutOffAnywhereAndRunAgainEndsAsNeverCutOff) {
    ASSERT_PYTHON();
    TempTree t;
    Generate(t.path / "packs", 2, true);
    const std::vector<std::string> inputs = Packs(t.path / "packs");
    const std::string reference = t.dir("reference");
    StopAt counter(-1);
    ASSERT_TRUE(ImportJrdb(AppFolder(reference), inputs, {}, counter).ok());
    const auto expected = Outcome(reference);
    ASSERT_GT(counter.calls, 10);
    ASSERT_GT(counter.firstArchive, 0);

    // Cut at a spread of points: between files, inside files, among the archives, before
    // the tables (nine imports twice over: the sanitizers' builds run them too). One cut
    // comes while an archive is not yet in place, where a meeting must still be pending.
    std::set<long> cuts = {counter.firstArchive};
    // The step is a seventh of the calls, at least 1. With 50 calls it is 7, giving cuts at 1, 8,
    // 15, 22, 29, 36, 43 and 50, plus the first-archive point.
    for (long n = 1; n <= counter.calls; n += std::max(1L, counter.calls / 7)) cuts.insert(n);
    for (long n : cuts) {
        const std::string app = t.dir("cut" + std::to_string(n));
        // Forking confines the exit to the child, so the parent survives to finish the import.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StopAt stop(n);
            ImportJrdb(AppFolder(app), inputs, {}, stop);
            _exit(1);   // never reached: the cut comes first
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Status 0 can only come from StopAt. Status 1 means the import returned before reaching
        // the n-th word.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cut at " << n;
        ImportSummary s = Import(app, inputs);
        EXPECT_TRUE(s.ok()) << "cut at " << n << "\n" << Lines(s.lines());
        auto outcome = Outcome(app);
        // Names are compared first, so a mismatch prints which files differ rather than their
        // bytes.
        EXPECT_EQ(Names(outcome), Names(expected)) << "cut at " << n;
        EXPECT_TRUE(outcome == expected) << "cut at " << n;
    }
}

// The same seed with --lf writes the same records with LF-only line ends. Both folders must end
// identical.
TEST(Import, LineEndsOfLfAloneReadAsCrLf) {
    ASSERT_PYTHON();
    TempTree t;
    Generate(t.path / "crlf", 2, false);
    Generate(t.path / "lf", 2, false, " --lf");
    const std::string a = t.dir("a"), b = t.dir("b");
    ASSERT_TRUE(Import(a, {(t.path / "crlf").string()}).ok());
    ImportSummary s = Import(b, {(t.path / "lf").string()});
    ASSERT_TRUE(s.ok()) << Lines(s.lines());
    EXPECT_EQ(Outcome(a), Outcome(b));
}

// A damaged file is refused whole with its name and line; the files beside it go on.
TEST(Import, ABadFileIsRefusedWholeAndTheOthersGoOn) {
    ASSERT_PYTHON();
    struct Case {
        const char* what;
        std::string file;                                      // the file made bad
        std::function<void(const fs::path& dir)> damage;
        std::string says;                                      // in the error
    };
    // Finds the start of line `line` (counted from 1) by skipping LFs, then erases from byte keep
    // up to the CR. For example, a 600-byte line with keep 500 loses 100 bytes and still ends in
    // CR LF.
    auto cut = [](const char* name, size_t line, size_t keep) {
        return [=](const fs::path& dir) {
            std::string bytes = Read(dir / name);
            size_t at = 0;
            for (size_t l = 1; l < line; ++l) at = bytes.find('\n', at) + 1;
            size_t end = bytes.find('\n', at);
            bytes.erase(at + keep, end - 1 - at - keep);   // keeps the CR LF
            Write(dir / name, bytes);
        };
    };
    // pos counts from 1 within the line, so pos 9 overwrites starting at the line's ninth byte.
    // The same number of bytes is replaced, so the line keeps its length.
    auto replace = [](const char* name, size_t line, size_t pos, std::string text) {
        return [=](const fs::path& dir) {
            std::string bytes = Read(dir / name);
            size_t at = 0;
            for (size_t l = 1; l < line; ++l) at = bytes.find('\n', at) + 1;
            bytes.replace(at + pos - 1, text.size(), text);
            Write(dir / name, bytes);
        };
    };
    const std::vector<Case> cases = {
        {"a line too short", "KYI250104.txt", cut("KYI250104.txt", 3, 500), "KYI250104.txt:3:"},
        {"a cut-off last line", "SED250104.txt",
         [](const fs::path& dir) {
             std::string bytes = Read(dir / "SED250104.txt");
             // Dropping the last 100 bytes cuts the last line short and removes its line end.
             Write(dir / "SED250104.txt", bytes.substr(0, bytes.size() - 100));
         },
         "SED250104.txt:"},
        {"a horse number that is no number", "KYI250104.txt", replace("KYI250104.txt", 2, 9, "ab"),
         "KYI250104.txt:2:"},
        {"a date that is no date", "BAC250104.txt", replace("BAC250104.txt", 4, 9, "20251341"), "BAC250104.txt:4:"},
        {"a programme named as runners", "KYI250104.txt",
         [](const fs::path& dir) { fs::copy_file(dir / "BAC250104.txt", dir / "KYI250104.txt",
                                                 fs::copy_options::overwrite_existing); },
         "KYI250104.txt:1:"},
    };
    // Each case generates a fresh day, so one case's damage does not carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree t;
        Generate(t.path / "day", 1, false);
        c.damage(t.path / "day");
        const std::string app = t.dir("app");
        ImportSummary s = Import(app, {(t.path / "day").string()});
        EXPECT_FALSE(s.ok());
        // A refused programme leaves its runners without a race: they are refused after it.
        ASSERT_FALSE(s.errors.empty());
        // The first error must name the damaged file, and the line where a line is known, in the
        // file:line: form.
        EXPECT_NE(ToUtf8(s.errors[0]).find(c.says), std::string::npos) << ToUtf8(s.errors[0]);
        Store store(AppFolder(app).storePath());
        // -1 shows no record of the refused file was stored at all.
        EXPECT_EQ(store.fileRecords(c.file), -1);
        // The damaged file is skipped here; every other listed file must still have stored
        // records.
        for (std::string other : {"BAC250104.txt", "KZA250104.txt", "KAB250104.txt"}) {
            if (other != c.file) {
                EXPECT_GT(store.fileRecords(other), 0) << other;
            }
        }
    }
}

// A store that fails a write (here a trigger standing for a full disk) is the store's
// fault: told as such, not as a fault of the line being stored; a runner without its race
// is the line's.
TEST(Import, AStoreErrorInsideAFileIsTheStoresNotTheLines) {
    ASSERT_PYTHON();
    TempTree t;
    Generate(t.path / "day", 1, false);
    const std::string app = t.dir("app");
    {
        // Creating the store first lays out its tables. The scope then closes it before the raw
        // connection adds the trigger.
        Store made(AppFolder(app).storePath());
    }
    {
        Connection db(AppFolder(app).storePath());
        // The trigger aborts every insert into results with SQLite's disk-full message.
        db.exec("CREATE TRIGGER full_disk BEFORE INSERT ON results BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
    }
    ImportSummary s = Import(app, {(t.path / "day").string()});
    std::string sed;
    for (const std::u16string& e : s.errors)
        if (ToUtf8(e).find("SED250104.txt") != std::string::npos) sed = ToUtf8(e);
    EXPECT_NE(sed.find("SED250104.txt: 結果データベース"), std::string::npos) << sed;
    EXPECT_NE(sed.find("database or disk is full"), std::string::npos) << sed;
    // The phrase checked here is the one given when a line is at fault, so it must be absent for a
    // store failure.
    EXPECT_EQ(sed.find("このファイルは取り込みませんでした"), std::string::npos) << "no line's fault: " << sed;

    TempTree u;
    Generate(u.path / "day", 1, false);
    fs::remove(u.path / "day" / "BAC250104.txt");
    ImportSummary orphans = Import(u.dir("app"), {(u.path / "day").string()});
    std::string kyi;
    for (const std::u16string& e : orphans.errors)
        if (ToUtf8(e).find("KYI250104.txt") != std::string::npos) kyi = ToUtf8(e);
    EXPECT_NE(kyi.find("KYI250104.txt:1: "), std::string::npos) << kyi;
}

// junk.zip holds one good file and one unknown entry, and empty.zip holds nothing. Both must be
// named, the entry as pack:entry, while the good file inside junk.zip is still stored.
TEST(Import, PacksWithJunkOrNothingAreNamed) {
    ASSERT_PYTHON();
    TempTree t;
    Generate(t.path / "day", 1, false);
    const fs::path day = t.path / "day";
    std::string make = "cd '" + day.string() + "' && " +
                       test::Python("-c \"import zipfile,sys; "
                                    "z=zipfile.ZipFile('junk.zip','w'); z.write('BAC250104.txt'); z.writestr('junk.bin','x'*40); "
                                    "z.close(); zipfile.ZipFile('empty.zip','w').close()\"");
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string app = t.dir("app");
    ImportSummary s = Import(app, {(day / "junk.zip").string(), (day / "empty.zip").string()});
    EXPECT_FALSE(s.ok());
    const std::string errors = Lines(s.errors);
    EXPECT_NE(errors.find("junk.zip:junk.bin"), std::string::npos) << errors;
    EXPECT_NE(errors.find("empty.zip"), std::string::npos) << errors;
    EXPECT_GT(Store(AppFolder(app).storePath()).fileRecords("BAC250104.txt"), 0);
}

TEST(Import, KindsNotUsedAreSkippedNotRefused) {
    ASSERT_PYTHON();
    TempTree t;
    Generate(t.path / "day", 1, false);
    const fs::path day = t.path / "day";
    // A day's pack as JRDB fills it: the kinds used beside KAA (54 bytes a record), KTA
    // (386) and a kind of JRDB's naming that nothing here knows.
    Write(day / "KAA250104.txt", std::string(54, '1') + "\r\n");
    Write(day / "KTA250104.txt", std::string(386, '1') + "\r\n");
    Write(day / "XYZ250104.txt", "x\r\n");
    std::string make = "cd '" + day.string() + "' && " +
                       test::Python("-c \"import zipfile; z=zipfile.ZipFile('every.zip','w'); "
                                    "[z.write(n) for n in ('BAC250104.txt','KAA250104.txt','KTA250104.txt','XYZ250104.txt')]; "
                                    "z.close()\"");
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string app = t.dir("app");
    // In a pack, and named on its own in another letter case.
    fs::rename(day / "KTA250104.txt", day / "kta250104.txt");
    ImportSummary s = Import(app, {(day / "every.zip").string(), (day / "kta250104.txt").string()});
    EXPECT_TRUE(s.ok()) << Lines(s.lines());
    const std::string skipped = Lines(s.skipped);
    for (const char* name : {"every.zip:KAA250104.txt", "every.zip:KTA250104.txt", "every.zip:XYZ250104.txt",
                             "kta250104.txt: "})
        EXPECT_NE(skipped.find(name), std::string::npos) << name << "\n" << skipped;
    // Exactly the three pack entries and the single loose file are skipped. The import still
    // succeeds and stores the programme.
    EXPECT_EQ(s.skipped.size(), 4u) << skipped;
    EXPECT_GT(Store(AppFolder(app).storePath()).fileRecords("BAC250104.txt"), 0);
}

TEST(Import, ThinCoursesAreCountedInOneLineAndListedWhenVerbose) {
    ASSERT_PYTHON();
    TempTree t;
    Generate(t.path / "packs", 1, true);
    ImportSummary s = Import(t.dir("app"), {(t.path / "packs").string()});
    ASSERT_TRUE(s.ok()) << Lines(s.lines());
    // One day of history leaves many courses with fewer than five winning times.
    ASSERT_GT(s.thinCourses.size(), 5u);
    // The count line is built from the course count; the brief output must contain it exactly
    // once, together with the hint to use --verbose.
    const std::string count = "基準タイムを作らなかったコースが " + std::to_string(s.thinCourses.size()) + " あります";
    const std::vector<std::u16string> brief = s.lines(), verbose = s.lines(true);
    const std::string text = Lines(brief);
    size_t counted = 0;
    for (const std::u16string& line : brief)
        if (ToUtf8(line).find(count) != std::string::npos) {
            ++counted;
            EXPECT_NE(ToUtf8(line).find("一覧は --verbose で表示します"), std::string::npos) << ToUtf8(line);
        }
    EXPECT_EQ(counted, 1u) << text;
    // No course name appears in the brief output.
    for (const std::u16string& course : s.thinCourses) EXPECT_EQ(text.find(ToUtf8(course)), std::string::npos) << text;
    // Verbose: the same line, then each course on a line of its own.
    ASSERT_EQ(verbose.size(), brief.size() + s.thinCourses.size()) << Lines(verbose);
    auto at = std::find_if(verbose.begin(), verbose.end(),
                           [&](const std::u16string& l) { return ToUtf8(l).find(count) != std::string::npos; });
    ASSERT_NE(at, verbose.end());
    // Pre-increment moves past the count line first, so each course must follow it in order,
    // indented two spaces.
    for (const std::u16string& course : s.thinCourses) EXPECT_EQ(*++at, u"  " + course);
}

// A hand-written jockey table survives a plain import, and the notes mention it. Importing with
// rewriteTables replaces it and keeps the original under the kept extension. From then on, later
// imports keep the tables current unasked.
TEST(Import, TablesMadeByHandStayUnlessAsked) {
    ASSERT_PYTHON();
    TempTree t;
    Generate(t.path / "packs", 4, true);
    // The first three days' packs now, the fourth's later.
    const std::vector<std::string> packs = Packs(t.path / "packs");
    ASSERT_EQ(packs.size(), 4u);
    fs::create_directories(t.path / "first");
    // Only the first three packs, in sorted order, go into "first".
    for (size_t i = 0; i < 3; ++i) fs::copy_file(packs[i], t.path / "first" / fs::path(packs[i]).filename());
    const std::string app = t.dir("app");
    Write(fs::path(app) / kKisyuTable, "0001ﾃｽﾄ\r\n");
    ImportSummary s = Import(app, {(t.path / "first").string()});
    ASSERT_TRUE(s.ok()) << Lines(s.lines());
    EXPECT_EQ(Read(fs::path(app) / kKisyuTable), "0001ﾃｽﾄ\r\n");
    EXPECT_NE(Lines(s.notes).find("KISYU.DAT"), std::string::npos) << Lines(s.notes);

    ImportOptions rewrite;
    rewrite.rewriteTables = true;
    s = Import(app, {(t.path / "first").string()}, rewrite);
    ASSERT_TRUE(s.ok()) << Lines(s.lines());
    EXPECT_NE(Read(fs::path(app) / kKisyuTable), "0001ﾃｽﾄ\r\n");
    EXPECT_EQ(Read(fs::path(app) / (std::string(kKisyuTable) + kKeptTableExtension)), "0001ﾃｽﾄ\r\n");

    // From now on the import made it, and keeps it up to date unasked: after the fourth
    // day, the tables are those of a folder that imported all four days at once.
    const std::string before = Read(fs::path(app) / "KIJUN.DAT");
    // Only the fourth day's pack goes into a folder that already holds the first three.
    s = Import(app, {packs[3]});
    ASSERT_TRUE(s.ok()) << Lines(s.lines());
    const std::string fresh = t.dir("fresh");
    ASSERT_TRUE(Import(fresh, {(t.path / "packs").string()}).ok());
    // Each table updated one day at a time must equal the one made from all four days at once.
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", kKisyuTable})
        EXPECT_EQ(Read(fs::path(app) / table), Read(fs::path(fresh) / table)) << table;
    EXPECT_NE(Read(fs::path(app) / "KIJUN.DAT"), before) << "the fourth day's results counted";
}

// In a folder that starts with no tables, each weekly import writes its own tables. The zenk table
// changes as days are added, and no kept copy is ever made, since there was no original to keep.
TEST(Import, OnlyATableTheImportDidNotWriteIsKeptAsTheOriginal) {
    ASSERT_PYTHON();
    TempTree t;
    Generate(t.path / "packs", 4, true);
    std::vector<fs::path> packs;
    for (const auto& e : fs::directory_iterator(t.path / "packs")) packs.push_back(e.path());
    std::sort(packs.begin(), packs.end());
    ASSERT_GE(packs.size(), 2u);
    const std::string app = t.dir("app");
    // Week after week into a folder that had no tables: each import rewrites its own.
    std::string first;
    for (const fs::path& pack : packs) {
        ImportSummary s = Import(app, {pack.string()});
        ASSERT_TRUE(s.ok()) << Lines(s.lines());
        // Captured only after the first pack's import.
        if (first.empty()) first = Read(fs::path(app) / kZenkTable);
    }
    EXPECT_NE(Read(fs::path(app) / kZenkTable), first);
    for (const char* table : {kKijunTable, kZenkTable, kKisyuTable})
        EXPECT_FALSE(fs::exists(fs::path(app) / (std::string(table) + kKeptTableExtension))) << table;
}

}  // namespace
}  // namespace zenk::testing
