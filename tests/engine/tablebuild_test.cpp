/*
 * Checks that the table builders write bytes the run's loaders read back correctly. The day
 * track-bias table, the standard-time table and the jockey table are each covered. Each test
 * builds bytes from small inputs, writes them into a temporary folder, loads them with the real
 * loader and queries them through the lookup functions. Loaded keeps the folder, host, arrays and
 * counts together, and a table shows only what has been loaded through LoadKijunBytes or
 * LoadZenkBytes, since tables() is cut to those counts.
 */
#include "jrdb/meetingfiles.h"
#include "jrdb/tablebuild.h"

#include <gtest/gtest.h>

#include "folder/names.h"
#include "input/tableindex.h"
#include "input/tables.h"
#include "predict/rating.h"
#include "input_builders.h"

namespace zenk::jrdb {
namespace {

using testing::KijunRecord;
using testing::RecordingHost;
using testing::TempFolder;
using testing::U8;

// A winner of a flat race: turf left ("1", "2") unless the surface says otherwise.
Result Win(std::string place, std::string date, std::string race, std::string surface, int distance,
           std::string time, std::string bias) {
    Result r;
    // The key takes only the year's two digits, so place "05", date "20240601" and race "01" give
    // "05241101".
    r.key.text = place + date.substr(2, 2) + "11" + race;
    r.date = date;
    r.surface = surface;
    // Direction "2" with inOut "1" on surface "1" is read as turf, code '0', by RaceSurface below.
    r.direction = "2";
    r.inOut = "1";
    r.distance = std::to_string(distance);
    // Only a winner with irregular "0" counts toward a standard time, as the KijunBuilder test
    // shows.
    r.finish = "01";
    r.irregular = "0";
    r.time = time;
    r.trackBias = bias;
    return r;
}

// The tables as the run loads them from a folder holding the built bytes.
struct Loaded {
    TempFolder folder;
    RecordingHost host;
    KijunArray kijun;
    ZenkArray zenk;
    int kijunCount = 0, zenkCount = 0;
    // Each span is cut to the count the loader returned, so slots past it are never seen by
    // lookups.
    LookupTables tables() const { return {kijun.first(kijunCount), zenk.first(zenkCount), nullptr}; }
};

void LoadKijunBytes(Loaded& t, std::string_view bytes) {
    t.folder.write(kKijunTable, bytes);
    // The loader's return value is stored as the count, so a load that keeps fewer records shrinks
    // the visible table.
    t.kijunCount = LoadKijun(t.kijun, t.folder.path(), kKijunTable, t.host);
}

void LoadZenkBytes(Loaded& t, std::string_view bytes) {
    t.folder.write(kZenkTable, bytes);
    t.zenkCount = LoadZenk(t.zenk, t.folder.path(), t.host);
}

TEST(TrackBias, ReadsTenthsAndConvertsThemAtTheRaceStandardTime) {
    // At 1:12.3 a tenth is worth Int(100000 / 723 + 0.5) / 100 = 1.38 points, so a track 0.5 s
    // slow adds 6.9, rounded 7: the slow day's figures come up to a normal day's.
    struct Case { int tenths; double standard; int want; };
    // For 1200 the tenth is worth Int(83.3 + 0.5) / 100 = 0.83, so 10 tenths give 8.3, rounded 8;
    // at 960 it is 1.04, so -15 gives -15.6, rounded -16; a standard of 0 gives 0.
    for (auto [tenths, standard, want] : std::vector<Case>{
             {5, 723, 7}, {-5, 723, -7}, {0, 723, 0}, {10, 1200, 8}, {3, 960, 3}, {-15, 960, -16}, {5, 0, 0}})
        EXPECT_EQ(CorrectionPoints(tenths, standard), want) << tenths << " at " << standard;

    struct Field { std::string text; std::optional<int> want; };
    // Spaces on either side and a leading sign are accepted, but a blank field, a sign split from
    // its digits, a lone sign or a letter give no value.
    for (auto [text, want] : std::vector<Field>{{" -5", -5}, {"-5 ", -5}, {"12 ", 12}, {"  5", 5}, {"+3", 3},
                                                {"0  ", 0}, {"   ", std::nullopt}, {"", std::nullopt},
                                                {"- 5", std::nullopt}, {"-", std::nullopt}, {"A1", std::nullopt}})
        EXPECT_EQ(TrackBiasTenths(text), want) << "'" << text << "'";
}

TEST(RaceSurface, FollowsTheTrackCodeOfTheRace) {
    struct Case { std::string surface, direction, inOut; char want; };
    // Surface "1" is turf and "2" dirt whatever the direction, except direction "3", which gives
    // '-'; surface "3" gives '5' and a blank surface '-'.
    for (auto [s, d, io, want] : std::vector<Case>{{"1", "2", "1", '0'}, {"1", "1", "2", '0'}, {"1", "9", " ", '0'},
                                                   {"1", "3", "1", '-'}, {"2", "1", "1", '1'}, {"2", "2", " ", '1'},
                                                   {"2", "3", "1", '-'}, {"3", "1", "1", '5'}, {" ", "1", "1", '-'}})
        EXPECT_EQ(RaceSurface(s, d, io), want) << s << d << io;
}

// 東京 turf 1600 at 96.0 s (1.04 points a tenth), dirt 1400 at 84.3 s (1.19), turf 2000 at
// 120.0 s (0.83); 中山 turf 1600 at 94.0 s (1.06).
std::string StandardTimes() {
    // Times are in tenths of a second, so 960 is the 96.0 s named above.
    return KijunRecord('0', 0, 1600, 960) + KijunRecord('0', 1, 1400, 843) + KijunRecord('0', 0, 2000, 1200) +
           KijunRecord('1', 0, 1600, 940);
}

TEST(BuildZenk, GivesRaceValuesAndDayMediansThatTheRunReads) {
    const std::vector<DayBias> days{
        {5, "20240601",
         {{1, '1', 1400, "  5"}, {2, '0', 1600, " -3"}, {3, '0', 2000, "   "}, {4, '0', 2000, "-10"},
          {5, '1', 1400, "  9"}, {6, '0', 1600, "  2"}, {7, '0', 1800, " 20"}},
         "-9 ", "9  "},                                                    // the forecast is not taken
        {5, "20240602", {{1, '0', 1600, "   "}, {2, '1', 1400, ""}}, "", ""},
        {6, "20240608", {{1, '0', 1600, ""}, {2, '1', 1400, ""}}, "-4 ", "   "},   // a coming day
        {5, "20230101", {{1, '0', 1600, " 10"}}, "", ""},                   // needed by no meeting
    };
    NeedList needs;
    // The list holds a duplicate day and a day with no bias data (10, 20240101), while 20230101 is
    // absent.
    needs.days = {{5, "20240601"}, {5, "20240602"}, {6, "20240608"}, {10, "20240101"}, {5, "20240601"}};
    Loaded t;
    LoadKijunBytes(t, StandardTimes());
    LoadZenkBytes(t, BuildZenk(days, needs, StandardTimes()));
    ASSERT_EQ(t.zenkCount, 4);   // each needed day once, in order; 小倉 with no data as well

    struct Case { std::u16string place, date, surface; int raceNo, want; };
    for (auto [place, date, surface, raceNo, want] : std::vector<Case>{
             {u"05", u"240601", u"1", 1, 6},      // 5 × 1.19 = 5.95
             {u"05", u"240601", u"0", 2, -3},     // -3 × 1.04 = -3.12
             {u"05", u"240601", u"0", 4, -8},     // -10 × 0.83
             {u"05", u"240601", u"1", 5, 11},     // 9 × 1.19 = 10.71
             {u"05", u"240601", u"0", 3, -3},     // blank: turf's median of -3, -8, 2
             {u"05", u"240601", u"0", 7, -3},     // no standard time: the day value
             {u"05", u"240601", u"1", 8, 9},      // no race 8: dirt's median of 6 and 11, 8.5 rounded
             {u"05", u"240601", u"0", 13, -3},    // beyond the table's 12 races
             {u"05", u"240602", u"0", 1, 0},      // no value at all: an entry of 0
             {u"05", u"240602", u"1", 2, 0},
             {u"06", u"240608", u"0", 1, -4},     // the forecast, -4 × 1.06
             {u"06", u"240608", u"0", 9, -4},
             {u"06", u"240608", u"1", 2, 0},
             {u"10", u"240101", u"0", 1, 0}})
        EXPECT_EQ(TrackCorrection(t.tables(), place, date, surface, raceNo, t.host), want)
            << U8(place) << " " << U8(date) << " " << raceNo << "R";
    // Every needed day, the one with no data included, is found without a message, falling back to
    // 0 where nothing is known.
    EXPECT_TRUE(t.host.messages.empty());

    // 20230101 has data but no meeting needs it, so the lookup misses and reports once.
    TrackCorrection(t.tables(), u"05", u"230101", u"0", 1, t.host);
    EXPECT_EQ(t.host.messages.size(), 1u) << "a day no meeting needs has no entry";
}

TEST(BuildZenk, KeepsTheFirstThousandNeededDays) {
    NeedList needs;
    for (int i = 0; i < 1005; ++i)
        needs.days.push_back({1 + i % 10, std::to_string(20240000 + 101 + i / 10)});
    Loaded t;
    // No bias data and no standard times still give one entry per needed day, up to the limit.
    LoadZenkBytes(t, BuildZenk({}, needs, ""));
    ASSERT_EQ(t.zenkCount, 1000);
    EXPECT_TRUE(t.host.messages.empty());
    EXPECT_EQ(t.zenk(1).place, u"01");
    EXPECT_EQ(t.zenk(1).raceDate, u"240101");
    EXPECT_EQ(t.zenk(1000).place, u"10");
    // The stored date drops the century: 20240200 becomes 240200.
    EXPECT_EQ(t.zenk(1000).raceDate, u"240200");
}

TEST(KijunBuilder, TakesTheMedianCorrectedWinningTimeOverFiveRaces) {
    KijunBuilder b;
    // 東京 turf 1600: corrected 955, 952, 950, 961, 949 → 952.
    b.add(Win("05", "20240601", "01", "1", 1600, "1350", " -5"));
    // 948 plus the day's turf median of -5 and -3, which is -4, gives 952.
    b.add(Win("05", "20240601", "02", "1", 1600, "1348", "   "));   // the day's turf median, -4
    b.add(Win("05", "20240601", "03", "1", 2000, "2000", " -3"));
    b.add(Win("05", "20240601", "04", "2", 1400, "1250", " 30"));   // dirt: not turf's median
    b.add(Win("05", "20240602", "01", "1", 1600, "1352", "  2"));
    // 961 with no bias on that day is kept as 961.
    b.add(Win("05", "20240608", "01", "1", 1600, "1361", "   "));   // a day with no 馬場差: 0
    b.add(Win("05", "20240609", "05", "1", 1600, "1349", "0  "));
    // A second win for the same date and race is not counted: with 900 added the six-value median
    // would be 951, not 952.
    b.add(Win("05", "20240609", "05", "1", 1600, "1300", "0  "));   // the same race again
    Result second = Win("05", "20240609", "06", "1", 1600, "1300", "");
    second.finish = "02";
    Result stopped = Win("05", "20240609", "07", "1", 1600, "1300", "");
    stopped.irregular = "3";
    Result noTime = Win("05", "20240609", "08", "1", 1600, "    ", "");
    Result abroad = Win("C4", "20240609", "09", "1", 1600, "1300", "");
    // A second place, an irregular finish, a blank time and an unknown place code are each left
    // out.
    for (const Result& r : {second, stopped, noTime, abroad}) b.add(r);
    // 東京 dirt 1400: four races, thin; 中山 turf 1200: two, thin with no entry.
    for (const char* race : {"05", "06", "07"}) b.add(Win("05", "20240610", race, "2", 1400, "1240", ""));
    b.add(Win("06", "20240601", "01", "1", 1200, "1100", ""));
    b.add(Win("06", "20240602", "01", "1", 1200, "1100", ""));

    // The entry carries a second time, 840, from 240101, so a lookup on 240701 reads 840.
    const std::string dirtWithChange = KijunRecord('0', 1, 1400, 843, '1', 840, "240101");
    const std::string existing = KijunRecord('0', 0, 1600, 999) + dirtWithChange + KijunRecord('2', 0, 1600, 945);
    NeedList needs;
    needs.courses = {{5, '1', 1400}, {5, '0', 1600}, {6, '0', 1200}};
    std::vector<std::u16string> thin;
    // The build gets the existing table and the needed courses, and it fills thin with one line
    // per course it could not rebuild.
    const std::string built = b.build(existing, needs, thin);

    Loaded t;
    LoadKijunBytes(t, built);
    // Three entries are left: the rebuilt 1600, the kept dirt entry and the unneeded '2' entry,
    // while thin courses without an old entry get none.
    ASSERT_EQ(t.kijunCount, 3);
    EXPECT_EQ(built.substr(0, 20), dirtWithChange) << "a thin course keeps its entry as it was";
    struct Case { std::u16string place, surface, distance; float want; };
    for (auto [place, surface, distance, want] : std::vector<Case>{{u"05", u"0", u"1600", 952},
                                                                   {u"05", u"1", u"1400", 840},
                                                                   {u"08", u"0", u"1600", 945},
                                                                   {u"06", u"0", u"1200", 0},
                                                                   {u"05", u"0", u"2000", 0}})
        EXPECT_EQ(StandardTime(t.tables(), place, surface, distance, u"240701"), want)
            << U8(place) << U8(surface) << U8(distance);
    // Each line gives the place, surface and distance with its race count in brackets.
    EXPECT_EQ(thin, (std::vector<std::u16string>{u"東京 ダ1400m (4)", u"中山 芝1200m (2)", u"東京 芝2000m (1)"}));
}

TEST(KijunBuilder, EvenCountsTakeTheMeanOfTheMiddleTwo) {
    KijunBuilder b;
    int race = 0;
    for (const char* time : {"1350", "1351", "1354", "1360", "1340", "1355"})
        b.add(Win("05", "20240601", "0" + std::to_string(++race), "1", 1600, time, ""));
    std::vector<std::u16string> thin;
    Loaded t;
    // Six races make the course full, even with no existing table and no needs.
    LoadKijunBytes(t, b.build("", {}, thin));
    // 940 950 951 954 955 960: (951 + 954) / 2 = 952.5, rounded up.
    EXPECT_EQ(StandardTime(t.tables(), u"05", u"0", u"1600", u"240701"), 953);
    EXPECT_TRUE(thin.empty());
}

TEST(KijunBuilder, KeepsTheNeededCoursesWithinTheLoadersLimit) {
    KijunBuilder b;
    // 250 courses of 5 races each: 東京 dirt at 1000..1249 m.
    for (int d = 0; d < 250; ++d)
        for (int r = 1; r <= 5; ++r)
            b.add(Win("05", std::to_string(20200101 + d), "0" + std::to_string(r), "2", 1000 + d, "1100", "0"));
    NeedList needs;
    // Needs are listed longest first, and entry 1 being 1249 shows needed courses are written
    // first in that order.
    for (int d = 249; d >= 240; --d) needs.courses.push_back({5, '1', 1000 + d});
    std::vector<std::u16string> thin;
    Loaded t;
    LoadKijunBytes(t, b.build(KijunRecord('4', 0, 1200, 700), needs, thin));
    // Two hundred of the 250 courses fit, and the build trims to this count, since loading gives
    // no message.
    ASSERT_EQ(t.kijunCount, 200);
    EXPECT_TRUE(t.host.messages.empty());
    EXPECT_EQ(t.kijun(1).distance, u"1249");
    EXPECT_GT(StandardTime(t.tables(), u"05", u"1", u"1240", u"240701"), 0);
    // The old '4' entry is dropped once the rebuilt courses fill the limit.
    EXPECT_EQ(StandardTime(t.tables(), u"01", u"0", u"1200", u"240701"), 0) << "no room left for the old entry";
}

// KISYU.DAT and the race card write a jockey's code one way, whatever JRDB's code looks
// like, so that every rider on the card is found in the table.
TEST(BuildKisyu, WritesEachCodeAsTheRaceCardDoes) {
    // The codes have five, three and one characters and embedded spaces, and each must come out as
    // JockeyCode writes it.
    for (const char* code : {"10123", "00007", "123", "1", "12345", "1 23 "}) {
        SCOPED_TRACE(code);
        Jockey j;
        j.code = code;
        j.shortName = ToSjis(u"騎手");
        j.name = ToSjis(u"騎手");
        const std::string kisyu = BuildKisyu({j});
        // The first four bytes of a record are the code, so they can be compared straight with
        // JockeyCode.
        EXPECT_EQ(kisyu.substr(0, 4), JockeyCode(code));
    }
}

TEST(BuildKisyu, LaysOutTheShortNameTheLoaderTakes) {
    auto jockey = [](std::string code, std::u16string shortName, std::u16string name) {
        Jockey j;
        j.code = code;
        j.shortName = ToSjis(shortName);
        j.name = ToSjis(name);
        return j;
    };
    const std::vector<Jockey> jockeys{
        jockey("10123", u"横山典", u"横山典弘"),
        jockey("10456", u"武豊　", u"武豊"),               // two characters, padded
        jockey("10457", u"武豊  ", u"武　豊"),             // two characters, half-width padding
        jockey("10789", u"ﾙﾒｰﾙ  ", u"ルメール"),           // half-width kana
        jockey("10790", u"Mﾃﾞﾑ  ", u"Ｍ．デムーロ"),
        jockey("10791", u"      ", u"名無し"),
        jockey("10123", u"重複　", u"重複"),               // the same code again
    };
    TempFolder folder;
    folder.write(kKisyuTable, BuildKisyu(jockeys));
    KisyuArray table;
    RecordingHost host;
    // Seven jockeys go in but only six load, because the repeated 10123 is kept once.
    ASSERT_EQ(LoadKisyu(table, folder.path(), host), 6);
    struct Case { std::u16string code, name; };
    const std::vector<Case> want{{u"1123", u"横山典"}, {u"1456", u"武豊　"}, {u"1457", u"武豊　"},
                                 {u"1789", u"ルメー"}, {u"1790", u"Ｍデム"}, {u"1791", u"　　　"}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(table(int(i + 1)).code, want[i].code) << i;
        EXPECT_EQ(table(int(i + 1)).name, want[i].name) << U8(want[i].code);
    }

    std::vector<Jockey> many;
    for (int i = 0; i < 510; ++i) many.push_back(jockey(std::to_string(10000 + i), u"騎手", u"騎手"));
    folder.write(kKisyuTable, BuildKisyu(many));
    // Of 510 jockeys the first 500 are kept.
    EXPECT_EQ(LoadKisyu(table, folder.path(), host), 500);
    EXPECT_TRUE(host.messages.empty());
    // The 500th is 10000 + 499 = "10499", written "1499" just as "10123" becomes "1123".
    EXPECT_EQ(table(500).code, u"1499");
}

}  // namespace
}  // namespace zenk::jrdb
