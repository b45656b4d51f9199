#include "RaceChartResults.h"

#include <QLocale>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "folder/meetings.h"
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

bool Scratched(const results::RaceResult& race, int horse) {
    const results::Runner* r = RunnerOf(race, horse);
    return r && r->scratched();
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

std::optional<results::MeetingTable> ReadChartResults(const AppFolder& app, const std::u16string& key,
                                                      const ReportMeeting& report) {
    if (!IsValidArchiveKey(key)) return std::nullopt;
    try {
        // Opening would make a store where there is none.
        if (!std::filesystem::exists(app.storePath())) return std::nullopt;
        Store store(app.storePath());
        const std::string archiveKey = ToUtf8(key);
        const std::optional<MeetingId> meeting = results::FindStoredMeeting(store, archiveKey);
        if (!meeting) return std::nullopt;
        results::MeetingTable table =
            results::BuildMeetingTable(archiveKey, results::MeetingResults(store, *meeting), &report);
        const bool any = std::any_of(table.rows.begin(), table.rows.end(),
                                     [](const results::ResultRow& r) { return r.hasResults(); });
        if (!any) return std::nullopt;
        return table;
    } catch (const std::exception&) {
        // Busy, locked, newer, damaged: a selection never stops on the store.
        return std::nullopt;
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
        SetOutcome(chart.win.front(), race.isVoid() || Scratched(race, picks.pick), s.pickWon, s.winPayout);
    }
    for (size_t i = 0; i < picks.pairs.size() && i < chart.pairs.size(); ++i) {
        const auto [a, b] = picks.pairs[i];
        const results::RaceScore s = results::Score(race, {0, {picks.pairs[i]}});
        SetOutcome(chart.pairs[i], race.isVoid() || Scratched(race, a) || Scratched(race, b), s.pairsWon,
                   s.pairPayouts);
    }
}

}  // namespace zenk
