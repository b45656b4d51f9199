// zenk-cli backtest --by end to end: generated meetings imported, then the breakdown as
// JSON beside the unchanged races and totals, as CSV group rows, and as a text table.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.h"

namespace fs = std::filesystem;
using zenk::test::Outcome;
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
    Folder f;
    const Outcome gen = f.run("python3 '" ZENK_JRDBGEN "' --synthetic-days 2 --seed 7 --out '" +
                              (f.root() / "jrdb").string() + "'");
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
