// The colours of the prediction marks, shared by the K pane, the printed pages and the
// race chart. Taken from the Okabe-Ito palette, which stays distinguishable for readers
// with the common forms of colour blindness, and dark enough to read on white.
#pragma once

#include <QColor>
#include <QString>

namespace zenk {

// The colour of a mark glyph (◎ ○ ▲ × △) or of the first character of 取消; invalid for
// any other character.
inline QColor MarkColour(QChar c) {
    switch (c.unicode()) {
        case u'◎': return QColor(0xD5, 0x5E, 0x00);   // vermillion
        case u'○': return QColor(0x00, 0x72, 0xB2);   // blue
        case u'▲': return QColor(0x00, 0x9E, 0x73);   // bluish green
        case u'×': return QColor(0xCC, 0x79, 0xA7);   // reddish purple
        case u'△': return QColor(0xB0, 0x78, 0x00);   // orange, darkened for white paper
        case u'取': return QColor(0x80, 0x80, 0x80);   // grey: 取消, a scratched runner
        default: return QColor();
    }
}

// The spans of a report line to draw in a mark colour: each mark glyph, and 取消 whole.
template <class F>
void ForEachMark(const QString& line, F f) {
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'取') {
            if (i + 1 < line.size() && line[i + 1] == u'消') { f(i, 2, MarkColour(c)); ++i; }
            continue;
        }
        const QColor colour = MarkColour(c);
        if (colour.isValid()) f(i, 1, colour);
    }
}

}  // namespace zenk
