#include "jrdb/parse.h"

#include <string>

#include "jrdb/layout.h"
#include "text/numbers.h"
#include "text/sjis.h"

namespace zenk::jrdb {

namespace {

namespace L = layout;

std::string Take(L::Field f, std::string_view record) { return std::string(f.of(record)); }

[[noreturn]] void Bad(std::u16string_view what, std::u16string_view problem, std::string_view bytes) {
    throw FormatError(0, std::u16string(what) + std::u16string(problem) + u": \"" + FromSjis(bytes) + u"\"");
}

void CheckLength(std::string_view record, int length) {
    if (record.size() != std::size_t(length)) {
        std::string found = std::to_string(record.size()), want = std::to_string(length);
        throw FormatError(0, u"レコード長が " + std::u16string(found.begin(), found.end()) + u" バイトです（" +
                                 std::u16string(want.begin(), want.end()) + u" バイトのはずです）");
    }
}

int Number(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

// A two-digit number within [lo, hi], named in the message by what.
void CheckRange(std::string_view field, int lo, int hi, std::u16string_view what, std::u16string_view range) {
    if (!AllDigits(field)) Bad(what, u"が数字ではありません", field);
    int n = Number(field);
    if (n < lo || n > hi) Bad(what, std::u16string(u"が ") + std::u16string(range) + u" ではありません", field);
}

// 場 年 回 日 (the meeting key) of the day's own races: a JRA racecourse, a two-digit
// year, 回 a digit, 日 JRDB's hexadecimal day (1-9, then a-f; the documents write the
// letters in lower case, upper case is taken too).
void CheckMeetingKey(std::string_view record) {
    CheckRange(L::kPlace.of(record), 1, 10, u"場コード", u"01～10");
    if (!AllDigits(L::kYear.of(record))) Bad(u"年", u"が数字ではありません", L::kYear.of(record));
    std::string_view kai = L::kKai.of(record);
    if (kai[0] < '1' || kai[0] > '9') Bad(u"回", u"が 1～9 ではありません", kai);
    std::string_view nichi = L::kNichi.of(record);
    char d = nichi[0];
    bool hex = (d >= '1' && d <= '9') || (d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F');
    if (!hex) Bad(u"日", u"が 1～9, a～f ではありません", nichi);
}

void CheckRaceKey(std::string_view record) {
    CheckMeetingKey(record);
    CheckRange(L::kRace.of(record), 1, 12, u"R", u"01～12");
}

// yyyymmdd, a day of the Gregorian calendar.
void CheckDate(std::string_view date) {
    if (!AllDigits(date)) Bad(u"年月日", u"が日付ではありません", date);
    int y = Number(date.substr(0, 4)), m = Number(date.substr(4, 2)), d = Number(date.substr(6, 2));
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        Bad(u"年月日", u"が日付ではありません", date);
}

RaceKey KeyOf(std::string_view record) { return RaceKey{Take(L::kRaceKey, record)}; }

}  // namespace

Program ReadProgram(std::string_view record) {
    namespace B = L::bac;
    CheckLength(record, B::kLength);
    CheckRaceKey(record);
    CheckDate(B::kDate.of(record));
    if (!AllDigits(B::kDistance.of(record))) Bad(u"距離", u"が数字ではありません", B::kDistance.of(record));
    Program p;
    p.raw = std::string(record);
    p.key = KeyOf(record);
    p.date = Take(B::kDate, record);
    p.postTime = Take(B::kPostTime, record);
    p.distance = Take(B::kDistance, record);
    p.surface = Take(B::kSurface, record);
    p.direction = Take(B::kDirection, record);
    p.inOut = Take(B::kInOut, record);
    p.kind = Take(B::kKind, record);
    p.condition = Take(B::kCondition, record);
    p.grade = Take(B::kGrade, record);
    p.name = Take(B::kName, record);
    p.name9 = Take(B::kName9, record);
    return p;
}

Entry ReadEntry(std::string_view record) {
    namespace K = L::kyi;
    CheckLength(record, K::kLength);
    CheckRaceKey(record);
    CheckRange(K::kHorseNo.of(record), 1, 18, u"馬番", u"01～18");
    Entry e;
    e.raw = std::string(record);
    e.key = KeyOf(record);
    e.horseNo = Take(K::kHorseNo, record);
    e.pedigree = Take(K::kPedigree, record);
    e.name = Take(K::kName, record);
    e.weight = Take(K::kWeight, record);
    e.jockey = Take(K::kJockey, record);
    for (int k = 1; k <= K::kPreviousCount; ++k) e.previous[std::size_t(k - 1)] = Take(K::Previous(k), record);
    return e;
}

Result ReadResult(std::string_view record) {
    namespace S = L::sed;
    CheckLength(record, S::kLength);
    Result r;
    r.raw = std::string(record);
    r.key = KeyOf(record);
    r.horseNo = Take(S::kHorseNo, record);
    r.resultKey = Take(S::kResultKey, record);
    r.date = Take(S::kDate, record);
    r.distance = Take(S::kDistance, record);
    r.surface = Take(S::kSurface, record);
    r.direction = Take(S::kDirection, record);
    r.inOut = Take(S::kInOut, record);
    r.kind = Take(S::kKind, record);
    r.condition = Take(S::kCondition, record);
    r.grade = Take(S::kGrade, record);
    r.finish = Take(S::kFinish, record);
    r.irregular = Take(S::kIrregular, record);
    r.time = Take(S::kTime, record);
    r.weight = Take(S::kWeight, record);
    r.odds = Take(S::kOdds, record);
    r.popularity = Take(S::kPopularity, record);
    r.trackBias = Take(S::kTrackBias, record);
    return r;
}

MeetingDay ReadMeetingDay(std::string_view record) {
    namespace K = L::kab;
    CheckLength(record, K::kLength);
    CheckMeetingKey(record);
    CheckDate(K::kDate.of(record));
    MeetingDay m;
    m.raw = std::string(record);
    m.key = Take(K::kKey, record);
    m.date = Take(K::kDate, record);
    m.turfBias = Take(K::kTurfBias, record);
    m.dirtBias = Take(K::kDirtBias, record);
    return m;
}

Jockey ReadJockey(std::string_view record) {
    namespace K = L::kza;
    CheckLength(record, K::kLength);
    Jockey j;
    j.raw = std::string(record);
    j.code = Take(K::kCode, record);
    j.name = Take(K::kName, record);
    j.shortName = Take(K::kShortName, record);
    return j;
}

Payout ReadPayout(std::string_view record) {
    CheckLength(record, L::hjc::kLength);
    Payout p;
    p.raw = std::string(record);
    p.key = KeyOf(record);
    return p;
}

bool IsWinner(const Result& result) {
    std::string_view finish = result.finish;
    while (!finish.empty() && finish.front() == ' ') finish.remove_prefix(1);
    return AllDigits(finish) && Val(finish) == 1;
}

}  // namespace zenk::jrdb
