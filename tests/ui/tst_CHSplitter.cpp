/*
 * Drives CHSplitter through its Create, Resize and mouse handlers on a window whose two child
 * panes sit one above the other, then reads back pane geometry, the drag band's inverted boxes,
 * the mouse grab and the window cursor. Each test builds a fresh Host, and Create must succeed
 * first; after a refused Create the handlers do nothing. Host is 624 by 400 with the panes at x
 * 112, so a laid-out pane is 512 wide, and with gap 4 under the 193-high upper pane the lower one
 * starts at 197.
 */
#include <QPixmap>
#include <QtTest>

#include "CHSplitter.h"

using namespace zenk;

namespace {

// A window laid out as the main window is: the upper pane at the top edge, a gap of 4.
struct Host {
    // The panes start 7 apart and one pixel wider than the window leaves them, so a passing Create
    // is seen to lay both out again; clipControls set to true makes Create refuse the window.
    Host(bool clipControls = false) {
        window.setProperty("clipControls", clipControls);
        window.resize(624, 400);
        top = new QWidget(&window);
        top->setGeometry(112, 0, 513, 193);
        bottom = new QWidget(&window);
        bottom->setGeometry(112, 200, 513, 200);
    }
    QWidget window;
    QWidget* top;
    QWidget* bottom;
};

}  // namespace

class tst_CHSplitter : public QObject {
    Q_OBJECT
private slots:
    void createLaysOutBothPanes();
    void createRefusesAnUnusableWindow_data();
    void createRefusesAnUnusableWindow();
    void resizeKeepsTheUpperHeight();
    void resizeSwallowsANegativeWidth();
    void dragStartsOnlyStrictlyInsideTheGapWithTheLeftButton_data();
    void dragStartsOnlyStrictlyInsideTheGapWithTheLeftButton();
    void bandFollowsThePointerWithinItsLimits();
    void releaseMovesTheGapWithinItsLimits_data();
    void releaseMovesTheGapWithinItsLimits();
    void pointerChangesOverTheBar();
    void customIconStandsForTheSizingPointer();
};

// Width is 624 - 112 = 512; the lower pane starts at 193 + 4 = 197 and takes the remaining 400 -
// 197 = 203.
void tst_CHSplitter::createLaysOutBothPanes() {
    Host h;
    CHSplitter s;
    QVERIFY(s.Create(h.top, h.bottom, 4, true, true));
    QCOMPARE(h.top->geometry(), QRect(112, 0, 512, 193));
    QCOMPARE(h.bottom->geometry(), QRect(112, 197, 512, 203));
}

// Each row is one reason for Create to refuse: the clipControls property, a lower pane whose top
// (-10) is above the upper's top 0, and one whose bottom (100) is above the upper's bottom 193.
void tst_CHSplitter::createRefusesAnUnusableWindow_data() {
    QTest::addColumn<bool>("clips");
    QTest::addColumn<QRect>("bottom");
    QTest::newRow("window clips at its controls") << true << QRect(112, 200, 513, 200);
    QTest::newRow("lower pane starts above the upper") << false << QRect(112, -10, 513, 300);
    QTest::newRow("lower pane ends above the upper") << false << QRect(112, 0, 513, 100);
}

void tst_CHSplitter::createRefusesAnUnusableWindow() {
    QFETCH(bool, clips);
    QFETCH(QRect, bottom);
    Host h(clips);
    h.bottom->setGeometry(bottom);
    CHSplitter s;
    QVERIFY(!s.Create(h.top, h.bottom, 4, true, true));
    s.HSplitter_MouseDown(kLeftButton, 0, 300, 195);   // inert
    QVERIFY(!s.dragging());
    QCOMPARE(h.bottom->geometry(), bottom);
}

// The upper height 193 is kept while the width and the height left below go to the panes: 800 -
// 112 = 688 wide, and 500 - 197 = 303 high for the lower pane.
void tst_CHSplitter::resizeKeepsTheUpperHeight() {
    Host h;
    CHSplitter s;
    QVERIFY(s.Create(h.top, h.bottom, 4, true, true));
    h.window.resize(800, 500);
    s.HSplitter_Resize();
    QCOMPARE(h.top->geometry(), QRect(112, 0, 688, 193));
    QCOMPARE(h.bottom->geometry(), QRect(112, 197, 688, 303));
}

// At 100 by 150 the width 100 - 112 = -12 is negative and nothing changes; at 300 by 150 the width
// 188 is applied but the lower height 150 - 197 = -47 is not.
void tst_CHSplitter::resizeSwallowsANegativeWidth() {
    Host h;
    CHSplitter s;
    QVERIFY(s.Create(h.top, h.bottom, 4, true, true));
    h.window.resize(100, 150);        // narrower than the left margin, lower than the gap
    s.HSplitter_Resize();
    QCOMPARE(h.top->geometry(), QRect(112, 0, 512, 193));   // the failing step and all after it left
    h.window.resize(300, 150);
    s.HSplitter_Resize();
    QCOMPARE(h.top->width(), 188);
    QCOMPARE(h.bottom->y(), 197);
    QCOMPARE(h.bottom->height(), 203);   // a negative height is refused: the last one stays
}

// The gap runs from 193 to 197 and only points strictly between start a drag, with the button
// value exactly kLeftButton: a left-and-right press is refused.
void tst_CHSplitter::dragStartsOnlyStrictlyInsideTheGapWithTheLeftButton_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("drags");
    QTest::newRow("upper pane's bottom edge") << kLeftButton << 193.0 << false;
    QTest::newRow("lower pane's top") << kLeftButton << 197.0 << false;
    QTest::newRow("inside the gap") << kLeftButton << 195.0 << true;
    QTest::newRow("right button") << kRightButton << 195.0 << false;
    QTest::newRow("left and right") << (kLeftButton | kRightButton) << 195.0 << false;
}

void tst_CHSplitter::dragStartsOnlyStrictlyInsideTheGapWithTheLeftButton() {
    QFETCH(int, button);
    QFETCH(double, y);
    QFETCH(bool, drags);
    Host h;
    h.window.show();
    CHSplitter s;
    QVERIFY(s.Create(h.top, h.bottom, 4, true, true));
    s.HSplitter_MouseDown(button, 0, 10, y);   // X is not examined
    QCOMPARE(s.dragging(), drags);
    QCOMPARE(s.band()->invertedBoxes().size(), size_t(drags ? 1 : 0));
    QCOMPARE(QWidget::mouseGrabber() == &h.window, drags);   // the drag keeps the mouse
    QCOMPARE(h.window.cursor().shape(), Qt::ArrowCursor);
    s.HSplitter_MouseUp(button, 0, 10, y);
    QVERIFY(!s.dragging());
    QVERIFY(s.band()->invertedBoxes().empty());
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
}

// In the 400-high window the band moves only for 20 < y < 360; a move to 20 or to 360 leaves it
// where it was (100, then 21). The band is 3 pixels high and centred on y.
void tst_CHSplitter::bandFollowsThePointerWithinItsLimits() {
    Host h;
    CHSplitter s;
    QVERIFY(s.Create(h.top, h.bottom, 4, true, true));
    s.HSplitter_MouseDown(kLeftButton, 0, 300, 195);
    struct Step { double y, bandAt; };
    for (Step step : {Step{100, 100}, Step{20, 100}, Step{21, 21}, Step{360, 21}, Step{359, 359}}) {
        s.HSplitter_MouseMove(kLeftButton, 0, 300, step.y);
        QCOMPARE(s.bandY(), step.bandAt);
        // Drawing the old band again erased it: exactly one band stands, 3 pixels high.
        QCOMPARE(s.band()->invertedBoxes().size(), size_t(1));
        QCOMPARE(s.band()->invertedBoxes().front(), QRect(112, int(step.bandAt) - 1, 512, 3));
    }
}

// Release takes 20 < y < 380, the release position and not the band's deciding, and sets the upper
// height to y - 2: 21 gives 19, 250 gives 248, and 370 is taken though the band stopped at 360. 20
// and 380 leave 193.
void tst_CHSplitter::releaseMovesTheGapWithinItsLimits_data() {
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("upperHeight");
    QTest::newRow("within 20 of the top") << 20.0 << 193;
    QTest::newRow("smallest accepted") << 21.0 << 19;
    QTest::newRow("middle") << 250.0 << 248;
    QTest::newRow("between 40 and 20 above the bottom") << 370.0 << 368;
    QTest::newRow("within 20 of the bottom") << 380.0 << 193;
}

void tst_CHSplitter::releaseMovesTheGapWithinItsLimits() {
    QFETCH(double, y);
    QFETCH(int, upperHeight);
    Host h;
    CHSplitter s;
    QVERIFY(s.Create(h.top, h.bottom, 4, true, true));
    s.HSplitter_MouseDown(kLeftButton, 0, 300, 195);
    s.HSplitter_MouseMove(kLeftButton, 0, 300, y);
    s.HSplitter_MouseUp(kLeftButton, 0, 300, y);
    QCOMPARE(h.top->height(), upperHeight);
    QCOMPARE(h.bottom->y(), upperHeight + 4);
    QCOMPARE(h.bottom->y() + h.bottom->height(), 400);
    QVERIFY(s.band()->invertedBoxes().empty());
    QCOMPARE(s.band()->drawMode, DrawMode::CopyPen);   // the window's drawing settings are back
    QVERIFY(s.band()->autoRedraw);
}

// Hover counts the edges 193 and 197 as the bar, unlike the strict test for starting a drag; x 50
// lies left of the panes and does not count. While the left button is held the sizing cursor
// stays, even off the bar.
void tst_CHSplitter::pointerChangesOverTheBar() {
    Host h;
    CHSplitter s;
    QVERIFY(s.Create(h.top, h.bottom, 4, true, true));
    struct Step { int button; double x, y; Qt::CursorShape want; };
    for (Step step : {Step{0, 300, 193, Qt::SizeVerCursor},    // the edges count as the bar
                      Step{0, 300, 150, Qt::ArrowCursor},
                      Step{0, 300, 197, Qt::SizeVerCursor},
                      Step{kLeftButton, 300, 150, Qt::SizeVerCursor},   // a left drag keeps it
                      Step{0, 50, 195, Qt::ArrowCursor}}) {            // left of the panes
        s.HSplitter_MouseMove(step.button, 0, step.x, step.y);
        QCOMPARE(h.window.cursor().shape(), step.want);
    }
    // The window's own cursor is remembered: after an I-beam is set and the bar hovered, a press
    // off the bar brings back the I-beam, not the arrow.
    s.HSplitter_MouseMove(0, 0, 300, 195);
    s.HSplitter_MouseOff();   // the mouse went onto a pane
    QCOMPARE(h.window.cursor().shape(), Qt::ArrowCursor);
    h.window.setCursor(Qt::IBeamCursor);
    s.HSplitter_MouseMove(0, 0, 300, 195);
    s.HSplitter_MouseDown(kLeftButton, 0, 300, 100);   // pressed off the bar
    QCOMPARE(h.window.cursor().shape(), Qt::IBeamCursor);
}

// A pixmap in the window's mouseIcon property becomes the sizing cursor, seen as a BitmapCursor
// shape.
void tst_CHSplitter::customIconStandsForTheSizingPointer() {
    Host h;
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    h.window.setProperty("mouseIcon", icon);
    CHSplitter s;
    QVERIFY(s.Create(h.top, h.bottom, 4, true, true));
    s.HSplitter_MouseMove(0, 0, 300, 195);
    QCOMPARE(h.window.cursor().shape(), Qt::BitmapCursor);
    s.HSplitter_MouseOff();
    QCOMPARE(h.window.cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(tst_CHSplitter)
#include "tst_CHSplitter.moc"
