#include "fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>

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
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText) return {};
        const int margin = 2 * (label->margin() + label->frameWidth());
        if (label->wordWrap()) {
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
        if (qobject_cast<const QCheckBox*>(button))
            extra = button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                    button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignCenter | Qt::TextShowMnemonic, text);
        return {r.width() + extra + 2 * kButtonPadX, r.height() + 2 * kButtonPadY};
    }
    return {};
}

void GrowToText(QWidget* form) {
    // Only a control that grew can push the form's edges.
    int right = 0, bottom = 0;
    const QList<QWidget*> controls = form->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        if (w->isWindow() || InStatusBar(w) || qobject_cast<QStatusBar*>(w)) continue;
        QSize need = TextRoom(w);
        if (need.isEmpty() || (need.width() <= w->width() && need.height() <= w->height())) continue;
        w->resize(std::max(w->width(), need.width()), std::max(w->height(), need.height()));
        QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
        right = std::max(right, r.right() + 1);
        bottom = std::max(bottom, r.bottom() + 1);
    }
    if (right == 0) return;
    QStatusBar* status = nullptr;
    for (QWidget* w : controls)
        if (auto* s = qobject_cast<QStatusBar*>(w); s && s->parentWidget() == form) status = s;
    const int margin = 8;
    int width = std::max(form->width(), right + margin);
    int height = std::max(form->height(), bottom + margin + (status ? status->height() : 0));
    if (width == form->width() && height == form->height()) return;
    if (form->minimumSize() == form->maximumSize()) form->setFixedSize(width, height);
    else form->resize(width, height);
    if (status) status->setGeometry(0, height - status->height(), width, status->height());
}

}  // namespace zenk
