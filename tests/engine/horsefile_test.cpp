/*
 * Checks the horse-file reader. TimeToTenths turns a run time into tenths of a second. CopyRun and
 * CopyHorseName copy fields from one fixed-size record into a Horse. ReadHorses and ReadHorsesFrom
 * pick one race's runners out of a file of such records. The ReadHorsesTest fixture builds a race
 * card and a file whose record names carry their record number, so each test can see which record
 * landed in which runner slot. Races and runner slots count from 1, and a race's records start
 * after the runners of every earlier race on the card.
 */
#include "predict/horsefile.h"

#include <gtest/gtest.h>

#include "input/horserecord.h"

#include "input_builders.h"

namespace zenk {
namespace {

using testing::HorseRec;
using testing::RecordingHost;
using testing::TempFolder;
using testing::U8;

// A time is one digit of minutes, then three digits of seconds and tenths: "1123" is 1 × 600 + 123
// = 723 tenths, and "2015" is 1200 + 15 = 1215. A blank field gives 0, and a leading blank counts
// as zero minutes.
TEST(TimeToTenths, MinutesThenSecondsAndTenths) {
    struct Case { std::u16string time; float want; };
    for (auto [time, want] : std::vector<Case>{{u"1123", 723}, {u"2015", 1215}, {u"0598", 598},
                                               {u"1000", 600}, {u"    ", 0}, {u" 598", 598}})
        EXPECT_EQ(TimeToTenths(time), want) << U8(time);
}

TEST(CopyRun, ReadsEveryFieldOfThePastRunBlock) {
    struct Case { std::string track; char16_t surface; std::string weight; float kg; std::string raceNo; int no; };
    // The track code decides the surface character, giving '-' for "00", "60" and blanks here.
    // Weight is in tenths of a kilogram and reads as 0 when blank. A race number may carry a
    // leading or trailing blank, while letters or all blanks give 0.
    const std::vector<Case> cases{
        {"11", u'0', "575", 57.5f, "05", 5}, {"24", u'1', "550", 55.0f, " 5", 5}, {"52", u'5', "   ", 0, "12", 12},
        {"00", u'-', "480", 48.0f, "  ", 0}, {"  ", u'-', "500", 50.0f, "ab", 0}, {"60", u'-', "500", 50, "1 ", 1},
    };
    for (const Case& c : cases) {
        HorseRec rec;
        rec.runs[2].track = c.track;
        rec.runs[2].weight = c.weight;
        rec.runs[2].raceNo = c.raceNo;
        rec.runs[2].place = "08", rec.runs[2].year = "97", rec.runs[2].monthDay = "1228";
        rec.runs[2].distance = "1800", rec.runs[2].irregular = "3", rec.runs[2].time = "1502";
        Horse h;
        // Run 3 of the Horse is filled from runs[2] of the record, so the run number passed to
        // CopyRun counts from 1.
        CopyRun(h, rec.bytes(), 3);
        const std::string what = "track " + c.track;
        EXPECT_EQ(h.runSurface(3)[0], c.surface) << what;
        EXPECT_EQ(h.runWeight(3), c.kg) << what;
        EXPECT_EQ(h.runRaceNo(3), c.no) << what;
        EXPECT_EQ(h.runPlace(3), u"08") << what;
        EXPECT_EQ(h.runDate(3), u"971228") << what;
        EXPECT_EQ(h.runDistance(3), u"1800") << what;
        EXPECT_EQ(h.runIrregular(3), u"3") << what;
        // "1502" is 1 minute 50.2 seconds: 600 + 502 = 1102 tenths, the same rule TimeToTenths
        // follows.
        EXPECT_EQ(h.runTime(3), 1102.0f) << what;
    }
}

TEST(CopyHorseName, CutsToNineCharactersAndPads) {
    struct Case { std::u16string name, want; };
    // The first case keeps only the first nine of eighteen characters, and the empty name becomes
    // nine spaces.
    for (auto [name, want] : std::vector<Case>{{u"アイウエオカキクケコサシスセソタチツ", u"アイウエオカキクケ"},
                                               {u"ハルウララ", u"ハルウララ    "}, {u"", u"         "}}) {
        HorseRec rec;
        rec.name = name;
        Horse h;
        CopyHorseName(h, rec.bytes());
        EXPECT_EQ(h.name, want) << U8(name);
    }
}

// A card of races with the given runner counts and a horse file whose record i is
// named by its number, so a runner shows which record it was read from.
class ReadHorsesTest : public ::testing::Test {
protected:
    // counts[0] becomes race 1, because races() is indexed from 1.
    void card(std::vector<int> counts) {
        for (size_t r = 0; r < counts.size(); ++r) races(int(r + 1)).horseCount = int16_t(counts[r]);
    }
    static std::string file(int records) {
        std::string bytes;
        for (int i = 1; i <= records; ++i) {
            HorseRec rec;
            rec.name = u"馬" + Str(i);
            bytes += rec.bytes();
        }
        return bytes;
    }
    // Reads the runners of raceIndex from the file in the temporary folder into horses, using the
    // card held in races.
    ReadResult read(int raceIndex) {
        return ReadHorses(horses, dir.path(), "JRA#UMAJ.DAT", raceIndex, races, {}, host);
    }
    TempFolder dir;
    RaceArray races;
    HorseArray horses;
    RecordingHost host;
};

TEST_F(ReadHorsesTest, EachRaceStartsAfterTheRunnersOfEarlierRaces) {
    // With these counts, race 2 starts at record 13 and race 4 at record 12 + 16 + 0 + 1 = 29,
    // while the empty race 3 takes no records.
    card({12, 16, 0, 10});
    dir.write("JRA#UMAJ.DAT", file(38));
    struct Case { int race, count; std::u16string first, last; };
    for (auto [race, count, first, last] : std::vector<Case>{{1, 12, u"馬1", u"馬12"}, {2, 16, u"馬13", u"馬28"},
                                                              {4, 10, u"馬29", u"馬38"}}) {
        ReadResult r = read(race);
        ASSERT_TRUE(r.ok()) << race << ": " << U8(r.error);
        EXPECT_EQ(r.count, count) << race;
        // Names are padded to nine characters, so only a prefix of the expected length is
        // compared.
        EXPECT_EQ(horses(1).name.str().substr(0, first.size()), first) << race;
        EXPECT_EQ(horses(count).name.str().substr(0, last.size()), last) << race;
    }
    // The runners of the 16-runner race stay in slots 11..16 after the 10-runner race.
    EXPECT_EQ(horses(16).name.str().substr(0, 3), u"馬28");

    // A race with no runners still succeeds, reading no records and leaving every slot as the
    // previous read left it.
    ReadResult none = read(3);
    EXPECT_TRUE(none.ok());
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(horses(1).name.str().substr(0, 3), u"馬29");   // nothing read for an empty race
}

TEST_F(ReadHorsesTest, SameRunnersFromTheFileHeldInMemory) {
    card({12, 16, 10});
    const std::string bytes = file(38);
    // The in-memory reader takes the bytes and the file name instead of a folder, and race 3 again
    // starts after 12 + 16 runners, at record 29.
    ReadResult r = ReadHorsesFrom(horses, {bytes, u"JRA#UMAJ.DAT"}, 3, races, {}, host);
    ASSERT_TRUE(r.ok()) << U8(r.error);
    EXPECT_EQ(r.count, 10);
    EXPECT_EQ(horses(1).name.str().substr(0, 3), u"馬29");
    EXPECT_EQ(horses(10).name.str().substr(0, 3), u"馬38");
}

TEST_F(ReadHorsesTest, RefusesAFileShorterThanTheCardSays) {
    card({12, 16, 10});
    struct Case { const char* what; size_t bytes; int race; bool ok; };
    const size_t full = 38 * kHorseRecordSize;
    // Only records up to the end of the requested race must be present: 35 records cover race 1's
    // 12 but not race 3's run to record 38. Bytes after the last needed record are ignored.
    for (auto [what, bytes, race, ok] : std::vector<Case>{{"35 of 38 records, race 3", 35 * kHorseRecordSize, 3, false},
                                                        {"35 of 38 records, race 1", 35 * kHorseRecordSize, 1, true},
                                                        {"last record one byte short", full - 1, 3, false},
                                                        {"empty file", 0, 1, false},
                                                        {"one byte more", full + 1, 3, true}}) {
        dir.write("JRA#UMAJ.DAT", file(39).substr(0, bytes));
        // Set before each read so that a failed read can be shown to leave the slots unchanged.
        horses(1).name = u"前の馬";
        ReadResult r = read(race);
        EXPECT_EQ(r.ok(), ok) << what << ": " << U8(r.error);
        if (!ok) {
            EXPECT_EQ(r.count, 0) << what;
            // rfind from position 0 checks that the error begins with the file name and a space.
            EXPECT_EQ(r.error.rfind(u"JRA#UMAJ.DAT ", 0), 0u) << what << ": " << U8(r.error);
            EXPECT_EQ(horses(1).name, FixedText<9>(u"前の馬")) << what;
            const std::string held = file(39).substr(0, bytes);
            // The in-memory reader must refuse the same short bytes.
            ReadResult mem = ReadHorsesFrom(horses, {held, u"JRA#UMAJ.DAT"}, race, races, {}, host);
            EXPECT_FALSE(mem.ok()) << what;
        }
    }
}

TEST_F(ReadHorsesTest, MissingFileAndImpossibleRacesAreReported) {
    card({12, 16});
    // With no file written yet, the error is exactly the file name followed by its not-found
    // message.
    ReadResult missing = read(1);
    EXPECT_EQ(missing.count, 0);
    EXPECT_EQ(missing.error, u"JRA#UMAJ.DAT が見つかりません");

    dir.write("JRA#UMAJ.DAT", file(28));
    // Race 0, a negative race and race 14 are refused with no runners counted, unlike race 3 in
    // the first test, which had zero runners and succeeded.
    for (int race : {0, 14, -1}) {
        ReadResult r = read(race);
        EXPECT_FALSE(r.ok()) << race;
        EXPECT_EQ(r.count, 0) << race;
    }
    // With 19 runners in race 1, race 2 would need records 20 to 35 of a 28-record file; a
    // negative earlier count must fail as well.
    races(1).horseCount = 19;
    EXPECT_FALSE(read(2).ok());
    races(1).horseCount = -3;
    EXPECT_FALSE(read(2).ok());
}

}  // namespace
}  // namespace zenk
