#include "store/schema.h"

#include <string>

#include "jrdb/layout.h"
#include "store/sqlite.h"

namespace zenk {

namespace {

// Version 1: every record imported, keyed as JRDB keys it. `raw` is the record's line
// (Shift_JIS, without its line end); the other columns are the keys the store looks up.
// Never change this text: stores of version 1 exist as it made them.
const char kSchemaV1[] = R"sql(
CREATE TABLE races (
    race_key TEXT PRIMARY KEY,
    date     TEXT NOT NULL,
    place    TEXT NOT NULL,
    raw      BLOB NOT NULL);
CREATE INDEX races_by_meeting ON races (date, place);
CREATE TABLE entries (
    race_key TEXT NOT NULL,
    horse_no TEXT NOT NULL,
    pedigree TEXT NOT NULL,
    raw      BLOB NOT NULL,
    PRIMARY KEY (race_key, horse_no));
CREATE TABLE entry_previous (
    race_key   TEXT NOT NULL,
    horse_no   TEXT NOT NULL,
    k          INTEGER NOT NULL,
    result_key TEXT NOT NULL,
    PRIMARY KEY (race_key, horse_no, k));
CREATE INDEX entry_previous_by_result ON entry_previous (result_key);
CREATE TABLE results (
    race_key   TEXT NOT NULL,
    horse_no   TEXT NOT NULL,
    result_key TEXT NOT NULL,
    date       TEXT NOT NULL,
    place      TEXT NOT NULL,
    raw        BLOB NOT NULL,
    PRIMARY KEY (race_key, horse_no));
CREATE INDEX results_by_key ON results (result_key);
CREATE INDEX results_by_day ON results (place, date);
CREATE TABLE days (
    place TEXT NOT NULL,
    date  TEXT NOT NULL,
    raw   BLOB NOT NULL,
    PRIMARY KEY (place, date));
CREATE TABLE jockeys (
    code TEXT PRIMARY KEY,
    raw  BLOB NOT NULL);
CREATE TABLE payouts (
    race_key TEXT PRIMARY KEY,
    raw      BLOB NOT NULL);
CREATE TABLE files (
    name    TEXT PRIMARY KEY,
    records INTEGER NOT NULL);
)sql";

// Version 2: what the importer needs so that an import cut off anywhere, run again, ends
// as one never cut off. `pending` holds the meetings whose archives must be written again;
// the flag `tables_stale` says the reference tables no longer match the records;
// `written_tables` keeps the bytes of each table as the importer last wrote it. A store
// of version 1 has never written its archives through this bookkeeping: every meeting
// is pending, and the tables are stale when there is anything to make them from.
const char kSchemaV2[] = R"sql(
CREATE TABLE pending (
    date  TEXT NOT NULL,
    place TEXT NOT NULL,
    PRIMARY KEY (date, place));
CREATE TABLE flags (
    name  TEXT PRIMARY KEY,
    value INTEGER NOT NULL);
CREATE TABLE written_tables (
    name  TEXT PRIMARY KEY,
    bytes BLOB NOT NULL);
INSERT INTO pending (date, place) SELECT DISTINCT date, place FROM races;
INSERT INTO flags (name, value) VALUES ('tables_stale',
    EXISTS (SELECT 1 FROM races) OR EXISTS (SELECT 1 FROM entries) OR EXISTS (SELECT 1 FROM results)
    OR EXISTS (SELECT 1 FROM days) OR EXISTS (SELECT 1 FROM jockeys));
)sql";

// Version 3: the backtest's predictions, one per meeting and seed (`body`, the
// prediction's own text form), with what they were made from beyond the store (`basis`:
// the predictor's version and the fallback standard times). A prediction is made only
// from what was known before its meeting, so it is forgotten when that changes: the
// meeting's races or runners, a result or a meeting day dated before it (standard times,
// past runs, track corrections), or its own day's forecast. Results dated on or after
// the meeting leave it as it is.
const char kSchemaV3[] = R"sql(
CREATE TABLE predictions (
    date  TEXT NOT NULL,
    place TEXT NOT NULL,
    seed  TEXT NOT NULL,
    basis TEXT NOT NULL,
    body  BLOB NOT NULL,
    PRIMARY KEY (date, place, seed));
CREATE TRIGGER predictions_race_new AFTER INSERT ON races BEGIN
    DELETE FROM predictions WHERE date = NEW.date AND place = NEW.place; END;
CREATE TRIGGER predictions_race_changed AFTER UPDATE ON races BEGIN
    DELETE FROM predictions WHERE (date = OLD.date AND place = OLD.place) OR (date = NEW.date AND place = NEW.place); END;
CREATE TRIGGER predictions_entry_new AFTER INSERT ON entries BEGIN
    DELETE FROM predictions WHERE (date, place) IN (SELECT date, place FROM races WHERE race_key = NEW.race_key); END;
CREATE TRIGGER predictions_entry_changed AFTER UPDATE ON entries BEGIN
    DELETE FROM predictions WHERE (date, place) IN (SELECT date, place FROM races WHERE race_key = NEW.race_key); END;
CREATE TRIGGER predictions_result_new AFTER INSERT ON results BEGIN
    DELETE FROM predictions WHERE date > NEW.date; END;
CREATE TRIGGER predictions_result_changed AFTER UPDATE ON results BEGIN
    DELETE FROM predictions WHERE date > min(OLD.date, NEW.date); END;
CREATE TRIGGER predictions_day_new AFTER INSERT ON days BEGIN
    DELETE FROM predictions WHERE date >= NEW.date; END;
CREATE TRIGGER predictions_day_changed AFTER UPDATE ON days BEGIN
    DELETE FROM predictions WHERE date >= min(OLD.date, NEW.date); END;
)sql";

// Version 4: each race as it was run, in the short form a backtest reads (`body`: the
// runners' places, 異常区分, popularity and odds, and the 単勝 and 馬連 payouts), so that
// a backtest of years reads one short row per race instead of every runner's SED record
// and the race's HJC record. It is made from those records and forgotten when any of them,
// or the race itself, is stored anew.
const char kSchemaV4[] = R"sql(
CREATE TABLE race_outcomes (
    race_key TEXT PRIMARY KEY,
    date     TEXT NOT NULL,
    place    TEXT NOT NULL,
    body     BLOB NOT NULL);
CREATE INDEX race_outcomes_by_meeting ON race_outcomes (date, place);
CREATE TRIGGER race_outcomes_race_new AFTER INSERT ON races BEGIN
    DELETE FROM race_outcomes WHERE race_key = NEW.race_key; END;
CREATE TRIGGER race_outcomes_race_changed AFTER UPDATE ON races BEGIN
    DELETE FROM race_outcomes WHERE race_key IN (OLD.race_key, NEW.race_key); END;
CREATE TRIGGER race_outcomes_result_new AFTER INSERT ON results BEGIN
    DELETE FROM race_outcomes WHERE race_key = NEW.race_key; END;
CREATE TRIGGER race_outcomes_result_changed AFTER UPDATE ON results BEGIN
    DELETE FROM race_outcomes WHERE race_key IN (OLD.race_key, NEW.race_key); END;
CREATE TRIGGER race_outcomes_result_gone AFTER DELETE ON results BEGIN
    DELETE FROM race_outcomes WHERE race_key = OLD.race_key; END;
CREATE TRIGGER race_outcomes_payout_new AFTER INSERT ON payouts BEGIN
    DELETE FROM race_outcomes WHERE race_key = NEW.race_key; END;
CREATE TRIGGER race_outcomes_payout_changed AFTER UPDATE ON payouts BEGIN
    DELETE FROM race_outcomes WHERE race_key IN (OLD.race_key, NEW.race_key); END;
CREATE TRIGGER race_outcomes_payout_gone AFTER DELETE ON payouts BEGIN
    DELETE FROM race_outcomes WHERE race_key = OLD.race_key; END;
)sql";

// Version 5: the blend's fits, one per month, seed and basis (as the predictions): the
// parameters fitted on every race with results before the month's first day. A fit is
// forgotten when anything it rests on is stored anew before its month: a race or runner
// (through the predictions made from them), a result or a meeting day, or a prediction of
// a meeting before it.
const char kSchemaV5[] = R"sql(
CREATE TABLE blend_fits (
    month TEXT NOT NULL,
    seed  TEXT NOT NULL,
    basis TEXT NOT NULL,
    races INTEGER NOT NULL,
    alpha REAL,
    beta  REAL,
    alpha_alone REAL,
    PRIMARY KEY (month, seed));
CREATE TRIGGER blend_fits_race_new AFTER INSERT ON races BEGIN
    DELETE FROM blend_fits WHERE month > substr(NEW.date, 1, 6); END;
CREATE TRIGGER blend_fits_race_changed AFTER UPDATE ON races BEGIN
    DELETE FROM blend_fits WHERE month > substr(min(OLD.date, NEW.date), 1, 6); END;
CREATE TRIGGER blend_fits_entry_new AFTER INSERT ON entries BEGIN
    DELETE FROM blend_fits WHERE month > (SELECT substr(date, 1, 6) FROM races WHERE race_key = NEW.race_key); END;
CREATE TRIGGER blend_fits_entry_changed AFTER UPDATE ON entries BEGIN
    DELETE FROM blend_fits WHERE month > (SELECT substr(date, 1, 6) FROM races WHERE race_key = NEW.race_key); END;
CREATE TRIGGER blend_fits_result_new AFTER INSERT ON results BEGIN
    DELETE FROM blend_fits WHERE month > substr(NEW.date, 1, 6); END;
CREATE TRIGGER blend_fits_result_changed AFTER UPDATE ON results BEGIN
    DELETE FROM blend_fits WHERE month > substr(min(OLD.date, NEW.date), 1, 6); END;
CREATE TRIGGER blend_fits_result_gone AFTER DELETE ON results BEGIN
    DELETE FROM blend_fits WHERE month > substr(OLD.date, 1, 6); END;
CREATE TRIGGER blend_fits_day_new AFTER INSERT ON days BEGIN
    DELETE FROM blend_fits WHERE month > substr(NEW.date, 1, 6); END;
CREATE TRIGGER blend_fits_day_changed AFTER UPDATE ON days BEGIN
    DELETE FROM blend_fits WHERE month > substr(min(OLD.date, NEW.date), 1, 6); END;
CREATE TRIGGER blend_fits_prediction_gone AFTER DELETE ON predictions BEGIN
    DELETE FROM blend_fits WHERE month > substr(OLD.date, 1, 6) AND seed = OLD.seed; END;
CREATE TRIGGER blend_fits_prediction_changed AFTER UPDATE ON predictions BEGIN
    DELETE FROM blend_fits WHERE month > substr(OLD.date, 1, 6) AND seed = OLD.seed; END;
)sql";

// The results that may have won, in the order the standard times are fed: read through
// this index, a backtest of one meeting or a rebuild of the tables never reads years of
// results to find a few thousand winners.
const std::string kSchemaV6 =
    "CREATE INDEX results_winners ON results (date, race_key, horse_no) WHERE " + WinnerSql() + ";";

// Step n takes a database of version n to version n + 1.
const char* const kSteps[kStoreSchemaVersion] = {kSchemaV1, kSchemaV2, kSchemaV3, kSchemaV4, kSchemaV5,
                                                 kSchemaV6.c_str()};

int UserVersion(Connection& db) {
    // The first read of the file: a file that is not a database fails here.
    return int(db.number("PRAGMA user_version"));
}

// A newer store, or a database with tables but no version (not the store's), is not ours
// to change.
void RefuseUnknown(Connection& db, int version) {
    if (version > kStoreSchemaVersion)
        db.refuse("この版の zenk より新しい形式です (形式 " + std::to_string(version) + "、この版が扱えるのは形式 " +
                  std::to_string(kStoreSchemaVersion) + " まで)。新しい版の zenk で開いてください。");
    if (version == 0 && db.number("SELECT count(*) FROM sqlite_schema") > 0)
        db.refuse("zenk の結果データベースではありません (形式の番号がないのに表があります)。");
}

void Upgrade(Connection& db) {
    // Under the write lock: another process may have made or upgraded it meanwhile.
    int version = UserVersion(db);
    RefuseUnknown(db, version);
    for (; version < kStoreSchemaVersion; ++version) db.exec(kSteps[version]);
    db.exec(("PRAGMA user_version = " + std::to_string(kStoreSchemaVersion)).c_str());
}

}  // namespace

std::string WinnerSql() {
    using jrdb::layout::sed::kFinish;
    return "CAST(substr(raw, " + std::to_string(kFinish.pos) + ", " + std::to_string(kFinish.len) + ") AS INTEGER) = 1";
}

const char* StoreSchemaV1() { return kSchemaV1; }
const char* StoreSchemaV2Step() { return kSchemaV2; }
const char* StoreSchemaV3Step() { return kSchemaV3; }

void OpenSchema(Connection& db) {
    // Read before anything is written: a newer store is never touched, not even to
    // switch its journal.
    RefuseUnknown(db, UserVersion(db));
    // WAL lets a second connection read what was committed while this one writes; FULL
    // makes a committed file's records survive a power cut as the archives written
    // from them do.
    {
        Statement s(db, "PRAGMA journal_mode = WAL");
        Statement::Use q = s.use();
        if (!q.step() || q.bytes(0) != "wal") db.refuse("WAL モードにできません。");
    }
    db.exec("PRAGMA synchronous = FULL");
    if (UserVersion(db) == kStoreSchemaVersion) return;
    db.exec("BEGIN IMMEDIATE");
    try {
        Upgrade(db);
        db.exec("COMMIT");
    } catch (...) {
        db.rollback();
        throw;
    }
}

}  // namespace zenk
