/*
 * Converts designed twip positions to pixels using the primary screen's logical DPI, and builds
 * named labels, buttons and lists placed by that conversion.
 */
#include "widgets.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "port.h"

namespace zenk {

double TwipsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Whole dots an inch: 96 must give exactly 15.
    const long dpi = screen ? std::lround(screen->logicalDotsPerInchY()) : 0;
    return dpi > 0 ? 1440.0 / double(dpi) : 15.0;
}

// Each call reads the screen again; at 15 twips per pixel, 9360 twips gives 624 pixels.
int Px(double twips) { return int(std::lround(twips / TwipsPerPixel())); }
double Tw(int pixels) { return double(pixels) * TwipsPerPixel(); }

// The size is passed explicitly, so the view does not need a terminating NUL.
QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

QString AppTitle() { return Q(kAppTitle); }

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                  int height) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(Px(left), Px(top), Px(width), Px(height));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                        int width, int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(Px(left), Px(top), Px(width), Px(height));
    return button;
}

QListWidget* MakeList(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(Px(left), Px(top), Px(width), Px(height));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

}  // namespace zenk
