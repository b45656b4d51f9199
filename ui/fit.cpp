/*
 * Grows a form's controls when the desktop font needs more room than the design gave. TextRoom
 * measures a label's or button's caption with the control's font metrics. GrowToText first records
 * the direct children's designed geometry sorted by top, then enlarges every widget whose text
 * needs more room. It then pushes down the controls below a grown one, keeping the designed gaps.
 * Last, it enlarges the form and lays the status bar along the new bottom edge.
 */
#include "fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace zenk {
namespace {

// Padding around a button's caption: the style's margins and frame on each side.
constexpr int kButtonPadX = 8, kButtonPadY = 4;

QString Visible(QString text) {
    // "&&" is a literal ampersand; a single "&" only marks the mnemonic.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(QChar(1), u'&');
    return text;
}

bool InStatusBar(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QStatusBar*>(p)) return true;
    return false;
}

}  // namespace

QSize TextRoom(const QWidget* control) {
    const QFontMetrics fm = control->fontMetrics();
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        // Empty and rich-text labels give an empty size, so GrowToText never grows them.
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText) return {};
        const int margin = 2 * (label->margin() + label->frameWidth());
        if (label->wordWrap()) {
            // The wrap width is the current width less the margins, at least 1. The 100000 height
            // leaves room for any number of lines.
            QRect r = fm.boundingRect(QRect(0, 0, std::max(1, label->width() - margin), 100000),
                                      int(label->alignment()) | Qt::TextWordWrap, label->text());
            return {label->width(), r.height() + margin};
        }
        QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), int(label->alignment()), label->text());
        return {r.width() + margin + 1, r.height() + margin};
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        if (button->text().isEmpty()) return {};
        const QString text = Visible(button->text());
        int extra = 0;
        // A check box also needs room for its indicator and the spacing before the caption.
        if (qobject_cast<const QCheckBox*>(button))
            extra = button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                    button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignCenter | Qt::TextShowMnemonic, text);
        // For example, a push button whose text measures 60×14 needs 76×22.
        return {r.width() + extra + 2 * kButtonPadX, r.height() + 2 * kButtonPadY};
    }
    return {};
}

void GrowToText(QWidget* form) {
    // The form's own controls as designed, top to bottom.
    struct Placed { QWidget* w; QRect designed; };
    std::vector<Placed> placed;
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow() && !qobject_cast<QStatusBar*>(w)) placed.push_back({w, w->geometry()});
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.designed.top() < b.designed.top(); });

    // Captions grow: a control's own text, and the labels and buttons inside it.
    bool grew = false;
    // Every descendant is checked, so controls inside frames grow too, but only direct children
    // are moved below.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->isWindow() || InStatusBar(w) || qobject_cast<QStatusBar*>(w)) continue;
        QSize need = TextRoom(w);
        if (need.isEmpty() || (need.width() <= w->width() && need.height() <= w->height())) continue;
        w->resize(std::max(w->width(), need.width()), std::max(w->height(), need.height()));
        grew = true;
    }
    // When nothing grew, the form is left exactly as it was.
    if (!grew) return;

    // A control that now reaches into one designed below it pushes that one down, keeping
    // the designed gap; so does a control that was pushed.
    for (size_t i = 0; i < placed.size(); ++i) {
        QWidget* w = placed[i].w;
        int top = w->y();
        // Earlier entries lie higher and have already been moved, so a push passes down a chain of
        // controls.
        for (size_t j = 0; j < i; ++j) {
            const QRect above = placed[j].w->geometry(), was = placed[j].designed;
            const bool sideBySide = above.left() < w->x() + w->width() && w->x() < above.right() + 1;
            // Designed one over the other (touching counts: twips round to a pixel either way).
            if (!sideBySide || was.bottom() > placed[i].designed.top() + 1 || above == was) continue;
            // For example, j designed with bottom 99 and i with top 110 leaves a gap of 10. If j
            // now ends at 119, i moves to 130.
            top = std::max(top, above.bottom() + 1 + std::max(0, placed[i].designed.top() - was.bottom() - 1));
        }
        if (top != w->y()) w->move(w->x(), top);
    }

    int right = 0, bottom = 0;
    for (const Placed& p : placed) {
        // Only controls hidden on purpose are left out. Those hidden because the form is not shown
        // yet still count.
        if (p.w->isHidden() && p.w->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
        right = std::max(right, p.w->geometry().right() + 1);
        bottom = std::max(bottom, p.w->geometry().bottom() + 1);
    }
    QStatusBar* status = nullptr;
    for (QWidget* w : form->findChildren<QStatusBar*>(Qt::FindDirectChildrenOnly)) status = qobject_cast<QStatusBar*>(w);
    const int statusHeight = status ? status->height() : 0;
    int width = std::max(form->width(), right + 4);
    // Keeps a 4-pixel margin right and below, plus the status bar's height.
    int height = std::max(form->height(), bottom + 4 + statusHeight);
    if (width == form->width() && height == form->height()) return;
    // A fixed form (minimum equal to maximum) gets a new fixed size, because resize cannot exceed
    // the maximum.
    if (form->minimumSize() == form->maximumSize()) form->setFixedSize(width, height);
    else form->resize(width, height);
    if (status) status->setGeometry(0, height - statusHeight, width, statusHeight);
}

}  // namespace zenk
