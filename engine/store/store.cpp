/*
 * Keeps JRDB records in the SQLite store, together with the bookkeeping that lets an interrupted
 * import be run again. A record put whose raw bytes differ from the stored ones is written and,
 * when it changes the meeting's archive, marks that meeting pending or the reference tables stale.
 * Every SQL text is prepared once in Statements, after OpenSchema has brought the schema up to
 * date. Puts join a transaction the caller already has open and otherwise open their own. Reads
 * either copy lines out or hand views to a visitor that are valid only during the call. Kept
 * predictions and blend fits are read and written in batches keyed by seed and basis.
 */
#include "store/store.h"

#include <set>

#include "jrdb/layout.h"
#include "store/schema.h"

namespace zenk {

namespace {

// An empty field counts as blank, as does one of spaces only.
bool Blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The race number of a race key, as SQL reads it.
std::string RaceNumberSql() {
    using jrdb::layout::kRace;
    // Ordering by this slice of race_key instead of the whole key puts a meeting's races in
    // race-number order; race_key then breaks ties.
    return "substr(race_key, " + std::to_string(kRace.pos) + ", " + std::to_string(kRace.len) + ")";
}

}  // namespace

// Every statement the store runs, prepared once: a year of results is tens of thousands
// of puts in one transaction.
struct Store::Statements {
    // Every statement is prepared here, so a statement that names a table or column the schema
    // lacks fails the Store's construction through Connection::fail. Each upsert's WHERE raw IS
    // NOT excluded.raw turns an identical record into no update at all. The update triggers of the
    // schema therefore do not fire, and kept predictions, fits and outcomes survive a re-import of
    // the same files. putOutcome takes date and place from races, so it inserts nothing for a key
    // with no race. neededRuns and meetingJockeys use CROSS JOIN because SQLite keeps that join
    // order as written.
    explicit Statements(Connection& db)
        : raceOf(db, "SELECT date, place, raw FROM races WHERE race_key = ?1"),
          putRace(db,
                  "INSERT INTO races (race_key, date, place, raw) VALUES (?1, ?2, ?3, ?4) "
                  "ON CONFLICT (race_key) DO UPDATE SET date = excluded.date, place = excluded.place, "
                  "raw = excluded.raw WHERE raw IS NOT excluded.raw"),
          putEntry(db,
                   "INSERT INTO entries (race_key, horse_no, pedigree, raw) VALUES (?1, ?2, ?3, ?4) "
                   "ON CONFLICT (race_key, horse_no) DO UPDATE SET pedigree = excluded.pedigree, "
                   "raw = excluded.raw WHERE raw IS NOT excluded.raw"),
          forgetPrevious(db, "DELETE FROM entry_previous WHERE race_key = ?1 AND horse_no = ?2"),
          putPrevious(db, "INSERT INTO entry_previous (race_key, horse_no, k, result_key) VALUES (?1, ?2, ?3, ?4)"),
          resultAt(db, "SELECT result_key, raw FROM results WHERE race_key = ?1 AND horse_no = ?2"),
          putResult(db,
                    "INSERT INTO results (race_key, horse_no, result_key, date, place, raw) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                    "ON CONFLICT (race_key, horse_no) DO UPDATE SET result_key = excluded.result_key, "
                    "date = excluded.date, place = excluded.place, raw = excluded.raw "
                    "WHERE raw IS NOT excluded.raw"),
          putDay(db,
                 "INSERT INTO days (place, date, raw) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT (place, date) DO UPDATE SET raw = excluded.raw WHERE raw IS NOT excluded.raw"),
          putJockey(db,
                    "INSERT INTO jockeys (code, raw) VALUES (?1, ?2) "
                    "ON CONFLICT (code) DO UPDATE SET raw = excluded.raw WHERE raw IS NOT excluded.raw"),
          putPayout(db,
                    "INSERT INTO payouts (race_key, raw) VALUES (?1, ?2) "
                    "ON CONFLICT (race_key) DO UPDATE SET raw = excluded.raw WHERE raw IS NOT excluded.raw"),
          noteFile(db, "INSERT OR IGNORE INTO files (name, records) VALUES (?1, ?2)"),
          fileRecords(db, "SELECT records FROM files WHERE name = ?1"),
          markMeeting(db, "INSERT OR IGNORE INTO pending (date, place) VALUES (?1, ?2)"),
          markRunnersOf(db,
                        "INSERT OR IGNORE INTO pending (date, place) "
                        "SELECT DISTINCT r.date, r.place FROM entry_previous p "
                        "JOIN races r ON r.race_key = p.race_key WHERE p.result_key = ?1"),
          markStale(db, "UPDATE flags SET value = 1 WHERE name = 'tables_stale' AND value IS NOT 1"),
          pending(db, "SELECT date, place FROM pending ORDER BY date, place"),
          clearPending(db, "DELETE FROM pending WHERE date = ?1 AND place = ?2"),
          stale(db, "SELECT value FROM flags WHERE name = 'tables_stale'"),
          setFresh(db, "UPDATE flags SET value = 0 WHERE name = 'tables_stale'"),
          writtenTable(db, "SELECT bytes FROM written_tables WHERE name = ?1"),
          setWrittenTable(db,
                          "INSERT INTO written_tables (name, bytes) VALUES (?1, ?2) "
                          "ON CONFLICT (name) DO UPDATE SET bytes = excluded.bytes"),
          meetings(db, "SELECT DISTINCT date, place FROM races ORDER BY date DESC, place"),
          programLines(db,
                       ("SELECT raw FROM races WHERE date = ?1 AND place = ?2 ORDER BY " + RaceNumberSql() +
                        ", race_key").c_str()),
          entryLines(db,
                     "SELECT raw FROM entries WHERE race_key = ?1 "
                     "ORDER BY CAST(horse_no AS INTEGER), horse_no"),
          resultLine(db, "SELECT raw FROM results WHERE result_key = ?1 ORDER BY race_key, horse_no LIMIT 1"),
          jockeyLine(db, "SELECT raw FROM jockeys WHERE code = ?1"),
          dayLine(db, "SELECT raw FROM days WHERE place = ?1 AND date = ?2"),
          resultLinesOn(db, "SELECT raw FROM results WHERE place = ?1 AND date = ?2 ORDER BY race_key, horse_no"),
          raceResults(db,
                      "SELECT raw FROM results WHERE race_key = ?1 "
                      "ORDER BY CAST(horse_no AS INTEGER), horse_no"),
          payoutLine(db, "SELECT raw FROM payouts WHERE race_key = ?1"),
          winners(db, ("SELECT raw FROM results WHERE " + WinnerSql()).c_str()),
          winnersBefore(db, ("SELECT raw FROM results WHERE date < ?1 AND " + WinnerSql() +
                             " ORDER BY date, race_key, horse_no").c_str()),
          raceLinesOn(db,
                      "SELECT min(horse_no), raw FROM results WHERE place = ?1 AND date = ?2 "
                      "GROUP BY race_key ORDER BY race_key"),
          neededRuns(db,
                     "SELECT max(b.date) AS needed_by, r.place, r.date, substr(r.raw, ?1, ?2) AS distance, "
                     "substr(r.raw, ?3, ?4) AS track "
                     // From the newest meetings down, in this order: a scan of every result
                     // would read years of them.
                     "FROM races b CROSS JOIN entry_previous p CROSS JOIN results r "
                     "WHERE b.date >= ?5 AND p.race_key = b.race_key AND r.result_key = p.result_key "
                     "GROUP BY r.place, r.date, distance, track ORDER BY needed_by DESC"),
          meetingJockeys(db,
                         "SELECT substr(e.raw, ?1, ?2) AS code, max(b.date) AS newest "
                         "FROM races b CROSS JOIN entries e WHERE b.date >= ?3 AND e.race_key = b.race_key "
                         "GROUP BY code ORDER BY newest DESC, code"),
          resultDays(db, "SELECT DISTINCT date, place FROM results ORDER BY date DESC, place"),
          allJockeys(db, "SELECT raw FROM jockeys ORDER BY code"),
          racesBetween(db,
                       ("SELECT date, place, race_key FROM races WHERE date BETWEEN ?1 AND ?2 "
                        "ORDER BY date, place, " + RaceNumberSql() + ", race_key").c_str()),
          resultsBetween(db,
                         "SELECT s.race_key, s.horse_no, s.raw FROM races r "
                         "JOIN results s ON s.race_key = r.race_key WHERE r.date BETWEEN ?1 AND ?2"),
          payoutsBetween(db,
                         "SELECT p.race_key, p.raw FROM races r "
                         "JOIN payouts p ON p.race_key = r.race_key WHERE r.date BETWEEN ?1 AND ?2"),
          outcomesBetween(db, "SELECT race_key, body FROM race_outcomes WHERE date BETWEEN ?1 AND ?2"),
          putOutcome(db,
                     "INSERT INTO race_outcomes (race_key, date, place, body) "
                     "SELECT race_key, date, place, ?2 FROM races WHERE race_key = ?1 "
                     "ON CONFLICT (race_key) DO UPDATE SET date = excluded.date, place = excluded.place, "
                     "body = excluded.body"),
          keptPredictions(db,
                          "SELECT date, place, body FROM predictions "
                          "WHERE date BETWEEN ?1 AND ?2 AND seed = ?3 AND basis = ?4"),
          keepPrediction(db,
                         "INSERT INTO predictions (date, place, seed, basis, body) VALUES (?1, ?2, ?3, ?4, ?5) "
                         "ON CONFLICT (date, place, seed) DO UPDATE SET basis = excluded.basis, body = excluded.body"),
          keptFit(db,
                  "SELECT races, alpha, beta, alpha_alone FROM blend_fits "
                  "WHERE month = ?1 AND seed = ?2 AND basis = ?3"),
          keepFit(db,
                  "INSERT INTO blend_fits (month, seed, basis, races, alpha, beta, alpha_alone) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                  "ON CONFLICT (month, seed) DO UPDATE SET basis = excluded.basis, races = excluded.races, "
                  "alpha = excluded.alpha, beta = excluded.beta, alpha_alone = excluded.alpha_alone") {}

    Statement raceOf, putRace, putEntry, forgetPrevious, putPrevious, resultAt, putResult, putDay, putJockey,
        putPayout, noteFile, fileRecords, markMeeting, markRunnersOf, markStale, pending, clearPending, stale,
        setFresh, writtenTable, setWrittenTable, meetings, programLines, entryLines, resultLine, jockeyLine,
        dayLine, resultLinesOn, raceResults, payoutLine, winners, winnersBefore, raceLinesOn,
        neededRuns,
        meetingJockeys, resultDays, allJockeys, racesBetween, resultsBetween, payoutsBetween, outcomesBetween, putOutcome;
    // Kept predictions and fits.
    Statement keptPredictions, keepPrediction, keptFit, keepFit;
};

// OpenSchema must run before the statements are prepared: preparing against a store that lacks the
// newer tables would fail.
Store::Store(const std::string& dbPath) : db_(dbPath) {
    OpenSchema(db_);
    st_ = std::make_unique<Statements>(db_);
}

Store::~Store() = default;

// ---- Transactions ----

Store::Transaction::Transaction(Store& store) : store_(store) {
    // The write lock at once: a file's records never wait halfway for another writer.
    store_.db_.exec("BEGIN IMMEDIATE");
}

// A transaction that was never committed, for example because a put or the caller threw, is rolled
// back when it goes out of scope.
Store::Transaction::~Transaction() {
    if (open_) store_.db_.rollback();
}

// open_ is cleared only after COMMIT succeeds. If COMMIT throws, for example on a busy database,
// the destructor still rolls back.
void Store::Transaction::commit() {
    store_.db_.exec("COMMIT");
    open_ = false;
}

// A plain BEGIN is deferred: the read snapshot starts at the first read and holds until the
// Snapshot ends. All reads in between then see one state of the database while another connection
// commits.
Store::Snapshot::Snapshot(Store& store) : store_(store) { store_.db_.exec("BEGIN"); }

// Ended by rollback, so nothing written while a Snapshot is open is kept.
Store::Snapshot::~Snapshot() { store_.db_.rollback(); }

// A put's statements as one change, also when the caller opened no transaction.
template <class F>
bool Store::atomically(F&& write) {
    // Inside a transaction the caller opened, the write joins it and commits or rolls back with
    // it. Otherwise a Transaction of its own makes the upsert and its marks land together; if
    // write throws, that Transaction's destructor rolls back.
    if (db_.inTransaction()) return write();
    Transaction t(*this);
    const bool changed = write();
    t.commit();
    return changed;
}

void Store::markMeeting(std::string_view date, std::string_view place) {
    // INSERT OR IGNORE: marking a meeting that is already pending changes nothing.
    st_->markMeeting.use().text(1, date).text(2, place).run();
}

void Store::markRunnersOf(std::string_view resultKey) {
    // A blank key is skipped without a query: put of an Entry never stores a blank previous-run
    // key, so a blank key has no runners to find.
    if (!Blank(resultKey)) st_->markRunnersOf.use().text(1, resultKey).run();
}

// value IS NOT 1 leaves an already stale flag unwritten, so a long import writes that row only
// once.
void Store::markTablesStale() { st_->markStale.use().run(); }

// ---- Writing ----

bool Store::put(const jrdb::Program& race) {
    // Reads the stored race first for two reasons: identical bytes end the put at once with false,
    // and a changed race needs its old meeting.
    return atomically([&] {
        std::optional<MeetingId> before;
        {
            Statement::Use q = st_->raceOf.use();
            q.text(1, race.key.text);
            if (q.step()) {
                if (q.bytes(2) == race.raw) return false;
                // The stored date and place are kept in case the new record moves the race to
                // another meeting.
                before = MeetingId{std::string(q.bytes(0)), std::string(q.bytes(1))};
            }
        }
        const std::string_view place = race.key.place();
        // The upsert skips identical bytes on its own and then reports 0 changes.
        if (st_->putRace.use().text(1, race.key.text).text(2, race.date).text(3, place).blob(4, race.raw).run() == 0)
            return false;
        // A race moved to another day leaves its old meeting one race short.
        if (before) markMeeting(before->date, before->place);
        markMeeting(race.date, place);
        markTablesStale();
        return true;
    });
}

bool Store::put(const jrdb::Entry& runner) {
    return atomically([&] {
        MeetingId meeting;
        {
            Statement::Use q = st_->raceOf.use();
            q.text(1, runner.key.text);
            // The race must be stored before its runners, because the meeting comes from the
            // race's row. Without it the put throws NoRaceError, and a transaction opened by
            // atomically writes nothing.
            if (!q.step())
                throw NoRaceError("結果データベース " + db_.path() + ": 出走馬 (KYI) のレース " + runner.key.text +
                                  " に番組 (BAC) のレコードがありません");
            meeting = MeetingId{std::string(q.bytes(0)), std::string(q.bytes(1))};
        }
        const std::string& race = runner.key.text;
        if (st_->putEntry.use().text(1, race).text(2, runner.horseNo).text(3, runner.pedigree).blob(4, runner.raw).run() ==
            0)
            return false;
        // The previous runs are replaced as a whole: deleting first drops slots a corrected record
        // no longer fills.
        st_->forgetPrevious.use().text(1, race).text(2, runner.horseNo).run();
        // Slots are numbered from 1 and blank slots are skipped, so numbers can have gaps. For
        // example, previous = {key, blank, key} stores k = 1 and k = 3.
        for (int k = 0; k < int(runner.previous.size()); ++k)
            if (!Blank(runner.previous[k]))
                st_->putPrevious.use().text(1, race).text(2, runner.horseNo).integer(3, k + 1).text(4, runner.previous[k]).run();
        markMeeting(meeting.date, meeting.place);
        markTablesStale();
        return true;
    });
}

bool Store::put(const jrdb::Result& result) {
    return atomically([&] {
        std::optional<std::string> keyBefore;
        {
            Statement::Use q = st_->resultAt.use();
            q.text(1, result.key.text).text(2, result.horseNo);
            if (q.step()) {
                // Column 1 is raw; the same bytes mean nothing to write and nothing to mark.
                if (q.bytes(1) == result.raw) return false;
                keyBefore = std::string(q.bytes(0));
            }
        }
        if (st_->putResult.use()
                .text(1, result.key.text)
                .text(2, result.horseNo)
                .text(3, result.resultKey)
                .text(4, result.date)
                .text(5, result.key.place())
                .blob(6, result.raw)
                .run() == 0)
            return false;
        // A corrected result may name another horse: the runners of the old key lose it.
        if (keyBefore && *keyBefore != result.resultKey) markRunnersOf(*keyBefore);
        markRunnersOf(result.resultKey);
        markTablesStale();
        return true;
    });
}

// Adds a result only when no row exists for that race and horse; a stored row is kept even if its
// bytes differ. Otherwise it goes through put, which reads the row again.
bool Store::putPastRun(const jrdb::Result& result) {
    {
        Statement::Use q = st_->resultAt.use();
        q.text(1, result.key.text).text(2, result.horseNo);
        if (q.step()) return false;
    }
    return put(result);
}

bool Store::put(const jrdb::MeetingDay& day) {
    return atomically([&] {
        const std::string_view place = jrdb::layout::kPlace.of(day.key);   // 開催キー opens with 場
        // A meeting day marks no meeting pending; it only makes the tables stale.
        if (st_->putDay.use().text(1, place).text(2, day.date).blob(3, day.raw).run() == 0) return false;
        markTablesStale();
        return true;
    });
}

bool Store::put(const jrdb::Jockey& jockey) {
    return atomically([&] {
        if (st_->putJockey.use().text(1, jockey.code).blob(2, jockey.raw).run() == 0) return false;
        markTablesStale();
        return true;
    });
}

bool Store::put(const jrdb::Payout& payout) {
    // A payout marks nothing; the result says whether a row was inserted or changed.
    return atomically([&] { return st_->putPayout.use().text(1, payout.key.text).blob(2, payout.raw).run() > 0; });
}

void Store::noteFile(std::string_view name, long records) {
    // INSERT OR IGNORE: the first count noted for a name stays, and later calls leave it as it is.
    st_->noteFile.use().text(1, name).integer(2, records).run();
}

long Store::fileRecords(std::string_view name) {
    Statement::Use q = st_->fileRecords.use();
    q.text(1, name);
    // -1 means the file was never noted, which sets it apart from a file noted with 0 records.
    return q.step() ? long(q.number(0)) : -1;
}

// ---- Bookkeeping ----

std::vector<MeetingId> Store::pendingMeetings() {
    std::vector<MeetingId> out;
    Statement::Use q = st_->pending.use();
    while (q.step()) out.push_back({std::string(q.bytes(0)), std::string(q.bytes(1))});
    return out;
}

void Store::clearPending(const MeetingId& meeting) {
    st_->clearPending.use().text(1, meeting.date).text(2, meeting.place).run();
}

bool Store::tablesStale() {
    Statement::Use q = st_->stale.use();
    // A missing flag row reads as fresh.
    return q.step() && q.number(0) != 0;
}

void Store::setTablesFresh() { st_->setFresh.use().run(); }

std::optional<std::string> Store::writtenTable(std::string_view name) {
    Statement::Use q = st_->writtenTable.use();
    q.text(1, name);
    if (!q.step()) return std::nullopt;
    return std::string(q.bytes(0));
}

void Store::setWrittenTable(std::string_view name, std::string_view bytes) {
    st_->setWrittenTable.use().text(1, name).blob(2, bytes).run();
}

// ---- Reading ----

std::vector<std::string> Store::lines(Statement& s, std::initializer_list<std::string_view> keys) {
    // Binds the keys as text parameters 1, 2 and so on, in the order given. Each row's first
    // column is copied out, because its view is valid only until the next step.
    std::vector<std::string> out;
    Statement::Use q = s.use();
    int i = 0;
    for (std::string_view key : keys) q.text(++i, key);
    while (q.step()) out.emplace_back(q.bytes(0));
    return out;
}

std::vector<MeetingId> Store::meetings() {
    std::vector<MeetingId> out;
    Statement::Use q = st_->meetings.use();
    while (q.step()) out.push_back({std::string(q.bytes(0)), std::string(q.bytes(1))});
    return out;
}

std::vector<std::string> Store::programLines(const MeetingId& meeting) {
    return lines(st_->programLines, {meeting.date, meeting.place});
}

std::vector<std::string> Store::entryLines(std::string_view raceKey) { return lines(st_->entryLines, {raceKey}); }

std::vector<std::string> Store::resultLinesOn(std::string_view place, std::string_view date) {
    return lines(st_->resultLinesOn, {place, date});
}

void Store::forEachResultLineOn(std::string_view place, std::string_view date,
                                const std::function<void(std::string_view)>& visit) {
    // The view handed to visit is valid only during that call. visit must not call a Store method
    // that runs this same statement, which would rebind and reset it mid-scan.
    Statement::Use q = st_->resultLinesOn.use();
    q.text(1, place).text(2, date);
    while (q.step()) visit(q.bytes(0));
}

std::vector<std::string> Store::resultLines(std::string_view raceKey) { return lines(st_->raceResults, {raceKey}); }

namespace {

// Takes the vector by value so the first line can be moved out; further rows are dropped.
std::optional<std::string> First(std::vector<std::string> found) {
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

}  // namespace

std::optional<std::string> Store::resultLine(std::string_view resultKey) {
    // Several rows may carry one result key; the statement returns the one with the lowest
    // race_key and horse_no.
    return First(lines(st_->resultLine, {resultKey}));
}

std::optional<std::string> Store::jockeyLine(std::string_view code) { return First(lines(st_->jockeyLine, {code})); }

std::optional<std::string> Store::dayLine(std::string_view place, std::string_view date) {
    return First(lines(st_->dayLine, {place, date}));
}

std::optional<std::string> Store::payoutLine(std::string_view raceKey) {
    return First(lines(st_->payoutLine, {raceKey}));
}


// The RaceOf views point into the current row and last only for the call of visit.
void Store::forEachRaceBetween(std::string_view from, std::string_view to, const std::function<void(const RaceOf&)>& visit) {
    Statement::Use q = st_->racesBetween.use();
    q.text(1, from).text(2, to);
    while (q.step()) visit(RaceOf{q.bytes(0), q.bytes(1), q.bytes(2)});
}

void Store::forEachRaceResultBetween(std::string_view from, std::string_view to,
                                     const std::function<void(const RaceLine&)>& visit) {
    Statement::Use q = st_->resultsBetween.use();
    q.text(1, from).text(2, to);
    while (q.step()) visit(RaceLine{q.bytes(0), q.bytes(1), q.bytes(2)});
}

void Store::forEachPayoutBetween(std::string_view from, std::string_view to,
                                 const std::function<void(const RaceLine&)>& visit) {
    Statement::Use q = st_->payoutsBetween.use();
    q.text(1, from).text(2, to);
    while (q.step()) visit(RaceLine{q.bytes(0), {}, q.bytes(1)});
}

void Store::forEachOutcomeBetween(std::string_view from, std::string_view to,
                                  const std::function<void(std::string_view, std::string_view)>& visit) {
    Statement::Use q = st_->outcomesBetween.use();
    q.text(1, from).text(2, to);
    while (q.step()) visit(q.bytes(0), q.bytes(1));
}

void Store::putOutcomes(const std::vector<std::pair<std::string, std::string>>& outcomes) {
    // Opens its own Transaction, so it must be called with none open: BEGIN IMMEDIATE inside a
    // transaction fails and throws. An empty list returns before opening one.
    if (outcomes.empty()) return;
    Transaction t(*this);
    // Date and place come from the race row, so an outcome is kept only for a race that is stored.
    for (const auto& [raceKey, body] : outcomes) st_->putOutcome.use().text(1, raceKey).blob(2, body).run();
    t.commit();
}

void Store::forEachWinnerLine(const std::function<void(std::string_view)>& visit) {
    Statement::Use q = st_->winners.use();
    while (q.step()) visit(q.bytes(0));
}

void Store::forEachWinnerLineBefore(std::string_view before, const std::function<void(std::string_view)>& visit) {
    Statement::Use q = st_->winnersBefore.use();
    q.text(1, before);
    while (q.step()) visit(q.bytes(0));
}

// With min() SQLite takes raw from the row that holds the minimum, so each race gives the line of
// its lowest horse_no in text order.
std::vector<std::string> Store::raceLinesOn(std::string_view place, std::string_view date) {
    std::vector<std::string> out;
    Statement::Use q = st_->raceLinesOn.use();
    q.text(1, place).text(2, date);
    while (q.step()) out.emplace_back(q.bytes(1));   // the row of the lowest horse number
    return out;
}

// Rows come newest first by the latest meeting on or after since that needs them. The three track
// fields are adjacent, so one substr reads them as a single value.
void Store::forEachNeededRun(std::string_view since, const std::function<void(const NeededRun&)>& visit) {
    namespace sed = jrdb::layout::sed;
    static_assert(sed::kDirection.pos == sed::kSurface.pos + 1 && sed::kInOut.pos == sed::kDirection.pos + 1,
                  "the track is read as one field of three");
    Statement::Use q = st_->neededRuns.use();
    q.integer(1, sed::kDistance.pos).integer(2, sed::kDistance.len);
    // The length is the sum of the three track fields, read from the surface's position onward.
    q.integer(3, sed::kSurface.pos).integer(4, sed::kSurface.len + sed::kDirection.len + sed::kInOut.len);
    q.text(5, since);
    while (q.step()) visit(NeededRun{q.bytes(0), q.bytes(1), q.bytes(2), q.bytes(3), q.bytes(4)});
}

// One jockey code per distinct value read from the entries of meetings on or after since, ordered
// by the newest such meeting and then by code.
std::vector<std::string> Store::meetingJockeyCodes(std::string_view since) {
    std::vector<std::string> out;
    Statement::Use q = st_->meetingJockeys.use();
    q.integer(1, jrdb::layout::kyi::kJockey.pos).integer(2, jrdb::layout::kyi::kJockey.len).text(3, since);
    while (q.step()) out.emplace_back(q.bytes(0));
    return out;
}

std::vector<MeetingId> Store::resultDays() {
    std::vector<MeetingId> out;
    Statement::Use q = st_->resultDays.use();
    while (q.step()) out.push_back({std::string(q.bytes(0)), std::string(q.bytes(1))});
    return out;
}

void Store::forEachJockeyLine(const std::function<void(std::string_view)>& visit) {
    Statement::Use q = st_->allJockeys.use();
    while (q.step()) visit(q.bytes(0));
}

// ---- Kept predictions and fits ----

void Store::forEachKeptPrediction(const std::vector<MeetingId>& meetings, uint64_t seed, std::string_view basis,
                                  const std::function<void(const MeetingId&, std::string_view)>& visit) {
    // An empty request reads nothing.
    if (meetings.empty()) return;
    // One read of the period the meetings span, the others in it passed over.
    const std::set<MeetingId> wanted(meetings.begin(), meetings.end());
    const std::string seedText = std::to_string(seed);
    Statement::Use q = st_->keptPredictions.use();
    // Seed and basis must match exactly: a prediction stored under another basis is not returned.
    q.text(1, wanted.begin()->date).text(2, wanted.rbegin()->date).text(3, seedText).text(4, basis);
    // Reused across rows so assign can keep its buffers.
    MeetingId meeting;
    while (q.step()) {
        meeting.date.assign(q.bytes(0));
        meeting.place.assign(q.bytes(1));
        if (wanted.count(meeting)) visit(meeting, q.bytes(2));
    }
}

void Store::keepPredictions(const std::vector<std::pair<MeetingId, std::string>>& bodies, uint64_t seed,
                            std::string_view basis) {
    if (bodies.empty()) return;
    const std::string seedText = std::to_string(seed);
    // Its own Transaction: must be called with none open, as for putOutcomes.
    Transaction t(*this);
    for (const auto& [meeting, body] : bodies) {
        // The conflict key is date, place and seed, so a new basis overwrites the old prediction.
        // An update also fires the schema trigger that drops that seed's blend fits of later
        // months.
        Statement::Use q = st_->keepPrediction.use();
        q.text(1, meeting.date).text(2, meeting.place).text(3, seedText).text(4, basis).blob(5, body).run();
    }
    t.commit();
}

// One query per month. Months with no fit for this seed and basis are left out, so the result may
// be shorter than months and keeps their order.
std::vector<Store::KeptFit> Store::keptFits(const std::vector<std::string>& months, uint64_t seed,
                                            std::string_view basis) {
    std::vector<KeptFit> out;
    const std::string seedText = std::to_string(seed);
    for (const std::string& month : months) {
        Statement::Use q = st_->keptFit.use();
        q.text(1, month).text(2, seedText).text(3, basis);
        if (!q.step()) continue;
        KeptFit f{month, long(q.number(0)), std::nullopt};
        // A NULL alpha marks a fit stored without parameters, written by keepFits as three NULLs;
        // only a non-NULL alpha leads to reading all three.
        if (!q.isNull(1)) f.parameters = KeptFit::Parameters{q.real(1), q.real(2), q.real(3)};
        out.push_back(std::move(f));
    }
    return out;
}

void Store::keepFits(const std::vector<KeptFit>& fits, uint64_t seed, std::string_view basis) {
    if (fits.empty()) return;
    // The seed is stored as decimal text, as keptFits and the prediction methods bind it, so the
    // lookups match.
    const std::string seedText = std::to_string(seed);
    Transaction t(*this);
    for (const KeptFit& f : fits) {
        Statement::Use q = st_->keepFit.use();
        q.text(1, f.month).text(2, seedText).text(3, basis).integer(4, f.races);
        // A fit without parameters stores NULL in all three columns, which keptFits reads back as
        // no parameters.
        if (f.parameters) q.real(5, f.parameters->alpha).real(6, f.parameters->beta).real(7, f.parameters->alphaAlone);
        else q.null(5).null(6).null(7);
        q.run();
    }
    t.commit();
}

}  // namespace zenk
