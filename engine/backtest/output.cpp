#include "backtest/output.h"

#include <cstdio>

#include "text/sjis.h"

namespace zenk::backtest {

namespace {

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string Horses(const std::vector<int>& horses) {
    std::string s;
    for (int h : horses) s += (s.empty() ? "" : " ") + std::to_string(h);
    return s;
}

std::string Pairs(const std::vector<std::pair<int, int>>& pairs) {
    std::string s;
    for (auto [a, b] : pairs) s += (s.empty() ? "" : " ") + std::to_string(a) + "-" + std::to_string(b);
    return s;
}

const char* Skipped(RaceStatus s) { return s == RaceStatus::Jump ? "jump" : s == RaceStatus::Coverage ? "coverage" : ""; }

std::string Flag(bool v) { return v ? "true" : "false"; }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Yen(const std::optional<long>& v) { return v ? std::to_string(*v) : ""; }

std::string JsonYen(const std::optional<long>& v) { return v ? std::to_string(*v) : "null"; }

std::string JsonHorses(const std::vector<int>& horses) {
    std::string s = "[";
    for (size_t i = 0; i < horses.size(); ++i) s += (i ? "," : "") + std::to_string(horses[i]);
    return s + "]";
}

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

}  // namespace

std::string Csv(const Backtest& b) {
    std::string out = "\xEF\xBB\xBF";
    out += "key,race,pick,pick_pct,pairs,first,second,third,pick_won,pick_top3,pair_won,pairs_won,win_payout,"
           "pair_payouts,favourite,favourite_won,skipped\r\n";
    for (const RaceRow& r : b.rows) {
        const bool predicted = r.status == RaceStatus::Predicted;
        out += r.key + "," + std::to_string(r.race) + ",";
        out += predicted ? std::to_string(r.pick) + "," + Number(r.pickPct) + "," + Pairs(r.pairs) + "," : ",,,";
        out += Horses(r.first) + "," + Horses(r.second) + "," + Horses(r.third) + ",";
        if (predicted)
            out += Flag(r.score.pickWon) + "," + Flag(r.score.pickTop3) + "," + Flag(r.score.pairWon) + "," +
                   Flag(r.score.pairsWon) + "," + Yen(r.score.winPayout) + "," + Yen(r.score.pairPayouts) + ",";
        else
            out += ",,,,,,";
        out += (r.favourite ? std::to_string(r.favourite) : "") + "," + (r.favourite ? Flag(r.favouriteWon) : "") +
               "," + Skipped(r.status) + "\r\n";
    }
    return out;
}

std::string Json(const Backtest& b) {
    std::string out = "{\"races\":[";
    for (size_t i = 0; i < b.rows.size(); ++i) {
        const RaceRow& r = b.rows[i];
        const bool p = r.status == RaceStatus::Predicted;
        out += i ? ",\n" : "\n";
        out += "{\"key\":" + Quoted(r.key) + ",\"race\":" + std::to_string(r.race);
        out += ",\"pick\":" + (p ? std::to_string(r.pick) : "null");
        out += ",\"pick_pct\":" + (p ? Number(r.pickPct) : "null");
        out += ",\"pairs\":" + Quoted(Pairs(r.pairs));
        out += ",\"first\":" + JsonHorses(r.first) + ",\"second\":" + JsonHorses(r.second) +
               ",\"third\":" + JsonHorses(r.third);
        out += ",\"pick_won\":" + (p ? Flag(r.score.pickWon) : "null");
        out += ",\"pick_top3\":" + (p ? Flag(r.score.pickTop3) : "null");
        out += ",\"pair_won\":" + (p ? Flag(r.score.pairWon) : "null");
        out += ",\"pairs_won\":" + (p ? Flag(r.score.pairsWon) : "null");
        out += ",\"win_payout\":" + (p ? JsonYen(r.score.winPayout) : "null");
        out += ",\"pair_payouts\":" + (p ? JsonYen(r.score.pairPayouts) : "null");
        out += ",\"favourite\":" + (r.favourite ? std::to_string(r.favourite) : "null");
        out += ",\"favourite_won\":" + (r.favourite ? Flag(r.favouriteWon) : "null");
        out += ",\"skipped\":" + (p ? std::string("null") : Quoted(Skipped(r.status))) + "}";
    }
    const Totals& t = b.totals;
    out += "\n],\"totals\":{";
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
    out += "]}}\n";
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
