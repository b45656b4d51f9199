/*
 * Imports JRDB data files into the store, then rebuilds the folder's meeting archives and
 * reference tables from that store. ImportJrdb gathers the inputs, takes or assumes the folder's
 * run lock and hands off to ImportGathered, which stores each file through StoreFile in its own
 * transaction and then calls Derive. Derive writes the archive of each meeting the store lists as
 * pending, clearing it once settled, and afterwards rebuilds the tables when they are stale or a
 * rewrite is asked for. Every outcome, error and timing goes into one ImportSummary, whose lines()
 * turns it into report text.
 */
#include "import/importer.h"

#include <chrono>
#include <ctime>
#include <map>
#include <optional>
#include <unordered_map>

#include "folder/appfolder.h"
#include "folder/lzhwriter.h"
#include "folder/meetings.h"
#include "folder/names.h"
#include "import/rebuild.h"
#include "jrdb/formaterror.h"
#include "jrdb/meetingfiles.h"
#include "jrdb/parse.h"
#include "jrdb/recordstream.h"
#include "jrdb/sources.h"
#include "jrdb/tablebuild.h"
#include "store/store.h"
#include "text/numbers.h"
#include "text/sjis.h"

namespace zenk::jrdb {

namespace {

// How long an import waits for a prediction that holds the folder.
constexpr std::chrono::milliseconds kLockPatience{2000};

std::u16string U(const std::string& utf8) { return FromUtf8(utf8); }
std::u16string N(long n) { return Str(n); }

// Thrown from inside the record loop so the stack unwinds through the file's transaction without a
// commit; caught in ImportGathered, not in StoreFile.
struct Cancelled {};

// Adds the wall time from its making to its end to a step's seconds.
class StepClock {
public:
    // Adds with += rather than assigning, so one clock per file in ImportGathered sums all files
    // into storeSeconds; the referenced double must outlive the clock.
    explicit StepClock(double& seconds) : seconds_(seconds), start_(std::chrono::steady_clock::now()) {}
    ~StepClock() { seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    StepClock(const StepClock&) = delete;
    StepClock& operator=(const StepClock&) = delete;

private:
    double& seconds_;
    std::chrono::steady_clock::time_point start_;
};

// Stores one record; true when it changed the store.
bool Put(Store& store, FileType type, std::string_view record) {
    switch (type) {
        case FileType::Program: return store.put(ReadProgram(record));
        case FileType::Entry: return store.put(ReadEntry(record));
        case FileType::Result: return store.put(ReadResult(record));
        // Past results are read with the same reader as results but go through putPastRun; both
        // jockey kinds share one reader, and Unused or any value outside the cases stores nothing.
        case FileType::PastResult: return store.putPastRun(ReadResult(record));
        case FileType::MeetingDay: return store.put(ReadMeetingDay(record));
        case FileType::Jockey:
        case FileType::JockeyChange: return store.put(ReadJockey(record));
        case FileType::Payout: return store.put(ReadPayout(record));
        case FileType::Unused: return false;
    }
    return false;
}

// One file, one transaction: all of its records are stored, or none.
void StoreFile(Store& store, const DataFile& file, ImportListener& listener, ImportSummary& summary) {
    const std::u16string where = U(file.display());
    long records = 0, changed = 0;
    try {
        // Every path that leaves without reaching commit, including the empty-file return and a
        // thrown Cancelled, ends the transaction uncommitted, which is how a file is stored whole
        // or not at all.
        Store::Transaction transaction(store);
        const long long size = DataFileSize(file);
        ReadDataFile(file, [&](const ChunkSource& source) {
            long long bytes = 0;
            // Wraps the source only to count bytes for progress; zero or negative reads add
            // nothing.
            ChunkSource counted = [&](char* buf, std::size_t n) {
                std::ptrdiff_t got = source(buf, n);
                if (got > 0) bytes += got;
                return got;
            };
            RecordStream stream(counted, file.kind.recordLength);
            std::string_view record;
            while (stream.next(record)) {
                try {
                    changed += Put(store, file.kind.type, record) ? 1 : 0;
                } catch (FormatError& e) {
                    // The record parser does not know the line, so it is filled in from the stream
                    // before rethrowing.
                    e.line = stream.line();
                    throw;
                } catch (const NoRaceError& e) {
                    // Only a runner without its race is the line's fault; any other store
                    // error is the store's, told as such below.
                    throw FormatError{stream.line(), U(e.what())};
                }
                // Cancellation and progress are checked only every 512 records, at 512, 1024 and
                // so on; the call after the loop reports the final count that these steps miss.
                if (++records % 512 == 0) {
                    if (listener.cancelled()) throw Cancelled{};
                    listener.fileProgress(records, bytes, size);
                }
            }
            listener.fileProgress(records, bytes, size);
        });
        // An empty file is an error, is not committed and is not counted as read.
        if (records == 0) {
            summary.errors.push_back(where + u": レコードがありません（空のファイルです）。");
            return;
        }
        // One last check before commit, so a cancel during the final records still discards the
        // whole file.
        if (listener.cancelled()) throw Cancelled{};
        // Recorded inside the same transaction, so the note on the file commits or rolls back with
        // its records.
        store.noteFile(file.name, records);
        transaction.commit();
    } catch (const FormatError& e) {
        summary.errors.push_back(where + u":" + N(e.line) + u": " + e.message + u" このファイルは取り込みませんでした。");
        return;
    } catch (const SourceError& e) {
        summary.errors.push_back(e.message);
        return;
    } catch (const StoreError& e) {
        summary.errors.push_back(where + u": " + U(e.what()));
        return;
    }
    // Reached only after a commit; a file in which no record changed the store counts as read and
    // unchanged.
    ++summary.filesRead;
    summary.recordsStored += changed;
    if (changed == 0) {
        ++summary.filesUnchanged;
        summary.unchangedFiles.push_back(where);
    }
}

std::time_t MeetingTime(const std::string& yyyymmdd) {
    std::tm tm{};
    tm.tm_year = int(Val(yyyymmdd.substr(0, 4))) - 1900;
    tm.tm_mon = int(Val(yyyymmdd.substr(4, 2))) - 1;
    tm.tm_mday = int(Val(yyyymmdd.substr(6, 2)));
    // timegm reads the fields as UTC, so the archive's time is midnight UTC of the meeting day,
    // e.g. "yyyymmdd" split as 4, 2 and 2 digits.
    return timegm(&tm);
}

// Builds and writes the archive of one meeting from the store. True when the meeting is
// settled (written, unchanged, or nothing to write); false when it must be tried again.
bool WriteMeeting(const AppFolder& folder, Store& store, const MeetingId& meeting, ImportListener& listener,
                  ImportSummary& summary) {
    std::vector<MeetingRace> races;
    bool anyRunner = false;
    for (const std::string& line : store.programLines(meeting)) {
        MeetingRace race{ReadProgram(line), {}};
        for (const std::string& entry : store.entryLines(race.program.key.text)) race.entries.push_back(ReadEntry(entry));
        anyRunner = anyRunner || !race.entries.empty();
        races.push_back(std::move(race));
    }
    // A programme without runners yet: its archive comes with the entries.
    if (!anyRunner) return true;

    // Memoises each lookup, misses included as empty optionals, so each result key reaches the
    // store at most once; the pointers handed out stay valid because unordered_map never moves its
    // elements on rehash.
    std::unordered_map<std::string, std::optional<Result>> results;
    FindResult find = [&](std::string_view key) -> const Result* {
        auto [it, added] = results.try_emplace(std::string(key));
        if (added)
            if (std::optional<std::string> line = store.resultLine(key)) it->second = ReadResult(*line);
        return it->second ? &*it->second : nullptr;
    };
    MeetingFiles files = BuildMeetingFiles(races, find);
    const std::u16string key = U(ArchiveKey(meeting.date, meeting.place));
    // A build error is reported but returns true, so the meeting is cleared from pending and not
    // tried again on the next import.
    if (!files.error.empty()) {
        summary.errors.push_back(key + u": " + files.error + u" この開催のファイルは作りませんでした。");
        return true;
    }
    for (const std::u16string& note : files.notes) summary.notes.push_back(key + u": " + note);

    std::string bytes = WriteLzh({{"JRA#DEN1.DAT", files.raceCard}, {"JRA#UMAJ.DAT", files.horseFile}},
                                 MeetingTime(meeting.date));
    listener.archiveBuilt(key);
    std::u16string error;
    // Only a failed write returns false, which leaves the meeting pending so the next import
    // retries it.
    switch (folder.writeArchive(key, bytes, error)) {
        case ArchiveWrite::Written: {
            int runners = 0;
            for (const MeetingRace& r : races) runners += int(r.entries.size());
            summary.meetings.push_back(MeetingLabel(key) + u"  " + N(long(races.size())) + u"レース " +
                                       N(runners) + u"頭");
            listener.meetingWritten(summary.meetings.back());
            return true;
        }
        case ArchiveWrite::Unchanged: ++summary.meetingsUnchanged; return true;
        case ArchiveWrite::Failed: summary.errors.push_back(error); return false;
    }
    return false;
}

// Puts one rebuilt table in place unless the current one was made by someone else.
void WriteTable(const AppFolder& folder, Store& store, const char* name, const std::string& bytes,
                const ImportOptions& options, ImportSummary& summary) {
    // A table already equal to the rebuild is only recorded as written, so later imports recognise
    // it as the importer's own.
    std::optional<std::string> current = folder.readTable(name);
    if (current && *current == bytes) {
        store.setWrittenTable(name, bytes);
        return;
    }
    std::optional<std::string> written = store.writtenTable(name);
    // The table counts as the importer's when there is no file yet or when it equals what the
    // store last recorded writing; a table that is not ours is always present, so current->size()
    // in the note is defined.
    const bool ours = !current || (written && *written == *current);
    if (!ours && !options.rewriteTables) {
        summary.notes.push_back(NameText(name) + u" は取り込みで作ったものではないので書き換えませんでした" +
                                u"（作り直すと " + N(long(current->size())) + u" バイトから " + N(long(bytes.size())) +
                                u" バイトに変わります）。書き換えるには --tables を付けてください。");
        return;
    }
    std::u16string error;
    // Only a table the import did not write is an original worth keeping.
    if (!folder.replaceTable(name, bytes, !ours, error)) {
        summary.errors.push_back(error);
        return;
    }
    // Recorded only after a successful replace, so a failed write is not later taken as the
    // importer's table.
    store.setWrittenTable(name, bytes);
    summary.tablesWritten.push_back(NameText(name));
}

void WriteTables(const AppFolder& folder, Store& store, const ImportOptions& options, ImportListener& listener,
                 ImportSummary& summary) {
    StepClock clock(summary.tableSeconds);
    listener.deriving(u"基準表", 0, 1);
    // The current KIJUN table, or an empty string when there is none, is handed to the rebuild.
    RebuiltTables tables = RebuildTables(store, folder.readTable(kKijunTable).value_or(""));
    summary.thinCourses = std::move(tables.thin);
    WriteTable(folder, store, kKijunTable, tables.kijun, options, summary);
    WriteTable(folder, store, kZenkTable, tables.zenk, options, summary);
    WriteTable(folder, store, kKisyuTable, tables.kisyu, options, summary);
    // Marked fresh once all three tables have been handled, whether each was written, kept or
    // failed.
    store.setTablesFresh();
}

// Writes the archive of every pending meeting; false when cancelled.
bool WriteMeetings(const AppFolder& folder, Store& store, ImportListener& listener, ImportSummary& summary) {
    StepClock clock(summary.archiveSeconds);
    std::vector<MeetingId> pending = store.pendingMeetings();
    for (size_t i = 0; i < pending.size(); ++i) {
        if (listener.cancelled()) return false;
        listener.deriving(u"開催", int(i), int(pending.size()));
        try {
            // A meeting leaves the pending list only when settled; a read fault in stored records
            // also clears it so it is not retried on every import.
            if (WriteMeeting(folder, store, pending[i], listener, summary)) store.clearPending(pending[i]);
        } catch (const FormatError& e) {
            // Stored records are whole records of their type; one that no longer reads is
            // a fault of the store, reported, not hidden.
            summary.errors.push_back(U(ArchiveKey(pending[i].date, pending[i].place)) + u": " + e.message);
            store.clearPending(pending[i]);
        }
    }
    return true;
}

void Derive(const AppFolder& folder, Store& store, const ImportOptions& options, ImportListener& listener,
            ImportSummary& summary) {
    // Archives come first; a cancel there also skips the tables, which stay stale for the next
    // import.
    if (!WriteMeetings(folder, store, listener, summary)) {
        summary.cancelled = true;
        return;
    }
    if (store.tablesStale() || options.rewriteTables) WriteTables(folder, store, options, listener, summary);
}

}  // namespace

std::vector<std::u16string> ImportSummary::thinCourseLines() const {
    std::vector<std::u16string> out;
    out.reserve(thinCourses.size());
    for (const std::u16string& course : thinCourses) out.push_back(u"  " + course);
    return out;
}

std::vector<std::u16string> ImportSummary::lines(bool verbose, std::u16string_view listHint) const {
    std::vector<std::u16string> out;
    out.push_back(u"読み込んだファイル: " + N(filesRead) +
                  (filesUnchanged ? u"（うち取り込み済みで変化なし " + N(filesUnchanged) + u"）" : u""));
    out.push_back(u"保存したレコード: " + N(recordsStored));
    out.push_back(u"書き出した開催: " + N(long(meetings.size())) +
                  (meetingsUnchanged ? u"（内容が変わらず書き出さなかった開催 " + N(meetingsUnchanged) + u"）" : u""));
    std::u16string tables;
    for (const std::u16string& t : tablesWritten) tables += (tables.empty() ? u"" : u", ") + t;
    out.push_back(u"作り直した表: " + (tables.empty() ? std::u16string(u"なし") : tables));
    // Packs hold many files of kinds not used, and a yearly archive repeats the daily packs:
    // a line each only when asked for.
    if (verbose) {
        for (const std::u16string& s : skipped) out.push_back(u"飛ばしたファイル: " + s);
        for (const std::u16string& u : unchangedFiles) out.push_back(u"取り込み済みで変化なし: " + u);
    } else if (!skipped.empty()) {
        out.push_back(u"飛ばしたファイル: " + N(long(skipped.size())) + u"（使わない種類のファイルです）");
    }
    for (const std::u16string& n : notes) out.push_back(u"注意: " + n);
    if (!thinCourses.empty()) {
        out.push_back(u"注意: 勝ちタイムが " + N(KijunBuilder::kMinRaces) + u" レースに満たないため、基準タイムを作らなかった"
                      u"コースが " + N(long(thinCourses.size())) + u" あります（KIJUN.DAT の値があればそのまま）。" +
                      (verbose ? std::u16string(u"括弧内はレース数:") : std::u16string(listHint)));
        if (verbose)
            for (std::u16string& line : thinCourseLines()) out.push_back(std::move(line));
    }
    for (const std::u16string& e : errors) out.push_back(u"エラー: " + e);
    if (cancelled) out.push_back(u"取り込みは途中で取り消されました。次の取り込みで続きが行われます。");
    char times[160];
    std::snprintf(times, sizeof times, "所要時間: 保存 %.2f 秒、開催 %.2f 秒、基準表 %.2f 秒", storeSeconds,
                  archiveSeconds, tableSeconds);
    out.push_back(FromUtf8(times));
    return out;
}

namespace {
// Declared ahead because both ImportJrdb overloads below call it before its definition.
ImportSummary ImportGathered(const AppFolder& folder, Gathered gathered, const ImportOptions& options,
                             ImportListener& listener, ImportSummary summary);
}  // namespace

ImportSummary ImportJrdb(const AppFolder& folder, const std::vector<std::string>& inputs,
                         const ImportOptions& options, ImportListener& listener) {
    ImportSummary summary;
    // Inputs are gathered before locking, so skips and gathering errors are reported even when the
    // lock is not won.
    Gathered gathered = GatherInputs(inputs);
    summary.skipped = std::move(gathered.skipped);
    summary.errors = std::move(gathered.errors);

    // Waits up to kLockPatience for another run holding the folder to finish.
    RunLock lock = folder.lock(kLockPatience);
    if (!lock.held()) {
        // Held by a prediction, a backtest, the window's import or a fetch alike.
        summary.errors.push_back(u"データフォルダー " + U(folder.path()) +
                                 u" では別の予想か取り込みが実行中です。終わってからもう一度取り込んでください。");
        return summary;
    }
    return ImportGathered(folder, std::move(gathered), options, listener, std::move(summary));
}

ImportSummary ImportJrdb(const AppFolder& folder, const std::vector<std::string>& inputs,
                         const ImportOptions& options, ImportListener& listener, const RunLock& /*held*/) {
    ImportSummary summary;
    Gathered gathered = GatherInputs(inputs);
    summary.skipped = std::move(gathered.skipped);
    summary.errors = std::move(gathered.errors);
    return ImportGathered(folder, std::move(gathered), options, listener, std::move(summary));
}

namespace {

// Stores the gathered files and derives the folder from the store; the caller holds the
// folder's run lock.
ImportSummary ImportGathered(const AppFolder& folder, Gathered gathered, const ImportOptions& options,
                             ImportListener& listener, ImportSummary summary) {
    // Nothing to store and no store to derive from: a name mistyped makes no folder.
    if (gathered.files.empty() && !folder.hasStore()) return summary;
    if (!folder.makeFolders()) {
        summary.errors.push_back(U(folder.path()) + u": データフォルダーを作れません。");
        return summary;
    }
    try {
        // A StoreError from opening the store, from a file or from Derive ends the import here
        // with its message.
        Store store(folder.storePath());
        const int count = int(gathered.files.size());
        for (int i = 0; i < count; ++i) {
            if (listener.cancelled()) {
                summary.cancelled = true;
                return summary;
            }
            listener.fileStarted(gathered.files[i].display(), i, count);
            // Started after fileStarted, so storeSeconds counts only the storing itself.
            StepClock clock(summary.storeSeconds);
            try {
                StoreFile(store, gathered.files[i], listener, summary);
            } catch (const Cancelled&) {
                summary.cancelled = true;
                return summary;
            }
        }
        // Runs even with no files, so meetings and tables left pending by an earlier cut-off
        // import are finished.
        Derive(folder, store, options, listener, summary);
    } catch (const StoreError& e) {
        summary.errors.push_back(U(e.what()));
    }
    return summary;
}

}  // namespace

}  // namespace zenk::jrdb
