// The results store: every JRDB record imported, in a SQLite database (zenk.db in the
// application folder). It is the history that the meeting archives and the reference
// tables are made from, and it keeps what the importer needs so that an import cut off
// anywhere and run again ends as one never cut off: the meetings whose archives must be
// written again (pending), whether the tables must be made again (stale), and the bytes of
// each table as the importer last wrote it.
//
// The importer opens one Transaction per file: a file's records are stored whole or not
// at all. Records are looked up by their keys (race key, horse number, 競走成績キー =
// 血統登録番号 + 年月日) and returned as their lines; the callers parse them.
//
// One Store per process, under the application folder's lock, used from one thread at a
// time; another connection still sees what it committed (WAL).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folder/names.h"
#include "jrdb/records.h"
#include "store/sqlite.h"

namespace zenk {

// A KYI runner whose race has no BAC record: the runner's meeting is unknown.
class NoRaceError : public StoreError {
public:
    using StoreError::StoreError;
};

// A meeting: one racecourse on one day.
struct MeetingId {
    std::string date;    // yyyymmdd
    std::string place;   // "01".."10"
    auto operator<=>(const MeetingId&) const = default;
};

class Store {
public:
    static std::string FileName() { return kStoreFile; }

    // Opens the database, making it or upgrading it first. Throws StoreError.
    explicit Store(const std::string& dbPath);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // One file's records: kept by commit(), gone when destroyed without it.
    class Transaction {
    public:
        explicit Transaction(Store& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        Store& store_;
        bool open_ = true;
    };

    // Reads that see one state of the store and take its lock once, for many reads in a
    // row; nothing may be written meanwhile on this connection.
    class Snapshot {
    public:
        explicit Snapshot(Store& store);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

    private:
        Store& store_;
    };

    // ---- Writing: inserts or replaces the record of the same key; true only when the
    // stored record changed (the same line again writes nothing). A changed race or
    // runner makes its meeting pending; a changed result makes pending every meeting
    // with a runner whose 前走 key it is. Every change but a payout's makes the tables
    // stale: the tables are made from the results, days and jockeys, and hold first
    // what the stored meetings need.
    bool put(const jrdb::Program& race);
    bool put(const jrdb::Entry& runner);   // NoRaceError when its race has no BAC record
    bool put(const jrdb::Result& result);
    // A past run as a day's ZED file repeats it: stored only when the store has no result
    // of that run yet, since the race's own SED is the result and may be more complete.
    bool putPastRun(const jrdb::Result& result);
    bool put(const jrdb::MeetingDay& day);
    bool put(const jrdb::Jockey& jockey);
    bool put(const jrdb::Payout& payout);
    // A file stored whole; a file noted before keeps its first count.
    void noteFile(std::string_view name, long records);
    // The records of a noted file; -1 when it was never stored.
    long fileRecords(std::string_view name);

    // ---- The importer's bookkeeping ----
    std::vector<MeetingId> pendingMeetings();   // oldest first
    void clearPending(const MeetingId& meeting);
    bool tablesStale();
    void setTablesFresh();
    std::optional<std::string> writtenTable(std::string_view name);
    void setWrittenTable(std::string_view name, std::string_view bytes);

    // ---- Reading: the records' lines ----
    std::vector<MeetingId> meetings();   // every day and racecourse with races, newest first
    std::vector<std::string> programLines(const MeetingId& meeting);   // by race number
    std::vector<std::string> entryLines(std::string_view raceKey);     // by horse number
    std::optional<std::string> resultLine(std::string_view resultKey);
    std::optional<std::string> jockeyLine(std::string_view code);
    std::optional<std::string> dayLine(std::string_view place, std::string_view date);
    std::vector<std::string> resultLinesOn(std::string_view place, std::string_view date);
    void forEachResultLineOn(std::string_view place, std::string_view date,
                             const std::function<void(std::string_view)>& visit);   // the same, one at a time
    std::vector<std::string> resultLines(std::string_view raceKey);    // one race's SED, by horse number
    std::optional<std::string> payoutLine(std::string_view raceKey);   // one race's HJC
    // The results that may have won (着順 reading as 1), one at a time: the standard times
    // are made from those jrdb::IsWinner takes.
    void forEachWinnerLine(const std::function<void(std::string_view)>& visit);
    // The same, of the days before `before` (yyyymmdd) only, by date, race key and horse
    // number: the standard times as they stood on any day of them, fed in the order run.
    void forEachWinnerLineBefore(std::string_view before, const std::function<void(std::string_view)>& visit);
    // One result of each race run on a racecourse day (the lowest horse number): what the
    // race itself was, its course and 馬場差.
    std::vector<std::string> raceLinesOn(std::string_view place, std::string_view date);
    // The past runs that the runners of the meetings on or after `since` (yyyymmdd) name,
    // by racecourse, day and course: each once, with the date of the newest meeting that
    // needs it, newest first. `distance` and
    // `track` are the result's 距離 and its 芝ダ障害コード, 右左 and 内外 as they stand.
    struct NeededRun {
        std::string_view neededBy, place, date, distance, track;
    };
    void forEachNeededRun(std::string_view since, const std::function<void(const NeededRun&)>& visit);
    // The JRDB codes of the jockeys of the meetings on or after `since`, the newest
    // meetings' first.
    std::vector<std::string> meetingJockeyCodes(std::string_view since);
    // A period's races in a few statements instead of some per race (a backtest reads ten
    // years of them): the races of the meetings dated from `from` to `to` (yyyymmdd,
    // inclusive) by date, racecourse and race number; their results and their payout
    // records, in no order.
    struct RaceOf {
        std::string_view date, place, raceKey;
    };
    struct RaceLine {
        std::string_view raceKey, horseNo, line;   // horseNo empty for a payout record
    };
    void forEachRaceBetween(std::string_view from, std::string_view to, const std::function<void(const RaceOf&)>& visit);
    void forEachRaceResultBetween(std::string_view from, std::string_view to,
                                  const std::function<void(const RaceLine&)>& visit);
    void forEachPayoutBetween(std::string_view from, std::string_view to,
                              const std::function<void(const RaceLine&)>& visit);
    // Races as they were run, in the short form results::OutcomeBody makes (the store
    // forgets one when the race, its results or its payouts are stored anew): those of the
    // meetings dated from `from` to `to` by race key, in no order; and some kept, in one
    // transaction (a race the store does not hold is left out).
    void forEachOutcomeBetween(std::string_view from, std::string_view to,
                               const std::function<void(std::string_view raceKey, std::string_view body)>& visit);
    void putOutcomes(const std::vector<std::pair<std::string, std::string>>& outcomes);
    // Every racecourse day with results, newest first.
    std::vector<MeetingId> resultDays();
    // Every jockey stored, by code.
    void forEachJockeyLine(const std::function<void(std::string_view)>& visit);

    // ---- Kept predictions and fits ----
    // What a backtest made, kept for the next one under its seed and `basis` (what it was
    // made from beyond the store): a row kept under another basis reads as none, and the
    // store forgets a row itself when what it rests on is stored anew. A prediction is a
    // meeting's body in the backtest's own text form; keeping one replaces the meeting's
    // prediction for the seed, as keeping a fit replaces the month's.
    // The kept predictions of these meetings, in no order; and some kept, in one transaction.
    void forEachKeptPrediction(const std::vector<MeetingId>& meetings, uint64_t seed, std::string_view basis,
                               const std::function<void(const MeetingId& meeting, std::string_view body)>& visit);
    void keepPredictions(const std::vector<std::pair<MeetingId, std::string>>& bodies, uint64_t seed,
                         std::string_view basis);
    // A month's blend fit: the races before its first day it could be fitted on, and the
    // parameters fitted (none when they were too few).
    struct KeptFit {
        std::string month;   // yyyymm
        long races = 0;
        struct Parameters {
            double alpha = 0, beta = 0, alphaAlone = 0;
        };
        std::optional<Parameters> parameters;
    };
    // The kept fits of these months (yyyymm), in their order; and some kept, in one transaction.
    std::vector<KeptFit> keptFits(const std::vector<std::string>& months, uint64_t seed, std::string_view basis);
    void keepFits(const std::vector<KeptFit>& fits, uint64_t seed, std::string_view basis);

private:
    struct Statements;

    template <class F>
    bool atomically(F&& write);
    void markMeeting(std::string_view date, std::string_view place);
    void markRunnersOf(std::string_view resultKey);
    void markTablesStale();
    std::vector<std::string> lines(Statement& s, std::initializer_list<std::string_view> keys);

    Connection db_;
    std::unique_ptr<Statements> st_;
};

}  // namespace zenk
