// One prediction: a meeting archive in, the meeting's W and K reports out.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "port.h"
#include "records.h"
#include "reportfiles.h"
#include "simulation.h"
#include "tally.h"
#include "torikesi.h"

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
    intptr_t hWnd = 0;                   // owner of any window the archive layer opens
    // Where the reports go; the real files by default, a fault-injecting store in tests.
    ReportStore* store = nullptr;
    // The data files already stand in the application folder: no extraction. For tests
    // and tools that make the data files themselves.
    bool dataInPlace = false;
    // How long a run waits for another run on the same application folder to finish.
    std::chrono::milliseconds lockPatience{3000};
    // The caller already holds the folder's run lock for a batch of runs: the run takes
    // none of its own.
    bool folderLocked = false;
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

// The two data files taken out of every meeting archive.
inline constexpr char kRaceCardFile[] = "JRA#DEN1.DAT";
inline constexpr char kHorseFile[] = "JRA#UMAJ.DAT";

// An archive key names files and goes into the archive command line: exactly seven
// characters, none of which can change a path or a quoted argument.
bool IsValidArchiveKey(const std::u16string& key);

// What a run says when another run holds the folder's lock for too long.
std::u16string FolderBusyText(const std::string& appFolder);

// Predicts the meeting of archive `key` in JraData under appFolder and writes
// WFILE/W<key>.dat and KFILE/K<key>.dab. The reports are replaced only when the whole
// run succeeded; on any failure the previous reports stay as they were. The extracted
// data files are deleted in every case.
RunSummary RunPrediction(RunState& state, const std::string& appFolder,
                         const std::u16string& key, Host& host,
                         const ScratchCollection& scratches, const RunOptions& options = {});

}  // namespace zenk
