#include "backtest/output.h"

#include <cstdio>

#include "results/racecolumns.h"
#include "text/sjis.h"

namespace zenk::backtest {

namespace {

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

const char* Skipped(RaceStatus s) { return s == RaceStatus::Jump ? "jump" : s == RaceStatus::Coverage ? "coverage" : ""; }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string JsonText(const std::u16string& text) {
    std::string s = "\"";
    for (char c : ToUtf8(text)) {
        if (c == '"' || c == '\\') s += '\\';
        if (c == '\n') { s += "\\n"; continue; }
        if (c == '\r') { s += "\\r"; continue; }
        s += c;
    }
    return s + "\"";
}

// A row's shared columns; the picks' columns only for a race that was predicted.
results::RaceColumns ColumnsOf(const RaceRow& r) {
    const bool predicted = r.status == RaceStatus::Predicted;
    results::RaceColumns c;
    c.key = r.key;
    c.race = r.race;
    c.first = r.first;
    c.second = r.second;
    c.third = r.third;
    if (predicted) {
        c.pick = r.pick;
        c.pairs = r.pairs;
        c.hits = r.score;
        c.winPayout = r.score.winPayout;
        c.pairPayouts = r.score.pairPayouts;
    }
    c.favourite = r.favourite;
    c.favouriteWon = r.favouriteWon;
    return c;
}

// The race row's cells: the shared columns with pick_pct after pick and skipped last.
std::vector<std::string> RowCells(std::vector<std::string> shared, std::string pickPct, std::string skipped) {
    shared.insert(shared.begin() + 3, std::move(pickPct));
    shared.push_back(std::move(skipped));
    return shared;
}

std::vector<std::string> RowNames() { return RowCells(results::RaceColumnNames(), "pick_pct", "skipped"); }

std::string Joined(const std::vector<std::string>& cells) {
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
    return out;
}

// The totals' keys and values, without the braces.
std::string TotalsJson(const Totals& t) {
    std::string out;
    out += "\"races\":" + std::to_string(t.races);
    out += ",\"skipped_jump\":" + std::to_string(t.skippedJump);
    out += ",\"skipped_coverage\":" + std::to_string(t.skippedCoverage);
    out += ",\"without_results\":" + std::to_string(t.withoutResults);
    out += ",\"payout_races\":" + std::to_string(t.payoutRaces);
    out += ",\"pairs_staked\":" + std::to_string(t.pairsStaked);
    out += ",\"pick_win_rate\":" + Number(t.pickWinRate);
    out += ",\"pick_top3_rate\":" + Number(t.pickTop3Rate);
    out += ",\"pair_win_rate\":" + Number(t.pairWinRate);
    out += ",\"pairs_win_rate\":" + Number(t.pairsWinRate);
    out += ",\"win_return\":" + Number(t.winReturn);
    out += ",\"pairs_return\":" + Number(t.pairsReturn);
    out += ",\"runners\":" + std::to_string(t.runners);
    out += ",\"brier\":" + Number(t.brier);
    out += ",\"log_loss\":" + Number(t.logLoss);
    out += ",\"favourite_win_rate\":" + Number(t.favouriteWinRate);
    out += ",\"favourite_return\":" + Number(t.favouriteReturn);
    out += ",\"buckets\":[";
    for (size_t i = 0; i < t.buckets.size(); ++i) {
        const Bucket& k = t.buckets[i];
        std::optional<double> o = k.observed();
        out += std::string(i ? "," : "") + "{\"from\":" + Number(k.from) + ",\"to\":" + Number(k.to) +
               ",\"count\":" + std::to_string(k.count) + ",\"observed\":" + (o ? Number(*o) : "null") + "}";
    }
    out += "],\"notes\":[";
    for (size_t i = 0; i < t.notes.size(); ++i) out += (i ? "," : "") + JsonText(t.notes[i]);
    return out + "]";
}

}  // namespace

std::string Csv(const Backtest& b) {
    std::string out = "\xEF\xBB\xBF" + Joined(RowNames()) + "\r\n";
    for (const RaceRow& r : b.rows) {
        const bool predicted = r.status == RaceStatus::Predicted;
        out += Joined(RowCells(results::CsvCells(ColumnsOf(r)), predicted ? Number(r.pickPct) : "", Skipped(r.status)));
        out += "\r\n";
    }
    return out;
}

std::string Json(const Backtest& b, std::optional<BreakdownBy> by) {
    const std::vector<std::string> names = RowNames();
    std::string out = "{\"races\":[";
    for (size_t i = 0; i < b.rows.size(); ++i) {
        const RaceRow& r = b.rows[i];
        const bool p = r.status == RaceStatus::Predicted;
        const std::vector<std::string> values = RowCells(results::JsonValues(ColumnsOf(r), false, false),
                                                         p ? Number(r.pickPct) : "null",
                                                         p ? std::string("null") : Quoted(Skipped(r.status)));
        out += i ? ",\n{" : "\n{";
        for (size_t c = 0; c < values.size(); ++c) out += (c ? ",\"" : "\"") + names[c] + "\":" + values[c];
        out += "}";
    }
    out += "\n],\"totals\":{" + TotalsJson(b.totals) + "}";
    if (by) {
        out += ",\"breakdown\":{\"by\":" + Quoted(BreakdownName(*by)) + ",\"groups\":[";
        const std::vector<Group> groups = Breakdown(b.rows, *by);
        for (size_t i = 0; i < groups.size(); ++i)
            out += std::string(i ? ",\n" : "\n") + "{\"group\":" + JsonText(FromUtf8(groups[i].name)) + "," +
                   TotalsJson(groups[i].totals) + "}";
        out += "\n]}";
    }
    return out + "}\n";
}

std::string GroupsCsv(const std::vector<Group>& groups) {
    std::string out = "\xEF\xBB\xBF";
    out += "group,races,pick_win_rate,pick_top3_rate,pair_win_rate,pairs_win_rate,win_return,pairs_return,brier,"
           "log_loss,favourite_win_rate,favourite_return\r\n";
    for (const Group& g : groups) {
        const Totals& t = g.totals;
        out += Joined({g.name, std::to_string(t.races), Number(t.pickWinRate), Number(t.pickTop3Rate),
                       Number(t.pairWinRate), Number(t.pairsWinRate), Number(t.winReturn), Number(t.pairsReturn),
                       Number(t.brier), Number(t.logLoss), Number(t.favouriteWinRate), Number(t.favouriteReturn)});
        out += "\r\n";
    }
    return out;
}

namespace {

// A group's name padded to the width of the name column, a wide character counting two.
std::string NameCell(const std::string& name) {
    constexpr size_t kWidth = 22;
    size_t width = 0;
    for (char16_t c : FromUtf8(name)) width += c < 0x1100 ? 1 : 2;
    return name + std::string(width < kWidth ? kWidth - width : 1, ' ');
}

}  // namespace

std::string GroupsText(const std::vector<Group>& groups, BreakdownBy by) {
    static const char* const kTitle[] = {"競馬場", "芝・ダート", "距離", "クラス"};
    std::string out = std::string("内訳 (") + kTitle[int(by)] + ")\n";
    out += NameCell("区分") + "レース   ◎勝率  ◎3着内  馬連1組  馬連6組  ◎回収  馬連回収  ブライア  1番人気勝率  1番人気回収\n";
    char buf[256];
    for (const Group& g : groups) {
        const Totals& t = g.totals;
        std::snprintf(buf, sizeof buf, "%6ld  %6.3f  %7.3f  %7.3f  %7.3f  %5.1f  %8.1f  %8.4f  %11.3f  %11.1f\n",
                      t.races, t.pickWinRate, t.pickTop3Rate, t.pairWinRate, t.pairsWinRate, t.winReturn,
                      t.pairsReturn, t.brier, t.favouriteWinRate, t.favouriteReturn);
        out += NameCell(g.name) + buf;
    }
    return out;
}

std::string Summary(const BacktestRun& run) {
    const Totals& t = run.backtest.totals;
    char buf[256];
    std::string out;
    auto line = [&](const char* format, auto... v) {
        std::snprintf(buf, sizeof buf, format, v...);
        out += buf;
        out += '\n';
    };
    line("開催 %d (今回予想 %d、保存済み %d)", run.meetings, run.predictedNow, run.meetings - run.predictedNow);
    line("予想したレース %ld、見送り 障害 %ld・頭数/データ不足 %ld、結果なし %ld", t.races, t.skippedJump,
         t.skippedCoverage, t.withoutResults);
    line("◎ 勝率 %.3f  3着内率 %.3f", t.pickWinRate, t.pickTop3Rate);
    line("馬連 第1組 的中率 %.3f  6組のいずれか %.3f", t.pairWinRate, t.pairsWinRate);
    line("回収率 (100円あたり) ◎単勝 %.1f  馬連6組 %.1f  (払戻のあるレース %ld、馬連 %ld 点)", t.winReturn,
         t.pairsReturn, t.payoutRaces, t.pairsStaked);
    line("1番人気 勝率 %.3f  単勝回収率 %.1f", t.favouriteWinRate, t.favouriteReturn);
    line("較正 (%ld 頭): ブライアスコア %.4f  対数損失 %.4f", t.runners, t.brier, t.logLoss);
    for (const Bucket& b : t.buckets) {
        if (std::optional<double> o = b.observed())
            line("  %3.0f–%3.0f%%  %6ld 頭  実勝率 %.3f", b.from * 100, b.to * 100, b.count, *o);
        else
            line("  %3.0f–%3.0f%%  %6ld 頭  実勝率 -", b.from * 100, b.to * 100, b.count);
    }
    for (const std::u16string& e : run.errors) out += "エラー: " + ToUtf8(e) + "\n";
    for (const std::u16string& n : t.notes) out += "注: " + ToUtf8(n) + "\n";
    return out;
}

}  // namespace zenk::backtest
