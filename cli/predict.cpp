// zenk-cli predict: the prediction run over one archive after another.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "command.h"
#include "common.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "folder/reportfiles.h"
#include "folder/runlock.h"
#include "input/torikesi.h"
#include "predict/run.h"
#include "predict/workers.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

bool ParseNumber(const std::string& text, long min, long max, long& out) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::strtol(text.c_str(), nullptr, 10);
    return out >= min && out <= max;
}

// KEY:RACE:HORSE, the same scratch the scratch dialog records for that meeting, race and
// horse number.
bool ParseScratch(const std::string& text, ScratchCollection& scratches) {
    size_t a = text.find(':');
    size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos) return false;
    std::u16string key = FromUtf8(text.substr(0, a));
    long race = 0, horse = 0;
    if (!ParseNumber(text.substr(a + 1, b - a - 1), 1, 13, race)) return false;
    if (!ParseNumber(text.substr(b + 1), 0, 32767, horse)) return false;
    std::optional<CTorikesi> entry = MakeScratch(MeetingLabel(key), int(race), int(horse));
    if (!entry || !IsValidArchiveKey(key)) return false;
    scratches.add(*entry);
    return true;
}

// Keeps a run's message boxes and remarks, to be printed when the meeting's turn comes: meetings
// predicted side by side report in the order they were asked for.
class BufferedHost : public Host {
public:
    void setProgress(const std::u16string& text) override { progress_ = text; }
    std::u16string progress() const override { return progress_; }
    void message(const std::u16string& text, const std::u16string& title, MessageIcon) override {
        lines.push_back(MessageLine(text, title));
    }
    void remark(const std::u16string& text) override { lines.push_back(RemarkLine(text)); }
    std::vector<std::string> lines;

private:
    std::u16string progress_;
};

// What a run left to report: its messages and its outcome.
struct Outcome {
    BufferedHost host;
    PredictedMeeting predicted;
};

struct Meeting {
    std::u16string entry;               // as given, or the archive's file name
    std::u16string key;
    std::unique_ptr<Outcome> outcome;   // from its prediction until it is reported
};

// How many predicted meetings have their reports put in place together: each report
// folder is synced once for them all, not once a meeting.
constexpr size_t kGroup = 16;

// How many meetings a batch of `jobs` predicts ahead of the reports put in place: a group
// for each worker and the group going in place. Holding no more, a batch keeps a bounded
// amount of memory however slow the disk, and a batch cut off loses no more meetings'
// predictions, never a report.
size_t MeetingsAhead(size_t jobs) { return kGroup * (jobs + 1); }

class Predict : public Command {
public:
    Predict()
        : Command({
              .name = "predict",
              .operands = "[KEY...]",
              .summary = "predict meetings and write their W and K reports",
              .about = "Predicts the races of the meeting of each KEY, the key of a downloaded archive in "
                       "{archives} (9805175 or 9805175{ext}), or of every archive in {archives} when no KEY is "
                       "given. Each meeting's W report goes to {wreport} and its K report to {kreport}, "
                       "replacing the earlier ones; a run cut off leaves each report either as it was or whole. "
                       "A line per meeting on standard output tells how many races were read, predicted and "
                       "skipped; warnings go to standard error, among them a note for each meeting where more "
                       "than a tenth of the past runs with a time have no figure because {kijun} holds no "
                       "standard time for their course (history fills it: fetch --years, or import SED files); "
                       "the reports are the same either way. Another run on the same folder waits until "
                       "this one ends, and stops with a message when it would wait too long.",
              .options = {{{"-j", "--jobs"}, "N", "predict N meetings at a time (default: one per processor); "
                                                  "the output is the same for every N"},
                          {{"--seed"}, "N", "the same reports on every run: each race's random draws follow "
                                            "from N, the meeting and the race"},
                          {{"--scratch"}, "KEY:RACE:HORSE", "leave horse number HORSE out of race RACE (1-13) of "
                                                            "meeting KEY, as the window's scratch dialog does; "
                                                            "repeatable",
                           "a value", true}},
              .examples = "zenk-cli predict                    every archive in {archives}\n"
                          "zenk-cli predict 9805175 9805178    two meetings\n"
                          "zenk-cli predict --seed 1 9805175   the same reports on every run\n"
                          "zenk-cli predict --scratch 9805175:11:4 9805175\n"
                          "                                    without horse 4 of race 11\n"
                          "zenk-cli predict --app-folder ~/keiba -j 2\n"
                          "                                    another folder, two meetings at a time\n",
              .exitStatus = "0 when every meeting was predicted, 1 when any failed, 2 for a usage error.",
          }) {}

protected:
    int execute(const Arguments& args) const override;
};

}  // namespace

const Command& PredictCommand() {
    static const Predict command;
    return command;
}

int Predict::execute(const Arguments& args) const {
    RunOptions options;
    unsigned jobs = unsigned(std::min<size_t>(UsableProcessors(), 256));
    ScratchCollection scratches;
    std::vector<std::u16string> keys;
    for (const std::string& v : args.values("--seed")) {
        long seed = 0;
        if (!ParseNumber(v, 0, 999999999999999999L, seed)) return usageError("--seed needs a whole number: " + v);
        options.seed = uint64_t(seed);
    }
    for (const std::string& v : args.values("--scratch"))
        if (!ParseScratch(v, scratches)) return usageError("--scratch needs KEY:RACE:HORSE (race 1-13): " + v);
    for (const std::string& v : args.values("-j")) {
        long n = 0;
        if (!ParseNumber(v, 1, 256, n)) return usageError("-j needs a number of jobs from 1 to 256: " + v);
        jobs = unsigned(n);
    }
    for (std::string key : args.operands) {
        // "9805175.lzh" names the same archive as "9805175".
        const size_t ext = std::strlen(kArchiveExtension);
        if (key.size() > ext && strcasecmp(key.c_str() + key.size() - ext, kArchiveExtension) == 0)
            key.resize(key.size() - ext);
        keys.push_back(FromUtf8(key));
    }
    const std::string& appFolder = args.appFolder();

    // What a cut-off run left is settled for every meeting, not only the ones predicted
    // here: under the batch's lock below, and also when there is nothing to predict.
    const AppFolder app(appFolder);
    if (!HasTables(appFolder)) {
        app.settleLeftovers();
        return kFailed;
    }

    const bool all = keys.empty();
    if (all) {
        keys = ArchiveNames(appFolder);
        if (keys.empty()) {
            app.settleLeftovers();
            PrintError(NameText(kArchiveFolder) + u" にアーカイブがありません: " + FromUtf8(appFolder));
            return kFailed;
        }
    }

    RunLock lock = app.lock(options.lockPatience);
    ConsoleHost console;
    if (!lock.held()) {
        console.message(FolderBusyText(appFolder), kAppTitle, MessageIcon::Exclamation);
        return kFailed;
    }
    options.folderLocked = true;
    app.settleLeftovers(lock);   // once for the whole batch
    const ReportNames reportNames(appFolder);
    options.reportNames = &reportNames;
    // One set of reference tables for every meeting of the batch, on every thread.
    SharedTables tables;
    options.tables = &tables;

    std::vector<Meeting> meetings(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        // An archive whose name is not exactly 7 characters could name another meeting.
        meetings[i].key = all ? RemoveExtension(keys[i]) : keys[i];
        meetings[i].entry = std::move(keys[i]);
    }
    keys = {};
    bool failed = false;
    auto report = [&](const Meeting& m, const Outcome& o) {
        if (!IsValidArchiveKey(m.key)) {
            PrintError(u"アーカイブ名が7文字ではないため予想できません: " + m.entry);
            failed = true;
            return;
        }
        for (const std::string& line : o.host.lines) std::cerr << line;
        std::u16string line = MeetingLabel(m.key) + u": ";
        const RunSummary& summary = o.predicted.summary;
        if (summary.outcome == RunOutcome::Done) {
            line += Str(summary.racesRead) + u" races read, " + Str(summary.racesPredicted) +
                    u" predicted, " + Str(summary.racesSkipped) + u" skipped";
        } else {
            line += u"failed";
            failed = true;
        }
        PrintUtf8(line + u"\n");
        std::cout.flush();
    };
    // The meetings are predicted on up to `jobs` threads, the calling one among them, each
    // with a run state of its own. Their reports are put in place and the meetings reported
    // in the order they were asked for, a group at a time, while the other threads go on
    // predicting. A meeting's outcome is dropped once reported, so a batch of thousands
    // keeps only their names.
    RunInGroups<RunState>(meetings.size(), jobs, kGroup, MeetingsAhead(jobs),
        [&](RunState& state, size_t i) {
            Meeting& m = meetings[i];
            auto outcome = std::make_unique<Outcome>();
            if (IsValidArchiveKey(m.key))
                outcome->predicted = PredictMeeting(state, appFolder, m.key, outcome->host, scratches, options);
            m.outcome = std::move(outcome);
        },
        [&](size_t begin, size_t end) {
            std::vector<PendingReports> pending;
            for (size_t i = begin; i < end; ++i)
                pending.push_back({&meetings[i].outcome->predicted, &meetings[i].outcome->host});
            CommitMeetings(pending, options);
            for (size_t i = begin; i < end; ++i) {
                report(meetings[i], *meetings[i].outcome);
                meetings[i].outcome.reset();
                meetings[i].entry = meetings[i].key = {};
            }
        });
    return failed ? kFailed : kOk;
}

}  // namespace zenk::cli
