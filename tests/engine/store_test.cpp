/*
 * Tests Store, the SQLite file of raw record lines. put reports whether a stored line changed, and
 * changes mark meetings pending and tables stale. Transactions discard uncommitted work, and a
 * killed writer leaves only whole files. Also covered are schema upgrades and refusals, read
 * order, and kept predictions and fits. Each builder makes a raw line from a three-letter kind,
 * the record's keys and an optional tag, so changing only the tag changes the line. Db is a
 * separate sqlite3 connection for seeing what another reader sees, counting writes through
 * data_version and dumping the whole file.
 */
#include "store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "store/schema.h"
#include "temp_tree.h"

namespace zenk {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

// ---- Records made by hand: the raw line and the keys the store reads ----

jrdb::Program Race(const std::string& key, const std::string& date, const std::string& tag = "") {
    // raw holds the key, the date and the tag, so equal arguments give an identical line and a new
    // tag gives a changed one.
    jrdb::Program p;
    p.key.text = key;
    p.date = date;
    p.raw = "BAC" + key + date + tag;
    return p;
}

jrdb::Entry Runner(const std::string& race, const std::string& horseNo, std::array<std::string, 5> previous = {},
                   const std::string& tag = "") {
    // pedigree is built from characters 4-5 of the race key plus the horse number, and empty
    // previous-run slots become sixteen spaces.
    jrdb::Entry e;
    e.key.text = race;
    e.horseNo = horseNo;
    e.pedigree = "2020" + race.substr(4, 2) + horseNo;
    e.previous = previous;
    for (std::string& k : e.previous)
        if (k.empty()) k = std::string(16, ' ');
    e.raw = "KYI" + race + horseNo + tag;
    return e;
}

jrdb::Result Finish(const std::string& race, const std::string& horseNo, const std::string& resultKey,
                 const std::string& tag = "") {
    // date is the part of resultKey from character 8 on, so the result keys here carry it in their
    // last eight characters.
    jrdb::Result r;
    r.key.text = race;
    r.horseNo = horseNo;
    r.resultKey = resultKey;
    r.date = resultKey.substr(8);
    r.raw = "SED" + race + horseNo + resultKey + tag;
    return r;
}

jrdb::MeetingDay Day(const std::string& key, const std::string& date, const std::string& tag = "") {
    return {"KAB" + key + date + tag, key, date, "", ""};
}

jrdb::Jockey Rider(const std::string& code, const std::string& tag = "") { return {"KZA" + code + tag, code, "", ""}; }

jrdb::Payout Pay(const std::string& race, const std::string& tag = "") {
    jrdb::Payout p;
    p.key.text = race;
    p.raw = "HJC" + race + tag;
    return p;
}

// ---- A connection of the test's own, beside the store's ----

class Db {
public:
    explicit Db(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    ~Db() { sqlite3_close(db_); }
    // A failure is recorded together with the statement text, and the test carries on.
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) ADD_FAILURE() << error << "\n" << sql;
        sqlite3_free(error);
    }
    // Every row of a query, columns joined by '|', in the query's order.
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << sql;
            return out;
        }
        // Columns are read as blobs, so Shift_JIS bytes and NULs come back byte for byte, and a
        // NULL gives an empty field.
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                if (i) row += '|';
                const void* p = sqlite3_column_blob(s, i);
                row.append(p ? static_cast<const char*>(p) : "", size_t(sqlite3_column_bytes(s, i)));
            }
            out.push_back(row);
        }
        sqlite3_finalize(s);
        return out;
    }
    // Returns the first row only, or an empty string when there is no row.
    std::string one(const std::string& sql) {
        std::vector<std::string> r = rows(sql);
        return r.empty() ? "" : r[0];
    }
    // Every table with every row, sorted: the store's whole content.
    std::string dump() {
        std::string out;
        // Rows are sorted within each table, so two dumps of the same content compare equal
        // whatever the storage order.
        for (const std::string& table : rows("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")) {
            std::vector<std::string> r = rows("SELECT * FROM " + table);
            std::sort(r.begin(), r.end());
            out += "[" + table + "]\n";
            for (const std::string& row : r) out += row + "\n";
        }
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// path is declared after tree, so it is built from tree's directory once tree exists.
struct StoreFolder {
    TempTree tree;
    std::string path = (tree.path / Store::FileName()).string();
};

// Meeting ids pair a date with a place code: two places on one day, and one place on the day
// before.
const MeetingId kNakayama{"20260104", "06"};
const MeetingId kKyoto{"20260104", "08"};
const MeetingId kNakayamaSat{"20260103", "06"};

// ---- Writing ----

TEST(StorePut, TrueOnlyWhenTheStoredLineChanges) {
    StoreFolder f;
    Store store(f.path);
    // The runner's race must be stored first, or putting the runner throws NoRaceError.
    store.put(Race("06261101", "20260104"));   // the runner's race
    struct Case {
        const char* kind;
        std::function<bool(Store&, const std::string& tag)> put;
        std::function<std::optional<std::string>(Store&)> read;
    };
    const std::vector<Case> cases{
        {"BAC", [](Store& s, auto& t) { return s.put(Race("06261102", "20260104", t)); },
         [](Store& s) { return s.programLines(kNakayama).back(); }},
        {"KYI", [](Store& s, auto& t) { return s.put(Runner("06261101", "03", {"1234567820251201"}, t)); },
         [](Store& s) { return s.entryLines("06261101").front(); }},
        {"SED", [](Store& s, auto& t) { return s.put(Finish("06255801", "07", "1234567820251201", t)); },
         [](Store& s) { return s.resultLine("1234567820251201"); }},
        {"KAB", [](Store& s, auto& t) { return s.put(Day("062611", "20260104", t)); },
         [](Store& s) { return s.dayLine("06", "20260104"); }},
        {"KZA", [](Store& s, auto& t) { return s.put(Rider("01014", t)); },
         [](Store& s) { return s.jockeyLine("01014"); }},
        {"HJC", [](Store& s, auto& t) { return s.put(Pay("06261101", t)); },
         [f = f.path](Store&) { return std::optional(Db(f).one("SELECT raw FROM payouts")); }},
    };
    // Each kind is put new, then identical, then with a new tag: put must return true, false,
    // true, and the read-back line must carry the second tag. Payouts are read through Db.
    for (const Case& c : cases) {
        EXPECT_TRUE(c.put(store, " first")) << c.kind << ": a new record";
        EXPECT_FALSE(c.put(store, " first")) << c.kind << ": the same line again";
        EXPECT_TRUE(c.put(store, " second")) << c.kind << ": a changed line";
        std::optional<std::string> stored = c.read(store);
        ASSERT_TRUE(stored) << c.kind;
        EXPECT_NE(stored->find(" second"), std::string::npos) << c.kind << ": " << *stored;
    }

    // Everything again, as a file imported a second time: the database is not written at all.
    Db other(f.path);
    // data_version changes only when another connection commits a change, so equal values before
    // and after show that nothing was written.
    const std::string before = other.one("PRAGMA data_version");
    {
        Store::Transaction t(store);
        for (const Case& c : cases) EXPECT_FALSE(c.put(store, " second")) << c.kind << ": the file again";
        // The second note of the same name is ignored: fileRecords later returns the first count,
        // and a later note with 99 writes nothing.
        store.noteFile("SED260104.txt", 1);
        store.noteFile("SED260104.txt", 1);
        t.commit();
    }
    const std::string afterFirstNote = other.one("PRAGMA data_version");
    EXPECT_NE(afterFirstNote, before) << "the first note of the file is a change the other connection sees";
    {
        Store::Transaction t(store);
        for (const Case& c : cases) EXPECT_FALSE(c.put(store, " second")) << c.kind;
        store.noteFile("SED260104.txt", 99);
        t.commit();
    }
    EXPECT_EQ(other.one("PRAGMA data_version"), afterFirstNote) << "nothing changed, nothing written";
    EXPECT_EQ(store.fileRecords("SED260104.txt"), 1) << "a file noted again keeps its first count";
    // -1 marks a name that was never noted.
    EXPECT_EQ(store.fileRecords("SED260105.txt"), -1);
}

TEST(StorePending, AChangedRecordMakesPendingTheMeetingsThatShowIt) {
    StoreFolder f;
    Store store(f.path);
    const std::string k1 = "1234567820251221", k2 = "2345678920251221", k3 = "3456789020251221";
    struct Step {
        const char* what;
        std::function<void(Store&)> act;
        std::vector<MeetingId> pending;
        bool stale;
    };
    // A result reaches a meeting only through a runner there that names the result's old or new
    // key among its previous runs. Payouts mark nothing and leave the tables fresh. Days and
    // jockeys only make the tables stale, and a race moved to another day marks both meetings.
    const std::vector<Step> steps{
        {"a new race", [](Store& s) { s.put(Race("06261101", "20260104")); }, {kNakayama}, true},
        {"the same race again", [](Store& s) { s.put(Race("06261101", "20260104")); }, {}, false},
        {"a race changed", [](Store& s) { s.put(Race("06261101", "20260104", " new time")); }, {kNakayama}, true},
        {"races of two meetings",
         [](Store& s) {
             s.put(Race("08260101", "20260104"));
             s.put(Race("06261001", "20260103"));
         },
         {kNakayamaSat, kKyoto},
         true},
        {"a runner, dated by its race",
         [&](Store& s) { s.put(Runner("06261101", "01", {k1, "", k2})); }, {kNakayama}, true},
        {"the same runner again", [&](Store& s) { s.put(Runner("06261101", "01", {k1, "", k2})); }, {}, false},
        {"the result of its third race back", [&](Store& s) { s.put(Finish("09255801", "05", k2)); }, {kNakayama}, true},
        {"a result no runner names", [&](Store& s) { s.put(Finish("09255801", "06", k3)); }, {}, true},
        {"that result corrected to another horse", [&](Store& s) { s.put(Finish("09255801", "06", k1)); },
         {kNakayama}, true},
        {"a corrected result whose old horse ran before a meeting",
         [&](Store& s) { s.put(Finish("09255801", "05", k3)); }, {kNakayama}, true},
        {"a runner no longer naming a result",
         [&](Store& s) { s.put(Runner("06261101", "01", {k1}, " scratched k2")); }, {kNakayama}, true},
        {"the result it dropped", [&](Store& s) { s.put(Finish("09255801", "05", k2, " fixed")); }, {}, true},
        {"a day's forecast", [](Store& s) { s.put(Day("062611", "20260104")); }, {}, true},
        {"a jockey", [](Store& s) { s.put(Rider("01014")); }, {}, true},
        {"a payout", [](Store& s) { s.put(Pay("06261101")); }, {}, false},
        {"a race moved to the next day",
         [](Store& s) { s.put(Race("06261001", "20260104")); }, {kNakayamaSat, kNakayama}, true},
    };
    for (const Step& step : steps) {
        step.act(store);
        std::vector<MeetingId> want = step.pending;
        // The expected meetings are sorted by date then place.
        std::sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.date + a.place < b.date + b.place; });
        EXPECT_EQ(store.pendingMeetings(), want) << step.what;
        EXPECT_EQ(store.tablesStale(), step.stale) << step.what;
        // Clearing after each step means the next step sees only its own effects.
        for (const MeetingId& m : store.pendingMeetings()) store.clearPending(m);
        store.setTablesFresh();
    }
}

TEST(StorePending, ARunnerWhoseRaceHasNoProgramIsRefused) {
    StoreFolder f;
    Store store(f.path);
    Store::Transaction t(store);
    try {
        // Inside a transaction, a runner whose race has no program throws NoRaceError naming the
        // race key, and leaves no entry line and no pending meeting behind.
        store.put(Runner("06261101", "01"));
        FAIL() << "no NoRaceError";
    } catch (const NoRaceError& e) {
        EXPECT_NE(std::string(e.what()).find("06261101"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(store.entryLines("06261101").empty());
    EXPECT_TRUE(store.pendingMeetings().empty());
}

// ---- Transactions ----

void Fill(Store& store) {
    // Puts one record of each kind, notes one file and writes one table, so the dump covers them
    // all.
    store.put(Race("06261101", "20260104"));
    store.put(Runner("06261101", "01", {"1234567820251221"}));
    store.put(Finish("09255801", "05", "1234567820251221"));
    store.put(Day("062611", "20260104"));
    store.put(Rider("01014"));
    store.put(Pay("06261101"));
    store.noteFile("PACI260104.zip", 6);
    store.setWrittenTable("KISYU.DAT", "old");
}

TEST(StoreTransaction, OneDestroyedUncommittedLeavesTheStoreAsItWas) {
    StoreFolder f;
    Store store(f.path);
    Fill(store);
    for (const MeetingId& m : store.pendingMeetings()) store.clearPending(m);
    store.setTablesFresh();
    // Pending marks and staleness are cleared first, so the dump also fixes their state.
    const std::string before = Db(f.path).dump();
    {
        Store::Transaction t(store);
        store.put(Race("06261101", "20260104", " changed"));
        store.put(Race("06261102", "20260104"));
        store.put(Runner("06261101", "01", {"2345678920251221"}));
        store.put(Finish("09255801", "05", "1234567820251221", " changed"));
        store.put(Day("062611", "20260104", " changed"));
        store.put(Rider("01014", " changed"));
        store.put(Pay("06261101", " changed"));
        store.noteFile("PACI260111.zip", 7);
        store.setWrittenTable("KISYU.DAT", "new");
        // Inside the transaction the store's own connection sees its new race, while another
        // connection sees the old dump. Destroying the transaction without commit must bring the
        // dump back exactly.
        ASSERT_TRUE(Db(f.path).dump() == before) << "another connection does not see it yet";
        ASSERT_EQ(store.programLines(kNakayama).size(), 2u);
    }
    EXPECT_TRUE(Db(f.path).dump() == before);
    EXPECT_EQ(store.programLines(kNakayama).size(), 1u);
}

TEST(StoreConnections, ASecondConnectionSeesWhatTheFirstCommitted) {
    StoreFolder f;
    Store writer(f.path);
    Store reader(f.path);
    Store::Transaction t(writer);
    writer.put(Race("06261101", "20260104"));
    // Two Store objects are separate connections: the reader sees neither the race nor its pending
    // mark until commit.
    EXPECT_TRUE(reader.meetings().empty()) << "not committed yet";
    t.commit();
    EXPECT_EQ(reader.meetings(), std::vector<MeetingId>{kNakayama});
    EXPECT_EQ(reader.pendingMeetings(), std::vector<MeetingId>{kNakayama});
}

// A writer killed anywhere (in a put, in the commit) leaves whole files only: every file
// noted has all its records, and no record of a file that is not noted is stored.
TEST(StoreTransaction, AWriterKilledAnywhereLeavesWholeFilesOnly) {
    StoreFolder f;
    constexpr int kPerFile = 150;
    auto fileName = [](int i) { return "SED" + std::to_string(i) + ".txt"; };
    auto raceKey = [](int i) {
        char k[16];
        std::snprintf(k, sizeof k, "05%06d", i);
        return std::string(k);
    };
    std::mt19937 random(20260104);
    int rounds = 0, dirty = 0;
    // There are 24 rounds. Every fourth child fills one transaction and exits without committing.
    // The others are killed with SIGKILL at a random moment up to 20 ms after signalling.
    for (int round = 0; round < 24; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const bool exitsUncommitted = round % 4 == 0;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child: files one after another, each in its own transaction, until killed.
            close(ready[0]);
            try {
                Store store(f.path);
                int i = 0;
                while (store.fileRecords(fileName(i)) >= 0) ++i;
                for (bool first = true;; ++i, first = false) {
                    Store::Transaction t(store);
                    for (int h = 1; h <= kPerFile; ++h) {
                        char horse[8];
                        std::snprintf(horse, sizeof horse, "%02d", h);
                        store.put(Finish(raceKey(i), horse, "2020" + raceKey(i).substr(2, 4) + "20250105",
                                      std::string(300, 'x')));
                        // The pipe tells the parent that the child is halfway through its first
                        // file, so every kill lands after writing has begun. A failed write exits
                        // with 3.
                        if (first && h == kPerFile / 2 && write(ready[1], "r", 1) != 1) _exit(3);
                    }
                    // Exits with the transaction open. The next Store opened on the file must show
                    // none of its records.
                    if (exitsUncommitted) _exit(0);
                    // The note shares the records' transaction, which is what ties a noted file to
                    // all of its records.
                    store.noteFile(fileName(i), kPerFile);
                    t.commit();
                }
            } catch (...) {
                // Any exception exits with 2, which then fails the status check.
                _exit(2);
            }
        }
        close(ready[1]);
        char c;
        // read returns 0 if the child ended without writing to the pipe, and started then fails
        // the round.
        const bool started = read(ready[0], &c, 1) == 1;
        close(ready[0]);
        if (!exitsUncommitted) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
            kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "the child failed before writing, status " << status;
        ASSERT_TRUE(exitsUncommitted ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                                     : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ", status " << status;
        ++rounds;

        Store store(f.path);   // recovers what the child left
        Db db(f.path);
        ASSERT_EQ(db.one("PRAGMA integrity_check"), "ok");
        int noted = 0;
        // For file indices below 1000, a noted file must have exactly kPerFile results under its
        // race key, and an unnoted file must have none.
        for (int i = 0; i < 1000; ++i) {
            const long records = store.fileRecords(fileName(i));
            const std::string stored =
                db.one("SELECT count(*) FROM results WHERE race_key = '" + raceKey(i) + "'");
            if (records < 0) {
                ASSERT_EQ(stored, "0") << "records of " << fileName(i) << " that was never stored whole";
                continue;
            }
            ++noted;
            ASSERT_EQ(records, kPerFile);
            ASSERT_EQ(stored, std::to_string(kPerFile)) << fileName(i);
        }
        // Total results must equal the noted files times kPerFile, which also catches rows under
        // race keys the loop never checked.
        if (db.one("SELECT count(*) FROM results") != std::to_string(noted * kPerFile)) ++dirty;
    }
    EXPECT_EQ(rounds, 24);
    EXPECT_EQ(dirty, 0);
}

// ---- The schema ----

// A backtest of one meeting and a rebuild of the tables read the winners through their
// index, never every result: the statements must say what the index says.
TEST(StoreSchema, WinnersAreReadThroughTheirIndex) {
    TempTree dir;
    const std::string path = (dir.path / "zenk.db").string();
    { Store store(path); }
    Db db(path);
    // The plan must name the results_winners index and show no TEMP B-TREE, that is, no separate
    // sort for the ORDER BY. This is checked for WinnerSql alone and again with a date bound.
    for (const std::string& where : {WinnerSql(), "date < '20260101' AND " + WinnerSql()}) {
        std::string plan;
        for (const std::string& row :
             db.rows("EXPLAIN QUERY PLAN SELECT raw FROM results WHERE " + where + " ORDER BY date, race_key, horse_no"))
            plan += row + "\n";
        EXPECT_NE(plan.find("results_winners"), std::string::npos) << where << "\n" << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    }
}

TEST(StoreSchema, ANewStoreIsOfTheCurrentVersionInWalMode) {
    StoreFolder f;
    { Store store(f.path); }
    Db db(f.path);
    EXPECT_EQ(db.one("PRAGMA user_version"), std::to_string(kStoreSchemaVersion));
    EXPECT_EQ(db.one("PRAGMA journal_mode"), "wal");
    Store store(f.path);
    EXPECT_FALSE(store.tablesStale()) << "an empty store has nothing to make tables from";
    EXPECT_TRUE(store.pendingMeetings().empty());
}

TEST(StoreSchema, UpgradesAVersion1StoreKeepingItsRecords) {
    StoreFolder f;
    {
        // A version-1 file built from StoreSchemaV1 with one row in each of its tables, and
        // user_version set to 1.
        Db v1(f.path);
        v1.exec(StoreSchemaV1());
        v1.exec(R"sql(
            INSERT INTO races VALUES ('06261101', '20260104', '06', 'BAC06261101'),
                                     ('06261102', '20260104', '06', 'BAC06261102'),
                                     ('08260101', '20260104', '08', 'BAC08260101');
            INSERT INTO entries VALUES ('06261101', '01', '20201101', 'KYI0626110101');
            INSERT INTO entry_previous VALUES ('06261101', '01', 1, '1234567820251221');
            INSERT INTO results VALUES ('09255801', '05', '1234567820251221', '20251221', '09', 'SED09255801');
            INSERT INTO days VALUES ('06', '20260104', 'KAB062611');
            INSERT INTO jockeys VALUES ('01014', 'KZA01014');
            INSERT INTO payouts VALUES ('06261101', 'HJC06261101');
            INSERT INTO files VALUES ('PACI260104.zip', 9);
            PRAGMA user_version = 1;)sql");
    }
    // Opening with Store must raise the version and keep every record readable. Every meeting with
    // races becomes pending and the tables become stale.
    Store store(f.path);
    EXPECT_EQ(Db(f.path).one("PRAGMA user_version"), std::to_string(kStoreSchemaVersion));
    EXPECT_EQ(store.meetings(), (std::vector<MeetingId>{kNakayama, kKyoto}));
    EXPECT_EQ(store.programLines(kNakayama), (std::vector<std::string>{"BAC06261101", "BAC06261102"}));
    EXPECT_EQ(store.entryLines("06261101"), std::vector<std::string>{"KYI0626110101"});
    EXPECT_EQ(store.resultLine("1234567820251221"), "SED09255801");
    EXPECT_EQ(store.dayLine("06", "20260104"), "KAB062611");
    EXPECT_EQ(store.jockeyLine("01014"), "KZA01014");
    EXPECT_EQ(store.fileRecords("PACI260104.zip"), 9);
    EXPECT_EQ(store.pendingMeetings(), (std::vector<MeetingId>{kNakayama, kKyoto}));
    EXPECT_TRUE(store.tablesStale());
    // The upgraded store works as a new one: a changed past run reaches its runner's meeting.
    for (const MeetingId& m : store.pendingMeetings()) store.clearPending(m);
    EXPECT_TRUE(store.put(Finish("09255801", "05", "1234567820251221", " corrected")));
    EXPECT_EQ(store.pendingMeetings(), std::vector<MeetingId>{kNakayama});
}

TEST(StoreSchema, RefusesWhatItCannotUseAndLeavesItAsItWas) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* says;
    };
    // Each file must make Store throw a StoreError whose message holds the path and the expected
    // text. The file must stay byte for byte as it was, and no -wal file may appear.
    const std::vector<Case> cases{
        {"a store of a newer version",
         [](const std::string& p) { Db(p).exec("CREATE TABLE races (x); PRAGMA user_version = 99;"); }, "形式 99"},
        {"a file that is not a database",
         [](const std::string& p) { std::ofstream(p) << std::string(4096, 'J') << "not a database"; },
         "file is not a database"},
        {"another program's database",
         [](const std::string& p) { Db(p).exec("CREATE TABLE notes (text);"); }, "zenk の結果データベースではありません"},
    };
    for (const Case& c : cases) {
        StoreFolder f;
        c.make(f.path);
        const std::string before = ReadBytes(f.path);
        try {
            Store store(f.path);
            ADD_FAILURE() << c.what << ": opened";
        } catch (const StoreError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(f.path), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
        }
        EXPECT_TRUE(ReadBytes(f.path) == before) << c.what << ": the file was changed";
        EXPECT_FALSE(fs::exists(f.path + "-wal")) << c.what;
    }
}

// ---- Reading ----

TEST(StoreRead, LinesComeInTheOrderTheArchivesAndTablesNeed) {
    StoreFolder f;
    Store store(f.path);
    // Meetings list by date, latest first, then by place. Program lines list by race key, entry
    // lines by horse number, and resultLinesOn gives one place's results for a date in
    // horse-number order.
    for (const char* r : {"11", "02", "01"}) store.put(Race(std::string("062611") + r, "20260104"));
    store.put(Race("08260101", "20260104"));
    store.put(Race("06261001", "20260103"));
    EXPECT_EQ(store.meetings(), (std::vector<MeetingId>{kNakayama, kKyoto, kNakayamaSat}));
    EXPECT_EQ(store.programLines(kNakayama),
              (std::vector<std::string>{"BAC0626110120260104", "BAC0626110220260104", "BAC0626111120260104"}));
    for (const char* h : {"10", "02", "01"}) store.put(Runner("06261101", h));
    EXPECT_EQ(store.entryLines("06261101"),
              (std::vector<std::string>{"KYI0626110101", "KYI0626110102", "KYI0626110110"}));
    EXPECT_TRUE(store.entryLines("06261102").empty());

    store.put(Finish("09255801", "05", "1234567820251221"));
    store.put(Finish("09255801", "01", "2345678920251221"));
    store.put(Finish("06255501", "01", "3456789020251220"));
    EXPECT_EQ(store.resultLinesOn("09", "20251221"),
              (std::vector<std::string>{"SED09255801012345678920251221", "SED09255801051234567820251221"}));
    EXPECT_FALSE(store.resultLine("9999999920251221"));
    EXPECT_FALSE(store.jockeyLine("99999"));
    EXPECT_FALSE(store.dayLine("06", "20260103"));

    // A table's bytes come back as written: Shift_JIS, CR LF, a NUL.
    const std::string table = std::string("\x83\x5a\x83\x8b 1\r\n\0end", 12);
    EXPECT_FALSE(store.writtenTable("ZENK.DAT"));
    store.setWrittenTable("ZENK.DAT", table);
    EXPECT_EQ(store.writtenTable("ZENK.DAT"), table);
    // An empty table is kept as empty, which is distinct from the absent table read earlier.
    store.setWrittenTable("ZENK.DAT", "");
    EXPECT_EQ(store.writtenTable("ZENK.DAT"), "");
}

// ---- Kept predictions and fits ----

// A backtest's prediction or fit reads back only under the seed and basis it was kept with,
// and only for the meetings and months asked for; keeping one again replaces it.
TEST(StoreKept, PredictionsAndFitsReadBackUnderTheirSeedAndBasisOnly) {
    TempTree dir;
    Store store((dir.path / "zenk.db").string());
    const MeetingId jan5{"20250105", "06"}, jan6{"20250106", "06"}, jan6k{"20250106", "09"}, jan12{"20250112", "06"};
    const std::string nul("c\0d", 3);
    // Seed 5 under "basis" keeps four meetings and seed 6 keeps one. The body with an embedded NUL
    // must read back whole.
    store.keepPredictions({{jan5, "a"}, {jan6, "b"}, {jan6k, nul}, {jan12, "e"}}, 5, "basis");
    store.keepPredictions({{jan5, "seed 6"}}, 6, "basis");
    auto kept = [&](const std::vector<MeetingId>& meetings, uint64_t seed, const char* basis) {
        std::vector<std::string> out;
        store.forEachKeptPrediction(meetings, seed, basis, [&](const MeetingId& m, std::string_view body) {
            out.push_back(m.place + m.date + " " + std::string(body));
        });
        // Sorted, so the order of the callbacks does not matter.
        std::sort(out.begin(), out.end());
        return out;
    };
    struct Case {
        std::vector<MeetingId> meetings;
        uint64_t seed;
        const char* basis;
        std::vector<std::string> want;
    };
    for (const Case& c : std::vector<Case>{{{jan12, jan5}, 5, "basis", {"0620250105 a", "0620250112 e"}},
                                           {{jan6k}, 5, "basis", {"0920250106 " + nul}},
                                           {{jan5}, 6, "basis", {"0620250105 seed 6"}},
                                           {{jan5}, 5, "other", {}},
                                           {{}, 5, "basis", {}}})
        EXPECT_EQ(kept(c.meetings, c.seed, c.basis), c.want) << c.meetings.size() << " meetings, seed " << c.seed
                                                             << ", " << c.basis;
    // Keeping again for seed 5 under another basis removes jan5's prediction under the old basis.
    store.keepPredictions({{jan5, "f"}}, 5, "new");
    EXPECT_TRUE(kept({jan5}, 5, "basis").empty());
    EXPECT_EQ(kept({jan5}, 5, "new"), (std::vector<std::string>{"0620250105 f"}));

    // Fits, as many with their parameters as without, the doubles as they were.
    store.keepFits({{"202501", 0, std::nullopt}, {"202503", 600, Store::KeptFit::Parameters{0.1, -2.5, 1.0 / 3}}}, 5,
                   "basis");
    auto fits = [&](const std::vector<std::string>& months, uint64_t seed, const char* basis) {
        std::ostringstream out;
        // hexfloat prints doubles exactly, so the comparison checks every bit of alpha, beta and
        // alphaAlone.
        out << std::hexfloat;
        for (const Store::KeptFit& f : store.keptFits(months, seed, basis)) {
            out << f.month << " " << f.races;
            if (const auto& p = f.parameters) out << " " << p->alpha << " " << p->beta << " " << p->alphaAlone;
            out << ";";
        }
        return out.str();
    };
    std::ostringstream want;
    want << std::hexfloat << "202503 600 " << 0.1 << " " << -2.5 << " " << 1.0 / 3 << ";202501 0;";
    // The month never kept is skipped, and the others come back latest first, as asked. A fit kept
    // without parameters prints only its month and race count.
    EXPECT_EQ(fits({"202503", "202502", "202501"}, 5, "basis"), want.str());
    EXPECT_EQ(fits({"202501"}, 6, "basis"), "");
    EXPECT_EQ(fits({"202501"}, 5, "other"), "");
    // A new basis replaces the old basis's fit for that seed and month.
    store.keepFits({{"202501", 700, Store::KeptFit::Parameters{1, 2, 3}}}, 5, "new");
    EXPECT_EQ(fits({"202501"}, 5, "basis"), "");
    EXPECT_EQ(fits({"202501"}, 5, "new"), "202501 700 0x1p+0 0x1p+1 0x1.8p+1;");
}

}  // namespace
}  // namespace zenk
