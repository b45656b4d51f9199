// What one run works on and what it gives back: the run state, the run's options and its
// summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "folder/extract.h"
#include "input/records.h"
#include "input/referencetables.h"
#include "predict/rating.h"
#include "predict/simulation.h"
#include "predict/tally.h"

namespace zenk {

class ReportNames;
class ReportStore;

// Everything one run works on. The arrays are overwritten by every run and keep the
// contents of the last race processed afterwards; a state object per run (or per
// window) keeps runs independent of each other.
struct RunState {
    RaceArray Races;
    RaceDayArray RaceDays;
    HorseArray Horses;
    int16_t RaceCount = 0;
    int16_t HorseCount = 0;
    RaceTally raceTally;
    MeetingFiles files;                  // the data files of the meeting, from its archive

    // The reference tables of the meeting being run (or last run), taken from the
    // options' shared tables or, without them, from ownTables: a window or a benchmark
    // that keeps its state reads the tables once for all its runs.
    std::shared_ptr<const ReferenceTables> tables;
    SharedTables ownTables;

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
    // The reference tables shared by every run of a batch, on whichever thread; null: each
    // run state keeps its own (RunState::ownTables).
    SharedTables* tables = nullptr;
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
    StandardTimeCover standardTimes;     // of every race's runners' past runs
};

// What a run says when another run holds the folder's lock for too long.
std::u16string FolderBusyText(const std::string& appFolder);

}  // namespace zenk
