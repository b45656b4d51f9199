/*
 * Tests the race card reader: course, track and grade lookups, ConvertRaceCard decoding one
 * fixed-size record into a Race, and ReadRaceCard or ReadRaceCardFrom splitting a whole card into
 * records that fill RaceArray and RaceDayArray from slot 1. Records come from the CardRace
 * builder, and Card chains them. A card is refused before any slot is written when it would need
 * more than 13 races or a runner count out of range, and a missing file and an unreadable one give
 * different messages.
 */
#include "input/racecard.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "input_builders.h"

namespace zenk {
namespace {

using testing::CardRace;
using testing::TempFolder;
using testing::U8;

// Copies one template per race and numbers them "01" to "09", then "10" onward, as two characters.
std::string Card(int races, const CardRace& each = {}) {
    std::string bytes;
    for (int i = 1; i <= races; ++i) {
        CardRace r = each;
        r.raceNo = (i < 10 ? "0" : "") + std::to_string(i);
        bytes += r.bytes();
    }
    return bytes;
}

// Only codes 1 to 10 name a course; anything else, zero and negatives included, gives an empty
// name.
TEST(PlaceName, NamesTheTenCoursesAndNothingElse) {
    struct Case { int code; std::u16string want; };
    for (auto [code, want] : std::vector<Case>{{1, u"札幌"}, {5, u"東京"}, {7, u"中京"}, {10, u"小倉"},
                                               {11, u""}, {0, u""}, {-1, u""}})
        EXPECT_EQ(PlaceName(code), want) << code;
}

// 11 to 22 is turf, 23 and 24 dirt, 51 to 59 jumps; every other code and a blank give five
// full-width spaces.
TEST(CourseText, FollowsTheTrackCodeRanges) {
    struct Case { std::u16string track, want; };
    for (auto [t, want] : std::vector<Case>{{u"11", kTurfCourse}, {u"22", kTurfCourse}, {u"23", kDirtCourse},
                                            {u"24", kDirtCourse}, {u"51", kJumpCourse}, {u"59", kJumpCourse},
                                            {u"10", u"　　　　　"}, {u"25", u"　　　　　"},
                                            {u"60", u"　　　　　"}, {u"  ", u"　　　　　"}})
        EXPECT_EQ(CourseText(t), want) << U8(t);
}

// Only upper-case A to E are known; any other letter, lower case included, gives two full-width
// spaces.
TEST(GradeText, KnowsOnlyTheUpperCaseLetters) {
    struct Case { std::u16string letter, want; };
    for (auto [g, want] : std::vector<Case>{{u"A", u"Ｇ１"}, {u"B", u"Ｇ２"}, {u"C", u"Ｇ３"}, {u"D", u"重賞"},
                                            {u"E", u"特別"}, {u"a", u"　　"}, {u" ", u"　　"}, {u"F", u"　　"}})
        EXPECT_EQ(GradeText(g), want) << U8(g);
}

// The first positive condition code picks the text, and later codes are ignored. The flag becomes
// "1" only on turf from code 9 (900万) upward, open included, never for 8 or the 701 to 703 maiden
// classes. All-zero or blank codes give empty text and a blank flag.
TEST(ConvertRaceCard, FirstPositiveConditionDecidesTextAndHighTurfFlag) {
    struct Case { std::string track, c1, c2, c3, c4; std::u16string text, flag; };
    const std::vector<Case> cases{
        {"11", "000", "005", "016", "000", u"５００万", u" "},      // 5 is below the 900万 class
        {"11", "010", "000", "000", "000", u"１０００万", u"1"},
        {"11", "009", "000", "000", "000", u"９００万", u"1"},
        {"11", "008", "000", "000", "000", u"８００万", u" "},
        {"11", "016", "000", "000", "000", u"１６００万", u"1"},
        {"23", "016", "000", "000", "000", u"１６００万", u" "},     // dirt never sets the flag
        {"11", "100", "000", "000", "000", u"     １億 ", u"1"},
        {"24", "100", "000", "000", "000", u"     １億 ", u" "},
        {"11", "999", "000", "000", "000", u" オープン ", u"1"},
        {"23", "999", "000", "000", "000", u" オープン ", u" "},
        {"11", "701", "000", "000", "000", u"     新馬 ", u" "},
        {"11", "702", "000", "000", "000", u"   未出走 ", u" "},
        {"11", "703", "000", "000", "000", u"   未勝利 ", u" "},
        {"11", "500", "010", "000", "000", u"　　　　　", u" "},    // unknown code still decides
        {"11", "000", "000", "000", "000", u"", u" "},
        {"11", "   ", "   ", "   ", "   ", u"", u" "},
        {"11", "-05", "000", "000", "701", u"     新馬 ", u" "},      // negative is not positive
    };
    for (const Case& c : cases) {
        CardRace card;
        card.track = c.track;
        card.conditions[0] = c.c1, card.conditions[1] = c.c2, card.conditions[2] = c.c3, card.conditions[3] = c.c4;
        Race race;
        // Stale values are preset so that each case must overwrite both fields, even when it
        // writes an empty text.
        race.highTurfFlag = u"1";
        race.conditionText = u"stale";
        ConvertRaceCard(race, card.bytes());
        EXPECT_EQ(race.conditionText, c.text) << c.track << " " << c.c1 << c.c2 << c.c3 << c.c4;
        EXPECT_EQ(race.highTurfFlag, c.flag) << c.track << " " << c.c1 << c.c2 << c.c3 << c.c4;
    }
}

// The 12-character name is cut to 10, the weight "575" reads as 57.5, and only the announced 16
// runners are written, so the values preset in slots 17 and 18 survive.
TEST(ConvertRaceCard, ReadsFieldsAndOnlyTheAnnouncedRunners) {
    CardRace card;
    card.raceNo = " 7";
    card.runners = "16";
    card.name = u"東京優駿日本ダービー記念";   // 12 characters
    card.classCode = "21";
    card.distance = "1600";
    card.startTime = "1540";
    card.weights = "575";
    card.jockey = "A012";
    Race race;
    race.weight(17) = 51.0f;
    race.jockeyCode(17) = u"OLD1";
    race.weight(18) = 52.0f;
    ConvertRaceCard(race, card.bytes());

    EXPECT_EQ(race.raceNo, 7);
    EXPECT_EQ(race.horseCount, 16);
    EXPECT_EQ(race.startTime, u"1540");
    EXPECT_EQ(race.raceName, u"東京優駿日本ダービー");
    EXPECT_EQ(race.classCode, 21);
    EXPECT_EQ(race.distance, u"1600");
    EXPECT_EQ(race.courseText, kTurfCourse);
    EXPECT_EQ(race.gradeText, u"Ｇ１");
    EXPECT_EQ(race.weight(1), 57.5f);
    EXPECT_EQ(race.weight(16), 57.5f);
    EXPECT_EQ(race.jockeyCode(16), u"A012");
    EXPECT_EQ(race.weight(17), 51.0f);
    EXPECT_EQ(race.jockeyCode(17), u"OLD1");
    EXPECT_EQ(race.weight(18), 52.0f);
}

// Twenty bytes end inside the race name: numbers behind the end read as 0 and text fields as
// blanks.
TEST(ConvertRaceCard, BlankNumbersReadAsZeroAndShortRecordsAsBlanks) {
    Race race;
    ConvertRaceCard(race, std::string(20, ' '));   // ends inside the race name
    EXPECT_EQ(race.raceNo, 0);
    EXPECT_EQ(race.horseCount, 0);
    EXPECT_EQ(race.classCode, 0);
    EXPECT_EQ(race.distance, u"    ");
    EXPECT_EQ(race.courseText, u"　　　　　");
    EXPECT_EQ(race.conditionText, u"");

    CardRace card;
    card.runners = "25";                            // refused by the card reader; never past 18 here
    // ConvertRaceCard itself takes 25 runners, but a 300-byte record fills only the early entries,
    // leaving the later ones at 0.
    ConvertRaceCard(race, card.bytes().substr(0, 300));
    EXPECT_EQ(race.horseCount, 25);
    EXPECT_EQ(race.weight(5), 55.0f);
    EXPECT_EQ(race.weight(18), 0.0f);
}

// Each test gets its own folder and fresh arrays; read() takes the card's usual name unless told
// otherwise.
class ReadRaceCardTest : public ::testing::Test {
protected:
    ReadResult read(const std::string& name = "JRA#DEN1.DAT") {
        return ReadRaceCard(races, dir.path(), name, days);
    }
    TempFolder dir;
    RaceArray races;
    RaceDayArray days;
};

TEST_F(ReadRaceCardTest, FillsRacesAndMeetingDataAndLeavesLaterSlots) {
    // Slot 13 is preset to show that a 12-race card writes only slots 1 to 12.
    races(13).raceNo = 99;
    days(13).place = 9;
    CardRace each;
    each.place = "05", each.year = "98", each.monthDay = "0517", each.kai = "2", each.nichi = "8", each.weekday = "3";
    dir.write("JRA#DEN1.DAT", Card(12, each));
    ReadResult r = read();
    ASSERT_TRUE(r.ok()) << U8(r.error);
    EXPECT_EQ(r.count, 12);
    EXPECT_EQ(races(12).raceNo, 12);
    EXPECT_EQ(days(12).place, 5);
    EXPECT_EQ(days(12).raceDate, u"980517");
    EXPECT_EQ(days(12).kai, u"2");
    EXPECT_EQ(days(12).nichi, u"8");
    EXPECT_EQ(days(12).weekday, 3);
    EXPECT_EQ(races(13).raceNo, 99);
    EXPECT_EQ(days(13).place, 9);
}

// The count is the card length in records, rounded half to even: 292 extra bytes sit on an exact
// half, so 11.5 gives 12, 12.5 gives 12 and 0.5 gives 0, while 293 bytes tips 0 into 1.
TEST_F(ReadRaceCardTest, CountsRecordsByRoundedLength) {
    struct Case { int whole; size_t extra; int want; };
    for (auto [whole, extra, want] : std::vector<Case>{{12, 100, 12}, {12, 292, 12}, {11, 292, 12},
                                                      {13, 291, 13}, {0, 0, 0}, {0, 292, 0}, {0, 293, 1}}) {
        std::string bytes = Card(whole + 1);
        dir.write("JRA#DEN1.DAT", bytes.substr(0, size_t(whole) * kRaceCardRecordSize + extra));
        ReadResult r = read();
        EXPECT_TRUE(r.ok()) << whole << "+" << extra << ": " << U8(r.error);
        EXPECT_EQ(r.count, want) << whole << "+" << extra;
    }
}

TEST_F(ReadRaceCardTest, RecordCutShortByTheFileReadsAsBlanks) {
    CardRace card;
    card.runners = "16";
    card.weights = "560";
    card.jockey = "J001";
    // The second record is cut at 300 bytes; 300 is over half a record, so it still counts as race
    // 2.
    std::string bytes = Card(1) + card.bytes().substr(0, 300);   // entry 6 ends inside the file's end
    dir.write("JRA#DEN1.DAT", bytes);
    // Preset to show that an entry past the cut is cleared to 0 even though it lies within the
    // runner count.
    races(2).weight(16) = 99.0f;
    ReadResult r = read();
    ASSERT_TRUE(r.ok()) << U8(r.error);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(races(2).horseCount, 16);
    EXPECT_EQ(races(2).distance, u"2400");
    EXPECT_EQ(races(2).weight(5), 56.0f);
    EXPECT_EQ(races(2).jockeyCode(6), u"J00 ");   // bytes 297..299 held, 300 is past the end
    EXPECT_EQ(races(2).weight(7), 0.0f);
    EXPECT_EQ(races(2).jockeyCode(16), u"    ");
    EXPECT_EQ(races(2).weight(16), 0.0f);
}

// More than 13 races, 13.5 records (rounding to 14), 19 runners and a negative count are each
// refused.
TEST_F(ReadRaceCardTest, RefusesCardsItCannotHoldAndLeavesTheArrays) {
    struct Case { const char* what; std::string bytes; };
    CardRace wide;
    wide.runners = "19";
    CardRace negative;
    negative.runners = "-1";
    const std::vector<Case> cases{
        {"14 races", Card(14)},
        {"13.5 records round to 14", Card(14).substr(0, 13 * kRaceCardRecordSize + 292)},
        {"19 runners in race 3", Card(2) + wide.bytes()},
        {"negative runner count", negative.bytes()},
    };
    for (const Case& c : cases) {
        // Reset before each case; finding it unchanged shows that the refusal came before any slot
        // was written.
        races(1).raceNo = 42;
        dir.write("JRA#DEN1.DAT", c.bytes);
        ReadResult r = read();
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.count, 0) << c.what;
        // Every refusal message starts with the file name followed by a space.
        EXPECT_EQ(r.error.rfind(u"JRA#DEN1.DAT ", 0), 0u) << c.what << ": " << U8(r.error);
        EXPECT_EQ(races(1).raceNo, 42) << c.what;
    }
}

TEST_F(ReadRaceCardTest, MissingOrUnreadableCardIsReported) {
    ReadResult missing = read();
    EXPECT_EQ(missing.count, 0);
    EXPECT_EQ(missing.error, u"JRA#DEN1.DAT が見つかりません");

    // A directory under the card's name exists but cannot be read as a file, so it gets the second
    // message.
    std::filesystem::create_directory(dir.path() + "/JRA#DEN1.DAT");
    ReadResult unreadable = read();
    EXPECT_EQ(unreadable.count, 0);
    EXPECT_EQ(unreadable.error, u"JRA#DEN1.DAT を読み込めません");
}

// A zero-length card is a valid card with no races.
TEST_F(ReadRaceCardTest, EmptyCardIsNoRacesAndNoError) {
    dir.write("JRA#DEN1.DAT", "");
    ReadResult r = read();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.count, 0);
}

// The lookup ignores letter case, so the lower-case file answers the upper-case name.
TEST_F(ReadRaceCardTest, FindsTheFileWhateverItsLetterCase) {
    dir.write("jra#den1.dat", Card(3));
    ReadResult r = read();
    EXPECT_TRUE(r.ok()) << U8(r.error);
    EXPECT_EQ(r.count, 3);
}


TEST_F(ReadRaceCardTest, ReadsTheSameFromMemoryAsFromTheFile) {
    CardRace each;
    each.place = "05", each.year = "98", each.monthDay = "0517", each.weekday = "3";
    // Twelve records plus 300 spaces round to 13, so the padded last race is read too.
    const std::string card = Card(12, each) + std::string(300, ' ');   // rounds up to 13 races
    dir.write("JRA#DEN1.DAT", card);
    ReadResult fromFile = read();
    RaceArray memRaces;
    RaceDayArray memDays;
    // Reads a card already in memory; the label given takes the file's place in any message.
    ReadResult fromMemory = ReadRaceCardFrom(memRaces, card, u"JRA#DEN1.DAT", memDays);
    ASSERT_TRUE(fromMemory.ok());
    EXPECT_EQ(fromMemory.count, fromFile.count);
    for (int b = 1; b <= fromFile.count; ++b) {
        EXPECT_EQ(memRaces(b).raceNo, races(b).raceNo) << b;
        EXPECT_EQ(memDays(b).raceDate, days(b).raceDate) << b;
    }
    // Refusals name the file as the caller labels it.
    ReadResult tooLong = ReadRaceCardFrom(memRaces, card + card, u"JRA#DEN1.DAT", memDays);
    EXPECT_EQ(tooLong.error.rfind(u"JRA#DEN1.DAT ", 0), 0u) << U8(tooLong.error);
}

}  // namespace
}  // namespace zenk
