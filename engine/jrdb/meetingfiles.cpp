#include "jrdb/meetingfiles.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <set>

#include "base/racecourse.h"
#include "input/cardlayout.h"
#include "input/horserecord.h"
#include "input/racecard.h"
#include "input/records.h"
#include "text/numbers.h"
#include "text/sjis.h"

namespace zenk::jrdb {
namespace {

// Writes `text` into `record` at `offset`, cut or space-filled to `length` bytes.
void Put(std::string& record, size_t offset, std::string_view text, size_t length) {
    const size_t n = std::min(text.size(), length);
    record.replace(offset, n, text.substr(0, n));
    std::fill_n(record.begin() + std::ptrdiff_t(offset + n), length - n, ' ');
}
void Put(std::string& record, CardField field, std::string_view text) { Put(record, field.offset, text, field.length); }
void Put(std::string& record, CardField field, char c) { Put(record, field, std::string_view(&c, 1)); }

std::string_view Sub(std::string_view s, size_t pos, size_t n) {
    return pos >= s.size() ? std::string_view() : s.substr(pos, n);
}


// A Shift_JIS lead byte: the first of a double-byte character.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A field's bytes in a message, whatever they hold.
std::u16string Ascii(std::string_view s) { return FromSjis(s); }

// How messages name a meeting and a race: racecourse and date ("中山 20260103"), and the
// race number between them ("中山 11R（20260103）").
std::u16string PlaceLabel(const Program& p) {
    std::u16string place = PlaceName(CInt(Val(p.key.place())));
    return place.empty() ? Ascii(p.key.place()) : place;
}
std::u16string MeetingLabel(const Program& p) { return PlaceLabel(p) + u" " + Ascii(p.date); }
std::u16string RaceLabel(const Program& p) {
    return PlaceLabel(p) + u" " + Ascii(p.key.race()) + u"R（" + Ascii(p.date) + u"）";
}

int HorseNumber(const Entry& e) {
    const std::string_view no = e.horseNo;
    if (no.empty() || no.size() > 2 || !std::all_of(no.begin(), no.end(), [](char c) { return IsDigit(c) || c == ' '; }))
        return 0;
    return CInt(Val(no));
}

// The race's runners by 馬番, or the reason the card could not show them: the card keeps
// a runner's weight and jockey in entry 馬番 and the horse file its record at position
// 馬番, so the numbers must be exactly 1..n.
std::u16string SortedRunners(const Program& p, const std::vector<Entry>& entries, std::vector<const Entry*>& out) {
    const std::u16string race = RaceLabel(p);
    if (entries.size() > size_t(kMaxRunners))
        return race + u" の出走馬が多すぎます（" + Str(long(entries.size())) + u"頭、上限 " + Str(kMaxRunners) + u"頭）";
    std::array<const Entry*, kMaxRunners + 1> byNumber{};
    for (const Entry& e : entries) {
        if (e.key.text != p.key.text)
            return race + u" の出走馬に別のレースの馬があります（" + Ascii(e.key.text) + u"）";
        const int no = HorseNumber(e);
        if (no < 1 || no > kMaxRunners)
            return race + u" の馬番が正しくありません（" + Ascii(e.horseNo) + u"）";
        if (byNumber[size_t(no)])
            return race + u" の馬番 " + Str(no) + u" が重複しています";
        byNumber[size_t(no)] = &e;
    }
    out.clear();
    for (size_t no = 1; no <= entries.size(); ++no) {
        if (!byNumber[no]) return race + u" の馬番 " + Str(long(no)) + u" の馬がありません";
        out.push_back(byNumber[no]);
    }
    return {};
}

}  // namespace

std::string TrackCode(std::string_view surface, std::string_view direction, std::string_view inOut) {
    const bool outer = inOut == "2";
    if (surface == "1") {
        if (direction == "3") return "10";
        if (direction == "1") return outer ? "18" : "17";
        return outer && direction == "2" ? "12" : "11";
    }
    if (surface == "2") {
        if (direction == "3") return "29";
        return direction == "1" ? "24" : "23";
    }
    if (surface == "3") return "51";
    return "  ";
}

std::string ClassCode(std::string_view kind) {
    if (kind == "11" || kind == "12" || kind == "13" || kind == "14") return std::string(kind);
    return kind == "20" ? "18" : "00";
}

std::string ConditionCode(std::string_view c) {
    if (c.size() == 2 && IsDigit(c[0]) && IsDigit(c[1])) return "0" + std::string(c);
    if (c == "A1") return "701";
    if (c == "A2") return "702";
    if (c == "A3") return "703";
    if (c == "OP") return "999";
    return "000";
}

char GradeLetter(std::string_view grade) {
    if (grade.size() != 1) return ' ';
    if (grade[0] >= '1' && grade[0] <= '5') return char('A' + (grade[0] - '1'));
    return grade[0] == '6' ? 'L' : ' ';
}

char WeekdayCode(std::string_view d) {
    if (d.size() != 8 || !std::all_of(d.begin(), d.end(), IsDigit)) return ' ';
    using namespace std::chrono;
    const year_month_day date{year(int(Val(d.substr(0, 4)))), month(unsigned(Val(d.substr(4, 2)))),
                              day(unsigned(Val(d.substr(6, 2))))};
    if (!date.ok()) return ' ';
    const weekday w{sys_days(date)};
    if (w == Saturday) return '1';
    if (w == Sunday) return '2';
    return '3';
}

char IrregularCode(std::string_view c) {
    static constexpr char kCodes[] = {'0', '1', '2', '4', '5', '7', '6'};
    if (c.size() != 1 || c[0] < '0' || c[0] > '6') return ' ';
    return kCodes[c[0] - '0'];
}

std::string JockeyCode(std::string_view c) {
    std::string code(c.substr(0, 5));
    code.resize(5, ' ');
    return code.substr(0, 1) + code.substr(2, 3);
}

bool IsUnusualJockeyCode(std::string_view c) {
    const bool blank = std::all_of(c.begin(), c.end(), [](char ch) { return ch == ' '; });
    return !blank && (c.size() < 2 || c[1] != '0');
}

std::string CardRaceName(std::string_view name, std::string_view name9) {
    // The end of `s` without its trailing spaces, walking whole characters so that the
    // second byte of a double-byte character is never taken for a space.
    auto trimmedEnd = [](std::string_view s) {
        size_t end = 0;
        for (size_t i = 0; i < s.size();) {
            const bool wide = IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size();
            const size_t n = wide ? 2 : 1;
            const bool space = wide ? (s[i] == '\x81' && s[i + 1] == '\x40') : s[i] == ' ';
            i += n;
            if (!space) end = i;
        }
        return end;
    };
    std::string_view chosen = trimmedEnd(name) > 0 ? name : name9;
    chosen = chosen.substr(0, trimmedEnd(chosen));
    // Cut to the field before a character it would split.
    size_t cut = 0;
    for (size_t i = 0; i < chosen.size();) {
        const size_t n = IsLeadByte(static_cast<unsigned char>(chosen[i])) && i + 1 < chosen.size() ? 2 : 1;
        if (i + n > cardfield::kName.length) break;
        i += n;
        cut = i;
    }
    std::string out(chosen.substr(0, cut));
    out.resize(cardfield::kName.length, ' ');
    return out;
}

std::string ArchiveKey(std::string_view yyyymmdd, std::string_view place) {
    std::string key(Sub(yyyymmdd, 2, 6));
    key.resize(6, ' ');
    key += place.empty() ? ' ' : place.back();
    return key;
}

namespace {

std::string CardRecord(const Program& p, const std::vector<const Entry*>& entries) {
    using namespace cardfield;
    std::string r(kRaceCardRecordSize, ' ');
    Put(r, kPlace, p.key.place());
    Put(r, kYear, p.key.year());
    Put(r, kKai, p.key.kai());
    Put(r, kNichi, p.key.nichi());
    Put(r, kRaceNo, p.key.race());
    Put(r, kMonthDay, Sub(p.date, 4, 4));
    Put(r, kWeekday, WeekdayCode(p.date));
    Put(r, kStartTime, p.postTime);
    Put(r, kName, CardRaceName(p.name, p.name9));
    Put(r, kClass, ClassCode(p.kind));
    Put(r, kCondition, ConditionCode(p.condition));
    for (size_t e = 1; e < size_t(kConditionCount); ++e)
        Put(r, kCondition.offset + kCondition.length * e, "000", kCondition.length);
    Put(r, kDistance, p.distance);
    Put(r, kTrack, TrackCode(p.surface, p.direction, p.inOut));
    Put(r, kGrade, GradeLetter(p.grade));
    const size_t runners = std::min(entries.size(), size_t(kMaxRunners));
    Put(r, kRunners, std::string(1, char('0' + runners / 10)) + char('0' + runners % 10));
    for (size_t f = 0; f < runners; ++f) {
        const size_t entry = kEntries + kRunnerEntrySize * f;
        Put(r, entry + kEntryWeight.offset, entries[f]->weight, kEntryWeight.length);
        Put(r, entry + kEntryJockey.offset, JockeyCode(entries[f]->jockey), kEntryJockey.length);
    }
    return r;
}

}  // namespace

std::string RaceCardRecord(const Program& program, const std::vector<Entry>& entries) {
    std::vector<const Entry*> runners;
    for (const Entry& e : entries) runners.push_back(&e);
    return CardRecord(program, runners);
}

std::string PastRunBlock(const Result* result) {
    using namespace horsefield;
    std::string b(kPastRunSize, ' ');
    if (!result) return b;
    const Result& s = *result;
    Put(b, kRunPlace, s.key.place());
    Put(b, kRunYear, s.key.year());
    Put(b, kRunRaceNo, s.key.race());
    Put(b, kRunMonthDay, Sub(s.date, 4, 4));
    Put(b, kRunDistance, s.distance);
    Put(b, kRunTrack, TrackCode(s.surface, s.direction, s.inOut));
    Put(b, kRunIrregular, IrregularCode(s.irregular));
    Put(b, kRunTime, s.time);
    Put(b, kRunWeight, s.weight);
    return b;
}

std::string HorseRecord(const Entry& entry, const FindResult& findResult) {
    std::string r(kHorseRecordSize, ' ');
    Put(r, horsefield::kName, entry.name);
    for (size_t k = 0; k < size_t(kPastRunCount); ++k) {
        const std::string& key = entry.previous[k];
        const bool blank = std::all_of(key.begin(), key.end(), [](char c) { return c == ' '; });
        const Result* run = blank || !findResult ? nullptr : findResult(key);
        Put(r, kPastRunOffset + kPastRunSize * k, PastRunBlock(run), kPastRunSize);
    }
    return r;
}

MeetingFiles BuildMeetingFiles(const std::vector<MeetingRace>& races, const FindResult& findResult) {
    MeetingFiles files;
    if (races.empty()) return files;
    if (races.size() > size_t(kMaxRaces)) {
        files.error = MeetingLabel(races.front().program) + u" のレース数が多すぎます（" + Str(long(races.size())) + u"レース、上限 " + Str(kMaxRaces) +
                      u"レース）";
        return files;
    }

    // Races in race-number order; one card holds one racecourse's day.
    std::vector<const MeetingRace*> order;
    for (const MeetingRace& r : races) order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const MeetingRace* a, const MeetingRace* b) {
        return Val(a->program.key.race()) < Val(b->program.key.race());
    });
    const Program& first = order.front()->program;
    for (size_t i = 0; i < order.size(); ++i) {
        const Program& p = order[i]->program;
        if (p.date != first.date || p.key.place() != first.key.place()) {
            files.error = RaceLabel(p) + u" は " + RaceLabel(first) + u" と別の開催日のレースです";
            return files;
        }
        if (i > 0 && Val(p.key.race()) == Val(order[i - 1]->program.key.race())) {
            files.error = RaceLabel(p) + u" のレース番号が重複しています";
            return files;
        }
    }

    std::string card, horses;
    card.reserve(order.size() * kRaceCardRecordSize);
    std::vector<const Entry*> runners;
    std::set<std::string> oddCodes;
    for (const MeetingRace* race : order) {
        const Program& p = race->program;
        if (std::u16string error = SortedRunners(p, race->entries, runners); !error.empty()) {
            files.error = error;
            return files;
        }
        for (const Entry* e : runners) {
            // Once a code: a jockey rides many races of a day.
            if (IsUnusualJockeyCode(e->jockey) && oddCodes.insert(e->jockey).second)
                files.notes.push_back(u"騎手コード " + Ascii(e->jockey) + u" は2桁目が 0 ではありません（" +
                                      Ascii(JockeyCode(e->jockey)) + u" として書きます。" + RaceLabel(p) + u" " +
                                      Ascii(e->horseNo) + u"番ほか）");
            horses += HorseRecord(*e, findResult);
        }
        card += CardRecord(p, runners);
    }
    files.raceCard = std::move(card);
    files.horseFile = std::move(horses);
    return files;
}

}  // namespace zenk::jrdb
