// The records one prediction run works on: the race card, the runners of the race being
// processed, and the three reference tables.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <string>

#include "text/text.h"

namespace zenk {

// Cells 1..N of a table; cell 0 is unused, so indices read as the tables they come from.
template <class T, int N>
struct Slots {
    T& operator()(int i) { assert(i >= 1 && i <= N); return cell[size_t(i)]; }
    const T& operator()(int i) const { assert(i >= 1 && i <= N); return cell[size_t(i)]; }
    static constexpr int size() { return N; }
    // Cells 1..n, the filled part of a table, as a span from its index 0; n is kept to 0..N.
    std::span<const T> first(int n) const {
        return std::span<const T>(cell).subspan(1, size_t(n < 0 ? 0 : n > N ? N : n));
    }
    std::array<T, N + 1> cell{};
};

inline constexpr int kMaxRaces = 13;
inline constexpr int kMaxRunners = 18;
inline constexpr int kMaxKijun = 200;
inline constexpr int kMaxZenk = 1000;
inline constexpr int kMaxKisyu = 500;

// One race of the race card.
struct Race {
    int16_t raceNo = 0;
    int16_t horseCount = 0;
    FixedText<4> startTime;
    std::u16string raceName;            // at most 10 characters
    int16_t classCode = 0;
    FixedText<4> distance;
    std::u16string courseText;
    std::u16string gradeText;
    std::u16string conditionText;
    FixedText<1> highTurfFlag;
    Slots<float, kMaxRunners> weight;
    Slots<FixedText<4>, kMaxRunners> jockeyCode;
};

// The meeting data of one race; same index as Races.
struct RaceDay {
    int16_t place = 0;                  // racecourse code 1..10
    FixedText<6> raceDate;              // yymmdd
    FixedText<1> kai;
    FixedText<1> nichi;
    int16_t weekday = 0;                // 1..8: 土 日 祝 月 火 水 木 金
};

// One runner of the race being processed, with its last five runs.
struct Horse {
    FixedText<9> name;
    Slots<FixedText<6>, 5> runDate;
    Slots<int16_t, 5> runRaceNo;
    Slots<FixedText<4>, 5> runDistance;
    Slots<FixedText<2>, 5> runPlace;
    Slots<FixedText<1>, 5> runSurface;
    Slots<FixedText<1>, 5> runIrregular;
    Slots<float, 5> runWeight;
    Slots<float, 5> runTime;            // tenths of a second; 0 when there is none
    Slots<double, 5> runFigure;         // 0: the run has no figure
    double minFigure = 0;
    double maxFigure = 0;
    float figureCount = 0;
    int16_t scratched = 0;
};

// One entry of the standard-time table.
struct KijunData {
    FixedText<2> place;
    FixedText<1> surface;
    FixedText<4> distance;
    float standardTime = 0;
    FixedText<1> changeFlag;
    float newStandardTime = 0;
    FixedText<6> changeDate;
};

// One entry of the track-correction table: the correction for one course and day.
struct ZenkData {
    FixedText<2> place;
    FixedText<6> raceDate;
    int16_t turfCorrection = 0;
    int16_t dirtCorrection = 0;
    FixedText<1> perRace;
    Slots<int16_t, 12> raceCorrection;  // 999: the day value of the run's surface
};

// One entry of the jockey table.
struct KisyuData {
    FixedText<4> code;
    FixedText<3> name;
};

using RaceArray = Slots<Race, kMaxRaces>;
using RaceDayArray = Slots<RaceDay, kMaxRaces>;
using HorseArray = Slots<Horse, kMaxRunners>;
using KijunArray = Slots<KijunData, kMaxKijun>;
using ZenkArray = Slots<ZenkData, kMaxZenk>;
using KisyuArray = Slots<KisyuData, kMaxKisyu>;

// The picks of the last predicted race, as the reports write them. Every race overwrites
// winPick and winPct 1..3 and pairCode and pairPct 1..6; the other cells stay 0.
struct RaceTally {
    Slots<int16_t, kMaxRunners> winPick;   // runner number at each rank
    Slots<int16_t, 6> pairCode;            // smaller runner * 100 + larger runner; 0: none
    Slots<float, kMaxRunners> winPct;
    Slots<float, 6> pairPct;
};

}  // namespace zenk
