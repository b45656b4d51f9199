// zenk-cli backtest: every stored meeting of a period predicted as it could have been
// before its races, set against its results.
#include <iostream>
#include <optional>

#include "backtest/backtest.h"
#include "backtest/breakdown.h"
#include "backtest/output.h"
#include "command.h"
#include "common.h"
#include "folder/appfolder.h"
#include "predict/runstate.h"
#include "predict/workers.h"
#include "results/meetingtable.h"
#include "results/raceresult.h"
#include "store/store.h"
#include "text/numbers.h"
#include "text/sjis.h"

namespace zenk::cli {

namespace {

class BacktestCommand_ : public Command {
public:
    BacktestCommand_()
        : Command({
              .name = "backtest",
              .summary = "predict the stored meetings of a period and set the picks against their results",
              .about = "Predicts every meeting in the folder's store (zenk.db, made by import) that has results "
                       "and lies in the period, each from what was known before it: its race card and past runs, "
                       "standard times from the results before its month (the table kept as KIJUN.DAT.orig where "
                       "they are too thin), track corrections from its runners' past days and its own day's "
                       "forecast. Prints the hit rates of ◎ and the W line's pairs, the returns on 100 yen, the "
                       "calibration of the win shares and the market favourite's figures; --csv prints the race "
                       "rows, --json rows and totals. --by breaks the figures down by racecourse, surface (芝/ダート), distance "
                       "band or class: a table of groups, with --csv the groups' rows instead of the races, with "
                       "--json a breakdown beside the totals. Predictions are kept in the store by meeting and seed: a "
                       "second backtest of the same period reads them. Results without a race card (SED and HJC "
                       "imported without BAC and KYI) cannot be predicted: standard error says how many meetings "
                       "were left out for that.",
              .options = {{{"--from"}, "YYMMDD", "the first race date of the period"},
                          {{"--to"}, "YYMMDD", "the last race date of the period"},
                          {{"--place"}, "CODES", "only these racecourses, codes 01-10 separated by commas"},
                          {{"--csv"}, "", "print the race rows as CSV (UTF-8 with a BOM)", "", false, 1},
                          {{"--json"}, "", "print the race rows and the totals as JSON", "", false, 1},
                          {{"--by"}, "WHAT", "break the figures down by course, surface, distance or class"},
                          {{"-j", "--jobs"}, "N", "predict N meetings at a time (default: one per processor)"},
                          {{"--value-threshold"}, "YEN", "the expected return per 100 yen that makes a value pick "
                                                         "(default 100)"},
                          {{"--seed"}, "N", "the seed the predictions derive from (default 0); the same "
                                            "figures for every -j"}},
              .examples = "zenk-cli backtest --from 250101 --to 251231   one year\n"
                          "zenk-cli backtest --place 05,06 --csv          Tokyo and Nakayama, race by race\n"
                          "zenk-cli backtest --by distance               by distance band\n",
              .exitStatus = "0 on success (a period without results too, said on standard error), 1 when it "
                            "failed (no store, the folder busy, a meeting whose records could not be read, results "
                            "in the period but no race predicted), 2 for a usage error.",
          }) {}

protected:
    int execute(const Arguments& args) const override;
};

// YYMMDD as yyyymmdd (years 00-49 are 2000s, 50-99 1900s, as the archive keys read).
bool ParseDate(const std::string& text, std::string& out) {
    long v = 0;
    if (text.size() != 6 || !ParseWhole(text, 0, 999999, v)) return false;
    const int month = int(v / 100 % 100), day = int(v % 100);
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    out = std::to_string(FullYear(int(v / 10000))) + text.substr(2);
    return true;
}

}  // namespace

const Command& BacktestCommand() {
    static const BacktestCommand_ command;
    return command;
}

int BacktestCommand_::execute(const Arguments& args) const {
    backtest::BacktestOptions options;
    options.threads = int(std::min<size_t>(UsableProcessors(), 256));
    for (const std::string& v : args.values("--from"))
        if (!ParseDate(v, options.period.from)) return usageError("--from needs a date YYMMDD: " + v);
    for (const std::string& v : args.values("--to"))
        if (!ParseDate(v, options.period.to)) return usageError("--to needs a date YYMMDD: " + v);
    for (const std::string& v : args.values("--place")) {
        size_t at = 0;
        while (at <= v.size()) {
            const size_t comma = std::min(v.find(',', at), v.size());
            const std::string code = v.substr(at, comma - at);
            long n = 0;
            if (code.size() != 2 || !ParseWhole(code, 1, 10, n))
                return usageError("--place needs racecourse codes 01-10 separated by commas: " + v);
            options.period.places.push_back(code);
            at = comma + 1;
        }
    }
    std::optional<backtest::BreakdownBy> by;
    for (const std::string& v : args.values("--by"))
        if (!(by = backtest::BreakdownByName(v))) return usageError("--by needs course, surface, distance or class: " + v);
    if (std::string wrong = ReadValueThreshold(args, options.valueThreshold); !wrong.empty()) return usageError(wrong);
    if (std::string wrong = ReadSeedAndJobs(args, options.seed, options.threads); !wrong.empty()) return usageError(wrong);

    const AppFolder app(args.appFolder());
    if (!HasStore(args.appFolder())) return kFailed;
    RunLock lock = app.lock(std::chrono::milliseconds(3000));
    if (!lock.held()) {
        PrintError(u"zenk-cli: " + FolderBusyText(args.appFolder()));
        return kFailed;
    }
    try {
        Store store(app.storePath());
        const backtest::BacktestRun run = backtest::RunBacktest(args.appFolder(), store, options);
        if (args.has("--csv"))
            std::cout << (by ? backtest::GroupsCsv(backtest::Breakdown(run.backtest.rows, *by)) : backtest::Csv(run.backtest));
        else if (args.has("--json"))
            std::cout << backtest::Json(run.backtest, by);
        else {
            std::cout << backtest::Summary(run);
            if (by) std::cout << backtest::GroupsText(backtest::Breakdown(run.backtest.rows, *by), *by);
        }
        for (const std::u16string& e : run.errors) PrintError(u"zenk-cli: " + e);
        // Results that could not be predicted are told, and figures of no race never pass
        // for a backtest: an empty period is said to be one.
        size_t bare = 0;
        for (const MeetingId& m : results::ResultDaysWithoutRaceCards(store)) bare += options.period.contains(m);
        if (bare) PrintError(u"zenk-cli: " + results::WithoutRaceCardsText(bare));
        if (run.backtest.totals.races == 0) {
            if (run.meetings == 0 && bare == 0) {
                PrintError(u"zenk-cli: この期間と競馬場には結果のある開催がありません");
            } else {
                PrintError(u"zenk-cli: 予想できたレースがありません");
                return kFailed;
            }
        }
        return run.errors.empty() ? kOk : kFailed;
    } catch (const std::exception& e) {
        PrintError(u"zenk-cli: " + FromUtf8(e.what()));
        return kFailed;
    }
}

}  // namespace zenk::cli
