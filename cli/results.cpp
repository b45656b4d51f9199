// zenk-cli results: a meeting's results from the store beside the picks of its W report.
#include <iostream>

#include "command.h"
#include "common.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "jrdb/formaterror.h"
#include "report/reportreader.h"
#include "results/meetingtable.h"
#include "store/store.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

// The results command. Its help text and options live in the descriptor given to Command, and the
// work is done in execute.
class Results : public Command {
public:
    Results()
        : Command({
              .name = "results",
              .operands = "KEY",
              .summary = "a meeting's results beside its W report's picks: hits and payouts",
              .about = "Reads the results of the meeting KEY from the folder's store (zenk.db, filled by "
                       "'zenk-cli import' from JRDB's SED and HJC files) and prints each race's finishing order "
                       "(first, second, third; tied horses together), the picks of the W line of {wreport} "
                       "(◎ and the pairs), which of them hit, and what they paid per 100 yen: ◎ to win and "
                       "the pairs' 馬連 summed. A scratched pick, and a pair holding a scratched runner, is "
                       "refunded (100). A meeting without a W report gets its results alone, and says so. "
                       "Text for a terminal by default; the README describes every column of --csv and --json.",
              .options = {{{"--csv"}, "", "one row per race, UTF-8 with a byte-order mark, header first", "",
                           false, 1},
                          {{"--json"}, "", "one object with the meeting's races", "", false, 1}},
              .examples = "zenk-cli results 2601036          the races of 2026-01-03 at 中山\n"
                          "zenk-cli results 2601036 --csv    the same as a table\n",
              .exitStatus = "0 when the results were printed, 1 when the store has no such meeting or could not "
                            "be read, or the W report is damaged, 2 for a usage error.",
          }) {}

protected:
    int execute(const Arguments& args) const override;
};

}  // namespace

// One instance, built on first use and returned by reference.
const Command& ResultsCommand() {
    static const Results command;
    return command;
}

// The checks run in order: at most one KEY, then a KEY at all, then a valid meeting key, then one
// output format. Only after that is the folder touched. Any failure there prints a message and
// returns status 1.
int Results::execute(const Arguments& args) const {
    if (args.operands.size() > 1) return usageError("only one KEY, please");
    if (args.operands.empty()) return usageError("KEY is missing");
    const std::string& key = args.operands.front();
    // The key is checked before any path or store lookup uses it.
    if (!IsValidArchiveKey(FromUtf8(key))) return usageError("not a meeting key: " + key);
    // Both formats given is a usage error rather than one of them being chosen.
    if (args.has("--csv") && args.has("--json")) return usageError("choose one of --csv and --json");
    const AppFolder app(args.appFolder());

    // Reading never makes a store: a folder without one has no results.
    if (!app.hasStore()) {
        PrintError(u"zenk-cli: 成績がありません (" + FromUtf8(app.storePath()) +
                   u" がありません。JRDB のデータを zenk-cli import で取り込んでください)");
        return kFailed;
    }
    std::vector<results::RaceResult> races;
    // A format error is caught first so that the key is prefixed to its message; any other
    // std::exception ends the command with its own text.
    try {
        Store store(app.storePath());
        // An empty answer means the store has no such meeting, which gives status 1 instead of an
        // empty table.
        const std::optional<MeetingId> meeting = results::FindStoredMeeting(store, key);
        if (!meeting) {
            PrintError(u"zenk-cli: 成績データベースにこの開催がありません: " + FromUtf8(key));
            return kFailed;
        }
        races = results::MeetingResults(store, *meeting);
    } catch (const jrdb::FormatError& e) {
        PrintError(u"zenk-cli: " + FromUtf8(key) + u": " + e.message);
        return kFailed;
    } catch (const std::exception& e) {
        PrintError(u"zenk-cli: " + FromUtf8(e.what()));
        return kFailed;
    }

    // The loop does not stop at a match, so if several entries match the key, the last one with a
    // W file is read. A damaged report ends the command with status 1, even though the results
    // were read.
    std::optional<ReportMeeting> report;
    for (const ZenkFile& entry : app.resultFiles())
        if (SameKey(entry.name, FromUtf8(key)) && !entry.WFile.empty()) {
            ReportReadResult read = ReadReports(entry);
            if (!read.ok()) {
                PrintError(read.error);
                return kFailed;
            }
            report = std::move(read.meeting);
        }
    // With no W report, the table is built from the results alone.
    const results::MeetingTable table = results::BuildMeetingTable(key, std::move(races), report ? &*report : nullptr);

    if (args.has("--csv") || args.has("--json")) {
        // For --csv and --json, the missing-report warning goes to standard error, so standard
        // output holds only the data.
        if (!table.hasReport) PrintError(u"zenk-cli: " + FromUtf8(key) + u" の W レポートがありません: 成績のみです");
        const std::string text = args.has("--csv") ? results::ResultsCsv(table) : results::ResultsJson(table);
        // The CSV and JSON text is already UTF-8 bytes and is written unchanged.
        std::cout.write(text.data(), std::streamsize(text.size()));
    } else {
        PrintUtf8(results::ResultsText(table));
    }
    std::cout.flush();
    // A write to standard output that failed turns into status 1 rather than 0.
    return std::cout ? kOk : kFailed;
}

}  // namespace zenk::cli
