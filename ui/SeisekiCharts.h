// The two charts of the results dialog, drawn with QPainter: the cumulative return over
// the period's meeting days, and the calibration of the win shares (predicted against
// observed win rate, with the diagonal a perfectly calibrated prediction would follow).
// Each draws into any rectangle of any paint device, so that the window, a PNG and a PDF
// show the same picture.
#pragma once

#include <QColor>
#include <QDate>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "backtest/backtest.h"

class QPainter;

namespace zenk {

// One meeting day of the return chart: the yen back per 100 staked from the first day of
// the period up to and including this one.
struct ReturnPoint {
    QDate date;
    double win = 0;     // ◎ to win
    double pairs = 0;   // the W line's pairs as 馬連
};

// The cumulative returns day by day, over the races counted in the returns (predicted, with
// a payout record), as the totals count them: the last point is the totals' win_return and
// pairs_return. `dateOf` gives a row's meeting day from its archive key.
std::vector<ReturnPoint> CumulativeReturns(const std::vector<backtest::RaceRow>& rows,
                                           const std::function<QDate(const std::string& key)>& dateOf);

// What the charts share: a title, the plot area inside the axes, and drawing anywhere.
class SeisekiChart : public QWidget {
public:
    explicit SeisekiChart(QWidget* parent);
    // Draws the whole chart into `area` of the painter's device.
    virtual void paint(QPainter& p, const QRectF& area) const = 0;
    // The plot area (inside the axes) of a chart drawn into `area`.
    static QRectF PlotArea(const QRectF& area);
    QSize sizeHint() const override { return {420, 300}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

class ReturnChart : public SeisekiChart {
public:
    explicit ReturnChart(QWidget* parent);
    void setPoints(std::vector<ReturnPoint> points);
    const std::vector<ReturnPoint>& points() const { return points_; }
    void paint(QPainter& p, const QRectF& area) const override;

    static inline const QColor kWinColour{0xd0, 0x30, 0x30};
    static inline const QColor kPairsColour{0x20, 0x50, 0xc0};
    static inline const QColor kEvenColour{0x80, 0x80, 0x80};   // the 100 line

private:
    std::vector<ReturnPoint> points_;
};

class CalibrationChart : public SeisekiChart {
public:
    explicit CalibrationChart(QWidget* parent);
    // The model's win shares and, beside them, the blended chances (none without a fit).
    void setBuckets(std::vector<backtest::Bucket> buckets, std::vector<backtest::Bucket> blend = {});
    const std::vector<backtest::Bucket>& buckets() const { return buckets_; }
    const std::vector<backtest::Bucket>& blendBuckets() const { return blend_; }
    void paint(QPainter& p, const QRectF& area) const override;

    static inline const QColor kDiagonalColour{0x30, 0xa0, 0x30};
    static inline const QColor kPointColour{0x20, 0x50, 0xc0};
    static inline const QColor kBlendColour{0xd5, 0x5e, 0x00};

private:
    std::vector<backtest::Bucket> buckets_, blend_;
};

}  // namespace zenk
