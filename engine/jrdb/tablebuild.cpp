#include "jrdb/tablebuild.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/racecourse.h"
#include "input/horserecord.h"
#include "input/records.h"
#include "input/tableindex.h"
#include "input/tables.h"
#include "jrdb/meetingfiles.h"
#include "jrdb/parse.h"
#include "predict/rating.h"
#include "text/text.h"

namespace zenk::jrdb {
namespace {

constexpr int16_t kTakeDayValue = 999;
constexpr char16_t kIdeographicSpace = u'　';

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A whole number of digits alone, as the field holds it trimmed; none otherwise.
std::optional<int> Digits(std::string_view field) {
    std::string_view s = Trim(field);
    if (s.empty() || s.size() > 9) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "05" for racecourse 5, as the tables' entries hold it.
std::u16string PlaceCode(int place) { return (place < 10 ? u"0" : u"") + Str(place); }

// A distance as the horse file holds it: "1600", "0800".
std::u16string FourDigits(int distance) {
    std::u16string s = Str(distance);
    while (s.size() < 4) s.insert(s.begin(), u'0');
    return s;
}

// The tables' one-character racecourse number of racecourse 1..10.
char PlaceDigit(int place) {
    for (char d = '0'; d <= '9'; ++d)
        if (PlaceDigitToCode(std::u16string(1, char16_t(d))) == PlaceCode(place)) return d;
    return ' ';
}

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

int SurfaceIndex(char surface) { return surface == '0' ? 0 : surface == '1' ? 1 : 2; }

uint32_t CourseCode(const CourseKey& c) {
    return uint32_t(c.place) << 24 | uint32_t(uint8_t(c.surface)) << 16 | uint32_t(c.distance & 0xFFFF);
}

CourseKey CourseOf(uint32_t code) {
    return {int(code >> 24), char((code >> 16) & 0xFF), int(code & 0xFFFF)};
}

// A date yyyymmdd as a number; 0 when it is not eight digits.
uint32_t DateNumber(std::string_view date) {
    std::optional<int> d = date.size() == 8 ? Digits(date) : std::nullopt;
    return d ? uint32_t(*d) : 0;
}

uint32_t DayCode(int place, uint32_t date, char surface) {
    return (date * 16 + uint32_t(place)) * 4 + uint32_t(SurfaceIndex(surface));
}

// Half away from zero, as the figure's rounding of points.
int RoundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// The middle value; of an even count the mean of the two middle ones, rounded.
template <class T>
int Median(std::vector<T> values) {
    const size_t n = values.size(), mid = n / 2;
    std::nth_element(values.begin(), values.begin() + long(mid), values.end());
    if (n % 2 == 1) return int(values[mid]);
    const int upper = int(values[mid]);
    const int lower = int(*std::max_element(values.begin(), values.begin() + long(mid)));
    return RoundHalfAway((double(lower) + upper) / 2);
}

void PutInt16(std::string& out, int v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void PutInt32(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out += char((uint32_t(v) >> (8 * i)) & 0xFF);
}

std::string KijunRecordOf(const CourseKey& c, int time) {
    std::string r;
    r += PlaceDigit(c.place);
    PutInt16(r, c.surface - '0');
    PutInt16(r, c.distance);
    PutInt32(r, time);
    r += '0';          // no replacement time
    PutInt32(r, 0);
    r += "000000";
    return r;
}

std::u16string CourseName(const CourseKey& c, size_t races) {
    const std::u16string surface = c.surface == '0' ? u"芝" : c.surface == '1' ? u"ダ" : u"障";
    return PlaceName(c.place) + u" " + surface + Str(c.distance) + u"m (" + Str(long(races)) + u")";
}

// The entries of a KIJUN.DAT image, keyed, with their records as they stand.
struct ExistingEntry {
    CourseKey key;
    std::string record;
};

std::vector<ExistingEntry> ReadKijun(std::string_view bytes) {
    std::vector<ExistingEntry> out;
    for (size_t at = 0; at < bytes.size(); at += kKijunRecordSize) {
        std::string record(bytes.substr(at, kKijunRecordSize));
        record.resize(kKijunRecordSize, '\0');
        KijunData e;
        ConvertKijun(e, record);
        const std::u16string distance(e.distance.view());
        out.push_back({{CInt(Val(e.place.view())), char(e.surface[0]), CInt(Val(distance))}, std::move(record)});
    }
    return out;
}

}  // namespace

char RaceSurface(std::string_view surface, std::string_view direction, std::string_view inOut) {
    // The track code the race card and the horse file carry for the race.
    const std::string_view s = Trim(surface), d = Trim(direction), io = Trim(inOut);
    std::u16string code;
    if (s == "1")
        code = d == "3" ? u"10" : d == "1" ? (io == "2" ? u"18" : u"17") : d == "2" && io == "2" ? u"12" : u"11";
    else if (s == "2")
        code = d == "3" ? u"29" : d == "1" ? u"24" : u"23";
    else if (s == "3")
        code = u"51";
    return char(SurfaceOfTrack(code));
}

std::optional<int> TrackBiasTenths(std::string_view field) {
    std::string_view s = Trim(field);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::optional<int> v = s.empty() || s.front() == ' ' ? std::nullopt : Digits(s);
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
}

int CorrectionPoints(int biasTenths, double standardTenths) {
    if (standardTenths <= 0) return 0;
    // Points per tenth of a second, as the figure takes them.
    const double e = std::floor(100000.0 / standardTenths + 0.5) / 100;
    return RoundHalfAway(biasTenths * e);
}

std::string BuildKisyu(const std::vector<Jockey>& jockeys) {
    std::u16string text;
    std::set<std::u16string> seen;
    for (const Jockey& j : jockeys) {
        if (seen.size() >= size_t(kMaxKisyu)) break;
        // The code as the race card writes it, so that the card's jockeys are found here.
        const std::u16string code = Ascii(JockeyCode(j.code));
        if (!seen.insert(code).second) continue;
        // Full-width, as the report's three-character column needs; trailing blanks go.
        std::u16string shortName = ToWide(FromSjis(j.shortName));
        while (!shortName.empty() && shortName.back() == kIdeographicSpace) shortName.pop_back();
        shortName = Left(shortName, 3);
        shortName.resize(3, kIdeographicSpace);
        std::u16string name = TrimSpaces(FromSjis(j.name));
        while (!name.empty() && name.back() == kIdeographicSpace) name.pop_back();
        // Characters 5 to 7 are the short name; a third one blank sends the loader to
        // character 13 for it, which stays blank as well.
        text += Left(code + u"    ", 4) + shortName + std::u16string(6, kIdeographicSpace) + name + u"\r\n";
    }
    return ToSjis(text);
}

std::string BuildZenk(const std::vector<DayBias>& days, const NeedList& needs, std::string_view kijunBytes) {
    KijunArray kijun;
    int kijunCount = 0;
    for (size_t at = 0; at < kijunBytes.size() && kijunCount < kMaxKijun; at += kKijunRecordSize)
        ConvertKijun(kijun(++kijunCount), kijunBytes.substr(at, kKijunRecordSize));
    const TableIndex index(kijun.first(kijunCount), {});
    const LookupTables tables{kijun.first(kijunCount), {}, &index};

    std::map<DayKey, const DayBias*> byDay;
    for (const DayBias& d : days) byDay.emplace(DayKey{d.place, d.date}, &d);

    std::string out;
    std::set<DayKey> written;
    for (const DayKey& need : needs.days) {
        if (written.size() >= size_t(kMaxZenk)) break;
        if (need.place < 1 || need.place > 10 || need.date.size() != 8 || !written.insert(need).second) continue;
        const std::u16string date = Ascii(std::string_view(need.date).substr(2));
        std::array<int16_t, 12> race;
        race.fill(kTakeDayValue);
        std::array<std::vector<int>, 2> daily;   // turf, dirt race values
        bool perRace = false;
        if (auto it = byDay.find(need); it != byDay.end()) {
            const DayBias& d = *it->second;
            // A surface where no race has SED's value takes KAB's forecast.
            std::array<bool, 3> measured{};
            for (const DayRace& r : d.races)
                if (TrackBiasTenths(r.bias)) measured[size_t(SurfaceIndex(r.surface))] = true;
            for (const DayRace& r : d.races) {
                std::optional<int> tenths = TrackBiasTenths(r.bias);
                if (!tenths && !measured[size_t(SurfaceIndex(r.surface))])
                    tenths = r.surface == '0' ? TrackBiasTenths(d.turfForecast)
                             : r.surface == '1' ? TrackBiasTenths(d.dirtForecast)
                                                : std::nullopt;
                if (!tenths || r.raceNo < 1 || r.raceNo > 12) continue;
                const float c = StandardTime(tables, PlaceCode(need.place), std::u16string(1, char16_t(r.surface)),
                                             FourDigits(r.distance), date);
                if (c <= 0) continue;
                // 999 means "the day value"; no real correction comes near it.
                const int points = std::clamp(CorrectionPoints(*tenths, c), -998, 998);
                race[size_t(r.raceNo - 1)] = int16_t(points);
                perRace = true;
                if (r.surface == '0' || r.surface == '1') daily[size_t(SurfaceIndex(r.surface))].push_back(points);
            }
        }
        out += PlaceDigit(need.place);
        out += need.date.substr(2);
        PutInt16(out, daily[0].empty() ? 0 : Median(daily[0]));
        PutInt16(out, daily[1].empty() ? 0 : Median(daily[1]));
        out += perRace ? '1' : '0';
        for (int16_t v : race) PutInt16(out, perRace ? v : 0);
    }
    return out;
}

void KijunBuilder::add(const Result& r) {
    const int place = PlaceOfCode(r.key.place());
    const char surface = RaceSurface(r.surface, r.direction, r.inOut);
    const std::optional<int> distance = Digits(r.distance);
    const std::optional<int> race = Digits(r.key.race());
    const uint32_t date = DateNumber(r.date);
    if (!place || surface == '-' || !IsWinner(r) || Trim(r.irregular) != "0" || !distance || *distance <= 0 ||
        *distance > 9999 || !race || !date || r.time.size() != 4 || !Digits(r.time))
        return;
    const int time = int(TimeToTenths(Ascii(r.time)));
    if (time <= 0) return;
    if (!races_.insert((uint64_t(date) * 100 + uint64_t(*race)) * 16 + uint64_t(place)).second) return;

    const uint32_t course = CourseCode({place, surface, *distance});
    const uint32_t day = DayCode(place, date, surface);
    if (std::optional<int> bias = TrackBiasTenths(r.trackBias)) {
        dayBias_[day].push_back(int16_t(*bias));
        times_[course].push_back(int16_t(time - *bias));
    } else {
        pending_.push_back({course, day, int16_t(time)});
    }
}

std::string KijunBuilder::build(std::string_view existingKijunBytes, const NeedList& needs,
                                std::vector<std::u16string>& thin) {
    // A race without its own 馬場差 takes its day's median for its surface, and none
    // (0) on a day where no race of that surface had one.
    std::map<uint32_t, int> dayMedian;
    for (const auto& [day, values] : dayBias_) dayMedian[day] = Median(values);
    for (const Pending& p : pending_) {
        auto it = dayMedian.find(p.day);
        times_[p.course].push_back(int16_t(p.time - (it == dayMedian.end() ? 0 : it->second)));
    }
    pending_.clear();

    const std::vector<ExistingEntry> existing = ReadKijun(existingKijunBytes);
    std::string out;
    int count = 0;
    std::set<CourseKey> written;
    auto write = [&](const CourseKey& key, const std::string& record) {
        if (count >= kMaxKijun || !written.insert(key).second) return;
        out += record;
        ++count;
    };
    auto existingRecord = [&](const CourseKey& key) -> const std::string* {
        for (const ExistingEntry& e : existing)
            if (e.key == key) return &e.record;
        return nullptr;
    };
    auto size = [&](const CourseKey& key) {
        auto it = times_.find(CourseCode(key));
        return it == times_.end() ? size_t(0) : it->second.size();
    };

    std::set<CourseKey> named;
    auto nameThin = [&](const CourseKey& key) {
        if (named.insert(key).second) thin.push_back(CourseName(key, size(key)));
    };
    for (const CourseKey& key : needs.courses) {
        if (key.place < 1 || key.place > 10) continue;
        if (size(key) >= size_t(kMinRaces)) {
            write(key, KijunRecordOf(key, Median(times_[CourseCode(key)])));
        } else {
            nameThin(key);
            if (const std::string* record = existingRecord(key)) write(key, *record);
        }
    }
    // The courses no stored meeting needs yet, the most raced first.
    std::vector<std::pair<size_t, uint32_t>> others;
    for (const auto& [code, times] : times_) {
        const CourseKey key = CourseOf(code);
        if (written.count(key)) continue;
        if (times.size() >= size_t(kMinRaces))
            others.push_back({times.size(), code});
        else
            nameThin(key);
    }
    std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [n, code] : others) write(CourseOf(code), KijunRecordOf(CourseOf(code), Median(times_[code])));
    for (const ExistingEntry& e : existing) write(e.key, e.record);
    return out;
}

}  // namespace zenk::jrdb
