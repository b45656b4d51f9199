// Whatever the outside files hold (downloaded archives, the data files inside them, the
// reference tables, the report folders), a run never crashes, never writes outside the
// application folder, and never leaves a report that passes for a complete one: it ends
// with the meeting predicted, or with a message and the previous reports untouched.
// Each case here stands for a row of docs/bad-input.md.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "folder/meetings.h"
#include "folder/paths.h"
#include "folder/reportfiles.h"
#include "folder/unlha.h"
#include "input/tables.h"
#include "input/torikesi.h"
#include "input_builders.h"
#include "predict/run.h"
#include "predict/runsteps.h"

using namespace zenk;
using namespace zenk::testing;
namespace fs = std::filesystem;

namespace {

// Fixture folders that end in a slash, so file names are joined with a plain +.
const std::string kLzh = ZENK_FIXTURES "/lzh/";
const std::string kHostile = ZENK_FIXTURES "/hardening/";
const std::string kSampleArchive = ZENK_SAMPLE "/JraData/9805175.lzh";

// Reads the whole file as bytes; a file that cannot be read gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under a folder with its contents ("->target" for a link); the run's lock
// file is left out, it is the run's own.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // A sorted map, so two snapshots are equal exactly when the same names hold the same bytes,
    // whatever order the walk visits them in.
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), root).string();
        if (rel.find(".zenk-run.lock") != std::string::npos) continue;
        // A link is recorded by its target and never followed, so a link leading out of the folder
        // adds no outside files to the snapshot.
        if (it->is_symlink()) files[rel] = "->" + fs::read_symlink(it->path()).string();
        else if (it->is_directory()) files[rel + "/"] = "";
        else files[rel] = ReadAll(it->path());
    }
    return files;
}

// An application folder "app" with the sample reference tables, the report folders
// holding an earlier prediction of the meeting, and an empty JraData, inside a folder of
// its own: whatever a run writes beside the application folder shows up there.
struct App {
    TempFolder outer;
    // Initialized after outer, because members are initialized in declaration order and this one
    // reads outer.path().
    std::string path = outer.path() + "/app";
    RecordingHost host;
    RunState state;
    ScratchCollection scratches;
    RunOptions options;
    MeetingFiles data;

    App() {
        // The empty entry creates the application folder itself before its three subfolders.
        for (const char* sub : {"", "/WFILE", "/KFILE", "/JraData"}) fs::create_directories(path + sub);
        for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
            fs::copy_file(std::string(ZENK_SAMPLE) + "/" + table, path + "/" + table);
        // These are the earlier reports that every failing case must leave byte for byte.
        write("WFILE/W9805175.dat", "old W\r\n");
        write("KFILE/K9805175.dab", "old K\r\n");
        options.seed = 1;
        // A lock patience of zero, so no case waits on the run lock.
        options.lockPatience = std::chrono::milliseconds(0);
    }
    void write(const std::string& rel, std::string_view bytes) const {
        std::ofstream(path + "/" + rel, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The run takes these bytes as the meeting's data files instead of an archive's.
    void useData(std::string card, std::string horses) {
        data.raceCard = std::move(card);
        data.horses = std::move(horses);
        data.hasRaceCard = data.hasHorses = true;
        options.data = &data;
    }
    // copy_file throws if the name is already taken, so each App takes at most one archive.
    void archive(const std::string& fixture) const { fs::copy_file(fixture, path + "/JraData/9805175.lzh"); }
    RunSummary run(const std::u16string& key = u"9805175") {
        return RunPrediction(state, path, key, host, scratches, options);
    }
    std::string w() const { return ReadAll(path + "/WFILE/W9805175.dat"); }
    std::string k() const { return ReadAll(path + "/KFILE/K9805175.dab"); }
    bool dataFilesGone() const {
        // Both names are looked up in any letter case, so a leftover data file in another case
        // still counts as present.
        return !fs::exists(FindNoCase(path, kRaceCardFile)) && !fs::exists(FindNoCase(path, kHorseFile));
    }
};

// The sample meeting's data files, as the archive holds them.
struct SampleData {
    std::string card, horses;
    SampleData() {
        MeetingFiles files;
        // Extracted from the sample archive; a failure throws, because every case built on these
        // bytes would be meaningless.
        if (ExtractMeetingFiles(kSampleArchive, files).code != kUnlhaOk) throw std::runtime_error("sample");
        card = files.raceCard;
        horses = files.horses;
    }
};
const SampleData& Sample() {
    // A function-local static, so the archive is extracted on first use only and then shared by
    // every later test.
    static const SampleData data;
    return data;
}

std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Bytes that are no Shift_JIS: stray trail bytes, unused lead bytes, a lead byte at the
// end of a field, and the bytes above the last lead byte.
const std::string kNotSjis = "\x80\xA0\xFD\xFE\xFF\x81\x7F\xEF\x20\x85";

// Writes `with` over `at` of every record of `size` bytes in `file`.
std::string EveryRecord(std::string file, size_t size, size_t at, std::string_view with) {
    // Only whole records are changed, and the bytes after the last whole record stay as they were.
    // With size 584 and 1200 bytes, the records at 0 and 584 change and the last 32 bytes do not.
    for (size_t r = 0; r + size <= file.size(); r += size)
        file.replace(r + at, with.size(), with.substr(0, std::min(with.size(), size - at)));
    return file;
}

void ExpectLinesEndInCrLf(const std::string& bytes, const std::string& what) {
    // A report must end with CRLF and hold no line feed without a carriage return before it; an
    // empty report fails this first check.
    EXPECT_TRUE(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0) << what;
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << what << ": bare LF at " << at;
}

}  // namespace

// ---- Archives ---------------------------------------------------------------------------

TEST(BadArchive, StopsTheRunAndChangesNothingInOrBesideTheApplicationFolder) {
    // A fixed seed, so the random bytes are the same on every run.
    std::mt19937 gen(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = char(gen());
    struct Case {
        const char* what;
        std::function<void(const App&)> place;
        RunOutcome want;
    };
    // Each case places its archive through one of these: fixture copies a fixture file, and bytes
    // writes the given bytes under the archive's name.
    auto fixture = [](std::string file) { return [file](const App& a) { a.archive(file); }; };
    auto bytes = [](std::string b) { return [b](const App& a) { a.write("JraData/9805175.lzh", b); }; };
    for (const Case& c : std::vector<Case>{
             {"not an LZH archive", fixture(kLzh + "not_lzh.lzh"), RunOutcome::NotExtracted},
             {"random bytes", bytes(noise), RunOutcome::NotExtracted},
             {"horse file damaged inside the archive", fixture(kHostile + "damaged.lzh"), RunOutcome::NotExtracted},
             // A damaged entry that is no data file is never decoded; the data files are missing.
             {"CRC error in another entry", fixture(kLzh + "crc_lh5.lzh"), RunOutcome::Failed},
             {"truncated archive", fixture(kLzh + "truncated.lzh"), RunOutcome::NotExtracted},
             {"sample archive cut in half",
              bytes(ReadAll(kSampleArchive).substr(0, ReadAll(kSampleArchive).size() / 2)),
              RunOutcome::NotExtracted},
             // Taken by base name, but no data files among them.
             {"entries named ../ and /tmp/...", fixture(kLzh + "hostile_l2.lzh"), RunOutcome::Failed},
             {"symbolic link to /etc/passwd", fixture(kHostile + "link.lzh"), RunOutcome::Failed},
             {"entry announcing 64 MiB + 1 in 49 bytes", fixture(kLzh + "huge_l0.lzh"), RunOutcome::Failed},
             {"archive without entries", fixture(kHostile + "empty.lzh"), RunOutcome::NotExtracted},
             {"archive of zero bytes", bytes(""), RunOutcome::NotExtracted},
             {"race card without horse file", fixture(kHostile + "card_only.lzh"), RunOutcome::Failed},
             {"no archive of that name", [](const App&) {}, RunOutcome::NotExtracted},
             {"a folder named like the archive",
              [](const App& a) { fs::create_directory(a.path + "/JraData/9805175.lzh"); },
              RunOutcome::NotExtracted},
         }) {
        App app;
        c.place(app);
        // Data files left in the folder by an older version's cut-off run are never read
        // as this archive's: the run takes its data from the archive alone.
        app.write("JRA#DEN1.DAT", Sample().card);
        app.write("JRA#UMAJ.DAT", Sample().horses);
        // The snapshot covers the folder around the application folder. Any file written beside
        // it, or any change to the stale data files or the old reports, breaks the comparison.
        auto before = Tree(app.outer.path());

        RunSummary s = app.run();
        EXPECT_EQ(s.outcome, c.want) << c.what;
        // Exactly one message, with the exclamation icon, for every kind of bad archive.
        ASSERT_EQ(app.host.messages.size(), 1u) << c.what;
        EXPECT_EQ(app.host.messages[0].icon, MessageIcon::Exclamation) << c.what;
        EXPECT_EQ(Tree(app.outer.path()), before) << c.what;
        // The absolute path named in the hostile entries' case must not exist after any case.
        EXPECT_FALSE(fs::exists("/tmp/zenk-fixture-abs")) << c.what;
    }
}

TEST(BadArchive, OnlyTheTwoDataFilesComeOutOfAMeetingArchive) {
    // An archive may carry anything; the reference tables and the program beside them
    // must never be replaced by what it holds.
    App app;
    app.archive(kHostile + "extra.lzh");
    app.write("zenk-cli", "the program");
    // Only the application folder is taken, and only the files listed below are compared, because
    // a successful run changes the reports.
    auto before = Tree(app.path);
    RunSummary s = app.run();
    ASSERT_EQ(s.outcome, RunOutcome::Done) << ToUtf8(s.error);
    auto after = Tree(app.path);
    for (const char* unchanged : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT", "zenk-cli", "JraData/9805175.lzh"})
        EXPECT_EQ(after[unchanged], before[unchanged]) << unchanged;
    // The two data files taken from the archive are removed once the run is done.
    EXPECT_TRUE(app.dataFilesGone());

    // The same through the archive layer: a file of the archive other than the two data
    // files is passed over, not written.
    TempFolder dest;
    std::string out(2048, '\0');
    // Asks the archive layer for just the two data files, extracted into dest, with the output
    // buffer given one byte short of its size.
    std::string cmd = "e -cmn \"" + kLzh + "hostile_l0.lzh\" \"" + dest.path() + "/\" JRA#DEN1.DAT JRA#UMAJ.DAT";
    EXPECT_EQ(Unlha(cmd.c_str(), out.data(), 2047), kUnlhaOk);
    // dest staying empty shows that no entry of this archive was written there.
    EXPECT_TRUE(fs::is_empty(dest.path())) << out;
}

TEST(BadArchive, EntriesWithFolderPathsOrDotDotAreTakenByBaseNameAndNothingLeavesTheFolder) {
    // JRA#DEN1.DAT, JRA#UMAJ.DAT and ../EVIL.TXT: the meeting is predicted from the two
    // data files, and nothing at all is written beside the application folder or in it
    // but the reports.
    App app;
    app.archive(kHostile + "climb.lzh");
    auto before = Tree(app.outer.path());
    RunSummary s = app.run();
    ASSERT_EQ(s.outcome, RunOutcome::Done) << ToUtf8(s.error);
    auto after = Tree(app.outer.path());
    // The reports are the only files the run may change, so they are taken out of both snapshots
    // before comparing.
    before.erase("app/WFILE/W9805175.dat");
    before.erase("app/KFILE/K9805175.dab");
    after.erase("app/WFILE/W9805175.dat");
    after.erase("app/KFILE/K9805175.dab");
    EXPECT_EQ(after, before);
    // The W report did change: it is no longer the old one.
    EXPECT_NE(app.w(), "old W\r\n");
}

// ---- Data files -------------------------------------------------------------------------

TEST(BadDataFiles, EveryWrongLengthAndEveryBadByteEndsInAWholeReportOrAMessage) {
    const std::string& card = Sample().card;
    const std::string& horses = Sample().horses;
    // Record sizes of the race card and the horse file, the units in which EveryRecord and the
    // length cases step through the files.
    const size_t C = 584, H = 1825;
    // Writes v at offset 105 of every card record; each runner-count case below passes two bytes.
    auto runners = [&](std::string_view v) { return EveryRecord(card, C, 105, v); };
    struct Case { const char* what; std::string card, horses; RunOutcome want; };
    // Half a card record is 292 bytes, so 291 extra bytes are dropped and 293 count as one more,
    // blank, race. The fourteen-race case adds two records to the sample card.
    for (const Case& c : std::vector<Case>{
             // Race card lengths.
             {"race card of 0 bytes", "", horses, RunOutcome::Failed},
             {"race card of 1 byte", "0", horses, RunOutcome::Failed},
             {"race card one byte short of a record", card.substr(0, C - 1), horses, RunOutcome::Done},
             {"race card 291 bytes over (rounds down)", card + std::string(291, ' '), horses, RunOutcome::Done},
             {"race card 293 bytes over (rounds up to a blank race)", card + std::string(293, '0'), horses,
              RunOutcome::Done},
             {"race card of 14 races", card + card.substr(0, 2 * C), horses, RunOutcome::Failed},
             {"race card of 1 MB", Repeat(card, 150), horses, RunOutcome::Failed},
             // Runner counts.
             {"race announcing 19 runners", runners("19"), horses, RunOutcome::Failed},
             {"race announcing -1 runners", runners("-1"), horses, RunOutcome::Failed},
             {"runner count not digits", runners("XX"), horses, RunOutcome::Done},
             {"runner count not Shift_JIS", runners("\xFF\x81"), horses, RunOutcome::Done},
             // Every other field of the card, not digits and not Shift_JIS.
             {"card numbers not digits",
              EveryRecord(EveryRecord(EveryRecord(card, C, 0, "ZZZZZZZZZZZZZZZZZ"), C, 80, "Z%Z"), C, 86,
                          "!!!###$$$%%%&&&&**+"),
              horses, RunOutcome::Done},
             {"card fields not Shift_JIS",
              EveryRecord(EveryRecord(EveryRecord(card, C, 0, kNotSjis + kNotSjis), C, 17, Repeat(kNotSjis, 6)),
                          C, 86, kNotSjis + kNotSjis.substr(0, 9)),
              horses, RunOutcome::Done},
             {"runner entries not Shift_JIS", EveryRecord(card, C, 168, Repeat(kNotSjis, 41) + "\x81\x81\x81\x81"),
              horses, RunOutcome::Done},
             // Horse file lengths.
             {"horse file of 0 bytes", card, "", RunOutcome::Failed},
             {"horse file one record short", card, horses.substr(0, horses.size() - H), RunOutcome::Failed},
             {"horse file one byte short", card, horses.substr(0, horses.size() - 1), RunOutcome::Failed},
             {"horse file 1000 bytes over", card, horses + std::string(1000, '\xFF'), RunOutcome::Done},
             // Horse fields.
             {"past runs not digits", card, EveryRecord(horses, H, 637, Repeat("Z-+.eE ", 100)), RunOutcome::Done},
             {"past runs not Shift_JIS", card, EveryRecord(horses, H, 637, Repeat(kNotSjis, 68)), RunOutcome::Done},
             {"horse names not Shift_JIS", card, EveryRecord(horses, H, 9, Repeat(kNotSjis, 4)), RunOutcome::Done},
             {"whole horse file 0xFF", card, std::string(horses.size(), '\xFF'), RunOutcome::Done},
             {"whole horse file NUL", card, std::string(horses.size(), '\0'), RunOutcome::Done},
         }) {
        App app;
        app.useData(c.card, c.horses);
        RunSummary s = app.run();
        EXPECT_EQ(s.outcome, c.want) << c.what << ": " << ToUtf8(s.error);
        // Whatever the outcome, the data files taken out for the run are gone afterwards.
        EXPECT_TRUE(app.dataFilesGone()) << c.what;
        if (c.want == RunOutcome::Done) {
            // Every race read is either predicted or skipped; none is lost.
            EXPECT_EQ(s.racesPredicted + s.racesSkipped, s.racesRead) << c.what;
            ExpectLinesEndInCrLf(app.w(), c.what);
            // The K report may be empty, and only a non-empty one is checked for line ends.
            if (!app.k().empty()) ExpectLinesEndInCrLf(app.k(), c.what);
        } else {
            // On failure the user gets a message, the summary carries the error, and both reports
            // are the old ones byte for byte.
            ASSERT_FALSE(app.host.messages.empty()) << c.what;
            EXPECT_FALSE(s.error.empty()) << c.what;
            EXPECT_EQ(app.w(), "old W\r\n") << c.what;
            EXPECT_EQ(app.k(), "old K\r\n") << c.what;
        }
    }
}

TEST(BadDataFiles, BytesPastTheLastRecordChangeNothing) {
    // Each call runs on a fresh App and returns the W and K reports joined, so two calls compare
    // the whole output.
    auto reports = [](const std::string& horses) {
        App app;
        app.useData(Sample().card, horses);
        EXPECT_EQ(app.run().outcome, RunOutcome::Done);
        return app.w() + app.k();
    };
    // 1824 bytes is one less than a horse record of 1825, so no extra record is formed and the
    // reports must equal those from the plain file.
    EXPECT_EQ(reports(Sample().horses + std::string(1824, '9')), reports(Sample().horses));
}

// ---- Reference tables -------------------------------------------------------------------

TEST(BadTables, ShowTheirLoadErrorAndTheRunGoesOn) {
    std::string kijun = ReadAll(ZENK_SAMPLE "/KIJUN.DAT");
    std::string zenk = ReadAll(ZENK_SAMPLE "/ZENK.DAT");
    struct Case { const char* what; const char* file; std::string bytes; std::u16string message; };
    // Each size case passes its bound by one: 201 KIJUN records of 20 bytes, 1001 ZENK records of
    // 36 bytes, 501 KISYU lines. The next test shows 200 KIJUN records loading without a message.
    for (const Case& c : std::vector<Case>{
             {"KIJUN.DAT of 0 bytes", "KIJUN.DAT", "", u"KIJUN.DAT読み込みエラー"},
             {"KIJUN.DAT of 201 records", "KIJUN.DAT", std::string(201 * 20, '\x01'), u"KIJUN.DAT読み込みエラー"},
             {"KIJUN.DAT of 10 MB", "KIJUN.DAT", std::string(10 << 20, '\xFF'), u"KIJUN.DAT読み込みエラー"},
             {"ZENK.DAT of 0 bytes", "ZENK.DAT", "", u"ZENK.DAT 読み込みエラー"},
             {"ZENK.DAT of 1001 records", "ZENK.DAT", std::string(1001 * 36, '0'), u"ZENK.DAT 読み込みエラー"},
             {"KISYU.DAT of 501 lines", "KISYU.DAT", Repeat("0123ABC\r\n", 501), u"KISYU.DAT 読み込みエラー"},
             {"KISYU.DAT of 501 bare CRs", "KISYU.DAT", std::string(501, '\r'), u"KISYU.DAT 読み込みエラー"},
             {"KIJUN.DAT a folder", "KIJUN.DAT", "<folder>", u"KIJUN.DAT読み込みエラー"},
             {"ZENK.DAT missing", "ZENK.DAT", "<none>", u"ZENK.DAT 読み込みエラー"},
         }) {
        App app;
        fs::remove(app.path + "/" + c.file);
        if (c.bytes == "<folder>") fs::create_directory(app.path + "/" + c.file);
        else if (c.bytes != "<none>") app.write(c.file, c.bytes);
        app.useData(Sample().card, Sample().horses);
        RunSummary s = app.run();
        // A bad table still lets the run finish; its load error must be among whatever messages
        // the run shows.
        EXPECT_EQ(s.outcome, RunOutcome::Done) << c.what << ": " << ToUtf8(s.error);
        bool shown = false;
        for (const auto& m : app.host.messages) shown = shown || m.text == c.message;
        EXPECT_TRUE(shown) << c.what;
        ExpectLinesEndInCrLf(app.w(), c.what);
    }
}

TEST(BadTables, OddBytesLoadWithoutAMessage) {
    struct Case { const char* what; const char* file; std::string bytes; int count; };
    // The count each loader must return: a 19-byte KIJUN.DAT and a 37-byte ZENK.DAT each load one
    // record, and a KISYU.DAT of one long line or of NUL bytes loads one.
    for (const Case& c : std::vector<Case>{
             {"KIJUN.DAT of 19 bytes", "KIJUN.DAT", std::string(19, '\xFF'), 1},
             {"KIJUN.DAT of 200 records", "KIJUN.DAT", std::string(200 * 20, '\x80'), 200},
             {"ZENK.DAT of 37 bytes", "ZENK.DAT", std::string(37, '\xFF'), 1},
             {"KISYU.DAT not Shift_JIS", "KISYU.DAT", Repeat(kNotSjis + "\r\n", 3), 3},
             {"KISYU.DAT one line of 1 MB", "KISYU.DAT", std::string(1 << 20, '\x82'), 1},
             {"KISYU.DAT of NUL bytes", "KISYU.DAT", std::string(100, '\0'), 1},
         }) {
        TempFolder app;
        app.write(c.file, c.bytes);
        RecordingHost host;
        KijunArray kijun;
        ZenkArray zenk;
        KisyuArray kisyu;
        // The loader is picked by the file name, and each returns how many entries it loaded.
        int n = std::string(c.file) == "KIJUN.DAT" ? LoadKijun(kijun, app.path(), "KIJUN.DAT", host)
                : std::string(c.file) == "ZENK.DAT" ? LoadZenk(zenk, app.path(), host)
                                                    : LoadKisyu(kisyu, app.path(), host);
        EXPECT_EQ(n, c.count) << c.what;
        EXPECT_TRUE(host.messages.empty()) << c.what;
    }
}

// ---- Report files -----------------------------------------------------------------------

namespace {

// The file writer of a machine whose disk is full or whose report folder is read-only.
class FaultyStore : public ReportStore {
public:
    // The five faults are a disk filling up during the W or the K write, WFILE or KFILE refusing
    // writes, and the rename of W failing.
    enum Fault { DiskFullW, DiskFullK, ReadOnlyWFILE, ReadOnlyKFILE, RenameWFails };
    explicit FaultyStore(Fault f) : fault_(f) {}
    bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) override {
        // A path containing /WFILE/ is the W report; every other path is taken as the K report.
        const bool w = path.find("/WFILE/") != std::string::npos;
        if ((fault_ == ReadOnlyWFILE && w) || (fault_ == ReadOnlyKFILE && !w)) {
            error = "Read-only file system";
            // Fails before writing anything.
            return false;
        }
        if ((fault_ == DiskFullW && w) || (fault_ == DiskFullK && !w)) {
            // The disk takes the first part of the file, then no more.
            ReportStore::writeWhole(path, bytes.substr(0, bytes.size() / 3), error);
            error = "No space left on device";
            return false;
        }
        return ReportStore::writeWhole(path, bytes, error);
    }
    bool rename(const std::string& from, const std::string& to, std::string& error) override {
        // Only renames into WFILE fail and renames into KFILE go through, so K may already be in
        // place when W fails.
        if (fault_ == RenameWFails && to.find("/WFILE/") != std::string::npos) {
            error = "Input/output error";
            return false;
        }
        return ReportStore::rename(from, to, error);
    }

private:
    Fault fault_;
};

}  // namespace

TEST(ReportWriteFailure, KeepsThePreviousReportsAndRemovesTheDataFiles) {
    struct Case { const char* what; FaultyStore::Fault fault; };
    for (const Case& c : std::vector<Case>{
             {"disk full while writing W", FaultyStore::DiskFullW},
             {"disk full while writing K", FaultyStore::DiskFullK},
             {"WFILE read-only", FaultyStore::ReadOnlyWFILE},
             {"KFILE read-only", FaultyStore::ReadOnlyKFILE},
             {"W cannot be put in place after K was", FaultyStore::RenameWFails},
         }) {
        App app;
        app.archive(kSampleArchive);
        FaultyStore store(c.fault);
        app.options.store = &store;
        // Compared with the whole outer tree after the run, so a partial file, a temporary file, a
        // K already put in place or a leftover data file would each break the equality.
        const auto before = Tree(app.outer.path());
        RunSummary s = app.run();
        EXPECT_EQ(s.outcome, RunOutcome::Failed) << c.what;
        ASSERT_EQ(app.host.messages.size(), 1u) << c.what;
        EXPECT_NE(app.host.messages[0].text.find(u"書き込めません"), std::u16string::npos) << c.what;
        // The previous reports, byte for byte, no temporary file, no data file.
        EXPECT_EQ(Tree(app.outer.path()), before) << c.what;
    }
}

TEST(ReportNames, AreReplacedAsFilesAndNeverWrittenThrough) {
    struct Case { const char* what; std::function<void(const App&, const std::string& outside)> prepare; RunOutcome want; };
    for (const Case& c : std::vector<Case>{
             {"W and K links to a file outside",
              [](const App& a, const std::string& outside) {
                  fs::remove(a.path + "/WFILE/W9805175.dat");
                  fs::remove(a.path + "/KFILE/K9805175.dab");
                  fs::create_symlink(outside, a.path + "/WFILE/W9805175.dat");
                  fs::create_symlink(outside, a.path + "/KFILE/K9805175.dab");
              },
              RunOutcome::Done},
             {"read-only reports",
              [](const App& a, const std::string&) {
                  fs::permissions(a.path + "/WFILE/W9805175.dat", fs::perms::owner_read);
                  fs::permissions(a.path + "/KFILE/K9805175.dab", fs::perms::owner_read);
              },
              RunOutcome::Done},
             {"W name taken by a folder",
              [](const App& a, const std::string&) {
                  fs::remove(a.path + "/WFILE/W9805175.dat");
                  fs::create_directories(a.path + "/WFILE/W9805175.dat/x");
              },
              RunOutcome::Failed},
             {"K name taken by a folder",
              [](const App& a, const std::string&) {
                  fs::remove(a.path + "/KFILE/K9805175.dab");
                  fs::create_directories(a.path + "/KFILE/K9805175.dab/x");
              },
              RunOutcome::Failed},
         }) {
        App app;
        app.archive(kSampleArchive);
        const std::string outside = app.outer.path() + "/outside.txt";
        // The path is relative to the application folder, so the file lands in outer beside it, at
        // the path held in outside.
        app.write("../outside.txt", "outside");
        c.prepare(app, outside);
        const auto before = Tree(app.outer.path());
        RunSummary s = app.run();
        EXPECT_EQ(s.outcome, c.want) << c.what << ": " << ToUtf8(s.error);
        EXPECT_EQ(ReadAll(outside), "outside") << c.what;
        // On success both report names hold regular files: a link is replaced by a file instead of
        // being written through, and read-only reports are replaced as well.
        if (c.want == RunOutcome::Done) {
            // symlink_status looks at the name itself, so a link left in place would not pass as a
            // regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(app.path + "/WFILE/W9805175.dat"))) << c.what;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(app.path + "/KFILE/K9805175.dab"))) << c.what;
            ExpectLinesEndInCrLf(app.w(), c.what);
        } else {
            // Neither report changes when one of them cannot be put in place.
            EXPECT_EQ(Tree(app.outer.path()), before) << c.what;
        }
    }
}

TEST(ReportNames, LeftoversOfACutOffRunAreNoReportsAndDoNotStopTheNext) {
    App app;
    app.archive(kSampleArchive);
    // What a run killed between writing and renaming leaves: hidden temporary files.
    app.write("WFILE/" + TemporaryReportPath("W9805175.dat"), "half a W");
    app.write("KFILE/.~K9805175.dab.99999.tmp", "half a K");
    // The leftovers are not listed as results: only the meeting 9805175 appears, and only once.
    std::vector<ZenkFile> listed = FindResultFiles(app.path);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(ToUtf8(listed[0].name), "9805175");
    RunSummary s = app.run();
    EXPECT_EQ(s.outcome, RunOutcome::Done) << ToUtf8(s.error);
    EXPECT_EQ(FindResultFiles(app.path).size(), 1u);
    ExpectLinesEndInCrLf(app.k(), "K after leftovers");
}

TEST(ReportNames, APredictionReplacesTheMeetingsReportWhateverItsLetterCase) {
    App reference;
    // A run on a clean App gives the W and K bytes that a replaced report must match.
    reference.archive(kSampleArchive);
    ASSERT_EQ(reference.run().outcome, RunOutcome::Done);
    struct Old { const char* name; int age; };
    // age is how many seconds before now each old file's modification time is set. want tells, for
    // each name, whether it must end up holding the new report.
    struct Case { const char* what; std::vector<Old> old; std::map<std::string, bool> want; };   // name -> new
    // A lone report in lower case is replaced under its own name. Of two names differing only in
    // case, the newer one is replaced and the older keeps its old bytes.
    for (const Case& c : std::vector<Case>{
             {"lower case", {{"WFILE/w9805175.DAT", 10}, {"KFILE/k9805175.dab", 10}},
              {{"WFILE/w9805175.DAT", true}, {"KFILE/k9805175.dab", true}}},
             {"twins, the lower-case one newer",
              {{"WFILE/W9805175.dat", 100}, {"WFILE/w9805175.dat", 10}, {"KFILE/K9805175.dab", 100}, {"KFILE/K9805175.DAB", 10}},
              {{"WFILE/W9805175.dat", false}, {"WFILE/w9805175.dat", true}, {"KFILE/K9805175.dab", false}, {"KFILE/K9805175.DAB", true}}},
             {"twins, the upper-case one newer",
              {{"WFILE/W9805175.dat", 10}, {"WFILE/w9805175.dat", 100}, {"KFILE/K9805175.dab", 10}, {"KFILE/k9805175.dab", 100}},
              {{"WFILE/W9805175.dat", true}, {"WFILE/w9805175.dat", false}, {"KFILE/K9805175.dab", true}, {"KFILE/k9805175.dab", false}}},
         }) {
        App app;
        app.archive(kSampleArchive);
        // The default old reports are removed, so only the case's own files are in the folders.
        fs::remove(app.path + "/WFILE/W9805175.dat");
        fs::remove(app.path + "/KFILE/K9805175.dab");
        const auto now = fs::file_time_type::clock::now();
        for (const Old& o : c.old) {
            app.write(o.name, std::string("old ") + o.name);
            fs::last_write_time(app.path + "/" + o.name, now - std::chrono::seconds(o.age));
        }
        ASSERT_EQ(app.run().outcome, RunOutcome::Done) << c.what;
        std::map<std::string, bool> got;
        for (const char* folder : {"WFILE", "KFILE"})
            for (const auto& e : fs::directory_iterator(app.path + "/" + folder)) {
                const std::string name = std::string(folder) + "/" + e.path().filename().string();
                const std::string bytes = ReadAll(e.path());
                // A file equal to the reference report counts as new; any other file must still
                // hold the old text written for it.
                got[name] = bytes == (folder[0] == 'W' ? reference.w() : reference.k());
                if (!got[name]) {
                    EXPECT_EQ(bytes, "old " + name) << c.what;
                }
            }
        EXPECT_EQ(got, c.want) << c.what;
    }
}

// ---- Archive keys -----------------------------------------------------------------------

TEST(ArchiveKeys, AnythingButSevenPlainCharactersIsRefusedBeforeAnyFileIsTouched) {
    // Empty, six or eight characters, an extension, path separators, a quote, control characters
    // and dot segments are all refused.
    for (std::u16string key : {u"", u"980517", u"98051755", u"9805175.lzh", u"..\u002F..\u002Fx", u"98/0517",
                               u"98\\0517", u"98\"0517", u"98\t0517", u"980517\n", u"..", u"9805..5"}) {
        App app;
        app.archive(kSampleArchive);
        const auto before = Tree(app.outer.path());
        RunSummary s = app.run(key);
        EXPECT_EQ(s.outcome, RunOutcome::Failed) << ToUtf8(key);
        EXPECT_EQ(app.host.messages.size(), 1u) << ToUtf8(key);
        // Refused before anything is touched: the outer tree is unchanged and exactly one message
        // was shown.
        EXPECT_EQ(Tree(app.outer.path()), before) << ToUtf8(key);
    }
    // Seven characters of another script are a key like any other.
    EXPECT_TRUE(IsValidArchiveKey(u"９８０５１７５"));
}
