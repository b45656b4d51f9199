// zenk-cli chances: a meeting's runners with the model's, the market's and the blended
// chances, and the value pick of each race.
#include <iostream>

#include "backtest/backtest.h"
#include "backtest/output.h"
#include "command.h"
#include "common.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "jrdb/formaterror.h"
#include "predict/runstate.h"
#include "predict/workers.h"
#include "results/meetingtable.h"
#include "store/store.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

class Chances : public Command {
public:
    Chances()
        : Command({
              .name = "chances",
              .operands = "KEY",
              .summary = "a meeting's runners: the model's, the market's and the blended chances, and value",
              .about = "Predicts the meeting KEY from the folder's store as the backtest does (or reads the "
                       "prediction a backtest kept) and prints every runner with the simulation's win share, the "
                       "market's chance from the odds (確定単勝オッズ once the result is imported, JRDB's 基準オッズ "
                       "before), the blended chance (the two combined as fitted on the races with results before the "
                       "meeting's month) and the expected return on 100 yen. The race's value pick is its runner with "
                       "the highest expected return when that is at least the threshold. The first time a month is "
                       "asked for, every earlier meeting with results is predicted for the fit (kept for the next "
                       "time); a store with fewer than 500 such races has no blend. --csv prints the fit on standard "
                       "error.",
              .options = {{{"--csv"}, "", "one row per runner, UTF-8 with a byte-order mark, header first", "", false, 1},
                          {{"--json"}, "", "one object: the fit and the runners", "", false, 1},
                          {{"--value-threshold"}, "YEN", "the expected return per 100 yen that makes a value pick "
                                                         "(default 100)"},
                          {{"-j", "--jobs"}, "N", "predict N meetings at a time (default: one per processor)"},
                          {{"--seed"}, "N", "the seed the predictions derive from (default 0), as the backtest's"}},
              .examples = "zenk-cli chances 2601036          the runners of 2026-01-03 at 中山\n"
                          "zenk-cli chances 2601036 --csv    the same as a table\n",
              .exitStatus = "0 when the chances were printed, 1 when the store has no such meeting or could not be "
                            "read, or the meeting could not be predicted, 2 for a usage error.",
          }) {}

protected:
    int execute(const Arguments& args) const override;
};

}  // namespace

const Command& ChancesCommand() {
    static const Chances command;
    return command;
}

int Chances::execute(const Arguments& args) const {
    if (args.operands.size() > 1) return usageError("only one KEY, please");
    if (args.operands.empty()) return usageError("KEY is missing");
    const std::string& key = args.operands.front();
    if (!IsValidArchiveKey(FromUtf8(key))) return usageError("not a meeting key: " + key);
    if (args.has("--csv") && args.has("--json")) return usageError("choose one of --csv and --json");
    backtest::BacktestOptions options;
    options.threads = int(std::min<size_t>(UsableProcessors(), 256));
    if (std::string wrong = ReadValueThreshold(args, options.valueThreshold); !wrong.empty()) return usageError(wrong);
    if (std::string wrong = ReadSeedAndJobs(args, options.seed, options.threads); !wrong.empty()) return usageError(wrong);
    const AppFolder app(args.appFolder());

    if (!HasStore(args.appFolder())) return kFailed;
    RunLock lock = app.lock(std::chrono::milliseconds(3000));
    if (!lock.held()) {
        PrintError(u"zenk-cli: " + FolderBusyText(args.appFolder()));
        return kFailed;
    }
    backtest::MeetingChances chances;
    try {
        Store store(app.storePath());
        const std::optional<MeetingId> meeting = results::FindStoredMeeting(store, key);
        if (!meeting) {
            PrintError(u"zenk-cli: 成績データベースにこの開催がありません: " + FromUtf8(key));
            return kFailed;
        }
        if (store.programLines(*meeting).empty()) {
            PrintError(u"zenk-cli: " + FromUtf8(key) + u": " + results::kNoRaceCardText);
            return kFailed;
        }
        chances = backtest::ChancesOf(args.appFolder(), store, *meeting, options);
    } catch (const jrdb::FormatError& e) {
        PrintError(u"zenk-cli: " + FromUtf8(key) + u": " + e.message);
        return kFailed;
    } catch (const std::exception& e) {
        PrintError(u"zenk-cli: " + FromUtf8(e.what()));
        return kFailed;
    }
    if (!chances.error.empty()) {
        PrintError(u"zenk-cli: " + FromUtf8(key) + u": " + chances.error);
        return kFailed;
    }
    std::string text;
    if (args.has("--csv")) {
        PrintError(FromUtf8(key + "  " + backtest::FitText(chances.fit)));
        text = backtest::ChancesCsv(chances);
    } else {
        text = args.has("--json") ? backtest::ChancesJson(chances) : backtest::ChancesText(chances);
    }
    std::cout.write(text.data(), std::streamsize(text.size()));
    std::cout.flush();
    return std::cout ? kOk : kFailed;
}

}  // namespace zenk::cli
