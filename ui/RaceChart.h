// The race chart: the selected race of the meeting drawn beside its text. One row per
// runner (number, name, mark, a bar from its low to its high figure, its five past
// figures as dots by surface) under a legend of those shapes, and the race's win and pair
// picks as bars with their percentages. Its data come from the reports as the report
// reader gives them. When the folder's store holds the meeting's results, each runner's
// place stands beside its mark, the winner's row is highlighted, and the W line's ◎ and
// pairs say whether they hit and what they paid (RaceChartResults.h). Once the store has
// predicted the meeting as the backtest does, each runner's 補正勝率 (the blend of the
// model's and the market's chances) and 期待値 (its expected return on 100 yen) stand beside
// it, with the race's value pick marked 妙味; they are worked out on a thread of their own,
// as the first time a month is asked for predicts every earlier meeting with results.
//
// Drawn with plain QPainter rather than Qt Charts: the chart is a table of rows with
// bars and dots on one shared figure axis, which is a few lines of painting, while Qt
// Charts would need a chart view per row or a custom series to line the rows up with
// their names; and the window then needs no further Qt module.
#pragma once

#include <QComboBox>
#include <functional>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "folder/appfolder.h"
#include "report/reportreader.h"

namespace zenk {
namespace results {
struct MeetingTable;
}
struct ChartChances;

// What the chart draws for one runner.
struct ChartRunner {
    int horse = 0;
    QString name;
    QString mark;                            // as printed: "◎1", "取消", ""
    Mark markKind = Mark::None;
    int low = 0, high = 0;                   // the range bar; none when both are 0
    std::array<std::optional<int>, 5> figures;   // oldest first; none for a status column
    std::array<bool, 5> dirt{};
    QString finish;                          // with results: "1着", "取消", "除外", "中止"
    bool winner = false;                     // first, tied or not
    // The blended chance (0..1) and the expected return on 100 yen; none without a fit for
    // the meeting's month or without odds. `value`: the race's value pick.
    std::optional<double> blend, expectedReturn;
    bool value = false;
};

// A runner's chance columns as drawn: "12.3%", "168.8"; empty for none.
QString BlendText(const ChartRunner& r);
QString ExpectedReturnText(const ChartRunner& r);

struct ChartPick {
    QString label;                           // "12" or "1-12"
    double pct = 0;
    QString outcome;                         // with results: "的中 450円", "返還 100円"; empty when lost
    bool hit = false;
};

struct ChartRace {
    QString title;                           // " 1Ｒ サラ４歳指定 ダート 1300m 10:00"
    std::vector<ChartRunner> runners;
    std::vector<ChartPick> win;
    std::vector<ChartPick> pairs;
    // The store holds results of the meeting: the place column and the result line are
    // drawn (a meeting without results looks as it does without a store).
    bool hasResults = false;
    QString resultLine;                      // "成績  1着 3  2着 7  3着 1", "成績なし"
    // The meeting's chances were asked for: the 補正勝率 and 期待値 columns are drawn (empty
    // where there is none), and the line says the fit, why there is none, or that they are
    // still being worked out.
    bool hasChances = false;
    QString chancesLine;                     // "補正: 2025-07 の当てはめ α ...", "補正: なし (...)"
};

ChartRace MakeChartRace(const ReportRace& race);

class RaceChartCanvas : public QWidget {
public:
    explicit RaceChartCanvas(QWidget* parent);
    void setRace(const ChartRace* race);
    // Where the last painting put the legend; empty before a race was painted.
    QRect legendRect() const { return legendRect_; }
    // Where the last painting put the row of runner i (0-based); empty when not drawn.
    QRect rowRect(int i) const { return i >= 0 && i < int(rowRects_.size()) ? rowRects_[size_t(i)] : QRect(); }
    // Where the last painting put the chance columns (補正勝率, 期待値, 妙味) across the
    // rows; empty when it drew none.
    QRect chanceColumns() const { return chanceColumns_; }
    static const QColor kWinnerRow;
    static const QColor kValueMark;          // 妙味, in ◎'s colour

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Draws what the shapes of the rows mean on one line from (x, top); returns its extent.
    QRect paintLegend(QPainter& p, int x, int top);
    const ChartRace* race_ = nullptr;
    QRect legendRect_;
    std::vector<QRect> rowRects_;
    QRect chanceColumns_;
};

class RaceChart : public QWidget {
public:
    explicit RaceChart(QWidget* parent);

    // The meeting to chart; an empty meeting shows nothing. With `results`, the stored
    // results of the meeting beside the picks (ReadChartResults); `unreadable`, the line
    // under each race that says why the store gave none.
    void setMeeting(const ReportMeeting& meeting, const results::MeetingTable* results = nullptr,
                    const QString& unreadable = {});
    // The chances of the meeting shown beside its runners (AddChances), the race shown
    // kept; null takes them away. A new meeting comes without any.
    void setChances(const ChartChances* chances);
    const ChartChances* chances() const { return chances_.get(); }
    // Shows the race with this number; false when the meeting has no such race.
    bool showRace(int raceNo);
    int currentRace() const;                 // race number, 0 when none
    const ChartRace* chartRace() const;

    QComboBox* cboRace = nullptr;            // the race list
    RaceChartCanvas* canvas = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void select(int index);
    std::vector<ChartRace> races_;
    std::vector<int> numbers_;
    std::shared_ptr<const ChartChances> chances_;
};

}  // namespace zenk

class QAction;
class QThread;
class QListWidget;
class QMenu;
class QPlainTextEdit;

namespace zenk {

// The chart in the window: laid over the K pane while its menu item is checked, following
// the pane's place as the splitter moves it. A click on a race heading in the K pane
// opens the chart on that race. `selected` gives the meeting of the list's selection,
// `folder` the application folder whose store holds the results.
class RaceChartPane : public QObject {
public:
    RaceChartPane(QPlainTextEdit* kPane, QListWidget* list, std::function<const ZenkFile*()> selected,
                  std::function<AppFolder()> folder);
    ~RaceChartPane() override;   // waits for the chances being worked out

    // Adds the checkable item that shows and hides the chart.
    void addTo(QMenu* menu);
    void setShown(bool on);
    // The race number of a K report heading line as the report reader reads it, or 0 for
    // any other line.
    static int HeadingRace(const QString& line);
    // Waits until the chances of the meeting shown are worked out and drawn.
    void waitForChances();

    RaceChart* chart = nullptr;
    QAction* mnuRaceChart = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void reload();
    // Works out the chances of `chancesKey_` on a thread of its own; one at a time, as
    // each holds the folder's run lock. A meeting chosen meanwhile is started after it.
    void startChances();
    void finishChances(const std::u16string& key, const ChartChances* chances);
    QPlainTextEdit* kPane_;
    // The pane's viewport, kept: events also come while the pane is being destroyed, when
    // it can no longer be asked for it.
    QWidget* kViewport_;
    std::function<const ZenkFile*()> selected_;
    std::function<AppFolder()> folder_;
    std::unique_ptr<QThread> worker_;
    std::u16string chancesKey_;              // the meeting whose chances the chart wants; empty: none
    bool startAgain_ = false;
};

}  // namespace zenk
