// The movable gap between two panes stacked in one window.
//
// The splitter has no control of its own: the bar is the strip of window background
// between the panes, and the host window forwards its own mouse and resize events here.
// While the user drags, a thin band drawn by inversion follows the pointer; on release
// the gap moves there.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>
#include <vector>

namespace zenk {

// Mouse button mask of the splitter's events.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

int ButtonMask(Qt::MouseButtons buttons);
int ShiftMask(Qt::KeyboardModifiers modifiers);

// Drawing settings of the window the band is drawn on.
enum class DrawStyle { Solid = 0, InsideSolid = 6 };
enum class DrawMode { CopyPen = 13, Invert = 6 };

// Draws over the window and its child controls. A band drawn in invert mode inverts the
// pixels below it, so drawing it twice at the same place erases it.
class BandLayer : public QWidget {
public:
    explicit BandLayer(QWidget* window);
    void drawBox(const QRect& box);
    const std::vector<QRect>& invertedBoxes() const { return inverted_; }

    DrawStyle drawStyle = DrawStyle::Solid;
    DrawMode drawMode = DrawMode::CopyPen;
    bool autoRedraw = false;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<QRect> inverted_;
};

class CHSplitter {
public:
    // The window holding the upper pane must not clip its drawing at its child controls
    // (its "clipControls" property false), or the band could not be seen over the panes.
    bool Create(QWidget* vTopControl, QWidget* vBottomControl,
                std::optional<double> vBorderPixels = std::nullopt,
                std::optional<bool> vAutoBorder = std::nullopt,
                std::optional<bool> vResizeable = std::nullopt);
    // Lays out both panes: the upper pane keeps its height. False when a step would give a
    // pane a negative size; the steps before it stay done.
    bool Resize();
    void HSplitter_MouseMove(int button, int shift, double X, double Y);
    void HSplitter_MouseOff();
    void HSplitter_MouseDown(int button, int shift, double X, double Y);
    void HSplitter_MouseUp(int button, int shift, double X, double Y);
    void HSplitter_Resize();

    bool created() const { return isCreated; }
    bool dragging() const { return isDragging; }
    double bandY() const { return lastY; }
    const BandLayer* band() const { return layer; }

private:
    double BottomEdge(const QWidget* pane) const;
    bool OverBar(double X, double Y) const;
    bool PointerIsSizing() const;
    void DrawBand(double y);
    double ScaleHeight() const;

    QPointer<QWidget> topControl;
    QPointer<QWidget> bottomControl;
    QPointer<QWidget> container;
    QPointer<BandLayer> layer;
    double pixelWidth = 1;
    double pixelHeight = 1;
    double barHeight = 4;
    double leftMargin = 0;
    double topMargin = 0;
    bool isResizeable = true;
    bool isAutoBorder = true;
    bool isDragging = false;
    bool isCreated = false;
    double lastY = 0;
    QCursor savedPointer{Qt::ArrowCursor};
    DrawStyle savedDrawStyle = DrawStyle::Solid;
    DrawMode savedDrawMode = DrawMode::CopyPen;
    bool savedAutoRedraw = false;
};

}  // namespace zenk
