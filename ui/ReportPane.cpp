#include "ReportPane.h"

#include <QKeyEvent>
#include <QSyntaxHighlighter>

#include "MarkColours.h"

namespace zenk {

// Colours the marks as the layout draws each line; the document itself keeps no format.
class MarkHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override {
        if (const std::optional<MarkSpan> mark = MarkSpanOf(text)) {
            QTextCharFormat format;
            format.setForeground(mark->colour);
            setFormat(mark->from, mark->length, format);
        }
    }
};

ReportPane::ReportPane(const QString& name, bool pageKeys, QWidget* parent)
    : QPlainTextEdit(parent), pageKeys_(pageKeys) {
    setObjectName(name);
    setReadOnly(true);
    // Read-only, but the caret still moves and selects with the keys that pass.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAcceptDrops(false);
    // The pane's own edit menu never shows; the window offers its own pop-up.
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setMouseTracking(true);
}

void ReportPane::setColourMarks(bool on) {
    if (on == colourMarks_) return;
    colourMarks_ = on;
    if (on) {
        highlighter_ = new MarkHighlighter(document());
        highlighter_->rehighlight();   // now, not on the next turn of the event loop
    } else {
        // Removing the highlighter takes its formats off every line.
        highlighter_->setDocument(nullptr);
        delete highlighter_;
        highlighter_ = nullptr;
    }
}

bool ReportPane::Passes(int key, bool pageKeys) {
    switch (key) {
        case Qt::Key_F1:
        case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
        case Qt::Key_Home: case Qt::Key_End:
            return true;
        case Qt::Key_PageUp: case Qt::Key_PageDown:
            return pageKeys;
        default:
            return false;
    }
}

void ReportPane::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) { e->ignore(); return; }   // help belongs to the window
    if (Passes(e->key(), pageKeys_)) QPlainTextEdit::keyPressEvent(e);
    else e->accept();   // swallowed
}

bool ReportPane::event(QEvent* e) {
    // The pane would claim Ctrl+C and Ctrl+A for itself; the window's menu shortcuts act
    // instead.
    if (e->type() == QEvent::ShortcutOverride) {
        e->ignore();
        return true;
    }
    return QPlainTextEdit::event(e);
}

void ReportPane::inputMethodEvent(QInputMethodEvent* e) { e->accept(); }

}  // namespace zenk
