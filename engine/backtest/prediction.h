// One meeting predicted as it could have been before its races: its race card and horse
// file made from the store as the importer makes them, the tables from History, and the
// run's own steps in memory, without reports. What each race's run computed is kept: ◎,
// the W line's pairs and every runner's win trials.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "folder/extract.h"
#include "store/store.h"

namespace zenk {
struct RunState;
}

namespace zenk::backtest {

class History;

enum class RaceStatus { Predicted, Jump, Coverage };

// What a race was, as the stored program (BAC) gives it, for the backtest's breakdowns.
// Not part of the stored form of a prediction: RunBacktest reads it from the store.
struct RaceFacts {
    int place = 0;            // racecourse 1..10; 0 unknown
    std::string surface;      // 芝ダ障害コード: "1" turf, "2" dirt, "3" jump
    int distance = 0;         // metres; 0 unknown
    std::string condition;    // 条件 (2), e.g. "A3", "05", "OP"
    std::string grade;        // グレード (1), "1".."6" or blank
};

struct RacePicks {
    int raceNo = 0;
    RaceStatus status = RaceStatus::Coverage;
    int pick = 0;                                  // ◎ (winPick 1); 0 when not predicted
    std::vector<std::pair<int, int>> pairs;        // the W line's pairs, smaller horse first
    std::vector<std::pair<int, int>> trials;       // every runner: horse number, trials won of 1000
    RaceFacts facts;
};

struct MeetingPrediction {
    std::string key;                // the archive key (yymmdd + place digit)
    std::vector<RacePicks> races;   // in race-number order
    std::u16string error;           // the meeting could not be laid out or read; no races
};

// The data a meeting is predicted from.
struct MeetingInput {
    MeetingId id;
    std::string key;
    MeetingFiles files;
    std::string kijun, zenk;
    std::u16string error;
};

MeetingInput GatherMeeting(Store& store, const MeetingId& id, const History& history);

// Predicts with the seed given; each race's sequence derives from it, the key and the race
// number, as `zenk-cli predict --seed` derives it.
MeetingPrediction PredictGathered(RunState& state, const MeetingInput& input, uint64_t seed);

// Fills each race's facts from the meeting's stored program.
void DescribeRaces(Store& store, const MeetingId& meeting, MeetingPrediction& prediction);

// The stored form of a prediction, and back; false for bytes that are not one.
std::string Serialize(const MeetingPrediction& p);
bool Deserialize(std::string_view bytes, MeetingPrediction& p);

}  // namespace zenk::backtest
