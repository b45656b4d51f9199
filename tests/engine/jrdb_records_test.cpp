// JRDB's records: file types from names, the record stream, and each record's reader.
// Records are built here with the positions JRDB's format documents give (1-based),
// written out as literals, not taken from jrdb/layout.h.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include "jrdb/filetype.h"
#include "jrdb/parse.h"
#include "jrdb/recordstream.h"
#include "python.h"
#include "temp_tree.h"
#include "text/sjis.h"

using namespace zenk;
using namespace zenk::jrdb;

namespace {

// A record of `length` spaces with fields put at 1-based positions.
struct Line {
    // The record's bytes. Each put swaps exactly text.size() bytes in place, so the string keeps
    // the length it was built with as long as every field fits inside it.
    std::string bytes;
    explicit Line(int length) : bytes(std::size_t(length), ' ') {}
    Line& put(int pos, std::string_view text) {
        // The format's tables count from 1, so position 1 is byte 0. Text goes in as raw bytes, so
        // a Shift_JIS field takes as many bytes as its encoding has, not as many characters.
        bytes.replace(std::size_t(pos - 1), text.size(), text);
        return *this;
    }
};

// Turns UTF-16 test text into the Shift_JIS bytes the records carry. For example, the eight
// katakana of ナカヤマキンパイ become 16 bytes, which is why ProgramEveryField expects 50 - 16 spaces of
// padding.
std::string Sjis(std::u16string_view s) { return ToSjis(s); }

// BAC: 182 bytes.
Line Bac() {
    // Bytes 1 to 8 form the race key: place 06, year 26, kai 1, nichi a, race 11, which reads back
    // as "06261a11". The name at 37 is a 50-byte field and the short name at 107 is an 18-byte
    // field, and both are space-padded.
    Line l(182);
    l.put(1, "06").put(3, "26").put(5, "1").put(6, "a").put(7, "11");
    l.put(9, "20260103").put(17, "1545").put(21, "2000").put(25, "1").put(26, "2").put(27, "1");
    l.put(28, "13").put(30, "OP").put(36, "1");
    l.put(37, Sjis(u"ナカヤマキンパイ")).put(107, Sjis(u"キンパイ"));
    return l;
}

// KYI: 1022 bytes.
Line Kyi() {
    // The 16-byte previous-run slots start at 204 and step by 16 (204, 220, 236, 252, 268). Slots
    // 3 and 4 are left as spaces, so the reader must hand blanks back unchanged.
    Line l(1022);
    l.put(1, "0626").put(5, "1").put(6, "a").put(7, "11").put(9, "07").put(11, "21103456");
    l.put(19, Sjis(u"テストホース")).put(184, "570").put(336, "01234");
    l.put(204, "2110345620251221").put(220, "2110345620251123");   // 前走1, 前走2
    l.put(268, "2110345620250601");                                  // 前走5
    return l;
}

// SED / ZED: 374 bytes.
Line Sed() {
    // The pedigree at 11 and the date at 19 lie side by side, so bytes 11 to 26 form the 16-byte
    // result key that an entry's previous-run slot holds: "21103456" plus "20251123".
    Line l(374);
    l.put(1, "05251308").put(9, "04").put(11, "21103456").put(19, "20251123");
    l.put(63, "1800").put(67, "1").put(68, "2").put(69, "2").put(72, "13").put(74, "16").put(80, "3");
    // The odds are a six-byte field, right-aligned as "  12.3". The track bias at 189 is a
    // three-byte signed field.
    l.put(141, "02").put(143, "0").put(144, "1472").put(148, "560").put(175, "  12.3").put(181, "05");
    l.put(189, "-12");
    return l;
}

// KAB: 70 bytes.
Line Kab() {
    Line l(70);
    // Unlike the SED bias, both biases here are left-aligned with a trailing space, and the test
    // expects them back that way.
    l.put(1, "062619").put(7, "20260103").put(28, "-5 ").put(46, "12 ");
    return l;
}

// KZA / KSA: 270 bytes.
Line Kza() {
    Line l(270);
    l.put(1, "01234").put(15, Sjis(u"ヤマダタロウ")).put(57, Sjis(u"ヤマダ"));
    return l;
}

// Runs one reader on one record and returns the message of the FormatError it throws.
std::u16string ErrorOf(void (*read)(std::string_view), const std::string& record) {
    try {
        read(record);
    } catch (const FormatError& e) {
        EXPECT_EQ(e.line, 0);
        return e.message;
    }
    // A sentinel that matches no expected message, so a reader that fails to throw makes the
    // comparison fail instead of passing.
    return u"(no error)";
}

// A source giving `data` in pieces of at most `chunk` bytes.
RecordStream::Source Chunks(const std::string& data, std::size_t chunk) {
    // The lambda is not mutable, so it cannot advance a counter it captured by value. The
    // shared_ptr gives it a position it can change, and every copy of the source shares that
    // position.
    auto pos = std::make_shared<std::size_t>(0);
    return [data, chunk, pos](char* buf, std::size_t n) -> std::ptrdiff_t {
        // k is the smallest of the caller's room, the chunk size and the bytes left. It drops to 0
        // once all of data has been handed over, and that 0 is what ends the stream.
        std::size_t k = std::min({n, chunk, data.size() - *pos});
        std::memcpy(buf, data.data() + *pos, k);
        *pos += k;
        return std::ptrdiff_t(k);
    };
}

// The default chunk of 1 MiB hands every short test string over in one call, so only tests that
// pass a chunk size exercise records split across reads.
std::vector<std::string> ReadAll(const std::string& data, int length, std::size_t chunk = 1 << 20) {
    RecordStream s(Chunks(data, chunk), length);
    std::vector<std::string> out;
    std::string_view r;
    while (s.next(r)) {
        out.emplace_back(r);
        // line() counts the records handed out so far, so right after the nth record it must equal
        // n.
        EXPECT_EQ(s.line(), long(out.size()));
    }
    return out;
}

}  // namespace

// Known prefixes map to a kind and a record length whatever the letter case, with or without a
// folder or a .txt. Unused kinds keep a length when one is known, and unknown prefixes of the
// right shape come back as Unused with length 0.
TEST(JrdbFileType, KindFromTheNamePrefixInAnyCase) {
    struct Case { const char* name; FileType type; const char* prefix; int length; };
    for (auto [name, type, prefix, length] : std::vector<Case>{
             {"KYI260103.txt", FileType::Entry, "KYI", 1022},
             {"kyi260103.TXT", FileType::Entry, "KYI", 1022},
             {"BAC260103.TXT", FileType::Program, "BAC", 182},
             {"some/folder/SED260103.txt", FileType::Result, "SED", 374},
             {"Zed260103.txt", FileType::PastResult, "ZED", 374},
             {"KAB260103.txt", FileType::MeetingDay, "KAB", 70},
             {"KZA260101.txt", FileType::Jockey, "KZA", 270},
             {"KSA260101.txt", FileType::JockeyChange, "KSA", 270},
             {"HJC260103.txt", FileType::Payout, "HJC", 442},
             {"KYI260103", FileType::Entry, "KYI", 1022},
             {"CYB260103.txt", FileType::Unused, "CYB", 0},
             {"oz260103.txt", FileType::Unused, "OZ", 955},
             {"UKC260103.txt", FileType::Unused, "UKC", 290},
             {"KAA170114.txt", FileType::Unused, "KAA", 54},
             {"kta170114.TXT", FileType::Unused, "KTA", 386},
             // Names of JRDB's shape with a prefix no kind has: a kind added since.
             {"XYZ260103.txt", FileType::Unused, "XYZ", 0},
             {"KYIX260103.txt", FileType::Unused, "KYIX", 0},
             {"paci260103.txt", FileType::Unused, "PACI", 0},
             {"AB260103.Txt", FileType::Unused, "AB", 0},
         }) {
        // The ASSERT stops at the first name that gets no kind, because k is dereferenced just
        // below.
        std::optional<FileKind> k = KindOfName(name);
        ASSERT_TRUE(k) << name;
        EXPECT_EQ(k->type, type) << name;
        EXPECT_EQ(k->prefix, prefix) << name;
        EXPECT_EQ(k->recordLength, length) << name;
    }
}

// These names get no kind: other extensions, five or seven digits, one-letter or five-letter
// prefixes, a digit or dash in the prefix, a letter in the date, a trailing .bak, and an unknown
// prefix with no .txt. KYI260103 above shows that a known prefix may drop the extension.
TEST(JrdbFileType, NotADataFile) {
    for (const char* name : {"readme.txt", "PACI260103.zip", "KYI260103.lzh", "KYI26010.txt", "KYI2601034.txt",
                             "", "KYI.txt", "X260103.txt", "ABCDE260103.txt", "XYZ260103", "XYZ260103.txt.bak",
                             "XY1260103.txt", "A-B260103.txt", "XYZ26010a.txt"})
        EXPECT_FALSE(KindOfName(name)) << name;
}

// Covers CRLF, LF, mixed line ends, a trailing 0x1A and a last record with no line end. A chunk of
// 11 cuts between a record's CR and its LF, and chunks of 1 and 3 cut through everything else.
TEST(JrdbRecordStream, LineEndsCrLfOrLfInAnyChunking) {
    std::string a(10, 'a'), b(10, 'b'), c(10, 'c');
    for (const std::string& data : {a + "\r\n" + b + "\r\n" + c + "\r\n", a + "\n" + b + "\n" + c + "\n",
                                    a + "\r\n" + b + "\n" + c + "\r\n", a + "\r\n" + b + "\r\n" + c + "\r\n\x1a",
                                    a + "\r\n" + b + "\r\n" + c /* the last line end missing */})
        for (std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(11), std::size_t(4096)})
            EXPECT_EQ(ReadAll(data, 10, chunk), (std::vector<std::string>{a, b, c})) << chunk;
}

TEST(JrdbRecordStream, ManyRecordsThroughTheFixedBuffer) {
    std::string data;
    // Each record is 1020 letters plus two digits, 1022 bytes, then CRLF. The 300 records come to
    // 307,200 bytes.
    for (int i = 0; i < 300; ++i) data += std::string(1020, char('a' + i % 26)) + std::to_string(10 + i % 90) + "\r\n";
    // The chunk of 1000 is shorter than a record, so every record has to be assembled across two
    // or more reads.
    std::vector<std::string> got = ReadAll(data, 1022, 1000);
    ASSERT_EQ(got.size(), 300u);
    // The last record is i = 299: 299 % 26 = 13 gives 'n', and 10 + 299 % 90 = 39.
    EXPECT_EQ(got[299], std::string(1020, char('a' + 299 % 26)) + "39");
}

TEST(JrdbRecordStream, EmptyFileGivesNoRecords) {
    // An empty source ends at once without error.
    EXPECT_TRUE(ReadAll("", 10).empty());
    // A lone 0x1A end-of-file mark is not taken as data.
    EXPECT_TRUE(ReadAll("\x1a", 10).empty());
}

TEST(JrdbRecordStream, FaultsNameTheLineAndTheLengths) {
    std::string ok(10, 'x');
    struct Case { std::string data; long line; std::u16string message; };
    for (const auto& [data, line, message] : std::vector<Case>{
             {ok + "\r\n" + std::string(8, 'x') + "\r\n", 2, u"レコード長が 8 バイトです（10 バイトのはずです）"},
             {ok + "\n" + std::string(12, 'x') + "\n", 2, u"レコード長が 12 バイトです（10 バイトのはずです）"},
             {"\r\n", 1, u"レコード長が 0 バイトです（10 バイトのはずです）"},
             {ok + "\r\n" + ok + "\r\nxxxx", 3, u"最後の行が途中で切れています（4 バイト、10 バイトのはずです）"},
             {ok + "\r\n\x1a\x1a", 2, u"最後の行が途中で切れています（2 バイト、10 バイトのはずです）"},
             {std::string(200000, 'x'), 1, u"レコード長が 65536 バイトを超えています（10 バイトのはずです）"},
         }) {
        try {
            ReadAll(data, 10, 4096);
            // Reached only when ReadAll returns without throwing.
            ADD_FAILURE() << "no error for line " << line;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.line, line);
            EXPECT_EQ(e.message, message) << ToUtf8(e.message);
        }
    }
}

TEST(JrdbRecordStream, ReadErrorIsAFormatError) {
    int calls = 0;
    RecordStream s(
        [&](char* buf, std::size_t) -> std::ptrdiff_t {
            // The first call supplies one whole 3-byte record with CRLF, and every later call
            // fails.
            if (calls++ > 0) return -1;
            std::memcpy(buf, "abc\r\n", 5);
            return 5;
        },
        3);
    std::string_view r;
    ASSERT_TRUE(s.next(r));
    EXPECT_EQ(r, "abc");
    try {
        s.next(r);
        ADD_FAILURE();
    } catch (const FormatError& e) {
        EXPECT_EQ(e.line, 2);
        EXPECT_EQ(e.message, u"ファイルを読み込めません");
    }
}

// Every field is sliced from the BAC record built above. raw keeps the whole record, and text
// fields keep their padding.
TEST(JrdbRead, ProgramEveryField) {
    Line l = Bac();
    Program p = ReadProgram(l.bytes);
    EXPECT_EQ(p.raw, l.bytes);
    EXPECT_EQ(p.key.text, "06261a11");
    EXPECT_EQ(p.key.place(), "06");
    EXPECT_EQ(p.key.nichi(), "a");
    EXPECT_EQ(p.key.race(), "11");
    EXPECT_EQ(p.date, "20260103");
    EXPECT_EQ(p.postTime, "1545");
    EXPECT_EQ(p.distance, "2000");
    EXPECT_EQ(p.surface, "1");
    EXPECT_EQ(p.direction, "2");
    EXPECT_EQ(p.inOut, "1");
    EXPECT_EQ(p.kind, "13");
    EXPECT_EQ(p.condition, "OP");
    EXPECT_EQ(p.grade, "1");
    // The 50-byte name is the 16 Shift_JIS bytes followed by 34 spaces.
    EXPECT_EQ(p.name, Sjis(u"ナカヤマキンパイ") + std::string(50 - 16, ' '));
    EXPECT_EQ(p.name9, Sjis(u"キンパイ") + std::string(10, ' '));
}

// Blank previous-run slots come back as 16 spaces, not as empty strings, so callers must compare
// against spaces to find an empty slot.
TEST(JrdbRead, EntryEveryField) {
    Line l = Kyi();
    Entry e = ReadEntry(l.bytes);
    EXPECT_EQ(e.raw, l.bytes);
    EXPECT_EQ(e.key.text, "06261a11");
    EXPECT_EQ(e.horseNo, "07");
    EXPECT_EQ(e.pedigree, "21103456");
    EXPECT_EQ(e.name, Sjis(u"テストホース") + std::string(24, ' '));
    EXPECT_EQ(e.weight, "570");
    EXPECT_EQ(e.jockey, "01234");
    EXPECT_EQ(e.previous[0], "2110345620251221");
    EXPECT_EQ(e.previous[1], "2110345620251123");
    EXPECT_EQ(e.previous[2], std::string(16, ' '));
    EXPECT_EQ(e.previous[3], std::string(16, ' '));
    EXPECT_EQ(e.previous[4], "2110345620250601");
}

// Every field of the SED record built above. resultKey joins the pedigree and the date, as laid
// out in Sed().
TEST(JrdbRead, ResultEveryField) {
    Line l = Sed();
    Result r = ReadResult(l.bytes);
    EXPECT_EQ(r.raw, l.bytes);
    EXPECT_EQ(r.key.text, "05251308");
    EXPECT_EQ(r.horseNo, "04");
    EXPECT_EQ(r.resultKey, "2110345620251123");
    EXPECT_EQ(r.date, "20251123");
    EXPECT_EQ(r.distance, "1800");
    EXPECT_EQ(r.surface, "1");
    EXPECT_EQ(r.direction, "2");
    EXPECT_EQ(r.inOut, "2");
    EXPECT_EQ(r.kind, "13");
    EXPECT_EQ(r.condition, "16");
    EXPECT_EQ(r.grade, "3");
    EXPECT_EQ(r.finish, "02");
    EXPECT_EQ(r.irregular, "0");
    EXPECT_EQ(r.time, "1472");
    EXPECT_EQ(r.weight, "560");
    EXPECT_EQ(r.odds, "  12.3");
    EXPECT_EQ(r.popularity, "05");
    EXPECT_EQ(r.trackBias, "-12");
}

TEST(JrdbRead, ResultsOfOtherCoursesAndAbroadAreTakenAsTheyStand) {
    // A local course with letters in 回 and 日, a race abroad numbered "A2", a left-aligned
    // distance, blank 種別, 条件 and 馬場差.
    Line l = Sed();
    // The result reader takes the key, a left-aligned distance and blank codes as they stand. The
    // program reader rejects the same distance "800 " in TheDaysOwnRacesAreChecked, so results are
    // not put through those checks.
    l.put(1, "4425xyA2").put(63, "800 ").put(72, "  ").put(74, "  ").put(189, "   ");
    Result r = ReadResult(l.bytes);
    EXPECT_EQ(r.key.text, "4425xyA2");
    EXPECT_EQ(r.distance, "800 ");
    EXPECT_EQ(r.kind, "  ");
    EXPECT_EQ(r.condition, "  ");
    EXPECT_EQ(r.trackBias, "   ");
}

// The meeting-day key is six bytes, with no race number. The payout reader is checked only for its
// raw bytes and its key.
TEST(JrdbRead, MeetingDayJockeyPayout) {
    MeetingDay m = ReadMeetingDay(Kab().bytes);
    EXPECT_EQ(m.raw, Kab().bytes);
    EXPECT_EQ(m.key, "062619");
    EXPECT_EQ(m.date, "20260103");
    EXPECT_EQ(m.turfBias, "-5 ");
    EXPECT_EQ(m.dirtBias, "12 ");

    Jockey j = ReadJockey(Kza().bytes);
    EXPECT_EQ(j.raw, Kza().bytes);
    EXPECT_EQ(j.code, "01234");
    EXPECT_EQ(j.name, Sjis(u"ヤマダタロウ"));
    EXPECT_EQ(j.shortName, Sjis(u"ヤマダ"));

    Line h(442);
    h.put(1, "0626119a").put(9, "03    450");
    Payout p = ReadPayout(h.bytes);
    EXPECT_EQ(p.raw, h.bytes);
    EXPECT_EQ(p.key.text, "0626119a");
}

TEST(JrdbRead, TheDaysOwnRacesAreChecked) {
    // Lambdas with no captures convert to the plain function pointer that ErrorOf takes. The
    // (void) casts discard the record each reader returns.
    auto program = [](std::string_view r) { (void)ReadProgram(r); };
    auto entry = [](std::string_view r) { (void)ReadEntry(r); };
    auto meeting = [](std::string_view r) { (void)ReadMeetingDay(r); };
    struct Case { void (*read)(std::string_view); std::string record; std::u16string message; };
    // The messages quote the rejected field and the allowed ranges: place 01 to 10, kai 1 to 9,
    // nichi 1 to 9 or a to f, race 01 to 12, horse 01 to 18. Dates must be real calendar days, and
    // substr(1) drops a byte to trip the length check.
    std::vector<Case> cases{
        {program, Bac().put(1, "11").bytes, u"場コードが 01～10 ではありません: \"11\""},
        {program, Bac().put(1, "00").bytes, u"場コードが 01～10 ではありません: \"00\""},
        {program, Bac().put(1, "4 ").bytes, u"場コードが数字ではありません: \"4 \""},
        {program, Bac().put(3, "2x").bytes, u"年が数字ではありません: \"2x\""},
        {program, Bac().put(5, "a").bytes, u"回が 1～9 ではありません: \"a\""},
        {program, Bac().put(6, "g").bytes, u"日が 1～9, a～f ではありません: \"g\""},
        {program, Bac().put(6, "0").bytes, u"日が 1～9, a～f ではありません: \"0\""},
        {program, Bac().put(7, "13").bytes, u"Rが 01～12 ではありません: \"13\""},
        {program, Bac().put(7, "A2").bytes, u"Rが数字ではありません: \"A2\""},
        {program, Bac().put(9, "20260230").bytes, u"年月日が日付ではありません: \"20260230\""},
        {program, Bac().put(9, "2026 103").bytes, u"年月日が日付ではありません: \"2026 103\""},
        {program, Bac().put(21, "800 ").bytes, u"距離が数字ではありません: \"800 \""},
        {program, Bac().bytes.substr(1), u"レコード長が 181 バイトです（182 バイトのはずです）"},
        {entry, Kyi().put(9, "ab").bytes, u"馬番が数字ではありません: \"ab\""},
        {entry, Kyi().put(9, "19").bytes, u"馬番が 01～18 ではありません: \"19\""},
        {entry, Kyi().put(9, "00").bytes, u"馬番が 01～18 ではありません: \"00\""},
        {entry, Kyi().put(1, "21").bytes, u"場コードが 01～10 ではありません: \"21\""},
        {meeting, Kab().put(7, "20261301").bytes, u"年月日が日付ではありません: \"20261301\""},
        {meeting, Kab().put(6, "z").bytes, u"日が 1～9, a～f ではありません: \"z\""},
    };
    // On failure the expected message is printed as UTF-8, so the Japanese text stays readable.
    for (const auto& [read, record, message] : cases) EXPECT_EQ(ErrorOf(read, record), message) << ToUtf8(message);
    // What the checks let through: a leap day, the last race, the last horse, 日 "f", 場 10.
    EXPECT_NO_THROW(ReadProgram(Bac().put(1, "10").put(6, "f").put(7, "12").put(9, "20240229").bytes));
    EXPECT_NO_THROW(ReadEntry(Kyi().put(9, "18").bytes));
}

// Files jrdbgen.py writes from a description, read back through the stream and the
// readers: the generator and the engine each keep their own positions.
namespace {

// std::system returns the shell's exit status, and 0 counts as success. The redirection assumes a
// POSIX shell and discards the generator's output.
bool RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Reads a whole generated file of fixed-length records through RecordStream and applies read to
// each record.
template <class Record, class Read>
std::vector<Record> ReadFile(const std::string& path, int length, Read read) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a void function. The empty
    // vector returned instead makes the caller's size ASSERT fail.
    EXPECT_TRUE(f) << path;
    if (!f) return {};
    // The source returns fread's byte count, so 0 at end of file ends the stream.
    RecordStream s([f](char* buf, std::size_t n) { return std::ptrdiff_t(std::fread(buf, 1, n, f)); }, length);
    std::vector<Record> out;
    std::string_view r;
    while (s.next(r)) out.push_back(read(r));
    std::fclose(f);
    return out;
}

}  // namespace

// The JSON describes one meeting with one race and one runner, whose single previous run was
// abroad-style, with a letter kai and nichi, race "A2" and blank codes. It also lists one jockey.
TEST(JrdbGenerator, WritesWhatTheReadersRead) {
    ASSERT_PYTHON();
    zenk::testing::TempTree tree;
    std::string description = tree.make("meeting.json", R"({
      "meetings": [{"date": "20260103", "place": "06", "kai": "1", "nichi": "a",
                    "turf_bias": "-5", "dirt_bias": "12",
        "races": [{"number": 11, "name": "ハツハルトクベツ", "name9": "ハツハル", "distance": 2000,
                   "surface": "1", "direction": "2", "inout": "2", "kind": "13", "condition": "OP",
                   "grade": "1", "post_time": "1545", "track_bias": "-3", "results": true,
          "payouts": {"win": [[3, 450]]},
          "runners": [{"horse_no": 3, "pedigree": "21100001", "name": "ミカンノハナ", "weight": 570,
                       "jockey": "01001", "finish": 1, "irregular": 0, "time": "2013", "odds": "3.4",
                       "popularity": 1,
                       "previous": [{"place": "44", "date": "20251221", "kai": "x", "nichi": "y",
                                     "race": "A2", "horse_no": 4, "distance": "800 ", "surface": "2",
                                     "direction": "2", "inout": "1", "kind": "  ", "condition": "  ",
                                     "grade": " ", "finish": 2, "irregular": 3, "time": "0482",
                                     "weight": 560}]}]}]}],
      "jockeys": [{"code": "01001", "name": "ヤマダタロウ", "short": "ヤマダ"}]
    })");
    // The same description is written once with CRLF and once with --lf, and both outputs must
    // read the same.
    for (bool lf : {false, true}) {
        std::string out = tree.dir(lf ? "lf" : "crlf");
        ASSERT_TRUE(RunQuietly(test::JrdbGen(test::Quoted(description) + " --out " + test::Quoted(out) + (lf ? " --lf" : ""))));
        auto programs = ReadFile<Program>(out + "/BAC260103.txt", 182, ReadProgram);
        ASSERT_EQ(programs.size(), 1u);
        EXPECT_EQ(programs[0].key.text, "06261a11");
        EXPECT_EQ(programs[0].date, "20260103");
        EXPECT_EQ(programs[0].postTime, "1545");
        EXPECT_EQ(programs[0].distance, "2000");
        EXPECT_EQ(programs[0].surface + programs[0].direction + programs[0].inOut, "122");
        EXPECT_EQ(programs[0].kind + programs[0].condition + programs[0].grade, "13OP1");
        EXPECT_EQ(FromSjis(programs[0].name).substr(0, 8), u"ハツハルトクベツ");

        auto entries = ReadFile<Entry>(out + "/KYI260103.txt", 1022, ReadEntry);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].horseNo, "03");
        EXPECT_EQ(entries[0].pedigree, "21100001");
        EXPECT_EQ(FromSjis(entries[0].name).substr(0, 6), u"ミカンノハナ");
        EXPECT_EQ(entries[0].weight, "570");
        EXPECT_EQ(entries[0].jockey, "01001");
        // The previous-run slot is the runner's pedigree 21100001 followed by the past race's date
        // 20251221.
        EXPECT_EQ(entries[0].previous[0], "2110000120251221");
        EXPECT_EQ(entries[0].previous[1], std::string(16, ' '));

        auto past = ReadFile<Result>(out + "/ZED260103.txt", 374, ReadResult);
        ASSERT_EQ(past.size(), 1u);
        // The ZED record's key must match the entry's slot, so a previous run can be looked up
        // among past results.
        EXPECT_EQ(past[0].resultKey, entries[0].previous[0]);
        EXPECT_EQ(past[0].key.text, "4425xyA2");
        EXPECT_EQ(past[0].distance, "800 ");
        // Irregular 3, time 0482 and weight 560, joined together.
        EXPECT_EQ(past[0].irregular + past[0].time + past[0].weight, "30482560");
        EXPECT_EQ(past[0].trackBias, "   ");

        auto results = ReadFile<Result>(out + "/SED260103.txt", 374, ReadResult);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].key.text, "06261a11");
        // Finish 01, time 2013 and popularity 01, joined together.
        EXPECT_EQ(results[0].finish + results[0].time + results[0].popularity, "01201301");
        // The odds "3.4" come out right-aligned in six bytes, and the SED bias "-3" right-aligned
        // in three. The KAB biases below stay left-aligned.
        EXPECT_EQ(results[0].odds, "   3.4");
        EXPECT_EQ(results[0].trackBias, " -3");

        auto days = ReadFile<MeetingDay>(out + "/KAB260103.txt", 70, ReadMeetingDay);
        ASSERT_EQ(days.size(), 1u);
        // The KAB key "06261a" is place, year, kai and nichi, followed by the date.
        EXPECT_EQ(days[0].key + days[0].date, "06261a20260103");
        EXPECT_EQ(days[0].turfBias + "|" + days[0].dirtBias, "-5 |12 ");

        auto jockeys = ReadFile<Jockey>(out + "/KZA260103.txt", 270, ReadJockey);
        ASSERT_EQ(jockeys.size(), 1u);
        EXPECT_EQ(jockeys[0].code, "01001");
        EXPECT_EQ(FromSjis(jockeys[0].shortName), u"ヤマダ");

        auto payouts = ReadFile<Payout>(out + "/HJC260103.txt", 442, ReadPayout);
        ASSERT_EQ(payouts.size(), 1u);
        // The 9 bytes after the 8-byte key hold horse 03 and the amount 450, right-aligned.
        EXPECT_EQ(payouts[0].raw.substr(8, 9), "03    450");
    }
}

TEST(JrdbGenerator, SyntheticDaysReadCleanlyAndPreviousRunsPointAtEarlierResults) {
    ASSERT_PYTHON();
    zenk::testing::TempTree tree;
    std::string out = tree.dir("days");
    // The seed makes the two generated days repeatable, so the fixed file dates and the count of
    // 36 races hold on every run.
    ASSERT_TRUE(RunQuietly(test::JrdbGen("--synthetic-days 2 --seed 7 --out " + test::Quoted(out))));
    // The second day (a Sunday): its runners' previous runs are the first day's results.
    auto first = ReadFile<Result>(out + "/SED250104.txt", 374, ReadResult);
    auto entries = ReadFile<Entry>(out + "/KYI250105.txt", 1022, ReadEntry);
    auto past = ReadFile<Result>(out + "/ZED250105.txt", 374, ReadResult);
    auto programs = ReadFile<Program>(out + "/BAC250105.txt", 182, ReadProgram);
    // 36 races with at least 8 entries each.
    EXPECT_EQ(programs.size(), 36u);
    ASSERT_GE(entries.size(), 36u * 8);
    std::set<std::string> earlier, zed;
    // Gather the first day's result keys and the second day's past-result keys.
    for (const Result& r : first) earlier.insert(r.resultKey);
    for (const Result& r : past) zed.insert(r.resultKey);
    int linked = 0;
    for (const Entry& e : entries)
        for (const std::string& k : e.previous)
            if (k != std::string(16, ' ')) {
                ++linked;
                // Every non-blank previous-run key must appear both among the first day's results
                // and in the second day's ZED file.
                EXPECT_TRUE(earlier.count(k) && zed.count(k)) << k;
            }
    // At least one slot must be filled, or the loop above would pass without checking anything.
    EXPECT_GT(linked, 0);
}

// One rule for a winner, as the standard times and the backtest's history take it.
TEST(JrdbRecords, AWinnerIsAFinishOfOne) {
    struct Case { const char* finish; bool won; };
    // A finish of 1 counts as a win written as "01", " 1" or "1". "1 ", "10", "00", blanks and
    // empty do not.
    for (Case c : {Case{"01", true}, Case{" 1", true}, Case{"1", true}, Case{"10", false}, Case{"00", false},
                   Case{"  ", false}, Case{"1 ", false}, Case{"", false}}) {
        zenk::jrdb::Result r;
        r.finish = c.finish;
        EXPECT_EQ(zenk::jrdb::IsWinner(r), c.won) << "'" << c.finish << "'";
    }
}
