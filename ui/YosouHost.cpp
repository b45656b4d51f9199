/*
 * Adapts the prediction run's Host interface to Qt widgets. Progress text goes to the panel label,
 * and message boxes and remarks go through Dialogs with the owner as parent. processEvents
 * repaints the panel and pumps the event loop. Strings cross between std::u16string and QString
 * through Q and toStdU16String. Remarks collect in remarks_ until showRemarks shows them in one
 * warning box and empties the list.
 */
#include "YosouHost.h"
#include "widgets.h"

#include <QApplication>
#include <QCursor>

namespace zenk {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    // Reached only for a value outside the four named enumerators.
    return QMessageBox::NoIcon;
}

YosouHost::YosouHost(QWidget* owner, QLabel* panel, Dialogs& dialogs)
    : owner_(owner), panel_(panel), dialogs_(dialogs) {}

void YosouHost::setProgress(const std::u16string& text) {
    panel_->setText(Q(text));
}

std::u16string YosouHost::progress() const { return panel_->text().toStdU16String(); }

void YosouHost::message(const std::u16string& text, const std::u16string& title, MessageIcon icon) {
    // The run shows the hourglass; the box itself wants the ordinary pointer.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    dialogs_.message(owner_, Q(text),
                     Q(title), ToQtIcon(icon));
    QApplication::restoreOverrideCursor();
}

void YosouHost::remark(const std::u16string& text) { remarks_ << Q(text); }

void YosouHost::showRemarks() {
    if (remarks_.isEmpty()) return;
    // A batch of many meetings names the first few in the text and all of them behind
    // the details button.
    constexpr qsizetype kShown = 3;
    // With 5 remarks, the text holds the first 3 and the line "ほか 2 開催", and the details hold all
    // 5. With 3 or fewer, details stays empty, so the box has no details button.
    QString text = remarks_.mid(0, kShown).join(QStringLiteral("\n\n"));
    QString details;
    if (remarks_.size() > kShown) {
        text += QStringLiteral("\n\nほか %1 開催（一覧は「詳細を表示」で見られます）").arg(remarks_.size() - kShown);
        details = remarks_.join(QStringLiteral("\n\n"));
    }
    // Cleared before the box opens, so the next batch starts from an empty list.
    remarks_.clear();
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    dialogs_.messageWithDetails(owner_, text, details, AppTitle(), QMessageBox::Warning);
    QApplication::restoreOverrideCursor();
}

void YosouHost::processEvents() {
    // repaint paints the new progress text at once instead of queuing an update.
    panel_->repaint();
    QCoreApplication::processEvents();
}

}  // namespace zenk
