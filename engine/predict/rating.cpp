#include "predict/rating.h"

#include <algorithm>
#include <cmath>

#include "base/racecourse.h"
#include "input/horserecord.h"
#include "text/numbers.h"

namespace zenk {
namespace {

constexpr int16_t kTakeDayValue = 999;

// yyyymmdd of a six-digit yymmdd, or -1.
long CalendarDate(std::u16string_view d) {
    if (d.size() != 6) return -1;
    long n = 0;
    for (char16_t c : d) {
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c - u'0');
    }
    long year = n / 10000;
    return FullYear(int(year)) * 10000 + n % 10000;
}

int16_t DayValue(const ZenkData& entry, std::u16string_view surface) {
    if (surface == u"0") return entry.turfCorrection;
    if (surface == u"1") return entry.dirtCorrection;
    return 0;
}

void WarnNoStandardTime(const Horse& horse, int k, Host& host) {
    host.setProgress(u"基準不明 " + FormatText(horse.runPlace(k), " @") + FormatText(horse.runSurface(k), " @") +
                     FormatText(horse.runDistance(k), " @") + FormatSingle(horse.runTime(k) / 10, " ###.#") +
                     FormatText(horse.runIrregular(k), " @"));
}

// A run the standard-time table is meant to hold: it has a time and was run without
// incident on the turf or dirt of racecourse 01..10. Jumps, straight courses and other
// organisers' courses have no standard time to miss.
bool HoldsStandardTime(const Horse& horse, int k) {
    const char16_t surface = horse.runSurface(k)[0];
    return horse.runTime(k) > 0 && horse.runIrregular(k) == u"0" && (surface == u'0' || surface == u'1') &&
           PlaceOfCode(horse.runPlace(k).view()) != 0;
}

}  // namespace

StandardTimeCover CountStandardTimes(const HorseArray& horses, int n, const LookupTables& tables) {
    StandardTimeCover cover;
    for (int r = 1; r <= n; ++r) {
        const Horse& h = horses(r);
        for (int k = 1; k <= 5; ++k) {
            if (!HoldsStandardTime(h, k)) continue;
            ++cover.timed;
            if (StandardTime(tables, h.runPlace(k), h.runSurface(k), h.runDistance(k), h.runDate(k)) <= 0)
                ++cover.missing;
        }
    }
    return cover;
}

bool ChangeDateReached(std::u16string_view changeDate, std::u16string_view date) {
    long from = CalendarDate(changeDate), on = CalendarDate(date);
    return from >= 0 && on >= 0 && from <= on;
}

float StandardTime(const LookupTables& t, std::u16string_view place, std::u16string_view surface,
                   std::u16string_view distance, std::u16string_view date) {
    int found = 0;
    if (t.index && t.index->covers(t.kijun)) {
        found = t.index->findKijun(place, surface, distance);
    } else {
        for (int i = 1; i <= int(t.kijun.size()) && !found; ++i) {
            const KijunData& e = t.kijun[size_t(i - 1)];
            if (e.place == place && e.surface == surface && e.distance == distance) found = i;
        }
    }
    if (!found) return 0;
    const KijunData& e = t.kijun[size_t(found - 1)];
    if (e.newStandardTime > 0 && e.changeFlag == u"1" && ChangeDateReached(e.changeDate, date))
        return e.newStandardTime;
    return e.standardTime;
}

int16_t TrackCorrection(const LookupTables& t, std::u16string_view place, std::u16string_view date,
                        std::u16string_view surface, int raceNo, Host& host) {
    int found = 0;
    if (t.index && t.index->covers(t.zenk)) {
        found = t.index->findZenk(place, date);
    } else {
        for (int i = 1; i <= int(t.zenk.size()) && !found; ++i)
            if (t.zenk[size_t(i - 1)].place == place && t.zenk[size_t(i - 1)].raceDate == date) found = i;
    }
    if (found) {
        const ZenkData& e = t.zenk[size_t(found - 1)];
        int16_t v = DayValue(e, surface);
        if (e.perRace != u"0" && raceNo >= 1 && raceNo <= 12 && e.raceCorrection(raceNo) != kTakeDayValue)
            v = e.raceCorrection(raceNo);
        return v == kTakeDayValue ? 0 : v;
    }
    std::u16string text = u"Zenk.DAT " + Str(raceNo) + u"R " + std::u16string(date) + u" " +
                          PlaceName(CInt(Val(place)));
    host.setProgress(text);
    host.message(text, u"データ不足", MessageIcon::Exclamation);
    return 0;
}

void RateRun(Horse& horse, int k, const LookupTables& tables, Host& host) {
    const float c = StandardTime(tables, horse.runPlace(k), horse.runSurface(k), horse.runDistance(k),
                                 horse.runDate(k));
    const int16_t g = c > 0 ? TrackCorrection(tables, horse.runPlace(k), horse.runDate(k), horse.runSurface(k),
                                              horse.runRaceNo(k), host)
                            : 0;
    const float time = horse.runTime(k);
    if (c > 0 && time > 0) {
        // Points per tenth of a second: about 10 points for a run 1 per cent faster.
        const float e = float(std::floor(100000.0 / c + 0.5) / 100);
        horse.runFigure(k) = (double(c) - time) * e + 80 + g + (double(horse.runWeight(k)) - 55) * 2;
        return;
    }
    horse.runFigure(k) = 0;
    if (horse.runIrregular(k) == u"0" && horse.runSurface(k) != u"5" && time != 0) WarnNoStandardTime(horse, k, host);
}

void SettleFigures(Horse& horse, char16_t flag) {
    const bool highTurf = flag == u'1';
    int count = 0;
    for (int k = 1; k <= 5; ++k)
        if (horse.runFigure(k) != 0) ++count;
    horse.figureCount = float(count);

    double lo = 1000, hi = -1000, turfLow = 1000;
    for (int k = 1; k <= 5; ++k) {
        double e = horse.runFigure(k);
        // Dirt form counts for less in a higher-class turf race.
        if (horse.runSurface(k) == u"1" && highTurf) e *= 0.92;
        if (e != 0 && e < lo) lo = e;
        if (e != 0 && e > hi) hi = e;
        const double figure = horse.runFigure(k);
        if (horse.runSurface(k) == u"0" && figure != 0 && figure < turfLow) turfLow = figure;
    }
    horse.minFigure = lo == 1000 ? 0 : lo;
    horse.maxFigure = hi == -1000 ? 0 : hi;
    if (highTurf && turfLow != 1000 && turfLow > lo) horse.minFigure = turfLow;
    if (count == 1) {
        horse.minFigure = hi - 5;
        horse.maxFigure = hi + 5;
    }
    horse.scratched = 0;
}

void RateHorse(Horse& horse, std::string_view record, const LookupTables& tables, const FixedText<1>& flag,
               Host& host) {
    CopyHorseName(horse, record);
    for (int k = 1; k <= 5; ++k) {
        CopyRun(horse, record, k);
        RateRun(horse, k, tables, host);
    }
    SettleFigures(horse, flag[0]);
}

}  // namespace zenk
