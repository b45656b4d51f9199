// The three reference tables rebuilt from JRDB's records: KISYU.DAT from the jockeys,
// KIJUN.DAT from the winning times, ZENK.DAT from the days' 馬場差. Each builder returns the
// bytes of the whole table, laid out as the run's loaders read them; the importer reads
// the store and writes the files.
//
// 馬場差 (SED per race, KAB per day and surface) is a time in tenths of a second: positive
// on a slow track, negative on a fast one. A run on a track slower by d tenths took d
// tenths longer, so its day correction adds d tenths at the figure's points per tenth.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "jrdb/records.h"

namespace zenk::jrdb {

// Racecourse 01..10 (as 1..10), surface '0' turf, '1' dirt, '5' jump, and distance in metres.
struct CourseKey {
    int place = 0;
    char surface = '-';
    int distance = 0;
    auto operator<=>(const CourseKey&) const = default;
};

// Racecourse 1..10 and date yyyymmdd.
struct DayKey {
    int place = 0;
    std::string date;
    auto operator<=>(const DayKey&) const = default;
};

// What the stored meetings need, the most needed first (the newest meetings first): the
// courses their runners' past runs were run on, and the racecourse days of those runs and
// of the meetings themselves.
struct NeedList {
    std::vector<CourseKey> courses;
    std::vector<DayKey> days;
};

// The surface a race is looked up under, from BAC's or SED's 芝ダ障害コード, 右左 and 内外,
// through the track code the race card and the horse file carry: '0' turf, '1' dirt,
// '5' jump, '-' none (a straight turf course has a track code no standard time is kept for).
char RaceSurface(std::string_view surface, std::string_view direction, std::string_view inOut);

// A 馬場差 field (right- or left-aligned, signed) in tenths of a second; none when blank or
// not a number.
std::optional<int> TrackBiasTenths(std::string_view field);

// The figure points a 馬場差 of biasTenths is worth in a race of standard time
// standardTenths: biasTenths × E, E = Int(100000 ÷ C + 0.5) ÷ 100, rounded to an integer.
int CorrectionPoints(int biasTenths, double standardTenths);

// KISYU.DAT: one line per jockey in the order given (a code met again is skipped), at most
// 500 lines, CR LF, Shift_JIS. The line holds the four-character code (JRDB's c1c2c3c4c5
// as c1c3c4c5), 騎手名略称 as the short name the loader takes, and the name.
std::string BuildKisyu(const std::vector<Jockey>& jockeys);

// One race of a racecourse day: its number, surface (as RaceSurface gives it), distance
// in metres and SED's 馬場差 as the record holds it (blank for a race not yet run).
struct DayRace {
    int raceNo = 0;
    char surface = '-';
    int distance = 0;
    std::string bias;
};

// A racecourse day: its races (from SED, or BAC for a coming day) and KAB's forecast
// 芝馬場差 and ダ馬場差 as the record holds them.
struct DayBias {
    int place = 0;
    std::string date;   // yyyymmdd
    std::vector<DayRace> races;
    std::string turfForecast;
    std::string dirtForecast;
};

// ZENK.DAT: an entry for each needed day in the order of needs.days (the first 1000
// distinct racecourse days of 01..10), whether or not days holds anything for it. A
// race's value is its 馬場差, or, on a day where no race of its surface has one, KAB's
// forecast for the surface; converted at the race's standard time in kijunBytes (a
// KIJUN.DAT image). A race without a value or a standard time takes the day value (999).
// The day value of turf and of dirt is the median of that surface's race values; 0 when
// there is none.
std::string BuildZenk(const std::vector<DayBias>& days, const NeedList& needs, std::string_view kijunBytes);

// KIJUN.DAT from every stored result, fed one at a time. Keeps the winning times of each
// course and the 馬場差 of each racecourse day, nothing else.
class KijunBuilder {
public:
    // Takes a result that won (着順 1, 異常区分 0, a time) at racecourse 01..10 on a surface
    // with standard times; a race counts once however often its winner is fed.
    void add(const Result& result);

    // The table: the needed courses first, then the others, each with at least kMinRaces
    // winning times, corrected by the 馬場差, as the median; a course with fewer keeps its
    // entry of existingKijunBytes, and entries of that table no course replaced follow, up
    // to 200. thin receives each needed or raced course with fewer than kMinRaces races,
    // named as "東京 芝1600m (3)".
    std::string build(std::string_view existingKijunBytes, const NeedList& needs, std::vector<std::u16string>& thin);

    static constexpr int kMinRaces = 5;

private:
    struct Pending {
        uint32_t course;
        uint32_t day;
        int16_t time;
    };
    std::map<uint32_t, std::vector<int16_t>> times_;        // corrected winning times per course
    std::map<uint32_t, std::vector<int16_t>> dayBias_;      // 馬場差 per racecourse day and surface
    std::vector<Pending> pending_;                           // winners whose race has no 馬場差
    std::set<uint64_t> races_;                               // races already counted
};

}  // namespace zenk::jrdb
