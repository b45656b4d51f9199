/*
 * Lays the W and K report texts out on the pages of any paged device, and writes them as a PDF.
 * Lines splits a text into lines; PaintReportPages measures every line of both texts, shrinks the
 * font once for both, then draws line by line, starting a new page when a line would pass the
 * bottom. Only the K text goes through DrawColouredLine. WriteReportsPdf paints into a QSaveFile
 * through a QPdfWriter and replaces the file only when painting and writing both succeeded.
 */
#include "ReportPages.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include "MarkColours.h"

namespace zenk {
namespace {

QStringList Lines(const QString& text) {
    // CRLF comes first in the alternation, so it is matched as one line end, not two; for example
    // "a\r\nb\n" splits to "a", "b", "".
    static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(kLineEnd);
    // The text's own last line end starts no further line.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

// The floor for the shrunk font; at this size the widest line can still be wider than the page.
constexpr double kSmallestPoints = 4;

// A line with its mark in colour: the text before, at and after the mark drawn in turn,
// each piece where the monospace advance of what came before ends.
void DrawColouredLine(QPainter& painter, const QFontMetricsF& metrics, QPointF at, const QString& line,
                      const MarkFinder& marks) {
    const QPen ink = painter.pen();
    int done = 0;
    // Each piece starts at the advance of the whole text before it, so the pieces join as one line
    // would be drawn.
    auto draw = [&](int from, int length, const QPen& pen) {
        if (length <= 0) return;
        painter.setPen(pen);
        painter.drawText(QPointF(at.x() + metrics.horizontalAdvance(line.left(from)), at.y()),
                         line.mid(from, length));
    };
    // The finder gives at most one span per line; the text on either side of it is drawn in the
    // painter's ink.
    if (const std::optional<MarkSpan> mark = marks(line)) {
        draw(done, mark->from - done, ink);
        draw(mark->from, mark->length, QPen(mark->colour));
        done = mark->from + mark->length;
    }
    draw(done, int(line.size()) - done, ink);
    // The ink is put back so that the next line does not start in the mark's colour.
    painter.setPen(ink);
}

}  // namespace

bool PaintReportPages(QPagedPaintDevice& device, const QString& wText, const QString& kText,
                      const QFont& font, const MarkFinder& marks) {
    struct Document {
        QStringList lines;
        bool colour;
    };
    QList<Document> documents;
    if (!wText.isEmpty()) documents.append({Lines(wText), false});
    // K is coloured only when `marks` converts to true; W never is.
    if (!kText.isEmpty()) documents.append({Lines(kText), bool(marks)});
    // Nothing to draw counts as success, and the device is never begun.
    if (documents.isEmpty()) return true;

    QPainter painter;
    if (!painter.begin(&device)) return false;
    const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // Drawing coordinates are taken to start at 0,0 inside the margins, so only the paint
    // rectangle's size is used.
    const QRectF page(0, 0, paint.width(), paint.height());

    QFont printFont = font;
    painter.setFont(printFont);
    double widest = 0;
    {
        QFontMetricsF metrics(printFont, &device);
        for (const Document& d : documents)
            for (const QString& line : d.lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // One scale for both documents: a 1200 px widest line on a 900 px page at 10 pt gives 7.5 pt.
    if (widest > page.width()) {
        printFont.setPointSizeF(std::max(kSmallestPoints, printFont.pointSizeF() * page.width() / widest));
        painter.setFont(printFont);
    }
    QFontMetricsF metrics(printFont, &device);
    const double lineHeight = metrics.lineSpacing();

    bool firstDocument = true;
    for (const Document& d : documents) {
        if (!firstDocument && !device.newPage()) return false;
        firstDocument = false;
        // The first baseline sits one ascent down, so the tops of the glyphs touch the top of the
        // page.
        double y = metrics.ascent();
        for (const QString& line : d.lines) {
            // A line whose descent would pass the bottom goes to a new page, but never the first
            // line of a page, so every page takes at least one line.
            if (y + metrics.descent() > page.height() && y > metrics.ascent()) {
                if (!device.newPage()) return false;
                y = metrics.ascent();
            }
            if (d.colour) DrawColouredLine(painter, metrics, QPointF(0, y), line, marks);
            else painter.drawText(QPointF(0, y), line);
            y += lineHeight;
        }
    }
    return painter.end();
}

bool WriteReportsPdf(const QString& path, const QString& wText, const QString& kText, const QFont& font,
                     const MarkFinder& marks, QString& error, const QPageLayout* layout) {
    // QSaveFile writes into a temporary file and leaves any existing file as it is until commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("書き込めません: %1 (%2)").arg(path, file.errorString());
        return false;
    }
    bool painted = false;
    {
        QPdfWriter pdf(&file);
        if (layout) {
            pdf.setPageLayout(*layout);
        } else {
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        }
        pdf.setCreator(QStringLiteral("Ｚ！ for Windows95"));
        pdf.setTitle(QFileInfo(path).completeBaseName());
        painted = PaintReportPages(pdf, wText, kText, font, marks);
    }
    // A failed paint or a write error discards the temporary file and keeps the old one.
    if (!painted || file.error() != QFileDevice::NoError) {
        error = QStringLiteral("PDF を書けませんでした: %1").arg(path);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = QStringLiteral("書き込めません: %1 (%2)").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace zenk
