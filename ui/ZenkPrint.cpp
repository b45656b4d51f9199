#include "ZenkPrint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

namespace zenk {
namespace {

QStringList Lines(const QString& text) {
    static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(kLineEnd);
    // The text's own last line end starts no further line.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

constexpr double kSmallestPoints = 4;

}  // namespace

bool PrintReports(QPrinter& printer, const QString& wText, const QString& kText, const QFont& font) {
    QList<QStringList> documents;
    for (const QString& text : {wText, kText})
        if (!text.isEmpty()) documents << Lines(text);
    if (documents.isEmpty()) return true;

    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
        -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());

    QFont printFont = font;
    painter.setFont(printFont);
    double widest = 0;
    {
        QFontMetricsF metrics(printFont, &printer);
        for (const QStringList& lines : documents)
            for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    if (widest > page.width()) {
        printFont.setPointSizeF(std::max(kSmallestPoints, printFont.pointSizeF() * page.width() / widest));
        painter.setFont(printFont);
    }
    QFontMetricsF metrics(printFont, &printer);
    const double lineHeight = metrics.lineSpacing();

    bool firstDocument = true;
    for (const QStringList& lines : documents) {
        if (!firstDocument && !printer.newPage()) return false;
        firstDocument = false;
        double y = metrics.ascent();
        for (const QString& line : lines) {
            if (y + metrics.descent() > page.height() && y > metrics.ascent()) {
                if (!printer.newPage()) return false;
                y = metrics.ascent();
            }
            painter.drawText(QPointF(0, y), line);
            y += lineHeight;
        }
    }
    return painter.end();
}

}  // namespace zenk
