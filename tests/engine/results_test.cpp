// Races as they were run: the HJC payouts and SED results read from hand-built records
// (positions as JRDB's documents give them), and the score of a W line's picks counted by
// hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jrdb/formaterror.h"
#include "jrdb/parse.h"
#include "results/meetingtable.h"
#include "results/raceresult.h"
#include "store/sqlite.h"
#include "store/store.h"
#include "temp_tree.h"

namespace zenk::testing {
namespace {

using results::Payouts;
using results::Picks;
using results::RaceResult;
using results::RaceScore;
using results::Runner;

// `text` at the 1-based position `pos` of a record.
void Put(std::string& record, int pos, const std::string& text) { record.replace(size_t(pos - 1), text.size(), text); }

// An HJC record (442 bytes): 単勝 slots of 9 from 9 (馬番 2, 払戻金 7 right-aligned), 馬連
// slots of 12 from 108 (馬番組合せ 4, 払戻金 8).
std::string Hjc(const std::vector<std::pair<int, long>>& win, const std::vector<std::tuple<int, int, long>>& pairs) {
    // A record of all spaces, so every slot not filled below stays blank.
    std::string r(442, ' ');
    Put(r, 1, "06261111");
    char buf[32];
    for (size_t k = 0; k < win.size(); ++k) {
        // Horse 3 paying 450 gives "03    450", nine bytes written at positions 9, 18, 27 and so
        // on.
        std::snprintf(buf, sizeof buf, "%02d%7ld", win[k].first, win[k].second);
        Put(r, 9 + 9 * int(k), buf);
    }
    for (size_t k = 0; k < pairs.size(); ++k) {
        const auto [a, b, yen] = pairs[k];
        // Horses 3 and 7 paying 1230 give "0307    1230", twelve bytes written at 108, 120 and so
        // on.
        std::snprintf(buf, sizeof buf, "%02d%02d%8ld", a, b, yen);
        Put(r, 108 + 12 * int(k), buf);
    }
    return r;
}

// A SED record (374 bytes) of horse `no`: 馬番 at 9, 着順 at 141, 異常区分 143, 確定単勝オッズ
// 175 (6), 人気 181.
std::string Sed(int no, int finish, char irregular = '0', int popularity = 0, const char* odds = "  12.3") {
    std::string r(374, ' ');
    char buf[8];
    Put(r, 1, "06261111");
    std::snprintf(buf, sizeof buf, "%02d", no);
    Put(r, 9, buf);
    // A fixed field written at 11 so the record carries it, left as it stands.
    Put(r, 11, "2100000120260103");
    std::snprintf(buf, sizeof buf, "%02d", finish);
    Put(r, 141, buf);
    // One character: '0' for a normal run, other codes as in the tests below.
    Put(r, 143, std::string(1, irregular));
    Put(r, 175, odds);
    std::snprintf(buf, sizeof buf, "%02d", popularity);
    Put(r, 181, buf);
    return r;
}

TEST(ReadPayouts, SlotsWhereTheDocumentsPutThemBlankSlotsNoPayout) {
    // One winner and one pair; every other slot stays blank.
    Payouts p = results::ReadPayouts(Hjc({{3, 450}}, {{3, 7, 1230}}));
    ASSERT_EQ(p.win.size(), 1u);
    EXPECT_EQ(p.win[0].horseNo, 3);
    EXPECT_EQ(p.win[0].yen, 450);
    ASSERT_EQ(p.quinella.size(), 1u);
    EXPECT_EQ(p.quinella[0].a, 3);
    EXPECT_EQ(p.quinella[0].b, 7);
    EXPECT_EQ(p.quinella[0].yen, 1230);

    // A dead heat fills more slots; the largest payouts fill their fields.
    p = results::ReadPayouts(Hjc({{1, 250}, {12, 9999999}}, {{1, 12, 640}, {5, 12, 99999999}}));
    ASSERT_EQ(p.win.size(), 2u);
    EXPECT_EQ(p.win[1].horseNo, 12);
    EXPECT_EQ(p.win[1].yen, 9999999);
    ASSERT_EQ(p.quinella.size(), 2u);
    EXPECT_EQ(p.quinella[1].a, 5);
    EXPECT_EQ(p.quinella[1].yen, 99999999);

    // A record with all slots blank gives no payouts, not zero-yen ones.
    p = results::ReadPayouts(Hjc({}, {}));
    EXPECT_TRUE(p.win.empty());
    EXPECT_TRUE(p.quinella.empty());
}

TEST(ReadPayouts, ADamagedRecordIsAFormatError) {
    std::string letters = Hjc({{3, 450}}, {});
    // Puts a letter inside the 単勝 payout field, which starts at 11 after the 2-digit 馬番.
    Put(letters, 11, "  4x0");
    std::string pair = Hjc({}, {{3, 7, 1230}});
    // Puts a letter inside the first 馬番組合せ.
    Put(pair, 108, "3x07");
    // The third record is one byte short, 441 bytes in place of 442.
    for (const std::string& bad : {letters, pair, Hjc({}, {}).substr(1)})
        EXPECT_THROW(results::ReadPayouts(bad), jrdb::FormatError) << bad.size();
}

TEST(ReadRaceResult, PlacesWithTiesScratchesAndTheFavourite) {
    // Given out of horse order; horse 2 has irregular '1', horse 5 '3', and horse 6 '2' despite a
    // 着順 of 5.
    const std::vector<std::string> sed = {Sed(4, 3, '0', 2), Sed(1, 1, '0', 3), Sed(2, 0, '1', 0),
                                          Sed(3, 1, '0', 1, "   2.5"), Sed(5, 0, '3', 5), Sed(6, 5, '2', 4)};
    // The key ends in "11", and the race number is expected to be 11.
    RaceResult r = results::ReadRaceResult("06261111", sed, Hjc({{1, 300}, {3, 210}}, {{1, 3, 500}}));
    EXPECT_EQ(r.raceNo, 11);
    ASSERT_EQ(r.runners.size(), 6u);
    // Runners come back sorted by horse number, whatever the record order.
    EXPECT_EQ(r.runners[0].horseNo, 1);   // by horse number
    EXPECT_EQ(r.first, (std::vector<int>{1, 3}));
    EXPECT_TRUE(r.second.empty());        // two tied for first: the next is third
    EXPECT_EQ(r.third, (std::vector<int>{4}));
    // The favourite is the runner of popularity 1, horse 3.
    EXPECT_EQ(r.favourite, 3);
    EXPECT_DOUBLE_EQ(r.runners[2].odds, 2.5);
    EXPECT_TRUE(r.runners[1].scratched());    // 取消
    EXPECT_TRUE(r.runners[5].scratched());    // 除外, whatever 着順 says
    // A runner with irregular '2' reads with finish 0 even though its record says 5.
    EXPECT_EQ(r.runners[5].finish, 0);
    EXPECT_FALSE(r.runners[4].scratched());   // 中止 ran
    ASSERT_TRUE(r.payouts.has_value());
    EXPECT_EQ(r.payouts->win.size(), 2u);

    // Without an HJC record the result has no payouts at all.
    EXPECT_FALSE(results::ReadRaceResult("06261111", sed, std::nullopt).payouts.has_value());
    // No SED records means no runners.
    EXPECT_TRUE(results::ReadRaceResult("06261111", {}, std::nullopt).runners.empty());
}

// A race of eight: `finish` by horse 1..8 (0 none), `irregular` likewise ('0' when absent).
RaceResult Race(const std::vector<int>& finish, std::optional<Payouts> payouts, const std::string& irregular = "") {
    // Builds placings directly from finish, bypassing the reader, so Score is tested alone.
    RaceResult r;
    r.raceKey = "06261101";
    r.raceNo = 1;
    for (size_t i = 0; i < finish.size(); ++i) {
        Runner runner;
        runner.horseNo = int(i) + 1;
        runner.finish = finish[i];
        // Runners past the end of irregular get '0'; "02" marks only horse 2 with '2'.
        runner.irregular = i < irregular.size() ? irregular[i] : '0';
        r.runners.push_back(runner);
        if (finish[i] == 1) r.first.push_back(runner.horseNo);
        if (finish[i] == 2) r.second.push_back(runner.horseNo);
        if (finish[i] == 3) r.third.push_back(runner.horseNo);
    }
    r.payouts = std::move(payouts);
    return r;
}

Payouts Pay(std::vector<Payouts::Win> win, std::vector<Payouts::Pair> pairs) { return Payouts{win, pairs}; }

TEST(Score, HandCountedRaces) {
    // The W line: ◎ 1 and the pairs 1-2, 1-3, 2-3.
    const Picks w{1, {{1, 2}, {1, 3}, {2, 3}}};
    struct Case {
        const char* name;
        RaceResult race;
        Picks picks;
        bool pickWon, pickTop3, pairWon, pairsWon;
        std::optional<long> win, pairs;
        int staked;
    };
    // Stakes are 100 per bet; a refunded bet returns 100. In the scratched ◎ case the win stake
    // returns 100 and the pairs pay 100 (1-2) + 100 (1-3) + 900 (2-3) = 1100.
    const std::vector<Case> cases = {
        {"plain win, first pair", Race({1, 2, 3, 4, 5, 6, 7, 8}, Pay({{1, 300}}, {{1, 2, 700}})), w,
         true, true, true, true, 300, 700, 3},
        {"◎ second, a later pair", Race({2, 4, 1, 3, 5, 6, 7, 8}, Pay({{3, 520}}, {{1, 3, 1450}})), w,
         false, true, false, true, 0, 1450, 3},
        {"◎ fourth, nothing", Race({4, 3, 5, 1, 2, 6, 7, 8}, Pay({{4, 800}}, {{4, 5, 2000}})), w,
         false, false, false, false, 0, 0, 3},
        {"dead heat for first: two win payouts, the one pair",
         Race({1, 1, 3, 4, 5, 6, 7, 8}, Pay({{1, 250}, {2, 380}}, {{1, 2, 640}})), w,
         true, true, true, true, 250, 640, 3},
        {"dead heat for first, ◎ not in it", Race({3, 1, 1, 4, 5, 6, 7, 8}, Pay({{2, 250}, {3, 380}}, {{2, 3, 640}})),
         w, false, true, false, true, 0, 640, 3},
        {"dead heat for second: both pairs paid",
         Race({1, 2, 2, 4, 5, 6, 7, 8}, Pay({{1, 190}}, {{1, 2, 510}, {1, 3, 830}})), w,
         true, true, true, true, 190, 1340, 3},
        {"scratched ◎ refunded, its pairs too", Race({0, 1, 2, 3, 4, 5, 6, 7}, Pay({{2, 400}}, {{2, 3, 900}}), "1"),
         w, false, false, false, true, 100, 100 + 100 + 900, 3},
        {"excluded runner in a pair", Race({1, 0, 2, 3, 4, 5, 6, 7}, Pay({{1, 200}}, {{1, 3, 600}}), "02"), w,
         true, true, false, true, 200, 100 + 600 + 100, 3},
        {"no payout record: hits still counted", Race({1, 2, 3, 4, 5, 6, 7, 8}, std::nullopt), w,
         true, true, true, true, std::nullopt, std::nullopt, 3},
        {"void race refunds every stake", Race({0, 0, 0, 0, 0, 0, 0, 0}, Pay({}, {})), w,
         false, false, false, false, 100, 300, 3},
        {"not predicted stakes nothing", Race({1, 2, 3, 4, 5, 6, 7, 8}, Pay({{1, 300}}, {{1, 2, 700}})), Picks{},
         false, false, false, false, std::nullopt, std::nullopt, 0},
        {"small field: one pair listed", Race({2, 1, 3}, Pay({{2, 150}}, {{1, 2, 160}})), Picks{1, {{1, 2}}},
         false, true, true, true, 0, 160, 1},
    };
    for (const Case& c : cases) {
        // Each case's expectations are counted by hand from its race and picks.
        const RaceScore s = results::Score(c.race, c.picks);
        EXPECT_EQ(s.pickWon, c.pickWon) << c.name;
        EXPECT_EQ(s.pickTop3, c.pickTop3) << c.name;
        EXPECT_EQ(s.pairWon, c.pairWon) << c.name;
        EXPECT_EQ(s.pairsWon, c.pairsWon) << c.name;
        EXPECT_EQ(s.winPayout, c.win) << c.name;
        EXPECT_EQ(s.pairPayouts, c.pairs) << c.name;
        EXPECT_EQ(s.pairsStaked, c.staked) << c.name;
    }
}

// A 182-byte programme record: the race key at 1, the date at 9 and "1600" at 21.
jrdb::Program Bac(const std::string& key) {
    std::string r(182, ' ');
    Put(r, 1, key);
    Put(r, 9, "20260111");
    Put(r, 21, "1600");
    return jrdb::ReadProgram(r);
}

TEST(MeetingResults, EveryRaceOfTheProgrammeWithItsOwnResultsAndPayouts) {
    TempTree t;
    Store store((t.path / "zenk.db").string());
    for (const char* key : {"06261101", "06261102", "06261103"}) store.put(Bac(key));
    auto sed = [](const std::string& key, int no, int finish) {
        std::string line = Sed(no, finish);
        Put(line, 1, key);
        return jrdb::ReadResult(line);
    };
    // Horse 10 is stored between horses 2 and 1, so the order of storing is not the order read.
    store.put(sed("06261101", 2, 1));
    store.put(sed("06261101", 10, 2));
    store.put(sed("06261101", 1, 3));
    store.put(sed("06261102", 1, 1));
    std::string hjc = Hjc({{2, 330}}, {});
    Put(hjc, 1, "06261101");
    store.put(jrdb::ReadPayout(hjc));

    // The meeting is named by its date and the first two characters of the race keys.
    const std::vector<RaceResult> races = results::MeetingResults(store, MeetingId{"20260111", "06"});
    ASSERT_EQ(races.size(), 3u);
    EXPECT_EQ(races[0].raceNo, 1);
    ASSERT_EQ(races[0].runners.size(), 3u);
    // Sorted by number gives 1, 2, 10; sorted as text, "10" would come before "2".
    EXPECT_EQ(races[0].runners[2].horseNo, 10);   // by number, not by text
    EXPECT_EQ(races[0].first, std::vector<int>{2});
    ASSERT_TRUE(races[0].payouts.has_value());
    EXPECT_EQ(races[0].payouts->win[0].yen, 330);
    EXPECT_EQ(races[1].first, std::vector<int>{1});
    EXPECT_FALSE(races[1].payouts.has_value());
    // Race 3 has a programme but no SED, so it is listed with no runners.
    EXPECT_TRUE(races[2].runners.empty());

    // Only the first key finds a stored meeting; the second finds none.
    EXPECT_EQ(results::FindStoredMeeting(store, "2601116"), (MeetingId{"20260111", "06"}));
    EXPECT_FALSE(results::FindStoredMeeting(store, "2601115").has_value());
}

// Everything a race read holds, as text.
std::string Text(const RaceResult& r) {
    // Each number gets a trailing comma, so {1, 3} gives "1,3," and an empty list gives "".
    auto list = [](const std::vector<int>& v) {
        std::string s;
        for (int h : v) s += std::to_string(h) + ",";
        return s;
    };
    return r.raceKey + " " + std::to_string(r.raceNo) + " [" + results::OutcomeBody(r) + "] " + list(r.first) + "/" +
           list(r.second) + "/" + list(r.third) + " fav " + std::to_string(r.favourite);
}

std::vector<std::string> Texts(const std::vector<RaceResult>& races) {
    std::vector<std::string> out;
    for (const RaceResult& r : races) out.push_back(Text(r));
    return out;
}

TEST(ResultsBetween, ReadsAsMeetingResultsAndKeepsEachRaceUntilItsRecordsChange) {
    TempTree t;
    const std::string path = (t.path / "zenk.db").string();
    Store store(path);
    const MeetingId day{"20260111", "06"};
    auto key = [](int race) {
        char k[9];
        // key(3) gives "06261103".
        std::snprintf(k, sizeof k, "062611%02d", race);
        return std::string(k);
    };
    for (int race = 1; race <= 9; ++race) store.put(Bac(key(race)));
    // A programme on the 12th, outside the period read below.
    std::string other = std::string(182, ' ');
    Put(other, 1, "06261201");
    Put(other, 9, "20260112");
    Put(other, 21, "1600");
    store.put(jrdb::ReadProgram(other));
    auto put = [&](int race, int no, int finish, char irregular = '0', int popularity = 0, const char* odds = "  12.3") {
        std::string line = Sed(no, finish, irregular, popularity, odds);
        Put(line, 1, key(race));
        store.put(jrdb::ReadResult(line));
    };
    auto pay = [&](int race, std::vector<std::pair<int, long>> win, std::vector<std::tuple<int, int, long>> pairs) {
        std::string hjc = Hjc(win, pairs);
        Put(hjc, 1, key(race));
        store.put(jrdb::ReadPayout(hjc));
    };
    // Races 1 to 8 get the same results: horse 2 first, and horses 10 and 3 tied for second.
    for (int race = 1; race <= 8; ++race) {
        put(race, 2, 1, '0', 1, "   2.1");
        put(race, 10, 2, '0', 2, " 113.7");
        put(race, 1, 0, '1');
        put(race, 3, 2, '0', 3, "  13.5");   // a dead heat for second
        pay(race, {{2, 210}}, {{2, 10, 1230}, {2, 3, 990}});
    }
    // Only race 8 also gets horse 4 with irregular '3'.
    put(8, 4, 0, '3');   // 中止
    // Race 9 has no results; race 1 of the 12th lies outside the period.
    auto outcomes = [&] { return Connection(path).number("SELECT count(*) FROM race_outcomes"); };
    auto between = [&] {
        // A period of one day must give exactly one meeting.
        auto all = results::ResultsBetween(store, "20260111", "20260111");
        EXPECT_EQ(all.size(), 1u);
        return Texts(all[day]);
    };

    const std::vector<std::string> want = Texts(results::MeetingResults(store, day));
    ASSERT_EQ(want.size(), 9u);
    // The first call reads from the records and keeps an outcome per race.
    EXPECT_EQ(between(), want) << "read from the records";
    // Nine kept outcomes, one for each race, including race 9, which has no results.
    EXPECT_EQ(outcomes(), 9);
    // The second call must give the same text from the kept outcomes.
    EXPECT_EQ(between(), want) << "read from the kept outcomes";

    // A kept outcome is what is read: one altered by hand shows, one that is not one is
    // read from the records again.
    Connection(path).exec("UPDATE race_outcomes SET body = '1 1 5 1 48 1 2.5 -' WHERE race_key = '06261103'");
    // A body too short to be an outcome; race 4 is read from its records again.
    Connection(path).exec("UPDATE race_outcomes SET body = '1 1 5 1' WHERE race_key = '06261104'");
    std::vector<std::string> read = between();
    // The altered body shows horse 5 alone first and as favourite, with no second or third.
    EXPECT_EQ(read[2], "06261103 3 [1 1 5 1 48 1 2.5 -] 5,// fav 5");
    EXPECT_EQ(read[3], want[3]);

    // A race is read again when its race, results or payouts are stored anew.
    pay(1, {{2, 250}}, {{2, 10, 1230}, {2, 3, 990}});
    put(2, 2, 1, '0', 1, "   2.2");
    put(9, 1, 1, '0', 1);
    std::string bac(182, ' ');
    Put(bac, 1, key(5));
    Put(bac, 9, "20260111");
    Put(bac, 21, "1800");
    store.put(jrdb::ReadProgram(bac));
    EXPECT_EQ(Connection(path).number("SELECT count(*) FROM race_outcomes WHERE race_key IN "
                                      "('06261101', '06261102', '06261105', '06261109')"),
              0);
    // 9 kept outcomes less the four dropped leaves 5.
    EXPECT_EQ(outcomes(), 5);
    const std::vector<std::string> now = Texts(results::MeetingResults(store, day));
    // Races 1, 2 and 9 now read differently from before.
    EXPECT_NE(now[0], want[0]);
    EXPECT_NE(now[1], want[1]);
    EXPECT_NE(now[8], want[8]);
    std::vector<std::string> expected = now;
    // Race 3 keeps its hand-altered outcome, since none of its records were stored again.
    expected[2] = read[2];   // still the hand-altered one: nothing of race 3 changed
    EXPECT_EQ(between(), expected);
    // Reading again keeps an outcome for each of the nine races once more.
    EXPECT_EQ(outcomes(), 9);
}

TEST(ResultsBetween, AShortFormThatIsNotOneIsRefused) {
    // Each body here must be refused, whether empty, cut short or holding a bad field.
    for (const char* body : {"", "2 0 -", "1 1 1 1 48 1 x -", "1 1 1 1 48 1 2.5", "1 0 P 1 1", "1 0 P 1 1 100",
                             "1 0 - 7", "1 0 Q", "1 -1 -", "1 100 -"}) {
        RaceResult r;
        EXPECT_FALSE(results::ReadOutcome(body, r)) << body;
    }
    RaceResult r;
    // A full body that is accepted: horse 1 first, a favourite and a payout part.
    ASSERT_TRUE(results::ReadOutcome("1 2 1 1 48 1 2.5 2 0 49 0 0 P 1 1 250 1 1 2 990", r));
    // ReadOutcome leaves the race key empty and the race number 0, so only the body and placings
    // show.
    EXPECT_EQ(Text(r), " 0 [1 2 1 1 48 1 2.5 2 0 49 0 0 P 1 1 250 1 1 2 990] 1,// fav 1");
}

}  // namespace
}  // namespace zenk::testing
