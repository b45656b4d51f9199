/*
 * Tests for the decoders of the three input tables and the loaders that read them from a folder.
 * Each Convert function gets one record or line built by the input_builders.h helpers, and the
 * decoded fields are compared with hand-worked values. LoadKijun, LoadZenk and LoadKisyu then read
 * files written into a TempFolder, while a RecordingHost collects every message a failure shows.
 * The loader cases fix the returned counts, the sizes at which loading fails, each table's exact
 * error text, file lookup in any letter case, and the line endings KISYU.DAT may use.
 */
#include "input/tables.h"

#include <gtest/gtest.h>

#include "input_builders.h"

namespace zenk {
namespace {

using testing::KijunRecord;
using testing::RecordingHost;
using testing::TempFolder;
using testing::U8;
using testing::ZenkRecord;

// The table numbers racecourses 0 to 9 in an order of its own, so the codes do not follow the
// digits. Anything that is not a single digit gives an empty code, including a letter, a space,
// the empty string and "10".
TEST(PlaceDigitToCode, MapsTheTableNumberingToRacecourseCodes) {
    struct Case { std::u16string digit, want; };
    for (auto [digit, want] : std::vector<Case>{{u"0", u"05"}, {u"1", u"06"}, {u"2", u"08"}, {u"3", u"09"},
                                                {u"4", u"01"}, {u"5", u"02"}, {u"6", u"03"}, {u"7", u"04"},
                                                {u"8", u"07"}, {u"9", u"10"}, {u"X", u""}, {u" ", u""},
                                                {u"", u""}, {u"10", u""}})
        EXPECT_EQ(PlaceDigitToCode(digit), want) << U8(digit);
}

TEST(ConvertKijun, DecodesBinaryFields) {
    struct Case { std::string record; std::u16string place, surface, distance; float time; };
    // The expected fields show how numbers that do not fit are cut. An unknown place digit 'X'
    // gives two spaces rather than an empty code, and surface 10 keeps only its first character
    // "1". A distance is written as four zero-padded characters, so 800 becomes "0800" and 12345
    // keeps "1234". The standard time comes through as a float unchanged.
    const std::vector<Case> cases{
        {KijunRecord('4', 1, 800, 563), u"01", u"1", u"0800", 563},
        {KijunRecord('X', 0, 1200, 723), u"  ", u"0", u"1200", 723},
        {KijunRecord('0', 5, 3200, 2050), u"05", u"5", u"3200", 2050},
        {KijunRecord('9', 10, 12345, 70000), u"10", u"1", u"1234", 70000},   // first characters kept
        {KijunRecord('9', -1, -5, -1), u"10", u"-", u"-000", -1},
    };
    for (const Case& c : cases) {
        KijunData e;
        ConvertKijun(e, c.record);
        EXPECT_EQ(e.place, c.place) << U8(c.distance);
        EXPECT_EQ(e.surface, c.surface) << U8(c.distance);
        EXPECT_EQ(e.distance, c.distance);
        EXPECT_EQ(e.standardTime, c.time) << U8(c.distance);
    }
    // The optional trailing arguments of KijunRecord fill the change flag, the new standard time
    // and the change date, which the cases above leave out.
    KijunData e;
    ConvertKijun(e, KijunRecord('0', 0, 1600, 960, '1', 955, "980101"));
    EXPECT_EQ(e.changeFlag, u"1");
    EXPECT_EQ(e.newStandardTime, 955);
    EXPECT_EQ(e.changeDate, u"980101");
}

TEST(ConvertZenk, DecodesDayAndRaceValues) {
    ZenkData e;
    // Place digit '1' gives "06", as in the PlaceDigitToCode table. Both day corrections are
    // signed, and raceCorrection(i) returns the i-th per-race value counted from 1, with 999
    // passed through as is.
    ConvertZenk(e, ZenkRecord('1', "980405", -3, 999, '1', {1, -2, 3, 4, 999, 6, 7, 8, 9, 10, 11, -12}));
    EXPECT_EQ(e.place, u"06");
    EXPECT_EQ(e.raceDate, u"980405");
    EXPECT_EQ(e.turfCorrection, -3);
    EXPECT_EQ(e.dirtCorrection, 999);
    EXPECT_EQ(e.perRace, u"1");
    EXPECT_EQ(e.raceCorrection(2), -2);
    EXPECT_EQ(e.raceCorrection(5), 999);
    EXPECT_EQ(e.raceCorrection(12), -12);
}

TEST(ConvertKisyu, TakesCodeAndThreeCharacterName) {
    struct Case { std::u16string line, code, name; };
    const std::vector<Case> cases{
        {u"0123甲乙　　　　　　丙", u"0123", u"甲乙丙"},   // two-character name, third at 13
        {u"0123甲乙丙　　　　　丁", u"0123", u"甲乙丙"},
        {u"0123甲乙丙", u"0123", u"甲乙丙"},
        {u"0123甲乙　", u"0123", u"甲乙 "},             // nothing at 13
        {u"0123甲", u"0123", u"甲  "},
        {u"01", u"01  ", u"   "},
        {u"", u"    ", u"   "},
    };
    for (const Case& c : cases) {
        KisyuData e;
        ConvertKisyu(e, c.line);
        EXPECT_EQ(e.code, c.code) << U8(c.line);
        EXPECT_EQ(e.name, c.name) << U8(c.line);
    }
}

// Concatenates n records of one table. A size equal to kKijunRecordSize selects the KIJUN layout
// and any other size the ZENK layout. Record i carries distance 1000 + i or corrections i and -i,
// so a test can tell which record was loaded last.
std::string Records(int n, size_t size) {
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += size == kKijunRecordSize ? KijunRecord('0', 0, 1000 + i, 600 + i)
                                          : ZenkRecord('0', "980405", i, -i, '0');
    return bytes;
}

// Each TEST_F gets a fresh folder, host and set of arrays. Cases inside a test reuse them, so
// those tests reset host themselves.
class LoaderTest : public ::testing::Test {
protected:
    TempFolder dir;
    RecordingHost host;
    KijunArray kijun;
    ZenkArray zenk;
    KisyuArray kisyu;
};

// The expected counts imply 20-byte records, with the byte count rounded to the nearest record.
// 3990 bytes is 199.5 records and 4010 is 200.5, and both round to 200. 4011 bytes rounds to 201,
// which is more than the 200 accepted, so loading fails and returns 0. 11 bytes rounds up to one
// record, while 9 rounds down to none without an error. An empty file, however, is reported as a
// failure.
TEST_F(LoaderTest, KijunCountsRoundedRecordsAndFailsOnOverflow) {
    struct Case { size_t bytes; int want; bool fails; };
    const std::string file = Records(202, kKijunRecordSize);
    for (auto [bytes, want, fails] : std::vector<Case>{{20, 1, false}, {4000, 200, false}, {4010, 200, false},
                                                      {3990, 200, false}, {4011, 0, true}, {4030, 0, true},
                                                      {11, 1, false}, {0, 0, true},
                                                      {9, 0, false}}) {   // rounds to no record: no failure
        // Clears the messages of the previous case, so each case's message count is its own.
        host = {};
        dir.write("KIJUN.DAT", file.substr(0, bytes));
        EXPECT_EQ(LoadKijun(kijun, dir.path(), "KIJUN.DAT", host), want) << bytes << " bytes";
        if (fails) {
            ASSERT_EQ(host.messages.size(), 1u) << bytes << " bytes";
            EXPECT_EQ(host.messages[0].text, u"KIJUN.DAT読み込みエラー");
            EXPECT_EQ(host.messages[0].title, kAppTitle);
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        } else {
            EXPECT_TRUE(host.messages.empty()) << bytes << " bytes";
        }
    }
    // 3990 bytes: the last record lacks its change date and reads zeros there.
    dir.write("KIJUN.DAT", file.substr(0, 3990));
    ASSERT_EQ(LoadKijun(kijun, dir.path(), "KIJUN.DAT", host), 200);
    // Record 200 comes from i = 199 in Records, so its distance is 1000 + 199, giving "1199".
    EXPECT_EQ(kijun(200).distance, u"1199");
    EXPECT_EQ(kijun(200).newStandardTime, 0);
}

TEST_F(LoaderTest, ZenkCountsRecordsAndFailsWhenEmptyMissingOrFull) {
    dir.write("ZENK.DAT", Records(3, kZenkRecordSize));
    EXPECT_EQ(LoadZenk(zenk, dir.path(), host), 3);
    // zenk(3) comes from i = 2 in Records, so its corrections are 2 and -2. The table arrays are
    // indexed from 1.
    EXPECT_EQ(zenk(3).turfCorrection, 2);
    EXPECT_EQ(zenk(3).dirtCorrection, -2);
    EXPECT_TRUE(host.messages.empty());

    const std::string full = Records(1001, kZenkRecordSize);
    struct Case { const char* what; std::string bytes; int want; };
    for (const Case& c : std::vector<Case>{{"1000 records", full.substr(0, 1000 * kZenkRecordSize), 1000},
                                           {"1001 records", full, 0}, {"empty", "", 0}}) {
        host = {};
        dir.write("ZENK.DAT", c.bytes);
        EXPECT_EQ(LoadZenk(zenk, dir.path(), host), c.want) << c.what;
        // A want of 0 marks the failing cases, and each of those must show exactly one message; a
        // success shows none. The limit is 1000 records, and a file with one record more loads
        // nothing.
        EXPECT_EQ(host.messages.size(), c.want == 0 ? 1u : 0u) << c.what;
        if (!host.messages.empty()) {
            // The ZENK and KISYU texts have a space before 読み込みエラー but the KIJUN text has none.
            // The texts are compared exactly.
            EXPECT_EQ(host.messages[0].text, u"ZENK.DAT 読み込みエラー") << c.what;
        }
    }
}

// With no files present, each loader returns 0 and adds its own message, in the order the loaders
// were called.
TEST_F(LoaderTest, MissingTablesFailWithTheirMessages) {
    EXPECT_EQ(LoadKijun(kijun, dir.path(), "KIJUN.DAT", host), 0);
    EXPECT_EQ(LoadZenk(zenk, dir.path(), host), 0);
    EXPECT_EQ(LoadKisyu(kisyu, dir.path(), host), 0);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].text, u"KIJUN.DAT読み込みエラー");
    EXPECT_EQ(host.messages[1].text, u"ZENK.DAT 読み込みエラー");
    EXPECT_EQ(host.messages[2].text, u"KISYU.DAT 読み込みエラー");
}

TEST_F(LoaderTest, TablesAreFoundWhateverTheirLetterCase) {
    dir.write("kijun.dat", Records(2, kKijunRecordSize));
    dir.write("Zenk.Dat", Records(3, kZenkRecordSize));
    // KISYU.DAT is Shift_JIS text, so the line is converted with ToSjis before it is written. One
    // line ending in CR LF counts as one record.
    dir.write("kisyu.DAT", ToSjis(u"0001甲乙丙\r\n"));
    EXPECT_EQ(LoadKijun(kijun, dir.path(), "KIJUN.DAT", host), 2);
    EXPECT_EQ(LoadZenk(zenk, dir.path(), host), 3);
    EXPECT_EQ(LoadKisyu(kisyu, dir.path(), host), 1);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(LoaderTest, KisyuReadsLinesWhateverTheirEnds) {
    // CR LF, LF alone and CR alone each end a line, and the last line may lack an ending. A final
    // line ending does not start an extra record, but an empty line in the middle counts with a
    // blank code and name. An empty file loads 0 records and, unlike a missing file, shows no
    // message.
    struct Case { const char* what; std::u16string text; int count; std::u16string lastCode, lastName; };
    const std::vector<Case> cases{
        {"CR LF", u"0001甲乙丙\r\n0002丁戊　　　　　　己\r\n", 2, u"0002", u"丁戊己"},
        {"no end on the last line", u"0001甲乙丙\r\n0002丁戊己", 2, u"0002", u"丁戊己"},
        {"LF only", u"0001甲乙丙\n0002丁戊己\n", 2, u"0002", u"丁戊己"},
        {"CR only", u"0001甲乙丙\r0002丁戊己\r", 2, u"0002", u"丁戊己"},
        {"short last line", u"0001甲乙丙\r\n0002丁", 2, u"0002", u"丁  "},
        {"blank line kept", u"0001甲乙丙\r\n\r\n", 2, u"    ", u"   "},
        {"empty file", u"", 0, u"", u""},
    };
    for (const Case& c : cases) {
        host = {};
        dir.write("KISYU.DAT", ToSjis(c.text));
        int16_t n = LoadKisyu(kisyu, dir.path(), host);
        EXPECT_EQ(n, c.count) << c.what;
        EXPECT_TRUE(host.messages.empty()) << c.what;
        // The arrays are indexed from 1, so the checks are skipped when nothing loaded. Record 1
        // must still hold 甲乙丙, which shows that later lines did not shift it.
        if (n > 0) {
            EXPECT_EQ(kisyu(n).code, c.lastCode) << c.what;
            EXPECT_EQ(kisyu(n).name, c.lastName) << c.what;
            EXPECT_EQ(kisyu(1).name, u"甲乙丙") << c.what;
        }
    }
}

// 500 lines is the most that loads. A 501st line, even one without a line ending, makes the whole
// load return 0 with a message.
TEST_F(LoaderTest, KisyuFailsOnLine501) {
    std::u16string text;
    for (int i = 0; i < 500; ++i) text += u"0001甲乙丙\r\n";
    dir.write("KISYU.DAT", ToSjis(text));
    EXPECT_EQ(LoadKisyu(kisyu, dir.path(), host), 500);
    EXPECT_TRUE(host.messages.empty());
    dir.write("KISYU.DAT", ToSjis(text + u"0002丁戊己"));
    EXPECT_EQ(LoadKisyu(kisyu, dir.path(), host), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, u"KISYU.DAT 読み込みエラー");
}

}  // namespace
}  // namespace zenk
