/*
 * Formats a backtest, its breakdown and a meeting's chances as CSV, JSON and Japanese text. For
 * each race row, ColumnsOf fills the shared RaceColumns, results::CsvCells or JsonValues turns
 * them into cells, RowCells inserts pick_pct and appends skipped, and AddValueCells appends the
 * four value-pick cells. RowNames builds the headings through the same steps, so names and cells
 * line up by position. TotalsJson serves both the whole and each group. The CSV outputs begin with
 * a UTF-8 byte order mark and end lines with CRLF.
 */
#include "backtest/output.h"

#include <algorithm>
#include <cstdio>

#include "results/racecolumns.h"
#include "text/sjis.h"

namespace zenk::backtest {

namespace {

// Six significant digits: 0.1234567 → "0.123457", 1234567 → "1.23457e+06".
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Empty for Predicted and for any status other than Jump or Coverage.
const char* Skipped(RaceStatus s) { return s == RaceStatus::Jump ? "jump" : s == RaceStatus::Coverage ? "coverage" : ""; }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Escapes quotes and backslashes with a backslash and writes CR and LF as \r and \n; every other
// byte of the UTF-8 text goes through as it is.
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
    // Rows that were not predicted keep RaceColumns' default pick, pairs, hits and payouts.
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
    // pick_pct goes in as the fourth cell, so `shared` needs at least three cells.
    shared.insert(shared.begin() + 3, std::move(pickPct));
    shared.push_back(std::move(skipped));
    return shared;
}

std::vector<std::string> RowNames() {
    // The headings pass through RowCells just as the cells do, so both have pick_pct and skipped
    // in the same places.
    std::vector<std::string> names = RowCells(results::RaceColumnNames(), "pick_pct", "skipped");
    for (const char* n : {"value_pick", "value_odds", "value_won", "value_payout"}) names.push_back(n);
    return names;
}

// The value pick's cells after the others; `none` for each when there is none.
void AddValueCells(std::vector<std::string>& cells, const RaceRow& r, const std::string& none) {
    // A valuePick of 0 means no value pick; all four cells are still added, so each row keeps as
    // many cells as RowNames has names.
    if (!r.valuePick) {
        cells.insert(cells.end(), 4, none);
        return;
    }
    cells.push_back(std::to_string(r.valuePick));
    cells.push_back(Number(r.valueOdds));
    cells.push_back(r.valueWon ? "true" : "false");
    // A value pick without a payout gets the `none` cell here, while the other three cells are
    // filled.
    cells.push_back(r.valuePayout ? std::to_string(*r.valuePayout) : none);
}

std::string Optional(const std::optional<double>& v) { return v ? Number(*v) : "null"; }

// A fit's month as text: "2025-07".
std::string MonthText(const MonthFit& f) { return f.month.substr(0, 4) + "-" + f.month.substr(4, 2); }
// A CSV cell: empty for none.
std::string Cell(const std::optional<double>& v) { return v ? Number(*v) : ""; }
// A figure of the text summary with `digits` decimals: "-" for none.
std::string Fixed(const std::optional<double>& v, int digits = 1) {
    // For example 0.2346 with 3 digits gives "0.235", and a return of 78.44 with the default 1
    // gives "78.4".
    if (!v) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, *v);
    return buf;
}

std::string BucketsJson(const std::vector<Bucket>& buckets) {
    std::string out = "[";
    for (size_t i = 0; i < buckets.size(); ++i) {
        const Bucket& k = buckets[i];
        // A bucket whose observed() has no value is written as JSON null.
        std::optional<double> o = k.observed();
        out += std::string(i ? "," : "") + "{\"from\":" + Number(k.from) + ",\"to\":" + Number(k.to) +
               ",\"count\":" + std::to_string(k.count) + ",\"observed\":" + (o ? Number(*o) : "null") + "}";
    }
    return out + "]";
}

std::string Joined(const std::vector<std::string>& cells) {
    // Cells are joined without quoting, so any cell that may hold a comma or quote must already be
    // escaped (CsvText does this for names).
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
    return out;
}

// The totals' keys and values, without the braces.
std::string TotalsJson(const Totals& t) {
    // Leaves the object open at both ends so Json can add "fits" to the same object and a group
    // can put its name before it.
    std::string out;
    out += "\"races\":" + std::to_string(t.races);
    out += ",\"skipped_jump\":" + std::to_string(t.skippedJump);
    out += ",\"skipped_coverage\":" + std::to_string(t.skippedCoverage);
    out += ",\"without_results\":" + std::to_string(t.withoutResults);
    out += ",\"payout_races\":" + std::to_string(t.payoutRaces);
    out += ",\"pairs_staked\":" + std::to_string(t.pairsStaked);
    out += ",\"pick_win_rate\":" + Optional(t.pickWinRate);
    out += ",\"pick_top3_rate\":" + Optional(t.pickTop3Rate);
    out += ",\"pair_win_rate\":" + Optional(t.pairWinRate);
    out += ",\"pairs_win_rate\":" + Optional(t.pairsWinRate);
    out += ",\"win_return\":" + Optional(t.winReturn);
    out += ",\"pairs_return\":" + Optional(t.pairsReturn);
    out += ",\"runners\":" + std::to_string(t.runners);
    out += ",\"brier\":" + Optional(t.brier);
    out += ",\"log_loss\":" + Optional(t.logLoss);
    out += ",\"favourite_win_rate\":" + Optional(t.favouriteWinRate);
    out += ",\"favourite_return\":" + Optional(t.favouriteReturn);
    out += ",\"buckets\":" + BucketsJson(t.buckets);
    out += ",\"market_runners\":" + std::to_string(t.marketRunners);
    out += ",\"market_log_loss\":" + Optional(t.marketLogLoss);
    out += ",\"blend_runners\":" + std::to_string(t.blendRunners);
    out += ",\"blend_log_loss\":" + Optional(t.blendLogLoss);
    out += ",\"blend_brier\":" + Optional(t.blendBrier);
    // With no blended runners the blend buckets are null rather than an array.
    out += ",\"blend_buckets\":" + (t.blendRunners ? BucketsJson(t.blendBuckets) : "null");
    out += ",\"value_bets\":" + std::to_string(t.valueBets);
    out += ",\"value_win_rate\":" + Optional(t.valueWinRate);
    out += ",\"value_return\":" + Optional(t.valueReturn);
    out += ",\"notes\":[";
    for (size_t i = 0; i < t.notes.size(); ++i) out += (i ? "," : "") + JsonText(t.notes[i]);
    return out + "]";
}

}  // namespace

std::string Csv(const Backtest& b) {
    // The heading row comes from RowNames, in the same order as the cells below.
    std::string out = "\xEF\xBB\xBF" + Joined(RowNames()) + "\r\n";
    for (const RaceRow& r : b.rows) {
        const bool predicted = r.status == RaceStatus::Predicted;
        std::vector<std::string> cells =
            RowCells(results::CsvCells(ColumnsOf(r)), predicted ? Number(r.pickPct) : "", Skipped(r.status));
        AddValueCells(cells, r, "");
        out += Joined(cells) + "\r\n";
    }
    return out;
}

std::string Json(const Backtest& b, std::optional<BreakdownBy> by) {
    const std::vector<std::string> names = RowNames();
    std::string out = "{\"races\":[";
    for (size_t i = 0; i < b.rows.size(); ++i) {
        const RaceRow& r = b.rows[i];
        // In JSON, pick_pct is null unless the race was predicted, and skipped is null only for
        // predicted rows; a non-predicted status other than Jump or Coverage becomes "".
        const bool p = r.status == RaceStatus::Predicted;
        std::vector<std::string> values = RowCells(results::JsonValues(ColumnsOf(r), false, false),
                                                   p ? Number(r.pickPct) : "null",
                                                   p ? std::string("null") : Quoted(Skipped(r.status)));
        AddValueCells(values, r, "null");
        out += i ? ",\n{" : "\n{";
        // Names and values are paired by index, which holds because RowNames and the cells are
        // built through the same steps.
        for (size_t c = 0; c < values.size(); ++c) out += (c ? ",\"" : "\"") + names[c] + "\":" + values[c];
        out += "}";
    }
    // The monthly fits are written inside the totals object, and the breakdown is added after it
    // as a sibling key.
    out += "\n],\"totals\":{" + TotalsJson(b.totals) + ",\"fits\":[";
    for (size_t i = 0; i < b.fits.size(); ++i) {
        const MonthFit& f = b.fits[i];
        // "from" is the first day of the fit's month: month "202507" → "2025-07-01". With no fit,
        // alpha, beta and alpha_alone are null.
        out += std::string(i ? "," : "") + "{\"from\":" + Quoted(MonthText(f) + "-01") +
               ",\"races\":" + std::to_string(f.races) + ",\"alpha\":" + (f.fit ? Number(f.fit->alpha) : "null") +
               ",\"beta\":" + (f.fit ? Number(f.fit->beta) : "null") +
               ",\"alpha_alone\":" + (f.fit ? Number(f.fit->alphaAlone) : "null") + "}";
    }
    out += "]}";
    if (by) {
        out += ",\"breakdown\":{\"by\":" + Quoted(BreakdownName(*by)) + ",\"groups\":[";
        // The groups are computed from the rows here, with the same TotalsOf tallies as the whole.
        const std::vector<Group> groups = Breakdown(b.rows, *by);
        for (size_t i = 0; i < groups.size(); ++i)
            out += std::string(i ? ",\n" : "\n") + "{\"group\":" + JsonText(FromUtf8(groups[i].name)) + "," +
                   TotalsJson(groups[i].totals) + "}";
        out += "\n]}";
    }
    return out + "}\n";
}

std::string GroupsCsv(const std::vector<Group>& groups) {
    // Twelve headings matching the twelve cells of each row below; missing figures are empty
    // cells.
    std::string out = "\xEF\xBB\xBF";
    out += "group,races,pick_win_rate,pick_top3_rate,pair_win_rate,pairs_win_rate,win_return,pairs_return,brier,"
           "log_loss,favourite_win_rate,favourite_return\r\n";
    for (const Group& g : groups) {
        const Totals& t = g.totals;
        out += Joined({g.name, std::to_string(t.races), Cell(t.pickWinRate), Cell(t.pickTop3Rate),
                       Cell(t.pairWinRate), Cell(t.pairsWinRate), Cell(t.winReturn), Cell(t.pairsReturn),
                       Cell(t.brier), Cell(t.logLoss), Cell(t.favouriteWinRate), Cell(t.favouriteReturn)});
        out += "\r\n";
    }
    return out;
}

namespace {

// A group's name padded to the width of the name column, a wide character counting two.
std::string NameCell(const std::string& name, size_t kWidth = 22) {
    // A UTF-16 unit below 0x1100 counts one column and any other two: "東京" counts 4, so it gets 18
    // spaces at width 22; a name at or past the width still gets one space.
    size_t width = 0;
    for (char16_t c : FromUtf8(name)) width += c < 0x1100 ? 1 : 2;
    return name + std::string(width < kWidth ? kWidth - width : 1, ' ');
}

}  // namespace

std::string GroupsText(const std::vector<Group>& groups, BreakdownBy by) {
    // Indexed by the enum's value, so this order must follow BreakdownBy's declaration.
    static const char* const kTitle[] = {"競馬場", "芝・ダート", "距離", "クラス"};
    std::string out = std::string("内訳 (") + kTitle[int(by)] + ")\n";
    out += NameCell("区分") + "レース   ◎勝率  ◎3着内  馬連1組  馬連6組  ◎回収  馬連回収  ブライア  1番人気勝率  1番人気回収\n";
    char buf[256];
    for (const Group& g : groups) {
        const Totals& t = g.totals;
        // Field widths line up with the Japanese headings above; absent figures print as "-"
        // through Fixed.
        std::snprintf(buf, sizeof buf, "%6ld  %6s  %7s  %7s  %7s  %5s  %8s  %8s  %11s  %11s\n", t.races,
                      Fixed(t.pickWinRate, 3).c_str(), Fixed(t.pickTop3Rate, 3).c_str(), Fixed(t.pairWinRate, 3).c_str(),
                      Fixed(t.pairsWinRate, 3).c_str(), Fixed(t.winReturn).c_str(), Fixed(t.pairsReturn).c_str(),
                      Fixed(t.brier, 4).c_str(), Fixed(t.favouriteWinRate, 3).c_str(), Fixed(t.favouriteReturn).c_str());
        out += NameCell(g.name) + buf;
    }
    return out;
}

std::string Summary(const BacktestRun& run) {
    const Totals& t = run.backtest.totals;
    char buf[256];
    std::string out;
    // Each line is formatted into the shared 256-byte buffer and appended with a newline; longer
    // text is cut at the buffer's end by snprintf.
    auto line = [&](const char* format, auto... v) {
        std::snprintf(buf, sizeof buf, format, v...);
        out += buf;
        out += '\n';
    };
    // Meetings not predicted in this run are counted as saved ones.
    line("開催 %d (今回予想 %d、保存済み %d)", run.meetings, run.predictedNow, run.meetings - run.predictedNow);
    line("予想したレース %ld、見送り 障害 %ld・頭数/データ不足 %ld、結果なし %ld", t.races, t.skippedJump,
         t.skippedCoverage, t.withoutResults);
    line("◎ 勝率 %s  3着内率 %s", Fixed(t.pickWinRate, 3).c_str(), Fixed(t.pickTop3Rate, 3).c_str());
    line("馬連 第1組 的中率 %s  6組のいずれか %s", Fixed(t.pairWinRate, 3).c_str(), Fixed(t.pairsWinRate, 3).c_str());
    line("回収率 (100円あたり) ◎単勝 %s  馬連6組 %s  (払戻のあるレース %ld、馬連 %ld 点)", Fixed(t.winReturn).c_str(),
         Fixed(t.pairsReturn).c_str(), t.payoutRaces, t.pairsStaked);
    line("1番人気 勝率 %s  単勝回収率 %s", Fixed(t.favouriteWinRate, 3).c_str(), Fixed(t.favouriteReturn).c_str());
    line("較正 (%ld 頭): ブライアスコア %s  対数損失 %s", t.runners, Fixed(t.brier, 4).c_str(), Fixed(t.logLoss, 4).c_str());
    auto buckets = [&](const std::vector<Bucket>& all) {
        for (const Bucket& b : all) {
            if (std::optional<double> o = b.observed())
                line("  %3.0f–%3.0f%%  %6ld 頭  実勝率 %.3f", b.from * 100, b.to * 100, b.count, *o);
            else
                line("  %3.0f–%3.0f%%  %6ld 頭  実勝率 -", b.from * 100, b.to * 100, b.count);
        }
    };
    buckets(t.buckets);
    // The market line appears only when the totals have a market log loss.
    if (t.marketLogLoss) line("市場 (%ld 頭): 対数損失 %.4f", t.marketRunners, *t.marketLogLoss);
    if (t.blendLogLoss) {
        // blendBrier is dereferenced on the strength of blendLogLoss being set, so the two must be
        // set together.
        line("補正 (%ld 頭): ブライアスコア %.4f  対数損失 %.4f", t.blendRunners, *t.blendBrier, *t.blendLogLoss);
        buckets(t.blendBuckets);
    } else {
        // Without a blend, reports the most races any monthly fit could use against kMinFitRaces;
        // with 320 at most, the line reads 320 and 500 needed.
        long most = 0;
        for (const MonthFit& f : run.backtest.fits) most = std::max(most, f.races);
        line("補正: なし (当てはめに使える過去のレース %ld、必要 %ld)", most, kMinFitRaces);
    }
    // Three cases: a known return; value bets without a return (valueWinRate must then be set); no
    // bets but blended runners, shown as none. Nothing is printed when nothing was blended.
    if (t.valueReturn)
        line("妙味馬 %ld 頭: 勝率 %.3f  単勝回収率 %.1f", t.valueBets, *t.valueWinRate, *t.valueReturn);
    else if (t.valueBets)
        line("妙味馬 %ld 頭: 勝率 %.3f  単勝回収率 -", t.valueBets, *t.valueWinRate);
    else if (t.blendRunners)
        line("妙味馬: なし");
    for (const std::u16string& e : run.errors) out += "エラー: " + ToUtf8(e) + "\n";
    for (const std::u16string& n : t.notes) out += "注: " + ToUtf8(n) + "\n";
    return out;
}

namespace {

// A share as a percentage with one decimal: 0.1234 → "12.3"; none gives an empty string.
std::string Pct(const std::optional<double>& p) {
    if (!p) return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", *p * 100);
    return buf;
}

std::string Fixed1(const std::optional<double>& v) {
    if (!v) return "";
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.1f", *v);
    return buf;
}

std::string CsvText(const std::u16string& text) {
    std::string s = ToUtf8(text);
    // Text without a comma, quote, CR or LF is left bare; otherwise it is quoted with inner quotes
    // doubled, as CSV requires.
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The model's share: none for a race that was not predicted.
std::string ModelPct(const RaceChances& race, const RunnerChance& r) {
    // Hides the model share for races that were not predicted even when a runner carries one.
    return race.status == RaceStatus::Predicted ? Pct(r.model) : "";
}

// The value column: 1 for the value pick, 0 for the others with a blend, empty without.
std::string ValueCell(const RunnerChance& r) { return r.blend ? (r.value ? "1" : "0") : ""; }

}  // namespace

std::string FitText(const MonthFit& f) {
    char buf[200];
    const std::string month = MonthText(f);
    // With a fit, shows α, β and the races it used; without one, the races available before the
    // month against the minimum.
    if (f.fit)
        std::snprintf(buf, sizeof buf, "補正: %s の当てはめ α %.3f  β %.3f  (過去 %ld レース)", month.c_str(),
                      f.fit->alpha, f.fit->beta, f.races);
    else
        std::snprintf(buf, sizeof buf, "補正: なし (%s より前の結果とオッズのあるレース %ld、必要 %ld)", month.c_str(),
                      f.races, kMinFitRaces);
    return buf;
}

std::string ChancesCsv(const MeetingChances& c) {
    std::string out = "\xEF\xBB\xBFkey,race,horse,name,model_pct,market_pct,blend_pct,odds,expected_return,value\r\n";
    // One line per runner, with the meeting key repeated on each; missing figures become empty
    // cells.
    for (const RaceChances& race : c.races)
        for (const RunnerChance& r : race.runners)
            out += Joined({c.key, std::to_string(race.race), std::to_string(r.horse), CsvText(r.name), ModelPct(race, r),
                           Pct(r.market), Pct(r.blend), Fixed1(r.odds), Fixed1(r.expectedReturn), ValueCell(r)}) +
                   "\r\n";
    return out;
}

std::string ChancesJson(const MeetingChances& c) {
    // Turns the empty strings from Pct, Fixed1 and ModelPct into JSON null.
    auto num = [](const std::string& cell) { return cell.empty() ? std::string("null") : cell; };
    const MonthFit& f = c.fit;
    std::string out = "{\"key\":" + Quoted(c.key) + ",\"fit\":{\"from\":" + Quoted(MonthText(f) + "-01") +
                      ",\"races\":" + std::to_string(f.races) + ",\"alpha\":" + (f.fit ? Number(f.fit->alpha) : "null") +
                      ",\"beta\":" + (f.fit ? Number(f.fit->beta) : "null") + "},\"runners\":[";
    // Tracks the first runner across both loops so commas separate runners of different races too.
    bool first = true;
    for (const RaceChances& race : c.races)
        for (const RunnerChance& r : race.runners) {
            out += first ? "\n{" : ",\n{";
            first = false;
            out += "\"race\":" + std::to_string(race.race) + ",\"horse\":" + std::to_string(r.horse) +
                   ",\"name\":" + JsonText(r.name) + ",\"model_pct\":" + num(ModelPct(race, r)) +
                   ",\"market_pct\":" + num(Pct(r.market)) + ",\"blend_pct\":" + num(Pct(r.blend)) +
                   ",\"odds\":" + num(Fixed1(r.odds)) + ",\"expected_return\":" + num(Fixed1(r.expectedReturn)) +
                   ",\"value\":" + (r.blend ? (r.value ? "true" : "false") : "null") + "}";
        }
    return out + "\n]}\n";
}

std::string ChancesText(const MeetingChances& c) {
    std::string out = c.key + "  " + FitText(c.fit) + "\n";
    char buf[256];
    for (const RaceChances& race : c.races) {
        // Every race gets a heading, with the reason when it was skipped.
        std::snprintf(buf, sizeof buf, "\n%2dR%s\n", race.race,
                      race.status == RaceStatus::Jump       ? "  障害のため予想なし"
                      : race.status == RaceStatus::Coverage ? "  頭数またはデータ不足のため予想なし"
                                                            : "");
        out += buf;
        // Races that were not predicted show only their heading, with no runner table.
        if (race.status != RaceStatus::Predicted) continue;
        // Numbers right-aligned under their headings; a missing one blank.
        auto cell = [](const std::string& v, size_t width) { return std::string(width - std::min(width, v.size()), ' ') + v; };
        out += "馬番  " + NameCell("馬名", 20) + "予想%  市場%  補正%   オッズ  期待値\n";
        // Cells shorter than their width are padded on the left, while longer ones are kept whole
        // and push the line out; the value pick is marked 妙味.
        for (const RunnerChance& r : race.runners)
            out += cell(std::to_string(r.horse), 4) + "  " + NameCell(ToUtf8(r.name), 20) + cell(Pct(r.model), 5) + "  " +
                   cell(Pct(r.market), 5) + "  " + cell(Pct(r.blend), 5) + "  " + cell(Fixed1(r.odds), 7) + "  " +
                   cell(Fixed1(r.expectedReturn), 6) + (r.value ? "  妙味" : "") + "\n";
    }
    return out;
}

}  // namespace zenk::backtest
