// The race chart: the selected race of the meeting drawn beside its text. One row per
// runner (number, name, mark, a bar from its low to its high figure, its five past
// figures as dots by surface) under a legend of those shapes, and the race's win and pair
// picks as bars with their percentages. Its data come from the reports as the report
// reader gives them. When the folder's store holds the meeting's results, each runner's
// place stands beside its mark, the winner's row is highlighted, and the W line's ◎ and
// pairs say whether they hit and what they paid (RaceChartResults.h).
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
#include <optional>
#include <vector>

#include "folder/appfolder.h"
#include "report/reportreader.h"

namespace zenk {
namespace results {
struct MeetingTable;
}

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
};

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
    static const QColor kWinnerRow;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Draws what the shapes of the rows mean on one line from (x, top); returns its extent.
    QRect paintLegend(QPainter& p, int x, int top);
    const ChartRace* race_ = nullptr;
    QRect legendRect_;
    std::vector<QRect> rowRects_;
};

class RaceChart : public QWidget {
public:
    explicit RaceChart(QWidget* parent);

    // The meeting to chart; an empty meeting shows nothing. With `results`, the stored
    // results of the meeting beside the picks (ReadChartResults).
    void setMeeting(const ReportMeeting& meeting, const results::MeetingTable* results = nullptr);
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
};

}  // namespace zenk

class QAction;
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

    // Adds the checkable item that shows and hides the chart.
    void addTo(QMenu* menu);
    void setShown(bool on);
    // The race number of a K report heading line as the report reader reads it, or 0 for
    // any other line.
    static int HeadingRace(const QString& line);

    RaceChart* chart = nullptr;
    QAction* mnuRaceChart = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void reload();
    QPlainTextEdit* kPane_;
    // The pane's viewport, kept: events also come while the pane is being destroyed, when
    // it can no longer be asked for it.
    QWidget* kViewport_;
    std::function<const ZenkFile*()> selected_;
    std::function<AppFolder()> folder_;
};

}  // namespace zenk
