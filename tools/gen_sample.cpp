// Writes a synthetic application folder: the three reference tables and, per meeting
// day, the race card JRA#DEN1.DAT and horse file JRA#UMAJ.DAT that a downloaded
// archive holds. Everything is invented but shaped like the real thing: JRA distances,
// standard times per course, times near those standard times, katakana horse names,
// jockeys from KISYU.DAT, irregular finishes and runs without a time.
//
//   gen_sample [--meetings N] [--out DIR]
//
// Writes DIR/KIJUN.DAT, DIR/ZENK.DAT, DIR/KISYU.DAT and DIR/meetings/<key>/ with the two
// data files, <key> being the archive key yymmdd + place digit. The output depends only
// on N: the generator has a fixed seed and its own number draws.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "text/text.h"

namespace fs = std::filesystem;
using zenk::ToSjis;

namespace {

// ---- Draws ----------------------------------------------------------------------------

// mt19937 is fixed by the standard; the library's distributions are not, so the draws
// are made here.
class Draw {
public:
    explicit Draw(uint32_t seed) : gen_(seed) {}
    // The top 27 bits of a 32-bit output are scaled by 2^-27. The result is a multiple of 2^-27
    // that can be 0 but never reaches 1.
    double unit() { return (gen_() >> 5) * (1.0 / 134217728.0); }           // [0, 1)
    // For example, between(2, 7) with unit() = 0.99 gives 2 + int(5.94) = 7. Since unit() is below
    // 1, hi is the largest possible value.
    int between(int lo, int hi) { return lo + int(unit() * (hi - lo + 1)); }   // inclusive
    bool chance(double p) { return unit() < p; }
    // A Box–Muller draw that uses two units per value and keeps only the cosine branch. u1 is 1 -
    // unit(), which lies in (0, 1], so the log is always finite.
    double normal(double sigma) {
        double u1 = 1.0 - unit(), u2 = unit();
        return sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
    // Indexes uniformly with between. The vector must not be empty.
    template <class T> const T& pick(const std::vector<T>& v) { return v[size_t(between(0, int(v.size()) - 1))]; }

private:
    // The generator is the only source of randomness. Any added, removed or reordered draw changes
    // every later value and so all the output files.
    std::mt19937 gen_;
};

// ---- Calendar -------------------------------------------------------------------------

int DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts 29 February at the end of the year. With this
    // shift, 1970-01-01 gives 0.
    y -= m <= 2;
    int era = y / 400, yoe = y - era * 400;
    // The day of a March-based year. For 16 May, m = 5 gives (153 × 2 + 2) / 5 = 61, and adding 15
    // gives 76.
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. The date is formatted as two-digit year, month and day, so years a
// century apart give the same text.
std::string Yymmdd(int days) {
    days += 719468;
    int era = days / 146097, doe = days - era * 146097;
    int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int mp = (5 * doy + 2) / 153;
    int d = doy - (153 * mp + 2) / 5 + 1, m = mp + (mp < 10 ? 3 : -9);
    int y = yoe + era * 400 + (m <= 2);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", y % 100, m, d);
    return buf;
}

// ---- Racecourses ----------------------------------------------------------------------

struct Course {
    int code;                              // race card code 1..10
    std::vector<int> turf, dirt, jump;     // JRA distances
    double pace;                           // standard times relative to the average course
};

// CourseOf indexes this table by code - 1, so the entries must stay in code order 1 to 10.
const std::vector<Course> kCourses = {
    {1, {1200, 1500, 1800, 2000, 2600}, {1000, 1700, 2400}, {}, 1.004},
    {2, {1000, 1200, 1800, 2000, 2600}, {1000, 1700, 2400}, {}, 1.005},
    {3, {1000, 1200, 1700, 1800, 2000, 2600}, {1000, 1150, 1700, 2400}, {2750, 3380}, 1.006},
    {4, {1000, 1200, 1400, 1600, 1800, 2000, 2200}, {1200, 1700, 1800, 2500}, {2850, 3250}, 0.998},
    {5, {1400, 1600, 1800, 2000, 2300, 2400, 2500, 3200}, {1200, 1300, 1400, 1600, 2100}, {3000, 3100}, 0.997},
    {6, {1200, 1600, 1800, 2000, 2200, 2500, 3600}, {1000, 1200, 1800, 2400, 2500}, {3200, 4100}, 1.003},
    {7, {1000, 1200, 1700, 1800, 2000}, {1000, 1700, 2300}, {3000}, 1.002},
    {8, {1200, 1400, 1600, 1800, 2000, 2200, 2400, 3000, 3200}, {1200, 1400, 1800, 1900}, {3170, 3930}, 0.996},
    {9, {1200, 1400, 1600, 2000, 2200, 2500, 3000}, {1200, 1400, 1700, 2000}, {3110, 3900}, 0.999},
    {10, {1000, 1200, 1700, 1800, 2000, 2600}, {1000, 1700, 2400}, {2860, 3390}, 1.004},
};

const Course& CourseOf(int code) { return kCourses[size_t(code - 1)]; }

// The one-digit course number of KIJUN.DAT and ZENK.DAT for a race card code.
char CourseDigit(int code) { return "?4567018239"[code]; }
// The place digit ending an archive key.
char KeyDigit(int code) { return char('0' + code % 10); }

// These values are written as 16-bit numbers into KIJUN.DAT, so they are part of the file format.
enum Surface { Turf = 0, Dirt = 1, Jump = 5 };

// Standard time in tenths of a second.
int BaseStandardTime(const Course& c, Surface s, int distance) {
    // Course 5 on turf at 1600 m: 0.06 × 1600 − 4.5 + 0.0000009 × 1600² = 93.804 s. Times 10 times
    // 0.997, that rounds to 935 tenths.
    double d = distance, secs;
    if (s == Jump) secs = 0.0665 * d;
    else secs = (0.06 * d - 4.5 + 0.0000009 * d * d) * (s == Dirt ? 1.045 : 1.0);
    return int(std::lround(secs * 10 * c.pace));
}

// A few standard times were revised from the new year; runs before keep the old ones.
const std::string kChangeDate = "980101";
// Only two course, surface and distance combinations are revised. writeKijun and StandardTime must
// agree on them.
bool Revised(const Course& c, Surface s, int distance) {
    return (c.code == 5 && s == Turf && distance == 1600) || (c.code == 8 && s == Dirt && distance == 1800);
}
int StandardTime(const Course& c, Surface s, int distance, const std::string& date) {
    int t = BaseStandardTime(c, s, distance);
    // The dates are yymmdd strings compared by character. Every generated date falls within one
    // century, so this order matches the calendar.
    return Revised(c, s, distance) && date >= kChangeDate ? t - 4 : t;
}

// ---- Binary fields --------------------------------------------------------------------

void Put16(std::string& b, size_t at, int v) {
    // Little-endian, low 16 bits only. A correction of -3 is stored as FD FF.
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void Put32(std::string& b, size_t at, int v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}
void PutText(std::string& b, size_t at, const std::string& text) {
    // Overwrites in place. The record string must already be long enough for the text.
    for (size_t i = 0; i < text.size(); ++i) b[at + i] = text[i];
}
std::string Digits(int v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

// ---- Meeting days and corrections -----------------------------------------------------

struct Day {
    int code;            // racecourse
    int date;            // days since 1970-01-01
    int weekday;         // 1 Saturday, 2 Sunday
    int kai, nichi;
    int turf = 0, dirt = 0;
    bool perRace = false;
    // Index 0 is unused, so a race number can index the array directly.
    int race[13] = {};   // 1..12; 999 = the day value
    std::string yymmdd() const { return Yymmdd(date); }
};

// Weekend 0 starts on this Saturday. Negative weekend numbers are the history before it.
const int kFirstSaturday = DaysFromCivil(1998, 5, 16);
const int kHistoryWeekends = 52;

// Courses racing on weekend w: Tokyo and Kyoto every week, a third course in turn.
std::vector<int> WeekendCourses(int w) {
    // The inner expression keeps the index in 0..7 for negative w. For example, w = -1 gives 7 and
    // course 9.
    static const int third[] = {3, 4, 7, 10, 1, 2, 6, 9};
    return {5, 8, third[((w % 8) + 8) % 8]};
}

// The track correction a run in race raceNo of that day gets.
int Correction(const Day& d, Surface s, int raceNo) {
    // Jump runs get a day value of 0. A per-race value replaces the day value only on perRace days
    // and only where the slot is not 999.
    int dayValue = s == Turf ? d.turf : s == Dirt ? d.dirt : 0;
    if (!d.perRace || raceNo < 1 || raceNo > 12) return dayValue;
    return d.race[raceNo] == 999 ? dayValue : d.race[raceNo];
}

// ---- Names ----------------------------------------------------------------------------

const std::vector<std::u16string> kNameHeads = {
    u"スター", u"ゴールド", u"シルバー", u"ブラック", u"ホワイト", u"サニー", u"ミラクル", u"ロイヤル",
    u"グランド", u"キング", u"クイン", u"ハッピー", u"ラッキー", u"ファイン", u"ブルー", u"レッド",
    u"サクラ", u"カゼノ", u"ユメノ", u"ハヤテ", u"ミスター", u"ベル", u"ノーザン", u"マリン"};
const std::vector<std::u16string> kNameTails = {
    u"ヒーロー", u"ウイング", u"ボーイ", u"ガール", u"ローズ", u"ダンサー", u"ロード", u"フラッシュ",
    u"ソング", u"ドリーム", u"ブレーヴ", u"アロー", u"エース", u"タイガー", u"オーシャン", u"ムーン",
    u"サンデー", u"リーフ", u"パレード", u"キセキ", u"ハート", u"トップ", u"ジェット", u"シャトル"};

// Names are unique within the used set, which writeMeeting keeps per meeting. Draws are repeated
// until a name is at most 9 UTF-16 units long and unused.
std::u16string HorseName(Draw& draw, std::set<std::u16string>& used) {
    for (;;) {
        std::u16string name = draw.pick(kNameHeads) + draw.pick(kNameTails);
        if (name.size() > 9) continue;                       // JRA names: at most 9 kana
        if (used.insert(name).second) return name;
    }
}

struct Jockey { std::string code; std::u16string family, given; };

const std::vector<std::u16string> kFamilies = {
    u"山田", u"佐藤", u"鈴木", u"高橋", u"田中", u"伊藤", u"渡辺", u"中村", u"小林", u"加藤",
    u"吉田", u"山本", u"佐々木", u"松本", u"井上", u"木村", u"林", u"森", u"池田", u"橋本",
    u"石川", u"前田", u"藤原", u"岡田", u"長谷川", u"村上", u"近藤", u"坂本", u"遠藤", u"青木",
    u"西", u"北村", u"南田", u"東條", u"大野", u"小野寺", u"原", u"今井", u"武藤", u"柴田"};
const std::vector<std::u16string> kGivens = {
    u"太郎", u"一郎", u"健", u"誠", u"勝", u"隆", u"博", u"剛", u"茂", u"亮", u"翔",
    u"学", u"豊", u"実", u"進", u"信", u"弘", u"浩", u"聡", u"明"};

// One jockey per family name, 40 in all, with codes 7i + 11 as four digits: 0011, 0018, up to
// 0284.
std::vector<Jockey> MakeJockeys(Draw& draw) {
    std::vector<Jockey> js;
    for (size_t i = 0; i < kFamilies.size(); ++i)
        js.push_back({Digits(int(7 * i + 11), 4), kFamilies[i], draw.pick(kGivens)});
    return js;
}

// One line of KISYU.DAT: the code, the family name padded with ideographic spaces to
// eight characters, the given name. The short name is the family name's first three
// characters, or the first two and the given name's first when the family name is
// shorter (the 13th character is the given name's first).
std::string KisyuLine(const Jockey& j) {
    std::u16string line = zenk::FromUtf8(j.code) + j.family;
    while (line.size() < 12) line += u'　';
    line += j.given;
    return ToSjis(line) + "\r\n";
}

const std::vector<std::u16string> kRaceWords = {
    u"青葉", u"新緑", u"薫風", u"若葉", u"白百合", u"紫陽花", u"早苗", u"菖蒲",
    u"立夏", u"若鮎", u"朝霧", u"夕凪", u"春雷", u"緑風", u"初夏", u"花菱"};
const std::vector<std::u16string> kRaceSuffixes = {u"特別", u"ステークス", u"賞", u"カップ"};

// ---- Races ----------------------------------------------------------------------------

struct RaceTemplate {
    int classCode;           // 12 サラ４歳指定, 13 サラ４歳以上, 18 障害４歳以上
    int condition;           // 701 新馬, 703 未勝利, 5/9/16 (百万), 999 open
    Surface surface;
    int minDist, maxDist;
    char grade;              // 'A'..'E' or ' '
    int ability;             // class level in figure points around 80
};

// The program is fixed by race number. Only races 4, 10 and 11 differ on Sunday, and race 4 also
// depends on whether the course has jump distances.
RaceTemplate Program(int raceNo, int weekday, const Course& c, int weekendIndex) {
    bool sunday = weekday == 2;
    switch (raceNo) {
    case 1: return {12, 703, Dirt, 1000, 1400, ' ', -8};
    case 2: return {12, 703, Turf, 1200, 1800, ' ', -8};
    case 3: return {12, 703, Dirt, 1400, 1900, ' ', -8};
    case 4:
        if (sunday) return {12, 701, Turf, 1400, 1800, ' ', -8};     // debut: no past runs
        if (!c.jump.empty()) return {18, 703, Jump, 0, 9999, ' ', -6};
        return {12, 703, Dirt, 1000, 1800, ' ', -8};
    case 5: return {12, 703, Turf, 1600, 2400, ' ', -8};
    case 6: return {12, 5, Dirt, 1200, 1800, ' ', -2};
    case 7: return {13, 5, Turf, 1400, 2200, ' ', -1};
    case 8: return {13, 9, Dirt, 1200, 1900, ' ', 4};
    case 9: return {12, 5, Turf, 1600, 2400, 'E', 0};
    case 10: return {13, sunday ? 16 : 9, Turf, 1200, 2400, 'E', sunday ? 9 : 5};
    case 11:
        // Sunday's race 11 cycles through grades A, B and C from one weekend to the next.
        if (sunday) return {13, 999, Turf, 1600, 2400, "ABC"[weekendIndex % 3], 16};
        return {13, 999, Turf, 1200, 2000, 'E', 13};
    default: return {13, 5, Dirt, 1000, 1800, ' ', -1};
    }
}

struct PastRun {
    bool present = false;
    int code = 0;            // racecourse; 30 = a local track outside the JRA
    std::string date;        // yymmdd
    int kai = 1, nichi = 1, raceNo = 1;
    int distance = 0;
    std::string track;       // two digits
    char irregular = '0';
    std::string time;        // msss or blanks
    int weight = 550;        // tenths of a kilogram
};

struct Runner {
    std::u16string name;
    int sex = 1, age = 4;
    int weight = 550;
    std::string jockey;
    PastRun runs[5];
};

// Each call uses one draw, so the track code also advances the shared sequence.
std::string TrackCode(Draw& draw, Surface s) {
    if (s == Turf) return draw.pick(std::vector<std::string>{"11", "12", "17", "18"});
    if (s == Dirt) return draw.pick(std::vector<std::string>{"23", "24"});
    return draw.pick(std::vector<std::string>{"51", "52", "54"});
}

// Ties keep the earlier entry because the test is a strict less-than. With {1000, 1700, 2400} and
// 1350 wanted, 1000 and 1700 are both 350 away, so 1000 is returned.
int NearestDistance(const std::vector<int>& list, int wanted) {
    int best = list.front();
    for (int d : list)
        if (std::abs(d - wanted) < std::abs(best - wanted)) best = d;
    return best;
}

// Minutes in one digit, then seconds and tenths in three. 952 tenths gives "1" + "352", and
// anything from 6000 up is capped at "9599".
std::string TimeText(int tenths) {
    if (tenths >= 6000) tenths = 5999;
    return Digits(tenths / 600, 1) + Digits(tenths % 600, 3);
}

class Generator {
public:
    explicit Generator(int meetings) : draw_(19980517), meetings_(meetings) {}

    // Jockeys and the calendar are drawn before any file, and meetings are written in meetingDays_
    // order. This fixed order is what makes the output depend only on N.
    void run(const fs::path& out) {
        jockeys_ = MakeJockeys(draw_);
        makeCalendar();
        fs::create_directories(out);
        writeKijun(out / "KIJUN.DAT");
        writeZenk(out / "ZENK.DAT");
        std::ofstream kisyu(out / "KISYU.DAT", std::ios::binary);
        for (const Jockey& j : jockeys_) kisyu << KisyuLine(j);
        for (const Day* d : meetingDays_) writeMeeting(*d, out / "meetings");
    }

private:
    Draw draw_;
    int meetings_;
    std::vector<Jockey> jockeys_;
    // Holds weekends -52 to lastWeekend_, three courses and two days each. Every past run is
    // placed on one of these days.
    std::vector<Day> days_;                 // every meeting day, oldest first
    std::vector<const Day*> meetingDays_;   // the days written out, in key order of making
    int lastWeekend_ = 0;

    void makeCalendar() {
        // Six meeting days per weekend. For example, N = 3 gives 8 / 6 - 1 = 0, so weekend 0 only,
        // and N = 7 gives weekend 1 as well.
        lastWeekend_ = (meetings_ + 5) / 6 - 1;
        for (int w = -kHistoryWeekends; w <= lastWeekend_; ++w) {
            // Shifting by 103 keeps the index positive for all history weekends. At w = 0 it gives
            // kai 1 + (25 % 5) = 1 and nichi 7 or 8.
            int index = w + 103;
            for (int code : WeekendCourses(w)) {
                for (int wd = 1; wd <= 2; ++wd) {
                    Day d;
                    d.code = code;
                    d.date = kFirstSaturday + 7 * w + (wd - 1);
                    d.weekday = wd;
                    d.kai = 1 + (index / 4) % 5;
                    d.nichi = (index % 4) * 2 + wd;
                    // Each day draws turf, then dirt, then perRace, then one chance per race, plus
                    // a value when the chance hits. Changing this order changes every later day.
                    d.turf = draw_.between(-8, 8);
                    d.dirt = draw_.between(-8, 8);
                    d.perRace = draw_.chance(0.2);
                    for (int r = 1; r <= 12; ++r)
                        d.race[r] = d.perRace && draw_.chance(0.5) ? draw_.between(-10, 10) : 999;
                    days_.push_back(d);
                }
            }
        }
        // A Saturday and a Sunday at Tokyo, then Kyoto's Sunday and Saturday, then the
        // third course: every weekend in that order.
        for (int w = 0; w <= lastWeekend_; ++w) {
            auto courses = WeekendCourses(w);
            int order[6][2] = {{courses[0], 1}, {courses[0], 2}, {courses[1], 2},
                               {courses[1], 1}, {courses[2], 1}, {courses[2], 2}};
            for (auto& o : order) {
                // Stops once exactly N days have been chosen, which can be partway through the
                // last weekend.
                if (int(meetingDays_.size()) == meetings_) return;
                meetingDays_.push_back(&findDay(o[0], kFirstSaturday + 7 * w + o[1] - 1));
            }
        }
    }

    const Day& findDay(int code, int date) const {
        for (const Day& d : days_)
            if (d.code == code && d.date == date) return d;
        // Exits the whole program with status 1. All callers pass dates inside the calendar.
        std::fprintf(stderr, "no meeting day\n");
        std::exit(1);
    }

    void writeKijun(const fs::path& path) {
        std::ofstream f(path, std::ios::binary);
        for (const Course& c : kCourses) {
            for (Surface s : {Turf, Dirt, Jump}) {
                const auto& list = s == Turf ? c.turf : s == Dirt ? c.dirt : c.jump;
                for (int distance : list) {
                    // A 20-byte record. It holds the course digit, then the surface and distance
                    // as 16-bit values, the base time as 32 bits, a revised flag, the revised time
                    // or 0, and six characters of date.
                    std::string r(20, '\0');
                    r[0] = CourseDigit(c.code);
                    Put16(r, 1, s);
                    Put16(r, 3, distance);
                    int t = BaseStandardTime(c, s, distance);
                    Put32(r, 5, t);
                    bool revised = Revised(c, s, distance);
                    r[9] = revised ? '1' : '0';
                    Put32(r, 10, revised ? t - 4 : 0);
                    PutText(r, 14, revised ? kChangeDate : "000000");
                    f << r;
                }
            }
        }
    }

    void writeZenk(const fs::path& path) {
        std::ofstream f(path, std::ios::binary);
        for (const Day& d : days_) {
            // A 36-byte record: course digit, yymmdd, turf and dirt values, a per-race flag, then
            // twelve 16-bit race values.
            std::string r(36, '\0');
            r[0] = CourseDigit(d.code);
            PutText(r, 1, d.yymmdd());
            Put16(r, 7, d.turf);
            Put16(r, 9, d.dirt);
            r[11] = d.perRace ? '1' : '0';
            // Non-per-race days write zeros. Per-race days write 999 where a race keeps the day
            // value.
            for (int i = 1; i <= 12; ++i) Put16(r, 12 + 2 * size_t(i - 1), d.perRace ? d.race[i] : 0);
            f << r;
        }
    }

    // The horse's runs, newest first, on meeting days before the given one.
    void makeHistory(Runner& h, const Day& today, const RaceTemplate& t, int distance,
                     double ability, int count) {
        // The number of the weekend holding today. Each past run goes 2 to 7 weekends further
        // back.
        int weekend = (today.date - kFirstSaturday) / 7;
        for (int k = 0; k < count; ++k) {
            weekend -= draw_.between(2, 7);
            // A horse whose history would reach before the calendar gets fewer runs than asked
            // for. Slots after the break stay not present.
            if (weekend < -kHistoryWeekends) break;
            PastRun& r = h.runs[k];
            r.present = true;
            Surface s = t.surface;
            if (s != Jump && draw_.chance(0.25)) s = s == Turf ? Dirt : Turf;
            const Day* day = nullptr;
            // Up to ten random course and day picks are tried, to find a course that has jump
            // distances when a jump run is needed.
            for (int tries = 0; tries < 10 && !day; ++tries) {
                auto courses = WeekendCourses(weekend);
                const Day& d = findDay(draw_.pick(courses), kFirstSaturday + 7 * weekend + draw_.between(0, 1));
                if (s != Jump || !CourseOf(d.code).jump.empty()) day = &d;
            }
            // When no course is found, the run becomes a dirt run at course 5 on that Saturday,
            // and the surface is changed to match.
            if (!day) { s = Dirt; day = &findDay(5, kFirstSaturday + 7 * weekend); }
            const Course& c = CourseOf(day->code);
            const auto& list = s == Turf ? c.turf : s == Dirt ? c.dirt : c.jump;
            r.code = day->code;
            r.date = day->yymmdd();
            r.kai = day->kai;
            r.nichi = day->nichi;
            // Jump runs are placed in race 4, the only race Program makes a jump race.
            r.raceNo = s == Jump ? 4 : draw_.between(1, 12);
            // The wanted distance is today's distance moved by up to 400 m, then snapped to a
            // distance the course actually has.
            r.distance = NearestDistance(list, distance + draw_.between(-4, 4) * 100);
            r.track = TrackCode(draw_, s);
            r.weight = 500 + 5 * draw_.between(4, 16);               // 52.0 to 58.0
            // The time that gives the run the figure the horse ran to: figures count
            // about ten points for one per cent of the standard time.
            int st = StandardTime(c, s, r.distance, r.date);
            // e is figure points per tenth of a second, rounded to two places. For st = 935,
            // 100000 / 935 = 106.95, which rounds to 107, so e = 1.07.
            double e = std::floor(100000.0 / st + 0.5) / 100;
            double figure = 80 + ability + draw_.normal(6);
            int g = Correction(*day, s, r.raceNo);
            // The figure is turned back into a time. With figure 90, correction 0 and weight 55.0
            // kg, the time is 935 − 10 / 1.07 = 925.65, which rounds to 926 tenths.
            int tenths = int(std::lround(st - (figure - 80 - g - (r.weight - 550) / 5.0) / e));
            r.time = TimeText(tenths);
            if (draw_.chance(0.04)) {                                // an irregular finish
                r.irregular = char('0' + draw_.pick(std::vector<int>{1, 2, 3, 4, 4, 4, 5, 6, 7}));
                // Irregular codes up to '4' lose their time, as either blanks or zeros. Code '6'
                // keeps a time 12 seconds slower.
                if (r.irregular <= '4') r.time = draw_.chance(0.5) ? "    " : "0000";
                if (r.irregular == '6') r.time = TimeText(tenths + 120);
            } else if (draw_.chance(0.02)) {
                r.time = "    ";                                     // no time was taken
            } else if (s != Jump && draw_.chance(0.01)) {
                // Only runs without an irregular finish and with a time can be moved to a local
                // track.
                r.code = 30;                                         // a local track
                r.track = "24";
            }
        }
    }

    void writeMeeting(const Day& day, const fs::path& folder) {
        // For example, a day 980516 at course 10 gives key 9805160.
        std::string key = day.yymmdd() + KeyDigit(day.code);
        fs::create_directories(folder / key);
        std::ofstream card(folder / key / "JRA#DEN1.DAT", std::ios::binary);
        std::ofstream horses(folder / key / "JRA#UMAJ.DAT", std::ios::binary);
        const Course& c = CourseOf(day.code);
        std::set<std::u16string> names;
        int weekendIndex = (day.date - kFirstSaturday) / 7;
        // Index 0 is a placeholder, so the race number indexes the table directly.
        static const char* postTimes[] = {"", "1000", "1030", "1100", "1130", "1230", "1300",
                                          "1330", "1400", "1435", "1510", "1545", "1625"};
        for (int raceNo = 1; raceNo <= 12; ++raceNo) {
            RaceTemplate t = Program(raceNo, day.weekday, c, weekendIndex);
            const auto& list = t.surface == Turf ? c.turf : t.surface == Dirt ? c.dirt : c.jump;
            std::vector<int> fits;
            for (int d : list)
                if (d >= t.minDist && d <= t.maxDist) fits.push_back(d);
            // Jump templates accept any distance from 0 to 9999, so every jump distance fits. A
            // list with no fitting distance falls back to its first entry.
            int distance = fits.empty() ? list.front() : draw_.pick(fits);
            int runners = t.surface == Jump ? draw_.between(8, 14)
                        : t.grade != ' '    ? draw_.between(12, 18)
                                            : draw_.between(8, 18);

            // The card record is 584 bytes, blank-filled, with CR LF in the last two bytes.
            std::string r(584, ' ');
            PutText(r, 0, Digits(day.code, 2));
            PutText(r, 2, day.yymmdd().substr(0, 2));
            r[4] = char('0' + day.kai);
            r[5] = char('0' + day.nichi);
            PutText(r, 6, Digits(raceNo, 2));
            PutText(r, 8, day.yymmdd().substr(2));
            r[12] = char('0' + day.weekday);
            PutText(r, 13, postTimes[raceNo]);
            if (t.grade != ' ') {
                std::u16string name = draw_.pick(kRaceWords) + draw_.pick(kRaceSuffixes);
                if (t.grade == 'A') name = draw_.pick(kRaceWords) + u"記念優駿牝馬トライアル";
                // Cut to 60 bytes of Shift_JIS so the name fits before the class field at offset
                // 80.
                PutText(r, 17, ToSjis(name).substr(0, 60));
            }
            PutText(r, 80, Digits(t.classCode, 2));
            PutText(r, 82, "000");
            // The deciding condition usually stands first; some cards give it later.
            std::string cond = "000000000000";
            // Race 8 places its condition three bytes into the 12-byte field. Every other race
            // places it first.
            PutText(cond, raceNo == 8 ? 3 : 0, Digits(t.condition, 3));
            PutText(r, 86, cond);
            PutText(r, 98, Digits(distance, 4));
            PutText(r, 102, TrackCode(draw_, t.surface));
            r[104] = t.grade;
            PutText(r, 105, Digits(runners, 2));
            r[582] = '\r';
            r[583] = '\n';

            // A Fisher–Yates shuffle of jockey indexes, so the runners of one race get distinct
            // jockeys. There are 40 jockeys and at most 18 runners.
            std::vector<size_t> jockeyOrder(jockeys_.size());
            for (size_t i = 0; i < jockeyOrder.size(); ++i) jockeyOrder[i] = i;
            for (size_t i = jockeyOrder.size() - 1; i > 0; --i)
                std::swap(jockeyOrder[i], jockeyOrder[size_t(draw_.between(0, int(i)))]);

            for (int f = 1; f <= runners; ++f) {
                Runner h;
                h.name = HorseName(draw_, names);
                h.sex = draw_.pick(std::vector<int>{1, 1, 1, 2, 2, 3});
                h.age = t.classCode == 12 ? 4 : draw_.between(4, 7);
                int base = t.classCode == 12 ? 550 : 570;
                if (h.sex == 2) base -= 20;
                h.weight = t.condition == 999 && t.grade == 'E' ? 500 + 5 * draw_.between(0, 20)   // handicap
                                                                : base;
                // One runner in a hundred gets code 0999, which is not among the KISYU.DAT codes.
                h.jockey = draw_.chance(0.01) ? "0999" : jockeys_[jockeyOrder[size_t(f - 1)]].code;
                double ability = t.ability + draw_.normal(5);
                // Newcomer races give no past runs, maiden races 0 to 5, and other races mostly a
                // full five.
                int history = t.condition == 701 ? 0
                            : t.condition == 703 ? draw_.between(0, 5)
                                                 : (draw_.chance(0.85) ? 5 : draw_.between(2, 4));
                makeHistory(h, day, t, distance, ability, history);

                // Runner slots are 23 bytes from offset 168. The 18th slot starts at 559 and ends
                // before the CR LF at 582.
                size_t at = 168 + 23 * size_t(f - 1);
                int bracket = BracketNumber(runners, f);
                r[at] = char('0' + bracket);
                // The same formula is used in HorseRecord, so a card slot and its horse record
                // share one ID. Race 3, horse 2 gives 90003074.
                PutText(r, at + 1, Digits(90000000 + raceNo * 1000 + f * 37, 8));
                r[at + 9] = char('0' + h.sex);
                r[at + 10] = char('0' + h.age);
                PutText(r, at + 11, Digits(h.weight, 3));
                PutText(r, at + 14, h.jockey);
                r[at + 18] = '0';
                horses << HorseRecord(h, raceNo, f);
            }
            card << r;
        }
    }

    // Spreads runners over 8 brackets, with the later brackets taking one more. With 10 runners,
    // base 1 and first 6: horses 1 to 6 go to brackets 1 to 6, horses 7 and 8 to bracket 7, and
    // horses 9 and 10 to bracket 8.
    static int BracketNumber(int runners, int horse) {
        if (runners <= 8) return horse;
        int base = runners / 8, extra = runners % 8, first = 8 - extra;   // brackets 1..first hold base
        if (horse <= first * base) return (horse - 1) / base + 1;
        return first + (horse - first * base - 1) / (base + 1) + 1;
    }

    static std::string HorseRecord(const Runner& h, int raceNo, int horseNo) {
        std::string r(1825, ' ');
        PutText(r, 0, Digits(90000000 + raceNo * 1000 + horseNo * 37, 8));
        r[8] = '1';
        // The name field is 18 double-byte characters, padded with ideographic spaces as
        // the published files do, so every name fills the same width in the reports.
        std::u16string field = h.name;
        while (field.size() < 18) field += u'　';
        // Eighteen double-byte characters are 36 bytes of Shift_JIS. The cut only trims names
        // longer than the field.
        PutText(r, 9, ToSjis(field).substr(0, 36));
        for (int k = 0; k < 5; ++k) {
            const PastRun& p = h.runs[k];
            if (!p.present) continue;
            // Past runs use five 136-byte blocks starting at 637. Blocks for missing runs stay
            // blank.
            size_t at = 637 + 136 * size_t(k);
            PutText(r, at + 0, Digits(p.code, 2));
            PutText(r, at + 2, p.date.substr(0, 2));
            r[at + 4] = char('0' + p.kai);
            r[at + 5] = char('0' + p.nichi);
            PutText(r, at + 6, Digits(p.raceNo, 2));
            PutText(r, at + 10, p.date.substr(2));
            PutText(r, at + 17, Digits(p.distance, 4));
            PutText(r, at + 21, p.track);
            r[at + 79] = p.irregular;
            PutText(r, at + 80, p.time);
            PutText(r, at + 84, Digits(p.weight, 3));
        }
        r[1823] = '\r';
        r[1824] = '\n';
        return r;
    }
};

}  // namespace

int main(int argc, char** argv) {
    int meetings = 3;
    fs::path out = "sample-out";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A non-numeric value gives 0, which the range check below then rejects.
        if (a == "--meetings" && i + 1 < argc) meetings = std::atoi(argv[++i]);
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else {
            std::fprintf(stderr, "usage: gen_sample [--meetings N] [--out DIR]\n");
            return 2;
        }
    }
    // 600 meetings give weekends -52 to 100, which is 153 weekends of 6 days, or 918 records.
    if (meetings < 1 || meetings > 600) {   // ZENK.DAT holds 1000 meeting days
        std::fprintf(stderr, "gen_sample: --meetings takes 1 to 600\n");
        return 2;
    }
    Generator(meetings).run(out);
    return 0;
}
