// zenk-cli backtest --by end to end: generated meetings imported, then the breakdown as
// JSON beside the unchanged races and totals, as CSV group rows, and as a text table.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
    Folder() : CliFolder("zenk-backtest") {}
};

// The whole number after `key` in a JSON text.
long NumberAfter(const std::string& json, const std::string& key, size_t from = 0) {
    const size_t at = json.find(key, from);
    return at == std::string::npos ? -1 : std::atol(json.c_str() + at + key.size());
}

TEST(BacktestCommand, BreaksTheFiguresDownAsJsonCsvAndText) {
    ASSERT_PYTHON();
    Folder f;
    const Outcome gen = f.run(JrdbGen("--synthetic-days 2 --seed 7 --out " + Quoted((f.root() / "jrdb").string())));
    ASSERT_EQ(gen.status, 0) << gen.err;
    // The sample's tables, as a folder in use has them: the standard times of courses that
    // two generated days cannot give come from them.
    fs::create_directories(f.root() / "app");
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        fs::copy_file(fs::path(ZENK_SAMPLE) / table, f.root() / "app" / table);
    const Outcome imported = f.cli("import '" + (f.root() / "jrdb").string() + "'");
    ASSERT_EQ(imported.status, 0) << imported.out << imported.err;

    const Outcome whole = f.cli("backtest --json -j 2");
    ASSERT_EQ(whole.status, 0) << whole.err;
    const Outcome json = f.cli("backtest --json --by surface");
    ASSERT_EQ(json.status, 0) << json.err;
    const long races = NumberAfter(whole.out, "\"totals\":{\"races\":");
    ASSERT_GT(races, 10);
    ASSERT_EQ(json.out.rfind(whole.out.substr(0, whole.out.size() - 2), 0), 0u) << "races and totals unchanged";
    const size_t breakdown = json.out.find(",\"breakdown\":{\"by\":\"surface\",\"groups\":[");
    ASSERT_NE(breakdown, std::string::npos) << json.out;
    const long turf = NumberAfter(json.out, "{\"group\":\"芝\",\"races\":", breakdown);
    const long dirt = NumberAfter(json.out, "{\"group\":\"ダート\",\"races\":", breakdown);
    EXPECT_GT(turf, 0);
    EXPECT_GT(dirt, 0);
    EXPECT_EQ(turf + dirt, races);

    const Outcome csv = f.cli("backtest --csv --by course");
    ASSERT_EQ(csv.status, 0) << csv.err;
    ASSERT_EQ(csv.out.rfind("\xEF\xBB\xBFgroup,races,pick_win_rate,pick_top3_rate,pair_win_rate,pairs_win_rate,"
                            "win_return,pairs_return,brier,log_loss,favourite_win_rate,favourite_return\r\n", 0),
              0u)
        << csv.out;
    long sum = 0;
    int rows = 0;
    for (size_t at = csv.out.find("\r\n"); at + 2 < csv.out.size(); at = csv.out.find("\r\n", at + 2)) {
        const std::string row = csv.out.substr(at + 2, csv.out.find("\r\n", at + 2) - at - 2);
        sum += std::atol(row.c_str() + row.find(',') + 1);
        ++rows;
    }
    EXPECT_GE(rows, 3) << "three racecourses a day\n" << csv.out;
    EXPECT_EQ(sum, races);

    const Outcome text = f.cli("backtest --by distance");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\n内訳 (距離)\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nマイル (1401–1799m)"), std::string::npos) << text.out;
}

}  // namespace

namespace {

// The cells of a CSV row (no quoted commas in generated names).
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    size_t at = 0;
    for (size_t comma; (comma = row.find(',', at)) != std::string::npos; at = comma + 1) cells.push_back(row.substr(at, comma - at));
    cells.push_back(row.substr(at));
    return cells;
}

std::vector<std::string> Rows(const std::string& csv) {
    std::vector<std::string> rows;
    for (size_t at = csv.find("\r\n"); at != std::string::npos && at + 2 < csv.size();) {
        const size_t end = csv.find("\r\n", at + 2);
        rows.push_back(csv.substr(at + 2, end - at - 2));
        at = end;
    }
    return rows;
}

}  // namespace

// zenk-cli chances on sixty generated days: the fit of July from the months before it, a
// value pick at most per race, the odds of a race not yet run from KYI's 基準オッズ, and
// January without a blend.
TEST(ChancesCommand, PrintsEachRunnersChancesWithTheMonthsFit) {
    ASSERT_PYTHON();
    Folder f;
    const fs::path jrdb = f.root() / "jrdb";
    const Outcome gen = f.run(JrdbGen("--synthetic-days 60 --seed 4 --out " + Quoted(jrdb.string())));
    ASSERT_EQ(gen.status, 0) << gen.err;
    // The last day's races not yet run: its SED and HJC kept back.
    fs::remove(jrdb / "SED250727.txt");
    fs::remove(jrdb / "HJC250727.txt");
    fs::create_directories(f.root() / "app");
    const Outcome imported = f.cli("import '" + jrdb.string() + "'");
    ASSERT_EQ(imported.status, 0) << imported.out << imported.err;

    const Outcome csv = f.cli("chances 2507279 --csv -j 2");
    ASSERT_EQ(csv.status, 0) << csv.err;
    ASSERT_EQ(csv.out.rfind("\xEF\xBB\xBFkey,race,horse,name,model_pct,market_pct,blend_pct,odds,expected_return,value\r\n", 0), 0u)
        << csv.out;
    EXPECT_NE(csv.err.find("補正: 2025-07 の当てはめ α "), std::string::npos) << csv.err;
    // KYI's 基準オッズ of the runners of 阪神 (09) race 1, as the generator wrote them
    // (race key at bytes 1-8, 馬番 9-10, 基準オッズ 96-100).
    std::map<int, std::string> baseOdds;
    const std::string kyi = ReadAll(jrdb / "KYI250727.txt");
    for (size_t at = 0; at + 1022 <= kyi.size(); at += 1024) {
        if (kyi.compare(at, 2, "09") != 0 || kyi.compare(at + 6, 2, "01") != 0) continue;
        std::string odds = kyi.substr(at + 95, 5);
        baseOdds[std::atoi(kyi.substr(at + 8, 2).c_str())] = odds.substr(odds.find_first_not_of(' '));
    }
    ASSERT_FALSE(baseOdds.empty());
    std::map<int, int> valuePicks;
    int rows = 0;
    for (const std::string& row : Rows(csv.out)) {
        const std::vector<std::string> c = Cells(row);
        ASSERT_EQ(c.size(), 10u) << row;
        EXPECT_EQ(c[0], "2507279");
        ++rows;
        if (c[9] == "1") ++valuePicks[std::atoi(c[1].c_str())];
        if (c[1] == "1") {
            EXPECT_EQ(c[7], baseOdds[std::atoi(c[2].c_str())]) << row;
            EXPECT_FALSE(c[6].empty()) << "a blend: " << row;
            // 100 × blend × odds, the blend rounded to 0.1 %.
            const double odds = std::atof(c[7].c_str());
            EXPECT_NEAR(std::atof(c[8].c_str()), std::atof(c[6].c_str()) * odds, 0.05 * odds + 0.1) << row;
        }
    }
    EXPECT_GT(rows, 12 * 8) << "twelve races of eight runners or more";
    for (auto [race, picks] : valuePicks) EXPECT_EQ(picks, 1) << "race " << race;

    const Outcome json = f.cli("chances 2501045 --json");   // the first day: no races before it
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"fit\":{\"from\":\"2025-01-01\",\"races\":0,\"alpha\":null,\"beta\":null}"), std::string::npos)
        << json.out.substr(0, 400);
    EXPECT_EQ(json.out.find("\"blend_pct\":1"), std::string::npos) << "no blend without a fit";
    const Outcome text = f.cli("chances 2501045");
    EXPECT_NE(text.out.find("補正: なし (2025-01 より前の結果とオッズのあるレース 0、必要 500)"), std::string::npos) << text.out;

    struct Case {
        const char* args;
        int status;
    };
    for (Case c : {Case{"chances 2601017", 1}, Case{"chances 2507279 --csv --json", 2}, Case{"chances 25072", 2},
                   Case{"chances 2507279 --value-threshold x", 2}, Case{"chances", 2}}) {
        const Outcome o = f.cli(c.args);
        EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.err;
    }
}

// A folder without a store has no chances: refused, nothing made.
TEST(ChancesCommand, RefusesAFolderWithoutAStoreAndMakesNone) {
    Folder f;
    fs::create_directories(f.root() / "app");
    const Outcome o = f.cli("chances 2507279");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("zenk.db"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(f.root() / "app" / "zenk.db"));
}

// A store that cannot be read is told, never taken for one without results: a backtest
// in a folder without a store makes none; a meeting whose stored records are damaged
// fails the backtest, named; a damaged page fails every command that reads it, naming the
// file and what to do, and the file is kept.
TEST(BacktestCommand, TellsEveryStoreItCannotRead) {
    ASSERT_PYTHON();
    Folder f;
    fs::create_directories(f.root() / "app");
    const Outcome none = f.cli("backtest");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("zenk.db がありません"), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(f.root() / "app" / "zenk.db"));

    const Outcome gen = f.run(JrdbGen("--synthetic-days 2 --seed 7 --out " + Quoted((f.root() / "jrdb").string())));
    ASSERT_EQ(gen.status, 0) << gen.err;
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        fs::copy_file(fs::path(ZENK_SAMPLE) / table, f.root() / "app" / table);
    ASSERT_EQ(f.cli("import '" + (f.root() / "jrdb").string() + "'").status, 0);
    const fs::path db = f.root() / "app" / "zenk.db";

    // One runner's record cut short: its meeting (2501050 is the first day's 05) fails.
    {
        const Outcome cut = f.run(Python("-c \"import sqlite3; c = sqlite3.connect('" + db.string() +
                                  "'); c.execute(\\\"UPDATE entries SET raw = x'2020' WHERE rowid = "
                                  "(SELECT min(e.rowid) FROM entries e JOIN races r USING (race_key) WHERE r.place = "
                                  "(SELECT min(place) FROM races WHERE date = '20250104') AND r.date = '20250104')\\\"); "
                                  "c.commit()\""));
        ASSERT_EQ(cut.status, 0) << cut.err;
    }
    const Outcome damaged = f.cli("backtest");
    EXPECT_EQ(damaged.status, 1) << damaged.out;
    EXPECT_NE(damaged.out.find("エラー: 250104"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.err.find("zenk-cli: 250104"), std::string::npos) << damaged.err;
    EXPECT_EQ(damaged.out.find("注: 250104"), std::string::npos) << "told once, as an error\n" << damaged.out;

    // A page of the file overwritten.
    {
        const Outcome wreck = f.run(Python("-c \"f = open('" + db.string() +
                                           "', 'r+b'); f.seek(4096 * 3); f.write(b'\\xff' * 4096 * 4); f.close()\""));
        ASSERT_EQ(wreck.status, 0) << wreck.err;
    }
    for (const char* command : {"backtest", "results 2501045", "chances 2501045"}) {
        const Outcome o = f.cli(command);
        EXPECT_EQ(o.status, 1) << command << "\n" << o.out;
        EXPECT_NE(o.err.find(db.string()), std::string::npos) << command << "\n" << o.err;
        EXPECT_NE(o.err.find("ファイルが壊れています"), std::string::npos) << command << "\n" << o.err;
        EXPECT_NE(o.err.find("取り込み直して"), std::string::npos) << command << "\n" << o.err;
    }
    EXPECT_TRUE(fs::exists(db)) << "never deleted";
}

// Results without a race card (SED and HJC imported, BAC and KYI not) cannot be
// predicted: the backtest says how many meetings it left out for that, and fails when it
// could predict no race at all; a period without results is said to be one. results shows
// such a meeting's results alone; chances says why it has none.
TEST(BacktestCommand, ResultsWithoutRaceCardsAreToldNotCounted) {
    ASSERT_PYTHON();
    Folder f;
    const fs::path jrdb = f.root() / "jrdb";
    const Outcome gen = f.run(JrdbGen("--synthetic-days 3 --seed 7 --out " + Quoted(jrdb.string())));
    ASSERT_EQ(gen.status, 0) << gen.err;
    // The third day (2025-01-11: 福島, 中京 and 京都) with its results alone.
    for (const char* kind : {"BAC", "KYI", "KAB", "ZED"}) fs::remove(jrdb / (std::string(kind) + "250111.txt"));
    fs::create_directories(f.root() / "app");
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        fs::copy_file(fs::path(ZENK_SAMPLE) / table, f.root() / "app" / table);
    const Outcome imported = f.cli("import '" + jrdb.string() + "'");
    ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
    const std::string leftOut = "zenk-cli: 出馬表 (BAC・KYI) のない開催が 3 あり、その成績は数えていません。";

    struct Case {
        const char* args;
        int status;
        const char* says;   // on standard error; "" nothing
        bool predicted;     // races counted in the JSON's totals
    };
    for (const Case& c : std::vector<Case>{
             {"--json", 0, leftOut.c_str(), true},
             {"--json --from 250111", 1, "zenk-cli: 予想できたレースがありません", false},
             {"--json --from 250111 --place 07", 1, "のない開催が 1 あり", false},
             {"--json --to 250105", 0, "", true},
             // The first day's runners have no past runs: every race left out for want of data.
             {"--json --to 250104", 1, "zenk-cli: 予想できたレースがありません", false},
             {"--json --from 260101", 0, "zenk-cli: この期間と競馬場には結果のある開催がありません", false},
         }) {
        const Outcome o = f.cli(std::string("backtest ") + c.args);
        EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.err;
        if (*c.says) EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args << "\n" << o.err;
        else EXPECT_EQ(o.err, "") << c.args;
        EXPECT_EQ(NumberAfter(o.out, "\"totals\":{\"races\":") > 0, c.predicted) << c.args;
        // No race counted: every rate none, never 0.
        if (!c.predicted) {
            EXPECT_NE(o.out.find("\"pick_win_rate\":null,\"pick_top3_rate\":null,\"pair_win_rate\":null,"
                                 "\"pairs_win_rate\":null,\"win_return\":null,\"pairs_return\":null,\"runners\":0,"
                                 "\"brier\":null,\"log_loss\":null,\"favourite_win_rate\":null,"),
                      std::string::npos)
                << c.args << "\n" << o.out;
        }
    }
    const Outcome none = f.cli("backtest --to 250104");
    EXPECT_EQ(none.status, 1);
    for (const char* line : {"\n◎ 勝率 -  3着内率 -\n", "\n馬連 第1組 的中率 -  6組のいずれか -\n",
                             "\n1番人気 勝率 -  単勝回収率 -\n", "\n較正 (0 頭): ブライアスコア -  対数損失 -\n"})
        EXPECT_NE(none.out.find(line), std::string::npos) << line << " in\n" << none.out;
    // The figures are those of the days with race cards alone.
    EXPECT_EQ(f.cli("backtest --json").out, f.cli("backtest --json --to 250105").out);

    const Outcome results = f.cli("results 2501117 --csv");
    EXPECT_EQ(results.status, 0) << results.err;
    EXPECT_NE(results.err.find("W レポートがありません: 成績のみです"), std::string::npos) << results.err;
    const std::vector<std::string> rows = Rows(results.out);
    ASSERT_EQ(rows.size(), 12u) << results.out;
    for (const std::string& row : rows) {
        const std::vector<std::string> c = Cells(row);
        ASSERT_EQ(c.size(), 15u) << row;
        EXPECT_EQ(c[2], "") << "no pick: " << row;
        EXPECT_NE(c[4], "") << "a winner: " << row;
        EXPECT_NE(c[13], "") << "a favourite: " << row;
    }

    const Outcome chances = f.cli("chances 2501117");
    EXPECT_EQ(chances.status, 1);
    EXPECT_EQ(chances.out, "");
    EXPECT_NE(chances.err.find("zenk-cli: 2501117: 出馬表 (BAC・KYI) が取り込まれていないため予想できません"),
              std::string::npos)
        << chances.err;
}
