// The steps of a run, in their order: opening the meeting, predicting each race, writing
// the reports and putting them in place. RunPrediction (run.h) is these steps in a row;
// tests and tools take them one by one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "folder/runlock.h"
#include "input/records.h"
#include "port.h"
#include "predict/runstate.h"
#include "report/reportbuf.h"

namespace zenk {

class ScratchCollection;

// Marks the summary failed with the text, shows the text and returns the summary.
RunSummary ShowFailure(RunSummary summary, Host& host, const std::u16string& text);

// A meeting ready to be predicted: the folder's run lock held, the leftovers of a cut-off
// run healed, the data files in memory, the reference tables (RunState::tables) and the
// race card loaded into the state. When it could not be opened, summary says why (already
// shown).
struct OpenedMeeting {
    std::u16string key;
    std::string wPath;
    std::string kPath;
    const MeetingFiles* files = nullptr;   // the state's, or those the options hand in
    std::unique_ptr<RunLock> lock;
    RunSummary summary;
    bool ok() const { return summary.error.empty(); }
};

// Key check, lock, healing, extraction, tables and race card.
OpenedMeeting OpenMeeting(RunState& state, const std::string& appFolder, const std::u16string& key,
                          Host& host, const RunOptions& options);

// The archive of a key: JraData/<key>.lzh, the name in any letter case.
std::string ArchivePath(const std::string& appFolder, const std::u16string& key);

// Takes the two data files of the key's archive into memory. On failure returns the
// text to show; outcome tells whether the archive could not be extracted (NotExtracted)
// or lacked a data file (Failed).
std::optional<std::u16string> ExtractMeeting(const std::string& appFolder, const std::u16string& key,
                                             MeetingFiles& files, RunOutcome& outcome);

// What became of one race.
struct RacePrediction {
    bool predicted = false;   // simulated and ranked; false for a race left out
    float coverage = 0;       // share of runners with a figure, in percent
    std::u16string error;     // the horse file could not give this race's runners
    StandardTimeCover standardTimes;   // of the runners' past runs
};

// Read and rate the runners of race i, apply the scratches, show the race's progress,
// decide on coverage, simulate and rank. The working arrays then hold the race's
// outcome until ClearRace.
RacePrediction PredictRace(RunState& state, const OpenedMeeting& meeting, int raceIndex,
                           const ScratchCollection& scratches, const RunOptions& options, Host& host);

// When more than a tenth of the meeting's past runs that have a time go without a figure
// for want of a standard time, says so through host.remark: which meeting, how many runs,
// and that history fills the table. The reports are the same either way.
void RemarkThinTables(const OpenedMeeting& meeting, const StandardTimeCover& cover, Host& host);

// What RemarkThinTables says of the meeting of `key`.
std::u16string ThinTablesText(const std::u16string& key, const StandardTimeCover& cover);

// Zeroes the figures of the runners scratched for race i of that meeting day.
void ApplyScratches(RunState& state, int raceIndex, int runnerCount, const ScratchCollection& scratches);

// The percentage of runners 1..n with at least one figure.
float Coverage(const RunState& state, int runnerCount);

// Whether a race is simulated: a flat race of at least two runners whose coverage is
// above 25 %.
bool IsPredictable(const Race& race, int runnerCount, float coverage);

// The rank of runner r among the first nine of the ranking, when it won or finished
// second at least once; kScratchedRank for a scratched runner; otherwise 0.
int16_t MarkRank(const RunState& state, int runner, int runnerCount);

// The two reports of a meeting as they grow race by race, in memory.
class MeetingReports {
public:
    // Starts the W report with its opening block for the meeting's first day.
    explicit MeetingReports(const RunState& state);
    // The race's W line, after a new day's banner block when its weekday differs from
    // the last banner written, and its K block.
    void addRace(RunState& state, int raceIndex, float coverage);
    // The W report's closing rule.
    void finish();
    const std::string& w() const { return w_.bytes(); }
    const std::string& k() const { return k_.bytes(); }
    std::string takeW() { return w_.take(); }
    std::string takeK() { return k_.take(); }

private:
    ReportBuffer w_;
    ReportBuffer k_;
    int16_t bannerWeekday_ = 0;
};

// Puts both reports in place, or neither. On failure shows and returns the reason.
RunSummary CommitReports(const OpenedMeeting& meeting, const MeetingReports& reports, Host& host,
                         const RunOptions& options, RunSummary summary);

}  // namespace zenk
