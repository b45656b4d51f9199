// One prediction: a meeting archive in, the meeting's W and K reports out.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "folder/extract.h"
#include "folder/meetings.h"
#include "port.h"
#include "input/records.h"
#include "report/reportbuf.h"
#include "report/reportfiles.h"
#include "folder/runlock.h"
#include "predict/simulation.h"
#include "input/tableindex.h"
#include "predict/tally.h"
#include "input/torikesi.h"

namespace zenk {

// Everything one run works on. The arrays are overwritten by every run and keep the
// contents of the last race processed afterwards; a state object per run (or per
// window) keeps runs independent of each other.
struct RunState {
    RaceArray Races;
    RaceDayArray RaceDays;
    HorseArray Horses;
    KijunArray KijunTable;
    ZenkArray ZenkTable;
    KisyuArray KisyuTable;
    int16_t RaceCount = 0;
    int16_t HorseCount = 0;
    int16_t KijunCount = 0;
    int16_t ZenkCount = 0;
    int16_t KisyuCount = 0;
    RaceTally raceTally;
    MeetingFiles files;                  // the data files of the meeting, from its archive

    // Where the three tables above were loaded from, and their index. A run on the same
    // unchanged files (same folder, same file identity, size and change time, and loaded
    // without a message) takes them as they are: a batch of meetings reads them once.
    struct TablesOrigin {
        std::string folder;
        std::array<std::array<int64_t, 5>, 3> stamps{};   // device, inode, size, change time
        bool valid = false;
    } tablesOrigin;
    std::unique_ptr<TableIndex> tableIndex;

    // The working arrays of one race, cleared after every race.
    DrawArray draws;
    CountArray order;
    CountArray winCount;
    CountArray top2Count;
    PairCountTable pairCount;
    PairCells pairKeys;
    PairCells pairHits;

    void clearWorkingArrays();
};

struct RunOptions {
    // A fixed seed makes the run reproducible: each race's sequence is derived from it.
    // Without one every race is seeded afresh from the clock.
    std::optional<uint64_t> seed;
    // Where the reports go; the real files by default, a fault-injecting store in tests.
    ReportStore* store = nullptr;
    // The meeting's two data files, taken instead of the archive's: for tests and tools
    // that make the data files themselves. The archive is then not read at all.
    const MeetingFiles* data = nullptr;
    // How long a run waits for another run on the same application folder to finish.
    std::chrono::milliseconds lockPatience{3000};
    // The caller already holds the folder's run lock for a batch of runs and has settled
    // every meeting's leftovers under it (RecoverAllReports): the run takes no lock of its
    // own and looks for no leftovers.
    bool folderLocked = false;
    // The report folders' names as the batch read them under that lock; null: each run
    // reads the folders itself.
    const ReportNames* reportNames = nullptr;
};

enum class RunOutcome {
    Done,             // both reports written
    NotExtracted,     // the archive could not be extracted; nothing changed
    Failed,           // stopped with a message; the previous reports are untouched
};

struct RunSummary {
    RunOutcome outcome = RunOutcome::Failed;
    int racesRead = 0;
    int racesPredicted = 0;
    int racesSkipped = 0;
    std::u16string error;                // what was shown, for the command line
};

// What a run says when another run holds the folder's lock for too long.
std::u16string FolderBusyText(const std::string& appFolder);

// Predicts the meeting of archive `key` in JraData under appFolder and writes
// WFILE/W<key>.dat and KFILE/K<key>.dab. The reports are replaced only when the whole
// run succeeded; on any failure the previous reports stay as they were. The data files
// are taken out of the archive into memory: the run writes nothing into the application
// folder but the reports and its lock.
RunSummary RunPrediction(RunState& state, const std::string& appFolder,
                         const std::u16string& key, Host& host,
                         const ScratchCollection& scratches, const RunOptions& options = {});

// A meeting predicted whose reports wait in memory to be put in place together with other
// meetings' (CommitMeetings).
struct PredictedMeeting {
    RunSummary summary;       // Done only once the reports are in place
    bool ready = false;       // the reports are made; otherwise summary says why not (shown)
    std::string wPath, kPath;
    std::string w, k;         // the reports' bytes
};

// RunPrediction up to its last step, for a batch that holds the folder's run lock
// (options.folderLocked) and puts the reports of several meetings in place at once.
PredictedMeeting PredictMeeting(RunState& state, const std::string& appFolder, const std::u16string& key,
                                Host& host, const ScratchCollection& scratches, const RunOptions& options);

// A predicted meeting and the host its messages go to.
struct PendingReports {
    PredictedMeeting* meeting;
    Host* host;
};

// Puts the reports of the group's ready meetings in place (ReplaceReportGroup): each
// meeting's pair whole or as before. A meeting whose reports could not be put in place
// fails with the reason, shown through its host; the others are Done. The reports' bytes
// are dropped.
void CommitMeetings(const std::vector<PendingReports>& group, const RunOptions& options);

// ---- The steps of a run, in their order ------------------------------------------------

// A meeting ready to be predicted: the folder's run lock held, the leftovers of a cut-off
// run healed, the data files in memory, the reference tables and the race card loaded
// into the state. When it could not be opened, summary says why (already shown).
struct OpenedMeeting {
    std::u16string key;
    std::string wPath;
    std::string kPath;
    const MeetingFiles* files = nullptr;   // the state's, or those the options hand in
    std::unique_ptr<RunLock> lock;
    const TableIndex* index = nullptr;   // over the state's tables
    RunSummary summary;
    bool ok() const { return summary.error.empty(); }
};

// Loads the three reference tables into the state and indexes them, unless the state
// already holds them from the same unchanged files (see RunState::tablesOrigin).
void LoadTables(RunState& state, const std::string& appFolder, Host& host);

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
};

// Read and rate the runners of race i, apply the scratches, show the race's progress,
// decide on coverage, simulate and rank. The working arrays then hold the race's
// outcome until ClearRace.
RacePrediction PredictRace(RunState& state, const OpenedMeeting& meeting, int raceIndex,
                           const ScratchCollection& scratches, const RunOptions& options, Host& host);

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
