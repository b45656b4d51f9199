/*
 * Turns a read report into chart rows, paints the selected race, and runs the chart that lies over
 * the K pane. MakeChartRace builds one ChartRace per report race. RaceChart keeps these in races_,
 * with their race numbers in the parallel numbers_, adds results and chances to them, and gives
 * the canvas a pointer to the race being shown. The canvas works out its whole layout again on
 * each paint and records where it put the legend, the rows and the chance columns. RaceChartPane
 * reads the selected meeting on reload and shows it at once, then works out its chances on one
 * worker thread at a time, applying a result only while its key still matches chancesKey_.
 */
#include "RaceChart.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "MarkColours.h"
#include "RaceChartResults.h"
#include "widgets.h"

namespace zenk {
namespace {

// Surfaces by colour and by shape, so that they read apart without colour too.
const QColor kTurf(0x00, 0x9E, 0x73);       // bluish green, circles
const QColor kDirt(0x8C, 0x51, 0x0A);       // brown, squares
const QColor kRange(0xC8, 0xC8, 0xC8);
const QColor kWinBar(0x00, 0x72, 0xB2);
const QColor kPairBar(0x56, 0xB4, 0xE9);
const QColor kHit(0xD5, 0x5E, 0x00);        // vermillion, as ◎
// The same grey as 取消, used for places other than "n着" and for refunded pick outcomes.
const QColor kRefund(0x80, 0x80, 0x80);

}  // namespace

// The blend runs from 0 to 1 and is shown as a percentage: 0.123 gives "12.3%". The text is empty
// when there is no blend, so the right-aligned column is left blank.
QString BlendText(const ChartRunner& r) {
    return r.blend ? QString::number(*r.blend * 100, 'f', 1) + u'%' : QString();
}

// One decimal place: 168.84 gives "168.8".
QString ExpectedReturnText(const ChartRunner& r) {
    return r.expectedReturn ? QString::number(*r.expectedReturn, 'f', 1) : QString();
}

// Each arg fills the lowest remaining placeholder, so the two-string arg fills %2 and %3 (name and
// course).
ChartRace MakeChartRace(const ReportRace& race) {
    ChartRace c;
    c.title = QStringLiteral("%1Ｒ %2 %3 %4m %5")
                  .arg(race.raceNo)
                  .arg(Q(race.name), Q(race.course))
                  .arg(race.distance)
                  .arg(Q(race.startTime));
    for (const ReportRunner& r : race.runners) {
        ChartRunner row;
        row.horse = r.horse;
        row.name = Q(r.name);
        row.mark = Q(r.mark);
        row.markKind = r.markKind;
        row.low = r.minFigure;
        row.high = r.maxFigure;
        // Index i of the runs matches index i of figures and dirt. A run without a figure gets no
        // dot. Any surface other than "D" is drawn as turf.
        for (size_t i = 0; i < 5; ++i) {
            if (r.runs[i].hasFigure) row.figures[i] = r.runs[i].figure;
            row.dirt[i] = r.runs[i].surface == u"D";
        }
        c.runners.push_back(row);
    }
    // Win picks with no horse or a zero percentage are dropped, and pairs not present are skipped.
    // Outcomes stay empty and hit stays false until AddResults scores them.
    for (const ReportWinPick& w : race.win)
        if (w.horse > 0 && w.pct > 0) c.win.push_back({QString::number(w.horse), w.pct, {}, false});
    for (const ReportPairPick& p : race.pairs)
        if (p.present) c.pairs.push_back({QStringLiteral("%1-%2").arg(p.first).arg(p.second), p.pct, {}, false});
    return c;
}

// ---- Canvas ------------------------------------------------------------------------------

// Pale yellow: the row still reads, the dots and bars keep their colours on it.
const QColor RaceChartCanvas::kWinnerRow(0xFF, 0xEE, 0xA8);
const QColor RaceChartCanvas::kValueMark = MarkColour(Mark::First);

// The widget fills itself with a white window colour, so paintEvent never clears the background.
RaceChartCanvas::RaceChartCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("raceChartCanvas"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumHeight(120);
}

// Only the pointer is kept, so the ChartRace must outlive its use here. RaceChart's races_ owns
// it.
void RaceChartCanvas::setRace(const ChartRace* race) {
    race_ = race;
    update();
}

// x moves past each swatch and caption in turn. The returned rect runs from the starting x to
// where x ends, one text line high. With a line of 15 px, d = min(9, 9) = 9; with 12 px, d = 7.2.
QRect RaceChartCanvas::paintLegend(QPainter& p, int x, int top) {
    const QFontMetrics fm(font());
    const int line = fm.height();
    const double d = std::min(9.0, line * 0.6);
    const double mid = top + line / 2.0;
    const int left = x;
    auto caption = [&](const QString& text) {
        p.setPen(Qt::black);
        p.drawText(QPointF(x, mid + fm.ascent() / 2.0 - 1), text);
        x += fm.horizontalAdvance(text) + fm.horizontalAdvance(QStringLiteral("　"));
    };
    auto swatch = [&](auto draw) {
        draw();
        x += int(d) + 4;
    };
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(kTurf);
    swatch([&] { p.drawEllipse(QRectF(x, mid - d / 2, d, d)); });
    caption(QStringLiteral("芝の近走指数"));
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(kDirt);
    swatch([&] { p.drawRect(QRectF(x, mid - d / 2, d, d)); });
    caption(QStringLiteral("ダートの近走指数"));
    p.setPen(Qt::NoPen);
    p.setBrush(kRange);
    const double bar = d * 2.5;
    p.drawRoundedRect(QRectF(x, mid - line * 0.3, bar, line * 0.6), 3, 3);
    x += int(bar) + 4;
    caption(QStringLiteral("指数の幅 (Mn〜Mx)"));
    return QRect(left, top, x - left, line);
}

void RaceChartCanvas::paintEvent(QPaintEvent*) {
    if (!race_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const int line = fm.height();
    const int n = int(race_->runners.size());
    const bool results = race_->hasResults;
    const int picksHeight = line * (1 + int(std::max<size_t>(3, race_->pairs.size())) +
                                     (race_->resultLine.isEmpty() ? 0 : 1) + (race_->chancesLine.isEmpty() ? 0 : 1)) +
                            6;
    // Title, legend and the axis labels above the rows.
    const int top = line * 3;
    // Rows share what is left above the picks, no smaller than the text.
    const int rowHeight = std::max(line, (height() - top - picksHeight) / std::max(1, n));

    p.setPen(Qt::black);
    p.drawText(4, line, race_->title);
    // The legend sits on the second line, under the title's baseline, and its extent is kept for
    // legendRect().
    legendRect_ = paintLegend(p, 4, line);

    // The figure axis: every figure and range of the race, with a little room around.
    int lo = 1000, hi = -1000;
    // A range counts only when low or high is nonzero, as in ChartRunner. Each present figure
    // widens the axis.
    for (const ChartRunner& r : race_->runners) {
        if (r.low || r.high) { lo = std::min(lo, r.low); hi = std::max(hi, r.high); }
        for (const auto& f : r.figures)
            if (f) { lo = std::min(lo, *f); hi = std::max(hi, *f); }
    }
    // With no figures at all the axis defaults to 0..100. The 5-point padding on each side means
    // hi-lo is at least 10, so x() never divides by zero. For example, figures 42..78 give an axis
    // of 37..83.
    if (lo > hi) { lo = 0; hi = 100; }
    lo -= 5;
    hi += 5;
    // Number, name and mark; with results, the place after the mark.
    const int markEnd = fm.horizontalAdvance(QStringLiteral("18 ＷＷＷＷＷＷＷＷＷ ◎1 "));
    // The place column is as wide as "18着 ", and only appears with results.
    const int finishEnd = markEnd + (results ? fm.horizontalAdvance(QStringLiteral("18着 ")) : 0);
    // With the chances: 補正勝率 and 期待値 right-aligned under their headings, then 妙味.
    const int gap = fm.horizontalAdvance(u' ');
    // Each chance column is as wide as the wider of its heading and its widest expected value.
    const int blendEnd = finishEnd + std::max(fm.horizontalAdvance(QStringLiteral("補正勝率")),
                                              fm.horizontalAdvance(QStringLiteral("100.0%")));
    const int returnEnd = blendEnd + gap + std::max(fm.horizontalAdvance(QStringLiteral("期待値")),
                                                    fm.horizontalAdvance(QStringLiteral("9999.9")));
    const int valueStart = returnEnd + gap;
    // Without chances the label area ends at the place column. The chance columns only widen it
    // when the race has them.
    const int labelWidth = race_->hasChances ? valueStart + fm.horizontalAdvance(QStringLiteral("妙味 ")) : finishEnd;
    const int left = labelWidth + 8, right = width() - 12;
    const QColor valueMark = kValueMark;
    // Maps a figure linearly from lo..hi onto left..right. With left 300, right 788 and an axis of
    // 37..83, a figure of 60 lands at 300 + 23*488/46 = 544.
    auto x = [&](double v) { return left + (v - lo) * (right - left) / double(hi - lo); };

    int y = top;
    p.setPen(Qt::gray);
    // Ticks fall on multiples of ten from the first one at or above lo: lo 37 gives 40, 50, … up
    // to hi.
    for (int tick = (lo + 9) / 10 * 10; tick <= hi; tick += 10) {
        p.drawLine(QPointF(x(tick), y - 2), QPointF(x(tick), y + n * rowHeight));
        p.drawText(QPointF(x(tick) - fm.horizontalAdvance(QString::number(tick)) / 2.0, y - 4), QString::number(tick));
    }
    // Reset so that rowRect() and chanceColumns() describe only this painting.
    rowRects_.clear();
    chanceColumns_ = QRect();
    auto rightAligned = [&](int end, double baseline, const QString& text) {
        p.drawText(QPointF(end - fm.horizontalAdvance(text), baseline), text);
    };
    if (race_->hasChances) {
        chanceColumns_ = QRect(finishEnd, y, labelWidth - finishEnd, n * rowHeight);
        p.setPen(Qt::black);
        // The headings share a baseline with the tick labels just above the first row.
        rightAligned(blendEnd, y - 4, QStringLiteral("補正勝率"));
        rightAligned(returnEnd, y - 4, QStringLiteral("期待値"));
    }
    for (const ChartRunner& r : race_->runners) {
        const int mid = y + rowHeight / 2;
        rowRects_.push_back(QRect(0, y, width(), rowHeight));
        // The winner's fill is painted first, so the text, bar and dots are drawn over it.
        if (r.winner) p.fillRect(rowRects_.back(), kWinnerRow);
        // The horse number is right-aligned to width 2: horse 3 becomes " 3".
        const QString label = QStringLiteral("%1 %2").arg(r.horse, 2).arg(r.name);
        p.setPen(Qt::black);
        p.drawText(QPointF(4, mid + fm.ascent() / 2.0 - 1), label);
        if (!r.mark.isEmpty()) {
            QColor colour = MarkColour(r.markKind);
            p.setPen(colour.isValid() ? colour : QColor(Qt::black));
            // Marks start at a fixed x (markEnd minus the width of "◎1 "), so they line up
            // whatever the name's length. A mark with text but no valid colour is drawn in black.
            p.drawText(QPointF(markEnd - fm.horizontalAdvance(QStringLiteral("◎1 ")), mid + fm.ascent() / 2.0 - 1),
                       r.mark);
        }
        if (!r.finish.isEmpty()) {
            // "n着" is black. Any other place text (取消, 除外, 中止, 失格) is grey.
            p.setPen(r.finish.endsWith(QStringLiteral("着")) ? QColor(Qt::black) : kRefund);
            p.drawText(QPointF(markEnd, mid + fm.ascent() / 2.0 - 1), r.finish);
        }
        if (race_->hasChances) {
            const double baseline = mid + fm.ascent() / 2.0 - 1;
            p.setPen(Qt::black);
            rightAligned(blendEnd, baseline, BlendText(r));
            rightAligned(returnEnd, baseline, ExpectedReturnText(r));
            if (r.value) {
                p.setPen(valueMark);
                p.drawText(QPointF(valueStart, baseline), QStringLiteral("妙味"));
            }
        }
        if (r.low || r.high) {
            p.setPen(Qt::NoPen);
            p.setBrush(kRange);
            // The bar is at least 2 px wide, so a range whose low equals its high still shows.
            p.drawRoundedRect(QRectF(x(r.low), mid - rowHeight * 0.3, std::max(2.0, x(r.high) - x(r.low)),
                                     rowHeight * 0.6),
                              3, 3);
        }
        // Dots take 45% of the row, kept between 4 and 9 px: rowHeight 40 gives 9, and 8 gives 4.
        const double d = std::max(4.0, std::min(9.0, rowHeight * 0.45));
        for (size_t i = 0; i < 5; ++i) {
            if (!r.figures[i]) continue;
            const QRectF dot(x(*r.figures[i]) - d / 2, mid - d / 2, d, d);
            // The white outline keeps overlapping dots apart. Dirt gets squares and turf gets
            // circles, so the surfaces differ by shape as well as colour.
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(r.dirt[i] ? kDirt : kTurf);
            if (r.dirt[i]) p.drawRect(dot);
            else p.drawEllipse(dot);
        }
        y += rowHeight;
    }

    // The picks: win picks on the left, pair picks on the right, bars scaled to 100 %;
    // with results, the finishing order above them and each W-line pick's outcome beside it.
    y += 6;
    // The result line and then the chances line each take one line before the pick captions,
    // matching the room reserved in picksHeight.
    if (!race_->resultLine.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(QPointF(4, y + fm.ascent()), race_->resultLine);
        y += line;
    }
    if (!race_->chancesLine.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(QPointF(4, y + fm.ascent()), race_->chancesLine);
        y += line;
    }
    const int half = width() / 2;
    // Draws the caption at y and one pick per line beneath it. Every bar in a list starts at the
    // same x after the text and is scaled so that 100% fills the rest. With x0 4, x1 392 and
    // textWidth 150, the span is 230 px, so 25% draws 57.5 px. A 0% pick still gets 1 px.
    auto picks = [&](const QString& caption, const std::vector<ChartPick>& list, int x0, int x1, const QColor& colour) {
        p.setPen(Qt::black);
        p.drawText(QPointF(x0, y + fm.ascent()), caption);
        const int pctWidth = fm.horizontalAdvance(QStringLiteral("18-18 99.9% "));
        // With results, room is left for the widest outcome text, so the bars start after it.
        const int textWidth = pctWidth + (results ? fm.horizontalAdvance(QStringLiteral("返還 99,999円 ")) : 0);
        int row = 1;
        for (const ChartPick& pick : list) {
            const int top = y + row * line;
            // The label is right-aligned to five characters and the percentage to four with one
            // decimal, e.g. " 1-12 23.4%".
            const QString text = QStringLiteral("%1 %2%").arg(pick.label, 5).arg(pick.pct, 4, 'f', 1);
            p.setPen(Qt::black);
            p.drawText(QPointF(x0, top + fm.ascent()), text);
            if (!pick.outcome.isEmpty()) {
                p.setPen(pick.hit ? kHit : kRefund);
                p.drawText(QPointF(x0 + pctWidth, top + fm.ascent()), pick.outcome);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            const double span = std::max(0, x1 - x0 - textWidth - 8);
            p.drawRect(QRectF(x0 + textWidth, top + 2, std::max(1.0, span * pick.pct / 100.0), line - 4));
            ++row;
        }
    };
    // Both lists start at the same y, win picks in the left half and pairs in the right.
    picks(QStringLiteral("単勝"), race_->win, 4, half - 8, kWinBar);
    picks(QStringLiteral("馬連"), race_->pairs, half + 4, width() - 8, kPairBar);
}

// ---- Chart -------------------------------------------------------------------------------

RaceChart::RaceChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("raceChart"));
    // Strong focus lets the arrow and page keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Laid over the K pane, the chart paints all of its place: what its parts leave open
    // (the corners of the race list, any room between them) would show the pane's text.
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cboRace = new QComboBox(this);
    cboRace->setObjectName(QStringLiteral("cboRace"));
    canvas = new RaceChartCanvas(this);
    layout->addWidget(cboRace);
    layout->addWidget(canvas, 1);
    // Choices made in the list go to select(). select() blocks the list's signals when it sets the
    // index itself, so there is no loop.
    connect(cboRace, &QComboBox::currentIndexChanged, this, [this](int i) { select(i); });
}

void RaceChart::setMeeting(const ReportMeeting& meeting, const results::MeetingTable* results,
                           const QString& unreadable) {
    // The race number must be read before numbers_ is cleared. It is 0 when no race is shown.
    const int keep = currentRace();
    races_.clear();
    numbers_.clear();
    // A new meeting starts without chances. setChances adds them later.
    chances_.reset();
    for (const ReportRace& r : meeting.races) {
        races_.push_back(MakeChartRace(r));
        numbers_.push_back(r.raceNo);
        // The unreadable line stays only where there are no results. AddResults always rewrites
        // resultLine.
        races_.back().resultLine = unreadable;
        if (!results) continue;
        const results::ResultRow* row = nullptr;
        // The last row with a matching race number is used. With none, row stays null and
        // AddResults writes "成績なし".
        for (const results::ResultRow& candidate : results->rows)
            if (candidate.result.raceNo == r.raceNo) row = &candidate;
        AddResults(races_.back(), row);
    }
    // The canvas stops pointing into the rebuilt races_. The list is refilled with signals
    // blocked, so addItem cannot call select() midway.
    canvas->setRace(nullptr);
    QSignalBlocker block(cboRace);
    cboRace->clear();
    for (const ChartRace& r : races_) cboRace->addItem(r.title);
    if (races_.empty()) return;
    // The same race number is shown again if the new meeting has it; otherwise the first race is.
    if (!showRace(keep)) select(0);
}

void RaceChart::setChances(const ChartChances* chances) {
    // A copy is kept, so the caller's object (such as the pending one in reload()) may go away.
    chances_ = chances ? std::make_shared<const ChartChances>(*chances) : nullptr;
    for (size_t i = 0; i < races_.size(); ++i) {
        // Null removes every chance value, the columns and the line from each race.
        if (!chances) {
            for (ChartRunner& r : races_[i].runners) r.blend.reset(), r.expectedReturn.reset(), r.value = false;
            races_[i].hasChances = false;
            races_[i].chancesLine.clear();
            continue;
        }
        const backtest::RaceChances* race = nullptr;
        // Races are matched by number through numbers_. With no chances, as while pending or after
        // an error, AddChances blanks the columns but still shows the line.
        if (chances->chances)
            for (const backtest::RaceChances& candidate : chances->chances->races)
                if (candidate.race == numbers_[i]) race = &candidate;
        AddChances(races_[i], race, chances->line);
    }
    // Only a repaint is needed: the canvas already points into races_, which has just been changed
    // in place.
    canvas->update();
}

bool RaceChart::showRace(int raceNo) {
    auto it = std::find(numbers_.begin(), numbers_.end(), raceNo);
    if (it == numbers_.end()) return false;
    select(int(it - numbers_.begin()));
    return true;
}

void RaceChart::select(int index) {
    // Out-of-range indexes are ignored, so the keys do nothing past the first or last race.
    if (index < 0 || index >= int(races_.size())) return;
    if (cboRace->currentIndex() != index) {
        QSignalBlocker block(cboRace);
        cboRace->setCurrentIndex(index);
    }
    canvas->setRace(&races_[size_t(index)]);
}

int RaceChart::currentRace() const {
    // A null list, or no current entry, gives 0.
    const int i = cboRace ? cboRace->currentIndex() : -1;
    return i >= 0 && i < int(numbers_.size()) ? numbers_[size_t(i)] : 0;
}

const ChartRace* RaceChart::chartRace() const {
    const int i = cboRace->currentIndex();
    return i >= 0 && i < int(races_.size()) ? &races_[size_t(i)] : nullptr;
}

void RaceChart::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        // select(currentIndex ± 1) steps one race; at either end the index is out of range and
        // nothing changes.
        case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_PageUp:
            select(cboRace->currentIndex() - 1);
            break;
        case Qt::Key_Right: case Qt::Key_Down: case Qt::Key_PageDown:
            select(cboRace->currentIndex() + 1);
            break;
        default:
            QWidget::keyPressEvent(e);
    }
}

}  // namespace zenk

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QThread>

namespace zenk {

// As a child of the pane, the pane object is deleted with it. The chart is the pane's sibling, so
// it can lie over the pane in the same coordinates.
RaceChartPane::RaceChartPane(QPlainTextEdit* kPane, QListWidget* list, std::function<const ZenkFile*()> selected,
                             std::function<AppFolder()> folder)
    : QObject(kPane),
      kPane_(kPane),
      kViewport_(kPane->viewport()),
      selected_(std::move(selected)),
      folder_(std::move(folder)) {
    setObjectName(QStringLiteral("raceChartPane"));
    chart = new RaceChart(kPane->parentWidget());
    chart->hide();
    // The pane is watched for moves and resizes, and its viewport for clicks.
    kPane->installEventFilter(this);
    kPane->viewport()->installEventFilter(this);
    // A new selection is read only while the chart is visible; showing the chart reloads anyway.
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        if (chart->isVisible()) reload();
    });
}

RaceChartPane::~RaceChartPane() {
    // The thread touches no widget, but its store and lock must be let go of first.
    if (worker_) worker_->wait();
}

void RaceChartPane::addTo(QMenu* menu) {
    mnuRaceChart = menu->addAction(QStringLiteral("レースチャート(&R)"));
    mnuRaceChart->setObjectName(QStringLiteral("mnuRaceChart"));
    mnuRaceChart->setCheckable(true);
    mnuRaceChart->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(mnuRaceChart, &QAction::toggled, this, [this](bool on) { setShown(on); });
}

void RaceChartPane::setShown(bool on) {
    if (mnuRaceChart && mnuRaceChart->isChecked() != on) {
        // Keeps the menu check and the shown state in step: the toggled signal calls back with the
        // same value, and then the branch below runs. Without a menu item the chart is shown or
        // hidden directly.
        mnuRaceChart->setChecked(on);   // comes back here through toggled
        return;
    }
    if (on) {
        reload();
        // Taking the pane's geometry works because the chart shares the pane's parent.
        chart->setGeometry(kPane_->geometry());
        chart->show();
        chart->raise();
        chart->setFocus();
    } else {
        chart->hide();
        kPane_->setFocus();
    }
}

void RaceChartPane::reload() {
    // Cleared first, so a worker still running for the previous meeting has its result dropped in
    // finishChances.
    chancesKey_.clear();
    const ZenkFile* entry = selected_();
    ReportReadResult read;
    if (entry) read = ReadReports(*entry);
    // A meeting whose reports do not read shows no chart rather than part of one.
    if (!entry || !read.ok()) {
        chart->setMeeting(ReportMeeting{});
        return;
    }
    // One meeting's results are a few dozen rows: read as the meeting is chosen.
    const AppFolder app = folder_();
    // The results are read on this thread before the chart is filled.
    const ChartResults results = ReadChartResults(app, entry->name, read.meeting);
    chart->setMeeting(read.meeting, results.table ? &*results.table : nullptr, results.unreadable);
    // The chances may take long (a month's first fit predicts every meeting before it):
    // the chart shows the rest meanwhile. A folder without a store has none to work out.
    if (!app.hasStore()) return;
    // The key is set before the pending chances are shown, so that only the newest worker's result
    // is applied.
    chancesKey_ = entry->name;
    const ChartChances pending{chancesKey_, std::nullopt, ChancesPendingLine()};
    chart->setChances(&pending);
    startChances();
}

void RaceChartPane::startChances() {
    // While a worker runs, only a restart is noted; finishChances starts the next one.
    if (worker_) {
        startAgain_ = true;
        return;
    }
    const std::u16string key = chancesKey_;
    const AppFolder app = folder_();
    auto out = std::make_shared<std::optional<ChartChances>>();
    // The thread uses only its copies of app and key, plus out, which the finished handler also
    // holds.
    worker_.reset(QThread::create([app, key, out] { *out = ReadChartChances(app, key); }));
    // With this as the context, the handler runs on this object's thread once the worker has
    // ended.
    connect(worker_.get(), &QThread::finished, this, [this, key, out] {
        finishChances(key, *out ? &**out : nullptr);
    });
    worker_->start();
}

void RaceChartPane::finishChances(const std::u16string& key, const ChartChances* chances) {
    if (!worker_) return;
    // Waiting makes sure the thread has fully stopped before it is deleted later. Releasing it
    // empties worker_, so startChances can start another.
    worker_->wait();
    worker_.release()->deleteLater();
    // Only for the meeting still shown; one chosen meanwhile has its turn now.
    if (key == chancesKey_) chart->setChances(chances);
    if (startAgain_) {
        startAgain_ = false;
        // A restart is needed only when a different meeting is now wanted. An empty key (a failed
        // read, or no store) wants none.
        if (!chancesKey_.empty() && key != chancesKey_) startChances();
    }
}

void RaceChartPane::waitForChances() {
    while (worker_) {
        worker_->wait();
        // Delivers the queued finished call so that finishChances runs; that may start another
        // worker, so the loop waits again until none is left.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

int RaceChartPane::HeadingRace(const QString& line) {
    const std::optional<ReportRace> heading = ReadHeadingLine(line.toStdU16String());
    return heading ? heading->raceNo : 0;
}

bool RaceChartPane::eventFilter(QObject* watched, QEvent* e) {
    if (watched == kPane_ && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) {
        chart->setGeometry(kPane_->geometry());
    } else if (watched == kViewport_ && e->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        // A release that ends a text selection is ignored, so selecting text in a heading does not
        // open the chart.
        if (mouse->button() == Qt::LeftButton && !kPane_->textCursor().hasSelection()) {
            const int race = HeadingRace(kPane_->cursorForPosition(mouse->position().toPoint()).block().text());
            if (race > 0) {
                setShown(true);
                chart->showRace(race);
            }
        }
    }
    // Events always continue to the pane.
    return false;
}

}  // namespace zenk
