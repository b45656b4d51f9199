#include "RaceChartResults.h"

#include <QLocale>
#include <algorithm>
#include <exception>

#include "backtest/output.h"
#include "folder/meetings.h"
#include "folder/runlock.h"
#include "predict/runstate.h"
#include "predict/workers.h"
#include "results/raceresult.h"
#include "store/store.h"
#include "text/sjis.h"

namespace zenk {

namespace {

bool Contains(const std::vector<int>& horses, int horse) {
    return std::find(horses.begin(), horses.end(), horse) != horses.end();
}

const results::Runner* RunnerOf(const results::RaceResult& race, int horse) {
    for (const results::Runner& r : race.runners)
        if (r.horseNo == horse) return &r;
    return nullptr;
}

// A runner's place as the chart writes it: "1着", or why it has none.
QString PlaceText(const results::Runner& r) {
    if (r.finish > 0) return QStringLiteral("%1着").arg(r.finish);
    switch (r.irregular) {
        case '1': return QStringLiteral("取消");
        case '2': return QStringLiteral("除外");
        case '3': return QStringLiteral("中止");
        case '4': return QStringLiteral("失格");
        default: return QString();
    }
}

// Why the store gave nothing: its own message names the file and what to do.
QString UnreadableLine(const std::exception& e) {
    return QStringLiteral("成績を読めません: ") + QString::fromUtf8(e.what());
}

QString Yen(long yen) { return QLocale(QLocale::English).toString(qlonglong(yen)) + QStringLiteral("円"); }

QString Horses(const std::vector<int>& horses) {
    if (horses.empty()) return QStringLiteral("-");
    QStringList out;
    for (int h : horses) out << QString::number(h);
    return out.join(u' ');
}

// A pick's outcome: hit or refunded, with its payout when the race has one; nothing for
// a lost bet. `refunded` is the engine's rule (a scratched runner, a void race), `won` and
// `yen` its count.
void SetOutcome(ChartPick& pick, bool refunded, bool won, const std::optional<long>& yen) {
    if (refunded) pick.outcome = QStringLiteral("返還");
    else if (won) pick.outcome = QStringLiteral("的中");
    else return;
    pick.hit = !refunded;
    if (yen) pick.outcome += u' ' + Yen(*yen);
}

}  // namespace

ChartResults ReadChartResults(const AppFolder& app, const std::u16string& key, const ReportMeeting& report) {
    if (!IsValidArchiveKey(key)) return {};
    try {
        // Opening would make a store where there is none.
        if (!app.hasStore()) return {};
        Store store(app.storePath());
        const std::string archiveKey = ToUtf8(key);
        const std::optional<MeetingId> meeting = results::FindStoredMeeting(store, archiveKey);
        if (!meeting) return {};
        results::MeetingTable table =
            results::BuildMeetingTable(archiveKey, results::MeetingResults(store, *meeting), &report);
        const bool any = std::any_of(table.rows.begin(), table.rows.end(),
                                     [](const results::ResultRow& r) { return r.hasResults(); });
        if (!any) return {};
        return {std::move(table), {}};
    } catch (const std::exception& e) {
        // Busy, locked, newer, damaged: a selection never stops on the store, and the chart
        // says why it has no results.
        return {std::nullopt, UnreadableLine(e)};
    }
}

void AddResults(ChartRace& chart, const results::ResultRow* row) {
    chart.hasResults = true;
    if (!row || !row->hasResults()) {
        chart.resultLine = QStringLiteral("成績なし");
        return;
    }
    const results::RaceResult& race = row->result;
    for (ChartRunner& runner : chart.runners) {
        if (const results::Runner* r = RunnerOf(race, runner.horse)) runner.finish = PlaceText(*r);
        runner.winner = Contains(race.first, runner.horse);
    }
    chart.resultLine = race.isVoid() ? QStringLiteral("成績  不成立")
                                     : QStringLiteral("成績  1着 %1  2着 %2  3着 %3")
                                           .arg(Horses(race.first), Horses(race.second), Horses(race.third));
    if (!row->predicted) return;
    if (!race.payouts) chart.resultLine += QStringLiteral("  (払戻データなし)");

    // ◎ and each pair scored on their own, so that each shows what it paid.
    const results::Picks& picks = row->picks;
    if (picks.pick != 0 && !chart.win.empty() && chart.win.front().label == QString::number(picks.pick)) {
        const results::RaceScore s = results::Score(race, {picks.pick, {}});
        SetOutcome(chart.win.front(), results::Refunded(race, {picks.pick}), s.pickWon, s.winPayout);
    }
    for (size_t i = 0; i < picks.pairs.size() && i < chart.pairs.size(); ++i) {
        const auto [a, b] = picks.pairs[i];
        const results::RaceScore s = results::Score(race, {0, {picks.pairs[i]}});
        SetOutcome(chart.pairs[i], results::Refunded(race, {a, b}), s.pairsWon, s.pairPayouts);
    }
}

QString ChancesPendingLine() { return QStringLiteral("補正: 計算しています…"); }

std::optional<ChartChances> ReadChartChances(const AppFolder& app, const std::u16string& key) {
    if (!IsValidArchiveKey(key)) return std::nullopt;
    ChartChances out;
    out.key = key;
    try {
        // Opening would make a store where there is none.
        if (!app.hasStore()) return std::nullopt;
        // Held as zenk-cli chances holds it: the predictions and fits it keeps are written.
        RunLock lock = app.lock(std::chrono::milliseconds(3000));
        if (!lock.held()) {
            out.line = QStringLiteral("補正: 別の予想か取り込みが実行中のため計算できません");
            return out;
        }
        Store store(app.storePath());
        const std::optional<MeetingId> meeting = results::FindStoredMeeting(store, ToUtf8(key));
        if (!meeting) return std::nullopt;
        if (store.programLines(*meeting).empty()) {
            out.line = QStringLiteral("補正: ") + QString::fromStdU16String(results::kNoRaceCardText);
            return out;
        }
        backtest::BacktestOptions options;
        options.threads = int(std::min<size_t>(UsableProcessors(), 256));
        backtest::MeetingChances chances = backtest::ChancesOf(app.path(), store, *meeting, options);
        if (!chances.error.empty()) {
            out.line = QStringLiteral("補正: 予想できません: ") + QString::fromStdU16String(chances.error);
            return out;
        }
        out.line = QString::fromStdString(backtest::FitText(chances.fit));
        out.chances = std::move(chances);
        return out;
    } catch (const std::exception& e) {
        // Busy, locked, newer, damaged: as for the results, a selection never stops on the
        // store, and the line says why there are no chances.
        out.line = QStringLiteral("補正: ") + UnreadableLine(e);
        return out;
    }
}

void AddChances(ChartRace& chart, const backtest::RaceChances* race, const QString& line) {
    chart.hasChances = true;
    chart.chancesLine = line;
    for (ChartRunner& runner : chart.runners) {
        runner.blend.reset();
        runner.expectedReturn.reset();
        runner.value = false;
        if (!race) continue;
        for (const backtest::RunnerChance& c : race->runners) {
            if (c.horse != runner.horse) continue;
            runner.blend = c.blend;
            runner.expectedReturn = c.expectedReturn;
            runner.value = c.value;
        }
    }
}

}  // namespace zenk
