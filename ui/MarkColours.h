// The colours of the prediction marks, shared by the K pane, the printed pages and the
// race chart. Taken from the Okabe-Ito palette, which stays distinguishable for readers
// with the common forms of colour blindness, and dark enough to read on white.
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "report/layout.h"
#include "report/reportreader.h"

namespace zenk {

// The colour of a mark; invalid for Mark::None.
inline QColor MarkColour(Mark mark) {
    switch (mark) {
        case Mark::First: return QColor(0xD5, 0x5E, 0x00);       // ◎ vermillion
        case Mark::Second: return QColor(0x00, 0x72, 0xB2);      // ○ blue
        case Mark::Third: return QColor(0x00, 0x9E, 0x73);       // ▲ bluish green
        case Mark::Fourth: return QColor(0xCC, 0x79, 0xA7);      // × reddish purple
        case Mark::Other: return QColor(0xB0, 0x78, 0x00);       // △ orange, darkened for white paper
        case Mark::Scratched: return QColor(0x80, 0x80, 0x80);   // 取消 grey
        case Mark::None: break;
    }
    return QColor();
}

// The characters of a report line to draw in a mark colour.
struct MarkSpan {
    int from = 0;
    int length = 0;
    QColor colour;
};

// What finds the mark of a line for the drawing; empty where marks are drawn plain.
using MarkFinder = std::function<std::optional<MarkSpan>(const QString& line)>;

// The span of a mark of this kind whose glyph starts at `from`.
inline MarkSpan SpanOfMark(Mark mark, int from) {
    return MarkSpan{from, int(GlyphOf(mark).size()), MarkColour(mark)};
}

// The mark's glyph (取消 whole) of a K report horse line as the report reader reads it;
// nothing for a line without a mark or any other line, whatever characters it holds.
// (The engine's reader: code outside the window, as the PDF module of zenk-cli, is given
// a finder instead.)
inline std::optional<MarkSpan> MarkSpanOf(const QString& line) {
    const std::optional<ReportRunner> runner = ReadRunnerLine(line.toStdU16String());
    if (!runner || runner->markKind == Mark::None) return std::nullopt;
    return SpanOfMark(runner->markKind, runner->markAt);
}

// The finder the window's pages use: the reader's marks, or none for plain marks.
inline MarkFinder ReportMarks(bool colour) { return colour ? MarkFinder(&MarkSpanOf) : MarkFinder(); }

}  // namespace zenk
