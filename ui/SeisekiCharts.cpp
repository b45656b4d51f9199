/*
 * Draws the results dialog's two charts with QPainter into any rectangle, and works out the return
 * chart's points. CumulativeReturns groups race rows by meeting day and keeps one running
 * ReturnSums, so each point counts every earlier day. SeisekiChart gives both charts their margins
 * and a paintEvent that draws the whole widget through the virtual paint. ReturnChart and
 * CalibrationChart hold their data, which setPoints and setBuckets replace before asking for a
 * repaint. Each paint saves and restores the painter, so a caller's painter leaves a chart
 * unchanged.
 */
#include "SeisekiCharts.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>

namespace zenk {

namespace {

// Room around the plot for the title, the axes' labels and the legend.
constexpr double kLeft = 52, kRight = 18, kTop = 30, kBottom = 40;
// The base text size: titles are 2 pixels larger, the calibration counts 1 pixel smaller.
constexpr int kTextPixels = 12;

QFont ChartFont(const QPainter& p, int pixels, bool bold = false) {
    // Pixel sizes, so that a chart drawn under a scaling transform (a PDF page) keeps its
    // proportions.
    QFont f = p.font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Fills the whole area white, centres the title in the top margin, and draws only the left and
// bottom axes.
void DrawFrame(QPainter& p, const QRectF& area, const QRectF& plot, const QString& title) {
    p.fillRect(area, Qt::white);
    p.setFont(ChartFont(p, kTextPixels + 2, true));
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), area.top() + 4, area.width(), kTop - 6), Qt::AlignHCenter | Qt::AlignVCenter, title);
    p.setFont(ChartFont(p, kTextPixels));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
}

// A y tick with its grid line and label.
void YTick(QPainter& p, const QRectF& plot, double y, const QString& label) {
    p.setPen(QPen(QColor(0xe0, 0xe0, 0xe0), 1));
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    p.setPen(Qt::black);
    // The label is right-aligned in the left margin and ends 6 px short of the axis.
    p.drawText(QRectF(plot.left() - kLeft, y - 8, kLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter, label);
}

void XLabel(QPainter& p, const QRectF& plot, double x, const QString& label, Qt::Alignment align) {
    p.setPen(Qt::black);
    const double w = 90;
    // A 90 px box starting at x, ending at x, or centred on it: x = 200 centred gives 155 to 245.
    const double left = align & Qt::AlignLeft ? x : align & Qt::AlignRight ? x - w : x - w / 2;
    p.drawText(QRectF(left, plot.bottom() + 4, w, 16), align | Qt::AlignTop, label);
}

void LegendLine(QPainter& p, const QPointF& at, const QColor& colour, const QString& label) {
    p.setPen(QPen(colour, 2));
    p.drawLine(at, at + QPointF(18, 0));
    p.setPen(Qt::black);
    p.drawText(QRectF(at.x() + 22, at.y() - 8, 120, 16), Qt::AlignLeft | Qt::AlignVCenter, label);
}

// Shown in place of the data while the chart has nothing to plot.
void DrawEmpty(QPainter& p, const QRectF& plot) {
    p.setPen(Qt::gray);
    p.drawText(plot, Qt::AlignCenter, QStringLiteral("集計するとここに表示します"));
}

}  // namespace

std::vector<ReturnPoint> CumulativeReturns(const std::vector<backtest::RaceRow>& rows,
                                           const std::function<QDate(const std::string& key)>& dateOf) {
    // The rows of each day, then the totals' own sums run on, day by day.
    std::map<QDate, std::vector<const backtest::RaceRow*>> days;
    // std::map keeps the days in ascending order, so the points come out by date; rows of one day
    // stay in their input order.
    for (const backtest::RaceRow& r : rows) days[dateOf(r.key)].push_back(&r);
    std::vector<ReturnPoint> out;
    backtest::ReturnSums sum;
    for (const auto& [date, day] : days) {
        for (const backtest::RaceRow* r : day) sum.add(*r);
        // Days before the first payout record still add to the sums but get no point; once win has
        // a value, a pairs return with none is drawn at 0.
        if (!sum.win()) continue;   // no payout yet: no return to draw
        out.push_back({date, *sum.win(), sum.pairs().value_or(0)});
    }
    return out;
}

// ---- SeisekiChart ----

SeisekiChart::SeisekiChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 220);
    // paint fills the whole rectangle white itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRectF SeisekiChart::PlotArea(const QRectF& area) {
    // The plot is inset by the fixed margins: 52 px left, 18 px right, 30 px top, 40 px bottom.
    return area.adjusted(kLeft, kTop, -kRight, -kBottom);
}

void SeisekiChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The widget and any export go through the same paint, so they draw the same picture.
    paint(p, QRectF(rect()));
}

// ---- ReturnChart ----

ReturnChart::ReturnChart(QWidget* parent) : SeisekiChart(parent) { setObjectName(QStringLiteral("chtReturn")); }

void ReturnChart::setPoints(std::vector<ReturnPoint> points) {
    points_ = std::move(points);
    update();
}

void ReturnChart::paint(QPainter& p, const QRectF& area) const {
    // Fonts, pens, brushes and render hints set below are undone on every return path.
    p.save();
    const QRectF plot = PlotArea(area);
    DrawFrame(p, area, plot, QStringLiteral("累積回収率（100円あたりの払戻）"));
    if (points_.empty()) {
        DrawEmpty(p, plot);
        p.restore();
        return;
    }
    // From 0 to a round figure above the highest return and above 100, so the 100 line shows.
    double top = 150;
    // At least 150, and 10% above the highest point of either series.
    for (const ReturnPoint& r : points_) top = std::max({top, r.win * 1.1, r.pairs * 1.1});
    // The step rounds the top up: a highest return of 260 gives 286, step 50, top 300; a highest
    // of 700 gives 770, step 250, top 1000.
    const double step = top <= 300 ? 50 : top <= 600 ? 100 : top <= 1500 ? 250 : 500;
    top = std::ceil(top / step) * step;
    auto y = [&](double v) { return plot.bottom() - v / top * plot.height(); };
    const QDate first = points_.front().date, last = points_.back().date;
    // At least one day, so that the division in x never divides by zero.
    const double span = std::max<qint64>(1, first.daysTo(last));
    auto x = [&](const QDate& d) {
        // A single point has no span to lay out, so it goes in the middle.
        return points_.size() == 1 ? plot.center().x() : plot.left() + first.daysTo(d) / span * plot.width();
    };

    // The small tolerance keeps the top tick, in case the repeated additions drift slightly past
    // top.
    for (double v = 0; v <= top + 1e-9; v += step) YTick(p, plot, y(v), QString::number(v));
    p.setPen(QPen(kEvenColour, 1.5, Qt::DashLine));
    // The dashed break-even line: 100 yen back per 100 staked.
    p.drawLine(QPointF(plot.left(), y(100)), QPointF(plot.right(), y(100)));
    const QString fmt = QStringLiteral("yyyy/MM/dd");
    if (points_.size() == 1) {
        XLabel(p, plot, x(first), first.toString(fmt), Qt::AlignHCenter);
    } else {
        XLabel(p, plot, plot.left(), first.toString(fmt), Qt::AlignLeft);
        XLabel(p, plot, plot.right(), last.toString(fmt), Qt::AlignRight);
    }

    p.setRenderHint(QPainter::Antialiasing);
    // Both series are drawn by one loop that picks each series' field through a member pointer.
    for (auto [colour, member] : {std::pair{kWinColour, &ReturnPoint::win}, std::pair{kPairsColour, &ReturnPoint::pairs}}) {
        QPainterPath path;
        for (size_t i = 0; i < points_.size(); ++i) {
            const QPointF at(x(points_[i].date), y(points_[i].*member));
            if (i == 0) path.moveTo(at);
            else path.lineTo(at);
        }
        p.setPen(QPen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        // A path through a single point has no length, so a dot marks it.
        if (points_.size() == 1) {
            p.setBrush(colour);
            p.drawEllipse(path.currentPosition(), 3, 3);
        }
    }
    // The legend is drawn without smoothing.
    p.setRenderHint(QPainter::Antialiasing, false);
    LegendLine(p, QPointF(plot.left() + 10, plot.top() + 10), kWinColour, QStringLiteral("◎ 単勝"));
    LegendLine(p, QPointF(plot.left() + 10, plot.top() + 28), kPairsColour, QStringLiteral("W 馬連"));
    LegendLine(p, QPointF(plot.left() + 120, plot.top() + 10), kEvenColour, QStringLiteral("100"));
    p.restore();
}

// ---- CalibrationChart ----

CalibrationChart::CalibrationChart(QWidget* parent) : SeisekiChart(parent) {
    setObjectName(QStringLiteral("chtCalibration"));
}

void CalibrationChart::setBuckets(std::vector<backtest::Bucket> buckets, std::vector<backtest::Bucket> blend) {
    buckets_ = std::move(buckets);
    blend_ = std::move(blend);
    update();
}

void CalibrationChart::paint(QPainter& p, const QRectF& area) const {
    p.save();
    // Square, so that the diagonal is at 45 degrees.
    const QRectF outer = PlotArea(area);
    const double side = std::min(outer.width(), outer.height());
    // A square, taken from the top-left of the plot area, so that the diagonal runs at 45 degrees.
    const QRectF plot(outer.left(), outer.top(), side, side);
    DrawFrame(p, area, plot, QStringLiteral("勝率の較正（予想勝率と実際の勝率）"));
    auto x = [&](double v) { return plot.left() + v * plot.width(); };
    auto y = [&](double v) { return plot.bottom() - v * plot.height(); };
    // Ticks every 20% on both axes; the first and last x labels are aligned inward so they stay
    // under the plot.
    for (int i = 0; i <= 5; ++i) {
        const double v = i / 5.0;
        YTick(p, plot, y(v), QStringLiteral("%1%").arg(i * 20));
        XLabel(p, plot, x(v), QStringLiteral("%1%").arg(i * 20),
               i == 0 ? Qt::AlignLeft : i == 5 ? Qt::AlignRight : Qt::AlignHCenter);
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(plot.left(), plot.bottom() + 20, plot.width(), 16), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("横: 予想勝率　縦: 実際の勝率　数字: 頭数"));
    // Drawn without smoothing, so that its pixels carry the colour itself.
    p.setPen(QPen(kDiagonalColour, 2));
    p.drawLine(QPointF(x(0), y(0)), QPointF(x(1), y(1)));

    // One scale of point sizes for both series, so that their counts compare.
    long most = 0;
    for (const auto* series : {&buckets_, &blend_})
        for (const backtest::Bucket& b : *series) most = std::max(most, b.count);
    // With no counts the chart keeps its frame and diagonal but has no points and no legend.
    if (most == 0) {
        p.restore();
        return;
    }
    // False when the blend is empty or all its counts are zero; the legend then says there is no
    // fit.
    const bool blended = std::any_of(blend_.begin(), blend_.end(), [](const backtest::Bucket& b) { return b.count > 0; });
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(ChartFont(p, kTextPixels - 1));
    // The blend's counts to the left of its points, the model's to the right.
    auto points = [&](const std::vector<backtest::Bucket>& series, const QColor& colour, bool countsLeft) {
        for (const backtest::Bucket& b : series) {
            const std::optional<double> observed = b.observed();
            // A bucket without an observed rate gets no point.
            if (!observed) continue;
            // The area of a point grows with its count.
            const double radius = 3 + 8 * std::sqrt(double(b.count) / double(most));
            // The point sits over the middle of its bucket: a bucket from 0.1 to 0.2 is drawn at
            // 0.15.
            const QPointF at(x((b.from + b.to) / 2), y(*observed));
            QColor fill = colour;
            fill.setAlpha(160);
            p.setPen(QPen(colour, 1));
            p.setBrush(fill);
            p.drawEllipse(at, radius, radius);
            p.setPen(Qt::black);
            // The labels go on opposite sides, so that the counts of two points at one place do
            // not overlap.
            const QRectF label = countsLeft ? QRectF(at.x() - radius - 62, at.y() - 16, 60, 14)
                                            : QRectF(at.x() + radius + 2, at.y() - 16, 60, 14);
            p.drawText(label, (countsLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, QString::number(b.count));
        }
    };
    points(buckets_, kPointColour, false);
    points(blend_, kBlendColour, true);

    // The legend, top left inside the plot.
    p.setFont(ChartFont(p, kTextPixels));
    auto legend = [&](double top, const QColor& colour, const QString& label) {
        const QPointF at(plot.left() + 14, plot.top() + top);
        QColor fill = colour;
        fill.setAlpha(160);
        p.setPen(QPen(colour, 1));
        p.setBrush(fill);
        p.drawEllipse(at, 5, 5);
        p.setPen(Qt::black);
        p.drawText(QRectF(at.x() + 10, at.y() - 8, 220, 16), Qt::AlignLeft | Qt::AlignVCenter, label);
    };
    legend(12, kPointColour, QStringLiteral("予想勝率"));
    // The label says when there is no fit behind the blend.
    legend(30, kBlendColour, blended ? QStringLiteral("補正勝率") : QStringLiteral("補正勝率（当てはめなし）"));
    p.restore();
}

}  // namespace zenk
