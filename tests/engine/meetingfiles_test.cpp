#include "jrdb/meetingfiles.h"

#include <gtest/gtest.h>

#include <map>

#include "input/horserecord.h"
#include "input/racecard.h"
#include "predict/horsefile.h"

#include "input_builders.h"

namespace zenk::jrdb {
namespace {

using testing::Record;
using testing::RecordingHost;
using testing::TempFolder;
using testing::U8;

// Shift_JIS bytes of a name, filled with full-width spaces to `bytes` as JRDB stores it.
std::string Padded(std::u16string_view name, size_t bytes) {
    std::string s = ToSjis(name);
    while (s.size() + 2 <= bytes) s += ToSjis(u"　");
    s.resize(bytes, ' ');
    return s;
}

Program MakeProgram(std::string key, std::string date) {
    Program p;
    p.key.text = std::move(key);
    p.date = std::move(date);
    p.postTime = "1540";
    p.distance = "2000";
    p.surface = "1", p.direction = "2", p.inOut = "1";
    p.kind = "13", p.condition = "16", p.grade = " ";
    p.name = Padded(u"テスト特別", 50);
    p.name9 = Padded(u"テスト特", 18);
    return p;
}

Entry MakeEntry(const Program& p, int no, std::u16string name = u"テストホース") {
    Entry e;
    e.key = p.key;
    e.horseNo = (no < 10 ? "0" : "") + std::to_string(no);
    e.name = Padded(name, 36);
    e.weight = "560";
    e.jockey = "00123";
    e.previous.fill(std::string(16, ' '));
    return e;
}

Result MakeResult(std::string key, std::string resultKey) {
    Result r;
    r.key.text = std::move(key);
    r.resultKey = std::move(resultKey);
    r.date = r.resultKey.substr(8, 8);
    r.distance = "1600", r.surface = "1", r.direction = "1", r.inOut = "2";
    r.irregular = "0", r.time = "1342", r.weight = "550";
    return r;
}

// Results found by their 競走成績キー.
struct ResultStore {
    std::map<std::string, Result, std::less<>> byKey;
    void add(const Result& r) { byKey[r.resultKey] = r; }
    FindResult finder() const {
        return [this](std::string_view key) -> const Result* {
            auto it = byKey.find(key);
            return it == byKey.end() ? nullptr : &it->second;
        };
    }
};

TEST(TrackCode, FromSurfaceDirectionAndCourse) {
    struct Case { std::string surface, direction, inOut, want; };
    for (auto [s, d, io, want] : std::vector<Case>{
             {"1", "3", "1", "10"}, {"1", "3", "2", "10"}, {"1", "2", "1", "11"}, {"1", "2", "2", "12"},
             {"1", "1", "1", "17"}, {"1", "1", "2", "18"}, {"1", "9", "1", "11"}, {"1", "9", "2", "11"},
             {"1", " ", " ", "11"}, {"2", "2", "1", "23"}, {"2", "1", "1", "24"}, {"2", "1", "2", "24"},
             {"2", "3", "3", "29"}, {"2", "9", "9", "23"}, {"3", "1", "1", "51"}, {"3", "2", "2", "51"},
             {" ", " ", " ", "  "}, {"9", "1", "1", "  "}})
        EXPECT_EQ(TrackCode(s, d, io), want) << s << d << io;
}

TEST(CardCodes, ClassConditionAndGrade) {
    struct Code { std::string in, want; };
    for (auto [in, want] : std::vector<Code>{{"11", "11"}, {"12", "12"}, {"13", "13"}, {"14", "14"},
                                             {"20", "18"}, {"99", "00"}, {"  ", "00"}, {"1 ", "00"}})
        EXPECT_EQ(ClassCode(in), want) << in;
    for (auto [in, want] : std::vector<Code>{{"04", "004"}, {"16", "016"}, {"05", "005"}, {"A1", "701"},
                                             {"A2", "702"}, {"A3", "703"}, {"OP", "999"}, {"  ", "000"},
                                             {"OA", "000"}, {"1 ", "000"}, {"a1", "000"}})
        EXPECT_EQ(ConditionCode(in), want) << in;
    struct Grade { std::string in; char want; };
    for (auto [in, want] : std::vector<Grade>{{"1", 'A'}, {"2", 'B'}, {"3", 'C'}, {"4", 'D'}, {"5", 'E'},
                                              {"6", 'L'}, {"7", ' '}, {" ", ' '}, {"0", ' '}, {"", ' '}})
        EXPECT_EQ(GradeLetter(in), want) << "[" << in << "]";
}

TEST(WeekdayCode, SaturdaySundayAndHolidays) {
    struct Case { std::string date; char want; };
    for (auto [date, want] : std::vector<Case>{{"20260103", '1'}, {"20260104", '2'}, {"20260112", '3'},
                                               {"20251124", '3'}, {"19980517", '2'}, {"20240229", '3'},
                                               {"20230229", ' '}, {"        ", ' '}, {"2026013", ' '}})
        EXPECT_EQ(WeekdayCode(date), want) << date;
}

TEST(IrregularCode, JrdbToTheRunsCodes) {
    struct Case { std::string in; char want; };
    for (auto [in, want] : std::vector<Case>{{"0", '0'}, {"1", '1'}, {"2", '2'}, {"3", '4'}, {"4", '5'},
                                             {"5", '7'}, {"6", '6'}, {"7", ' '}, {" ", ' '}, {"", ' '}})
        EXPECT_EQ(IrregularCode(in), want) << "[" << in << "]";
}

TEST(JockeyCode, DropsTheSecondDigitAndNotesAnOddOne) {
    struct Case { std::string in, want; bool unusual; };
    for (auto [in, want, unusual] : std::vector<Case>{{"00234", "0234", false}, {"10567", "1567", false},
                                                      {"11567", "1567", true}, {"0A001", "0001", true},
                                                      {"     ", "    ", false}, {"001", "01  ", false}}) {
        EXPECT_EQ(JockeyCode(in), want) << in;
        EXPECT_EQ(IsUnusualJockeyCode(in), unusual) << in;
    }

    // Two jockeys whose last four digits agree keep codes of their own.
    EXPECT_NE(JockeyCode("00234"), JockeyCode("10234"));

    Program p = MakeProgram("06261511", "20260103");
    std::vector<Entry> entries{MakeEntry(p, 1), MakeEntry(p, 2)};
    entries[1].jockey = "00512";
    MeetingFiles plain = BuildMeetingFiles({{p, entries}}, {});
    EXPECT_TRUE(plain.ok());
    EXPECT_TRUE(plain.notes.empty());

    entries[0].jockey = entries[1].jockey = "15123";   // one note a code, however many rides
    MeetingFiles odd = BuildMeetingFiles({{p, entries}}, {});
    ASSERT_TRUE(odd.ok()) << U8(odd.error);
    ASSERT_EQ(odd.notes.size(), 1u);
    EXPECT_NE(odd.notes[0].find(u"15123"), std::u16string::npos) << U8(odd.notes[0]);
    EXPECT_NE(odd.notes[0].find(u"中山 11R"), std::u16string::npos) << U8(odd.notes[0]);
    EXPECT_EQ(odd.raceCard.substr(168 + 23 + 14, 4), "1123");
}

TEST(ArchiveKey, DateAndLastDigitOfTheRacecourse) {
    struct Case { std::string date, place, want; };
    for (auto [date, place, want] : std::vector<Case>{{"20260103", "06", "2601036"}, {"20260103", "10", "2601030"},
                                                      {"19980517", "05", "9805175"}, {"20001231", "01", "0012311"}})
        EXPECT_EQ(ArchiveKey(date, place), want) << date << " " << place;
}

TEST(CardRaceName, TrimsBothSpacesAndFillsWithHalfWidth) {
    struct Case { std::string name, name9, want; };
    const std::string fullSpace = ToSjis(u"　");
    const std::string wideA = ToSjis(u"ａ");   // its second byte is the first of a full-width space
    const std::string longName = ToSjis(u"アイウエオカキクケコサシスセソタチツテトナニヌネノハ");   // 52 bytes
    const std::vector<Case> cases{
        {Padded(u"有馬記念", 50), Padded(u"有馬記念", 18), ToSjis(u"有馬記念")},
        {ToSjis(u"有馬記念") + "  " + fullSpace + " ", "", ToSjis(u"有馬記念")},
        {std::string(50, ' '), Padded(u"３歳未勝利", 18), ToSjis(u"３歳未勝利")},
        {Padded(u"", 50), Padded(u"３歳未勝利", 18), ToSjis(u"３歳未勝利")},
        {std::string(50, ' '), std::string(18, ' '), ""},
        {ToSjis(u"Ｓ") + wideA + "@", "", ToSjis(u"Ｓ") + wideA + "@"},
        {longName + longName, "", (longName + longName).substr(0, 60)},
        {longName + "X" + longName, "", (longName + "X" + longName).substr(0, 59)},
    };
    for (const Case& c : cases) {
        std::string want = c.want;
        want.resize(60, ' ');
        EXPECT_EQ(CardRaceName(c.name, c.name9), want) << U8(FromSjis(c.name));
    }
}

TEST(RaceCardRecord, EveryFieldAtItsOffset) {
    Program p = MakeProgram("10260A11", "20260222");   // 小倉, 日目 "A" kept as JRDB writes it
    p.postTime = "1525", p.distance = "1200", p.surface = "2", p.direction = "1", p.inOut = "1";
    p.kind = "20", p.condition = "OP", p.grade = "3";
    std::vector<Entry> entries{MakeEntry(p, 1), MakeEntry(p, 2), MakeEntry(p, 3)};
    entries[0].weight = "570", entries[0].jockey = "00001";
    entries[1].weight = "545", entries[1].jockey = "10012";
    entries[2].weight = "600", entries[2].jockey = "     ";

    Record want(584);
    want.put(0, "10").put(2, "26").put(4, "0").put(5, "A").put(6, "11").put(8, "0222").put(12, "2");
    want.put(13, "1525").putSjis(17, u"テスト特別").put(80, "18").put(86, "999000000000");
    want.put(98, "1200").put(102, "24").put(104, "C").put(105, "03");
    want.put(168 + 11, "570").put(168 + 14, "0001");
    want.put(168 + 23 + 11, "545").put(168 + 23 + 14, "1012");
    want.put(168 + 46 + 11, "600");
    const std::string got = RaceCardRecord(p, entries);
    ASSERT_EQ(got.size(), 584u);
    for (size_t i = 0; i < 584; ++i) EXPECT_EQ(got[i], want.bytes[i]) << "offset " << i;
}

TEST(HorseRecord, NameAndPastRunBlocksAtTheirOffsets) {
    Program p = MakeProgram("06261511", "20260103");
    Entry e = MakeEntry(p, 4, u"アイウエオカキクケコサシスセソタチツ");   // 18 characters: the whole field
    ResultStore store;
    Result jra = MakeResult("05254807", "2021100120251123");
    jra.irregular = "3";
    Result abroad = MakeResult("44251aA2", "2021100120251001");   // another organiser's course
    abroad.distance = "800 ", abroad.surface = "2", abroad.direction = "2", abroad.inOut = "1";
    abroad.time = "0498", abroad.weight = "560";
    store.add(jra);
    store.add(abroad);
    e.previous[0] = jra.resultKey;
    e.previous[1] = abroad.resultKey;
    e.previous[2] = "2021100120250101";   // no such result
    // previous[3] and [4] blank

    Record want(1825);
    want.put(9, e.name);
    want.put(637, "05").put(637 + 2, "25").put(637 + 6, "07").put(637 + 10, "1123").put(637 + 17, "1600");
    want.put(637 + 21, "18").put(637 + 79, "4").put(637 + 80, "1342").put(637 + 84, "550");
    const size_t b2 = 637 + 136;
    want.put(b2, "44").put(b2 + 2, "25").put(b2 + 6, "A2").put(b2 + 10, "1001").put(b2 + 17, "800 ");
    want.put(b2 + 21, "23").put(b2 + 79, "0").put(b2 + 80, "0498").put(b2 + 84, "560");
    const std::string got = HorseRecord(e, store.finder());
    ASSERT_EQ(got.size(), 1825u);
    for (size_t i = 0; i < 1825; ++i) EXPECT_EQ(got[i], want.bytes[i]) << "offset " << i;

    EXPECT_EQ(PastRunBlock(nullptr), std::string(136, ' '));
    // Without a way to look results up, every block is blank.
    EXPECT_EQ(HorseRecord(e, {}).substr(637), std::string(1825 - 637, ' '));
}

// What the run takes from the written files, read with its own readers from a folder.
TEST(BuildMeetingFiles, TheRunReadsWhatTheMappingMeant) {
    ResultStore store;
    Result turfRun = MakeResult("09253412", "2021100120251214");
    turfRun.distance = "1800", turfRun.surface = "1", turfRun.direction = "1", turfRun.inOut = "2";
    turfRun.irregular = "0", turfRun.time = "1472", turfRun.weight = "555";
    Result dirtRun = MakeResult("44251aA2", "2021100120251001");
    dirtRun.distance = "800 ", dirtRun.surface = "2", dirtRun.direction = "1", dirtRun.inOut = "1";
    dirtRun.irregular = "5", dirtRun.time = "0498", dirtRun.weight = "570";
    Result jumpRun = MakeResult("10251205", "2021100120250201");
    jumpRun.distance = "3390", jumpRun.surface = "3", jumpRun.irregular = "3", jumpRun.time = "3385";
    store.add(turfRun), store.add(dirtRun), store.add(jumpRun);

    Program r1 = MakeProgram("06261501", "20260112");   // a holiday Monday
    r1.name = std::string(50, ' ');
    r1.name9 = Padded(u"３歳未勝利", 18);
    r1.kind = "12", r1.condition = "A3", r1.distance = "1200", r1.surface = "2", r1.direction = "1";
    Program r2 = MakeProgram("06261502", "20260112");
    r2.name = Padded(u"若駒ステークス", 50);
    r2.kind = "12", r2.condition = "OP", r2.grade = "6", r2.distance = "2000";
    r2.surface = "1", r2.direction = "1", r2.inOut = "2";

    std::vector<Entry> e1{MakeEntry(r1, 2, u"ニバンメ"), MakeEntry(r1, 1, u"イチバン")};   // out of order
    e1[0].weight = "540", e1[0].jockey = "00111";
    e1[1].weight = "565", e1[1].jockey = "00222";
    e1[1].previous[0] = turfRun.resultKey;
    e1[1].previous[1] = dirtRun.resultKey;
    e1[1].previous[2] = "2021100119990101";   // not stored
    e1[1].previous[4] = jumpRun.resultKey;
    std::vector<Entry> e2{MakeEntry(r2, 1, u"サンバンメ")};
    // Races handed over in a different order than their numbers.
    MeetingFiles files = BuildMeetingFiles({{r2, e2}, {r1, e1}}, store.finder());
    ASSERT_TRUE(files.ok()) << U8(files.error);
    EXPECT_TRUE(files.notes.empty());
    EXPECT_EQ(ArchiveKey(r1.date, r1.key.place()), "2601126");

    TempFolder dir;
    dir.write("JRA#DEN1.DAT", files.raceCard);
    dir.write("JRA#UMAJ.DAT", files.horseFile);
    RaceArray races;
    RaceDayArray days;
    ReadResult card = ReadRaceCard(races, dir.path(), "JRA#DEN1.DAT", days);
    ASSERT_TRUE(card.ok()) << U8(card.error);
    ASSERT_EQ(card.count, 2);

    const Race& a = races(1);
    EXPECT_EQ(a.raceNo, 1);
    EXPECT_EQ(a.horseCount, 2);
    EXPECT_EQ(a.startTime, u"1540");
    EXPECT_EQ(a.raceName, u"３歳未勝利     ");
    EXPECT_EQ(a.classCode, 12);
    EXPECT_EQ(a.distance, u"1200");
    EXPECT_EQ(a.courseText, kDirtCourse);
    EXPECT_EQ(a.conditionText, u"   未勝利 ");
    EXPECT_EQ(a.gradeText, u"　　");
    EXPECT_EQ(a.weight(1), 56.5f);
    EXPECT_EQ(a.weight(2), 54.0f);
    EXPECT_EQ(a.jockeyCode(1), u"0222");
    EXPECT_EQ(a.jockeyCode(2), u"0111");

    const Race& b = races(2);
    EXPECT_EQ(b.raceNo, 2);
    EXPECT_EQ(b.horseCount, 1);
    EXPECT_EQ(b.raceName, u"若駒ステークス   ");
    EXPECT_EQ(b.courseText, kTurfCourse);
    EXPECT_EQ(b.conditionText, u" オープン ");
    EXPECT_EQ(b.highTurfFlag, u"1");
    EXPECT_EQ(b.gradeText, u"　　");   // a listed race has no text of its own on the card

    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(days(i).place, 6) << i;
        EXPECT_EQ(days(i).raceDate, u"260112") << i;
        EXPECT_EQ(days(i).kai, u"1") << i;
        EXPECT_EQ(days(i).nichi, u"5") << i;
        EXPECT_EQ(days(i).weekday, 3) << i;
    }

    RecordingHost host;
    HorseArray horses;
    ReadResult first = ReadHorses(horses, dir.path(), "JRA#UMAJ.DAT", 1, races, {}, host);
    ASSERT_TRUE(first.ok()) << U8(first.error);
    ASSERT_EQ(first.count, 2);
    const Horse& h = horses(1);
    EXPECT_EQ(h.name, u"イチバン　　　　　");
    EXPECT_EQ(horses(2).name, u"ニバンメ　　　　　");

    EXPECT_EQ(h.runPlace(1), u"09");
    EXPECT_EQ(h.runDate(1), u"251214");
    EXPECT_EQ(h.runRaceNo(1), 12);
    EXPECT_EQ(h.runDistance(1), u"1800");
    EXPECT_EQ(h.runSurface(1), u"0");
    EXPECT_EQ(h.runIrregular(1), u"0");
    EXPECT_EQ(h.runTime(1), 1072.0f);
    EXPECT_EQ(h.runWeight(1), 55.5f);

    EXPECT_EQ(h.runPlace(2), u"44");
    EXPECT_EQ(h.runDate(2), u"251001");
    EXPECT_EQ(h.runRaceNo(2), 0);   // "A2" reads as no number
    EXPECT_EQ(h.runDistance(2), u"800 ");
    EXPECT_EQ(h.runSurface(2), u"1");
    EXPECT_EQ(h.runIrregular(2), u"7");
    EXPECT_EQ(h.runTime(2), 498.0f);
    EXPECT_EQ(h.runWeight(2), 57.0f);

    for (int k : {3, 4}) {
        EXPECT_EQ(h.runPlace(k), u"  ") << k;
        EXPECT_EQ(h.runDate(k), u"      ") << k;
        EXPECT_EQ(h.runSurface(k), u"-") << k;
        EXPECT_EQ(h.runIrregular(k), u" ") << k;
        EXPECT_EQ(h.runTime(k), 0.0f) << k;
    }

    EXPECT_EQ(h.runPlace(5), u"10");
    EXPECT_EQ(h.runDate(5), u"250201");
    EXPECT_EQ(h.runDistance(5), u"3390");
    EXPECT_EQ(h.runSurface(5), u"5");
    EXPECT_EQ(h.runIrregular(5), u"4");
    EXPECT_EQ(h.runTime(5), 2185.0f);

    HorseArray second;
    ReadResult next = ReadHorses(second, dir.path(), "JRA#UMAJ.DAT", 2, races, {}, host);
    ASSERT_TRUE(next.ok()) << U8(next.error);
    EXPECT_EQ(second(1).name, u"サンバンメ　　　　");
    EXPECT_EQ(second(1).runPlace(1), u"  ");
}

TEST(BuildMeetingFiles, RefusesAMeetingTheRunCouldNotRead) {
    const Program p = MakeProgram("05264311", "20260222");
    auto runners = [&](int n) {
        std::vector<Entry> v;
        for (int i = 1; i <= n; ++i) v.push_back(MakeEntry(p, i));
        return v;
    };
    auto race = [&](int no) {
        Program q = p;
        q.key.text = "052643" + std::string(no < 10 ? "0" : "") + std::to_string(no);
        return MeetingRace{q, {MakeEntry(q, 1)}};
    };
    struct Case { std::string what; std::vector<MeetingRace> races; std::u16string names; };
    std::vector<Case> cases;
    cases.push_back({"19 runners", {{p, runners(19)}}, u"東京 11R"});
    {
        auto v = runners(3);
        v[2].horseNo = "19";
        cases.push_back({"horse number 19", {{p, v}}, u"東京 11R"});
        v[2].horseNo = "  ";
        cases.push_back({"blank horse number", {{p, v}}, u"東京 11R"});
        v[2].horseNo = "02";
        cases.push_back({"horse number twice", {{p, v}}, u"東京 11R"});
        v[2].horseNo = "04";
        cases.push_back({"horse number 3 missing", {{p, v}}, u"東京 11R"});
    }
    {
        auto v = runners(2);
        v[1].key.text = "05264312";
        cases.push_back({"runner of another race", {{p, v}}, u"東京 11R"});
    }
    cases.push_back({"race number twice", {race(1), race(2), race(2)}, u"東京 02R"});
    {
        std::vector<MeetingRace> v;
        for (int i = 1; i <= 14; ++i) v.push_back(race(i));
        cases.push_back({"14 races", v, u"東京 20260222"});
    }
    {
        std::vector<MeetingRace> v{race(1), race(2)};
        v[1].program.date = "20260223";
        for (Entry& e : v[1].entries) e.key = v[1].program.key;
        cases.push_back({"another day", v, u"東京 02R"});
    }
    for (const Case& c : cases) {
        MeetingFiles files = BuildMeetingFiles(c.races, {});
        EXPECT_FALSE(files.ok()) << c.what;
        EXPECT_NE(files.error.find(c.names), std::u16string::npos) << c.what << ": " << U8(files.error);
        EXPECT_TRUE(files.raceCard.empty() && files.horseFile.empty()) << c.what;
    }

    // The limits themselves are fine: 13 races, 18 runners.
    std::vector<MeetingRace> full;
    for (int i = 1; i <= 13; ++i) full.push_back(race(i));
    full[12].entries = runners(18);
    for (Entry& e : full[12].entries) e.key = full[12].program.key;
    MeetingFiles ok = BuildMeetingFiles(full, {});
    EXPECT_TRUE(ok.ok()) << U8(ok.error);
    EXPECT_EQ(ok.raceCard.size(), 13 * kRaceCardRecordSize);
    EXPECT_EQ(ok.horseFile.size(), 30 * kHorseRecordSize);
}

}  // namespace
}  // namespace zenk::jrdb
