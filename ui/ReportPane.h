// A report pane: shows text the user can select and copy but never change.
#pragma once

#include <QPlainTextEdit>

namespace zenk {

class ReportPane : public QPlainTextEdit {
public:
    // `pageKeys`: whether Page Up and Page Down reach the pane.
    ReportPane(const QString& name, bool pageKeys, QWidget* parent);

    // Whether a key pressed in the pane may move its caret. Modifiers are not examined,
    // so Shift with an arrow key still extends the selection.
    static bool Passes(int key, bool pageKeys);

    // Draws the prediction marks (◎ ○ ▲ × △, 取消) in their colours. Only the drawing
    // changes: the text, and what a copy gives, stay plain.
    void setColourMarks(bool on);
    bool colourMarks() const { return colourMarks_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    bool canInsertFromMimeData(const QMimeData*) const override { return false; }
    void insertFromMimeData(const QMimeData*) override {}

private:
    bool pageKeys_;
    bool colourMarks_ = false;
    class MarkHighlighter* highlighter_ = nullptr;
};

}  // namespace zenk
