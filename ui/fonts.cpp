#include "fonts.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

namespace zenk {

void InstallFontSubstitutes() {
    // Monospace Japanese families whose half-width characters are exactly half as wide as
    // full-width ones.
    static const QStringList kCandidates{
        QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Source Han Code JP"),
        QStringLiteral("IPAGothic"), QStringLiteral("VL Gothic"), QStringLiteral("TakaoGothic")};
    const QStringList installed = QFontDatabase::families();
    QStringList available;
    for (const QString& family : kCandidates)
        if (installed.contains(family)) available << family;
    for (QString name : {QString::fromUtf16(kPaneFontName), QStringLiteral("MS Gothic")}) {
        if (installed.contains(name) || available.isEmpty()) continue;
        QFont::removeSubstitutions(name);
        QFont::insertSubstitutions(name, available);
    }
}

QFont DefaultPaneFont() {
    QFont font(QString::fromUtf16(kPaneFontName), kPaneFontSize);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QIcon AppIcon() {
    // The installed icon theme's SVG and PNGs when there are; else drawn here, sharp up to
    // 256 pixels for high-density screens.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0, 96, 48));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(size * 3 / 4);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Z!"));
        p.end();
        icon.addPixmap(pixmap);
    }
    return QIcon::fromTheme(QStringLiteral("zenk"), icon);
}

}  // namespace zenk
