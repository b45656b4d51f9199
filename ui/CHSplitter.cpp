/*
 * Lays out two stacked child widgets of one container with a gap between them, driven by mouse and
 * resize events the host forwards. Create records the panes, takes margins from the upper pane's
 * position or from the border width, and lays the panes out. Every handler does nothing until
 * Create has succeeded. A press in the gap grabs the mouse and starts a drag, each move redraws an
 * inverted band on a BandLayer overlay, and the release erases it and resizes the panes around the
 * release row.
 */
#include "CHSplitter.h"

#include <QPainter>
#include <algorithm>
#include <QPixmap>
#include <QVariant>
#include <cmath>

namespace zenk {
namespace {

// A pane's position and size change one property at a time, as the layout steps are
// written; a negative width or height is refused and ends the step.
bool SetLeft(QWidget* w, double v) { w->move(int(std::lround(v)), w->y()); return true; }
bool SetTop(QWidget* w, double v) { w->move(w->x(), int(std::lround(v))); return true; }
bool SetWidth(QWidget* w, double v) {
    if (v < 0) return false;
    w->resize(int(std::lround(v)), w->height());
    return true;
}
bool SetHeight(QWidget* w, double v) {
    if (v < 0) return false;
    w->resize(w->width(), int(std::lround(v)));
    return true;
}

// A missing or non-pixmap "mouseIcon" property gives a null pixmap.
QPixmap CustomPointer(const QWidget* container) {
    return container->property("mouseIcon").value<QPixmap>();
}

}  // namespace

// For example, left plus middle buttons give 1 | 4 = 5.
int ButtonMask(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? kLeftButton : 0) | (buttons & Qt::RightButton ? kRightButton : 0) |
           (buttons & Qt::MiddleButton ? kMiddleButton : 0);
}

// Shift, Control and Alt become 1, 2 and 4, so Ctrl+Alt gives 6; other modifiers are dropped.
int ShiftMask(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

// The overlay covers the whole window, lets mouse events through to it, and paints no background,
// so only the boxes show.
BandLayer::BandLayer(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    show();
}

void BandLayer::drawBox(const QRect& box) {
    // The geometry is refreshed because the window may have been resized since construction, and
    // raise keeps the overlay above the panes.
    setGeometry(parentWidget()->rect());
    raise();
    // Only Invert mode records boxes; in other modes the area is just repainted.
    if (drawMode == DrawMode::Invert) {
        // Inverting twice gives the pixels back: a second box at the same place erases
        // the first.
        auto same = std::find(inverted_.begin(), inverted_.end(), box);
        if (same != inverted_.end()) inverted_.erase(same);
        else inverted_.push_back(box);
    }
    // For example, box (10,20)-(109,22) repaints (9,19)-(110,23).
    update(box.adjusted(-1, -1, 1, 1));
}

void BandLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Difference with white turns each channel c into 255-c, so each recorded box shows inverted
    // over what lies beneath.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    for (const QRect& box : inverted_) p.fillRect(box, Qt::white);
}

// For example, y 8 and height 100 give 108, the first row below the pane.
double CHSplitter::BottomEdge(const QWidget* pane) const { return pane->y() + pane->height(); }

double CHSplitter::ScaleHeight() const { return container->height(); }

bool CHSplitter::Create(QWidget* vTopControl, QWidget* vBottomControl, std::optional<double> vBorderPixels,
                        std::optional<bool> vAutoBorder, std::optional<bool> vResizeable) {
    // Cleared first, so a failed Create leaves every handler inactive.
    isCreated = false;
    if (!vTopControl || !vBottomControl || !vTopControl->parentWidget()) return false;
    topControl = vTopControl;
    bottomControl = vBottomControl;
    container = vTopControl->parentWidget();
    // The overlay is built on the first call only and reused afterwards.
    if (!layer) layer = new BandLayer(container);
    layer->autoRedraw = true;
    // A window clips at its children unless it says otherwise.
    QVariant clips = container->property("clipControls");
    // An unset property counts as clipping, so Create fails unless the container sets it false.
    if (!clips.isValid() || clips.toBool()) return false;
    isResizeable = vResizeable.value_or(true);
    isAutoBorder = vAutoBorder.value_or(true);
    pixelWidth = 1;    // the container's scale is the pixel
    pixelHeight = 1;
    double borderPixels = 4;
    if (vBorderPixels) borderPixels = *vBorderPixels;
    else isAutoBorder = true;
    // With no border width given, the margins always come from the upper pane's position.
    barHeight = pixelHeight * borderPixels;
    if (isAutoBorder) {
        leftMargin = topControl->x();
        topMargin = topControl->y();
    } else {
        leftMargin = pixelWidth * borderPixels;
        topMargin = pixelHeight * borderPixels;
    }
    // The lower pane must start and end no higher than the upper pane, or nothing is laid out.
    if (bottomControl->y() < topControl->y()) return false;
    if (BottomEdge(bottomControl) < BottomEdge(topControl)) return false;
    // Its result is ignored, so Create succeeds even when a layout step fails.
    Resize();
    isCreated = true;
    return true;
}

bool CHSplitter::Resize() {
    QWidget* top = topControl;
    QWidget* bottom = bottomControl;
    if (!top || !bottom || !container) return false;
    // For example, in a 400x300 container with margins 4, bar 4 and upper height 100: upper at
    // (4,4) with width 396; lower at y 108 with height 300-108-4 = 188.
    return SetLeft(top, leftMargin) && SetTop(top, 0 + topMargin) &&
           SetWidth(top, container->width() - leftMargin) && SetLeft(bottom, leftMargin) &&
           SetTop(bottom, BottomEdge(top) + barHeight) && SetWidth(bottom, top->width()) &&
           SetHeight(bottom, ScaleHeight() - bottom->y() - topMargin);
}

bool CHSplitter::OverBar(double X, double Y) const {
    // Both edges count and X must lie within the upper pane; MouseDown instead takes the gap with
    // both edges excluded and ignores X.
    return BottomEdge(topControl) <= Y && Y <= bottomControl->y() && topControl->x() <= X &&
           X <= topControl->x() + topControl->width();
}

bool CHSplitter::PointerIsSizing() const {
    Qt::CursorShape shape = container->cursor().shape();
    // A bitmap cursor counts as sizing because the custom icon is installed as one.
    return shape == Qt::SizeVerCursor || shape == Qt::BitmapCursor;
}

void CHSplitter::DrawBand(double y) {
    DrawMode mode = layer->drawMode;
    layer->drawStyle = DrawStyle::InsideSolid;
    layer->drawMode = DrawMode::Invert;
    // Three rows around y, one pane wide: y 150 with the pane at x 4, width 396, gives
    // (4,149)-(399,151).
    QRect box(QPoint(topControl->x(), int(std::lround(y - pixelHeight))),
              QPoint(topControl->x() + topControl->width() - 1, int(std::lround(y + pixelHeight))));
    layer->drawBox(box);
    layer->drawMode = mode;
}

void CHSplitter::HSplitter_MouseMove(int button, int, double X, double Y) {
    if (!isCreated || !container) return;
    if (OverBar(X, Y)) {
        if (!PointerIsSizing()) {
            // Saved only on entering the bar, so it holds the pointer from before the swap.
            savedPointer = container->cursor();
            QPixmap icon = CustomPointer(container);
            container->setCursor(icon.isNull() ? QCursor(Qt::SizeVerCursor) : QCursor(icon));
        }
    } else if (button != kLeftButton && PointerIsSizing()) {
        container->setCursor(savedPointer);
    }
    // The band follows only between 20 rows from the top and 40 from the bottom; in a 300-row
    // container, Y must lie in (20, 260).
    if (isDragging && Y != lastY && Y > 20 * pixelHeight && Y < ScaleHeight() - 40 * pixelHeight) {
        // Redrawing the old position erases it before the new band is drawn.
        DrawBand(lastY);
        DrawBand(Y);
        lastY = Y;
    }
}

void CHSplitter::HSplitter_MouseOff() {
    if (!isCreated || !container) return;
    if (PointerIsSizing()) container->setCursor(savedPointer);
}

void CHSplitter::HSplitter_MouseDown(int button, int, double, double Y) {
    if (!isCreated || !container) return;
    if (BottomEdge(topControl) < Y && Y < bottomControl->y()) {
        if (button != kLeftButton) return;
        isDragging = true;
        // The layer's settings are saved here and restored on release.
        savedDrawStyle = layer->drawStyle;
        savedDrawMode = layer->drawMode;
        savedAutoRedraw = layer->autoRedraw;
        layer->drawStyle = DrawStyle::InsideSolid;
        layer->drawMode = DrawMode::Invert;
        layer->autoRedraw = false;
        // The drag keeps the mouse until the button is released, wherever the pointer goes.
        container->grabMouse();
        DrawBand(Y);
        lastY = Y;
    } else if (PointerIsSizing()) {
        container->setCursor(savedPointer);
    }
}

void CHSplitter::HSplitter_MouseUp(int, int, double, double Y) {
    if (!isCreated || !isDragging || !container) return;
    layer->drawStyle = DrawStyle::InsideSolid;
    layer->drawMode = DrawMode::Invert;
    // The band is erased at lastY, where it was last drawn, not at the release row.
    DrawBand(lastY);
    layer->drawStyle = savedDrawStyle;
    layer->drawMode = savedDrawMode;
    isDragging = false;
    container->releaseMouse();
    if (20 * pixelHeight < Y && Y < ScaleHeight() - 20 * pixelHeight) {
        // A release above a pane that starts low in its window would give it a negative
        // height; such a release leaves the panes as they are.
        double upperHeight = Y - topControl->y() - barHeight / 2;
        double lowerTop = topControl->y() + upperHeight + barHeight;
        double lowerHeight = ScaleHeight() - lowerTop - topMargin;
        if (upperHeight >= 0 && lowerHeight >= 0) {
            SetHeight(topControl, upperHeight);
            SetTop(bottomControl, BottomEdge(topControl) + barHeight);
            SetHeight(bottomControl, ScaleHeight() - bottomControl->y() - topMargin);
        }
    }
    layer->drawStyle = savedDrawStyle;
    layer->drawMode = savedDrawMode;
    // autoRedraw is restored only here, after the drag settings.
    layer->autoRedraw = savedAutoRedraw;
}

void CHSplitter::HSplitter_Resize() {
    if (!container || !isCreated) return;
    // Layout is skipped while the window is minimized or when resizing was turned off in Create.
    if (isResizeable && !container->window()->isMinimized()) {
        if (!Resize()) Resize();   // a second failure is left as it stands
    }
}

}  // namespace zenk
