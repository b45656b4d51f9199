// zenk-cli results end to end: a meeting generated with known results and payouts
// (tools/jrdbgen.py) is imported and predicted, and the command's CSV is checked against
// the hits and payouts counted by hand.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cli_support.h"
#include "python.h"

namespace fs = std::filesystem;
using zenk::test::JrdbGen;
using zenk::test::Outcome;
using zenk::test::Python;
using zenk::test::Quoted;
using zenk::test::ReadAll;

namespace {

// A folder of the test's own for zenk-cli to run on.
class Folder : public zenk::test::CliFolder {
public:
    Folder() : CliFolder("zenk-results") {}
};

// One runner of race `race`: three earlier runs at the course, horse 1 the quickest of
// them, so that every race's W line is ◎ 1 with the pairs 1-2 and 1-3; its result on the
// day is `finish` (0 none), `irregular` and `popularity`.
std::string Runner(int race, int no, int finish, int irregular, int popularity) {
    std::string previous;
    const char* dates[] = {"20251220", "20251206", "20251122"};
    for (int k = 0; k < 3; ++k)
        previous += std::string(k ? "," : "") + "{\"place\": \"06\", \"date\": \"" + dates[k] +
                    "\", \"kai\": \"5\", \"nichi\": \"" + std::to_string(k + 1) + "\", \"race\": \"0" +
                    std::to_string(race) + "\", \"horse_no\": " + std::to_string(no) +
                    ", \"distance\": \"1600\", \"surface\": \"1\", \"finish\": " + std::to_string(no) +
                    ", \"time\": \"1" + std::to_string(350 + no + k) + "\", \"weight\": 560}";
    char pedigree[32];
    std::snprintf(pedigree, sizeof pedigree, "2%03d%04d", race, no);
    return "{\"horse_no\": " + std::to_string(no) + ", \"pedigree\": \"" + pedigree +
           "\", \"name\": \"ケッカ\", \"weight\": 560, \"jockey\": \"00001\", \"finish\": " + std::to_string(finish) +
           ", \"irregular\": " + std::to_string(irregular) + ", \"time\": \"" +
           (finish ? "1" + std::to_string(350 + finish) : std::string("0000")) + "\", \"odds\": \"" +
           std::to_string(2 + no) + ".0\", \"popularity\": " + std::to_string(popularity) +
           ", \"previous\": [" + previous + "]}";
}

struct Race {
    std::vector<int> finish;               // horses 1..8
    std::map<int, int> irregular, popularity;   // where not 0 and not the horse number
    std::string payouts;                   // JSON; "null" for no HJC record
};

std::string Description(const std::vector<Race>& races) {
    std::string out = "{\"meetings\": [{\"date\": \"20260110\", \"place\": \"06\", \"kai\": \"1\", \"nichi\": \"1\", "
                      "\"races\": [";
    for (size_t i = 0; i < races.size(); ++i) {
        const Race& r = races[i];
        const int n = int(i) + 1;
        out += std::string(i ? "," : "") + "{\"number\": " + std::to_string(n) +
               ", \"distance\": 1600, \"surface\": \"1\", \"results\": true, \"payouts\": " + r.payouts +
               ", \"runners\": [";
        for (int h = 1; h <= 8; ++h) {
            const auto irr = r.irregular.find(h), pop = r.popularity.find(h);
            out += std::string(h > 1 ? "," : "") +
                   Runner(n, h, r.finish[size_t(h - 1)], irr == r.irregular.end() ? 0 : irr->second,
                          pop == r.popularity.end() ? h : pop->second);
        }
        out += "]}";
    }
    return out + "]}]}";
}

TEST(ResultsCommand, HitsAndPayoutsOfAPredictedMeetingAsCountedByHand) {
    ASSERT_PYTHON();
    const std::vector<Race> races = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, R"({"win": [[1, 300]], "quinella": [[1, 2, 700]]})"},
        // ◎ second: the second pair won.
        {{2, 3, 1, 4, 5, 6, 7, 8}, {}, {}, R"({"win": [[3, 520]], "quinella": [[1, 3, 1450]]})"},
        // Dead heat for first: each is paid to win, the two are the one pair.
        {{1, 1, 3, 4, 5, 6, 7, 8}, {}, {}, R"({"win": [[1, 250], [2, 380]], "quinella": [[1, 2, 640]]})"},
        // Dead heat for second: both pairs won.
        {{1, 2, 2, 4, 5, 6, 7, 8}, {}, {}, R"({"win": [[1, 190]], "quinella": [[1, 2, 510], [1, 3, 830]]})"},
        // ◎ scratched (取消): refunded, and so is each pair with it; 2 the favourite.
        {{0, 1, 2, 3, 4, 5, 6, 7}, {{1, 1}}, {{1, 0}, {2, 1}}, R"({"win": [[2, 400]], "quinella": [[2, 3, 900]]})"},
        // No HJC record: hits, no payouts.
        {{2, 1, 3, 4, 5, 6, 7, 8}, {}, {}, "null"},
        // Nobody finished (中止 all): void, every stake refunded.
        {{0, 0, 0, 0, 0, 0, 0, 0}, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}}, {}, "{}"},
    };
    Folder f;
    std::ofstream(f.root() / "meeting.json") << Description(races);
    Outcome gen = f.run(JrdbGen(Quoted((f.root() / "meeting.json").string()) + " --out " +
                                Quoted((f.root() / "jrdb").string())));
    ASSERT_EQ(gen.status, 0) << gen.err;
    Outcome imported = f.cli("import '" + (f.root() / "jrdb").string() + "'");
    ASSERT_EQ(imported.status, 0) << imported.out << imported.err;

    const std::string bom = "\xEF\xBB\xBF";
    const std::string header =
        "key,race,pick,pairs,first,second,third,pick_won,pick_top3,pair_won,pairs_won,win_payout,pair_payouts,"
        "favourite,favourite_won\r\n";

    // Before the prediction: the results alone, and a word that the W report is missing.
    Outcome alone = f.cli("results 2601106 --csv");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.err.find("W レポートがありません"), std::string::npos) << alone.err;
    EXPECT_EQ(alone.out, bom + header +
                             "2601106,1,,,1,2,3,,,,,,,1,true\r\n"
                             "2601106,2,,,3,1,2,,,,,,,1,false\r\n"
                             "2601106,3,,,1 2,,3,,,,,,,1,true\r\n"
                             "2601106,4,,,1,2 3,,,,,,,,1,true\r\n"
                             "2601106,5,,,2,3,4,,,,,,,2,true\r\n"
                             "2601106,6,,,2,1,3,,,,,,,1,false\r\n"
                             "2601106,7,,,,,,,,,,,,1,false\r\n");

    Outcome predicted = f.cli("predict --seed 1 2601106");
    ASSERT_EQ(predicted.status, 0) << predicted.out << predicted.err;
    Outcome csv = f.cli("results 2601106 --csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, bom + header +
                           "2601106,1,1,1-2 1-3,1,2,3,true,true,true,true,300,700,1,true\r\n"
                           "2601106,2,1,1-2 1-3,3,1,2,false,true,false,true,0,1450,1,false\r\n"
                           "2601106,3,1,1-2 1-3,1 2,,3,true,true,true,true,250,640,1,true\r\n"
                           "2601106,4,1,1-2 1-3,1,2 3,,true,true,true,true,190,1340,1,true\r\n"
                           "2601106,5,1,1-2 1-3,2,3,4,false,false,false,false,100,200,2,true\r\n"
                           "2601106,6,1,1-2 1-3,2,1,3,false,true,true,true,,,1,false\r\n"
                           "2601106,7,1,1-2 1-3,,,,false,false,false,false,100,200,1,false\r\n");

    Outcome json = f.cli("results 2601106 --json");
    ASSERT_EQ(json.status, 0) << json.err;
    std::ofstream(f.root() / "results.json") << json.out;
    EXPECT_EQ(f.run(Python("-m json.tool " + Quoted((f.root() / "results.json").string()))).status, 0) << json.out;
    EXPECT_NE(json.out.find("{\"race\": 6, \"pick\": 1, \"pairs\": [\"1-2\", \"1-3\"], \"first\": [2], \"second\": "
                            "[1], \"third\": [3], \"pick_won\": false, \"pick_top3\": true, \"pair_won\": true, "
                            "\"pairs_won\": true, \"win_payout\": null, \"pair_payouts\": null, \"favourite\": 1, "
                            "\"favourite_won\": false}"),
              std::string::npos)
        << json.out;

    Outcome text = f.cli("results 2601106");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(" 4R  1着 1  2着 2 3  3着 -  ◎1 的中"), std::string::npos) << text.out;

    Outcome missing = f.cli("results 2601116 --csv");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.empty()) << missing.out;
    EXPECT_NE(missing.err.find("この開催がありません: 2601116"), std::string::npos) << missing.err;
}

TEST(ResultsCommand, AFolderWithoutAStoreHasNoResultsAndGetsNone) {
    Folder f;
    fs::create_directory(f.root() / "app");
    Outcome o = f.cli("results 2601106");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("成績がありません"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(f.root() / "app" / "zenk.db"));
}

}  // namespace
