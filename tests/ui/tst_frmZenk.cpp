/*
 * Qt Test suite that drives the main result window through its public widgets, menu actions and a
 * recording dialog double, and checks the effects on screen, in the settings file and in the data
 * folder. Each test builds a throw-away application folder, writes W and K report files into its
 * WFILE and KFILE subfolders, and then opens a window on it through the Window helper. User
 * actions are simulated with QTest key and mouse events or by triggering menu actions directly.
 * Message boxes, font and printer dialogs, help calls and modal forms all go to RecordingDialogs,
 * which returns queued answers and keeps a log that the tests inspect. Data-driven slots pair a
 * _data function that adds rows with a test that reads them through QFETCH.
 */
#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include "folder/runlock.h"
#include "fonts.h"
#include "frmAbout.h"
#include "frmZenk.h"
#include "gui_test_base.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

// A W report: its date line is the text the printing test looks for on the first page.
const QString kW1 = QStringLiteral("------------------------------\n９８年１月４日（日）　１回東京１日目\n"
                                   " 1R ◎ 3 ○ 5 ▲ 7  ABC\n------------------------------\n");
// A K report whose figures 12.3 and 45.6 sit in the same column, once after a full-width mark and
// a half-width name, once after spaces only; the printing test uses this to check that columns
// hold on paper.
const QString kK1 = QStringLiteral("================\n　１Ｒ サラ４歳未勝利\n\n 1 ◎ ﾏｲﾈｰﾑ      12.3\n"
                                   " 2    ｱﾅｻﾞｰ      45.6\n================\n");

// Each line carries full-width letters as well, so caret and font behaviour is exercised on
// mixed-width text.
QString Line(int i) { return QStringLiteral("line %1 ＡＢＣ\n").arg(i); }

// Opens a form on the fixture's folder and settings file with the given dialog double. The form
// keeps a pointer to the dialogs, so every test declares its RecordingDialogs before its Window,
// which makes the dialogs outlive the form.
struct Window {
    Window(const AppFolderFixture& app, RecordingDialogs& dialogs)
        : form(ZenkOptions{app.path(), app.settingsFile(), &dialogs}) {
        // Form_Load runs inside the constructor, so stored settings and the file list are already
        // applied when a test starts; its result is kept for tests that assert it.
        loaded = form.Form_Load();
    }
    // Row texts of the result list, top to bottom, for comparing the whole list in one step.
    QStringList labels() const {
        QStringList out;
        for (int i = 0; i < form.lstFiles->count(); ++i) out << form.lstFiles->item(i)->text();
        return out;
    }
    frmZenk form;
    bool loaded = false;
};

// Expected centred positions are derived from the primary screen, because the form centres itself
// there at first start.
QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

// Writes raw strings into the Zenk group so that tests can feed malformed values; QSettings writes
// the file when the object goes out of scope at the end of the function.
void Store(const AppFolderFixture& app, const std::map<QString, QString>& values) {
    QSettings store(app.settingsFile(), QSettings::IniFormat);
    store.beginGroup(QStringLiteral("Zenk"));
    for (const auto& [key, value] : values) store.setValue(key, value);
}

// Reads one value back from the Zenk group after a window has been closed.
QString Stored(const AppFolderFixture& app, const QString& key) {
    QSettings store(app.settingsFile(), QSettings::IniFormat);
    return store.value(QStringLiteral("Zenk/") + key).toString();
}

// A right press followed by a release at the same point, which is what opens a pop-up in the form.
void RightClick(QWidget* w, QPoint at = {10, 10}) {
    QTest::mousePress(w, Qt::RightButton, {}, at);
    QTest::mouseRelease(w, Qt::RightButton, {}, at);
}

}  // namespace

// One slot per behaviour; the _data slots add the rows that the slot of the same name without the
// suffix reads.
class tst_frmZenk : public QObject {
    Q_OBJECT
private slots:
    void firstStartIsCentredAtTheDesignedSize();
    void storedSettingsAreApplied_data();
    void storedSettingsAreApplied();
    void quittingStoresStateAndRestoredBounds_data();
    void quittingStoresStateAndRestoredBounds();
    void maximizedStateComesBack();
    void panesTakeNoTypedChange_data();
    void panesTakeNoTypedChange();
    void caretKeysPassByPane_data();
    void caretKeysPassByPane();
    void copyAndSelectAllGoByTheFocusedControl();
    void rightButtonOnAPaneShowsTheTextPopup();
    void rightButtonOnTheListShowsTheListPopup();
    void fileMenuFollowsTheSelection();
    void fontGoesToBothPanesAndIsKept();
    void fontDialogFailureIsShown();
    void listIsNewestFirstWithPairedReports();
    void unresolvableLinesLeaveDisabledEmptyPanes();
    void cutOffRunIsSettledBeforeTheListIsBuilt();
    void longKeyActsOnItsOwnReportsOnly();
    void deletionAsksAndRemovesBothReports();
    void deletionAnsweredNoChangesNothing();
    void deletionWhileARunHoldsTheFolderIsRefused();
    void printingPutsEachReportOnItsOwnPages_data();
    void printingPutsEachReportOnItsOwnPages();
    void printingNeedsAPrinter();
    void splitterDragAndWindowResizeRelayout();
    void predictionButtonRebuildsTheList();
    void helpAndAboutOpenTheirViewers();
};

// ---- Start-up and shutdown ---------------------------------------------------------------

void tst_frmZenk::firstStartIsCentredAtTheDesignedSize() {
    AppFolderFixture app;
    RecordingDialogs d;
    Window w(app, d);
    QVERIFY(w.loaded);
    // With no stored settings the form takes the designed 624 by 433 size.
    QCOMPARE(w.form.size(), QSize(624, 433));
    // Centring rounds half the spare room: on a 1920 by 1080 screen this gives (648, 324) after
    // rounding 323.5.
    QCOMPARE(w.form.pos(), QPoint(qRound((Screen().width() - 624) / 2.0), qRound((Screen().height() - 433) / 2.0)));
    QCOMPARE(w.form.windowState(), Qt::WindowNoState);
    for (ReportPane* pane : {w.form.txtW, w.form.txtK}) {
        QCOMPARE(pane->font().family(), QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(pane->font().pointSize(), 9);
        QVERIFY(!pane->font().bold() && !pane->font().italic());
    }
    // The stored name stands for an installed Japanese monospace font: 2 columns per
    // full-width character.
    QFontMetricsF metrics(w.form.txtK->font());
    // A full-width ideograph must take exactly two ASCII widths so that report columns line up.
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("東")), 2 * metrics.horizontalAdvance(QStringLiteral("A")));
    // Half-width katakana takes one ASCII width, the same as a letter.
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("ｱ")), metrics.horizontalAdvance(QStringLiteral("A")));
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Ｚ！ for Windows95"));
}

void tst_frmZenk::storedSettingsAreApplied_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QRect>("want");
    // The centred position, expected when the stored values cannot be used at all.
    const int cx = qRound((Screen().width() - 624) / 2.0), cy = qRound((Screen().height() - 433) / 2.0);
    // Stored bounds are at 15 units per pixel: 1500 and 750 become (100, 50), 12000 by 7500
    // becomes 800 by 500.
    QTest::newRow("stored bounds") << "1500" << "750" << "12000" << "7500" << QRect(100, 50, 800, 500);
    // A negative position is applied as is: -300 and -150 become (-20, -10); 9360 by 6495 is the
    // designed 624 by 433.
    QTest::newRow("negative position kept") << "-300" << "-150" << "9360" << "6495" << QRect(-20, -10, 624, 433);
    // The left edge is stored at 95% of the screen width in units, past the limit named in the
    // row, so only left falls back to 0 while top keeps its 50.
    QTest::newRow("left beyond 90% of the screen")
        << QString::number(Screen().width() * 15 * 0.95) << "750" << "9360" << "6495" << QRect(0, 50, 624, 433);
    QTest::newRow("top beyond 90% of the screen")
        << "1500" << QString::number(Screen().height() * 15 * 0.95) << "9360" << "6495" << QRect(100, 0, 624, 433);
    // Text, empty and overflowing values all discard the stored bounds, and the form falls back to
    // the centred designed size.
    QTest::newRow("not numbers") << "abc" << "" << "wide" << "1e999" << QRect(cx, cy, 624, 433);
    // A zero or negative size keeps the stored position but takes the designed size.
    QTest::newRow("no size") << "1500" << "750" << "0" << "-5" << QRect(100, 50, 624, 433);
}

void tst_frmZenk::storedSettingsAreApplied() {
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QRect, want);
    AppFolderFixture app;
    // Font values are stored as text: "True" turns bold on, while "maybe" is not read as a truth
    // value.
    Store(app, {{"Left", left}, {"Top", top}, {"Width", width}, {"Height", height}, {"FontName", "DejaVu Sans Mono"},
                {"FontSize", "12"}, {"FontBold", "True"}, {"FontItalic", "maybe"}});
    RecordingDialogs d;
    Window w(app, d);
    QCOMPARE(QRect(w.form.pos(), w.form.size()), want);
    for (ReportPane* pane : {w.form.txtW, w.form.txtK}) {
        QCOMPARE(pane->font().family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(pane->font().pointSize(), 12);
        QVERIFY(pane->font().bold());
        QVERIFY(!pane->font().italic());   // not a truth value: the default
    }
}

void tst_frmZenk::quittingStoresStateAndRestoredBounds_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("stored");
    // The stored State is "2" only for a maximized window; a minimized window stores "0" like a
    // normal one.
    QTest::newRow("normal") << int(Qt::WindowNoState) << "0";
    QTest::newRow("maximized") << int(Qt::WindowMaximized) << "2";
    QTest::newRow("minimized") << int(Qt::WindowMinimized) << "0";
}

void tst_frmZenk::quittingStoresStateAndRestoredBounds() {
    QFETCH(int, state);
    QFETCH(QString, stored);
    AppFolderFixture app;
    // Bounds are stored so that the test can check that closing writes back the normal bounds, not
    // the maximized or minimized geometry.
    Store(app, {{"Left", "1500"}, {"Top", "750"}, {"Width", "12000"}, {"Height", "7500"}});
    RecordingDialogs d;
    {
        // The window lives in its own block so that it is destroyed before the settings file is
        // read.
        Window w(app, d);
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        w.form.setWindowState(Qt::WindowState(state));
        // The short wait lets the window manager apply the state change before closing.
        QTest::qWait(20);
        w.form.close();
    }
    QCOMPARE(Stored(app, "State"), stored);
    QCOMPARE(Stored(app, "Left"), QStringLiteral("1500"));
    QCOMPARE(Stored(app, "Top"), QStringLiteral("750"));
    QCOMPARE(Stored(app, "Width"), QStringLiteral("12000"));
    QCOMPARE(Stored(app, "Height"), QStringLiteral("7500"));
    // With no stored font, closing writes the default font back with bold and italic as "False".
    QCOMPARE(Stored(app, "FontName"), QStringLiteral("ＭＳ ゴシック"));
    QCOMPARE(Stored(app, "FontSize"), QStringLiteral("9"));
    QCOMPARE(Stored(app, "FontBold"), QStringLiteral("False"));
    QCOMPARE(Stored(app, "FontItalic"), QStringLiteral("False"));
    // Closing also ends help, which is the last call recorded.
    QCOMPARE(d.helpCalls.last(), qMakePair(QStringLiteral("Vedurar.hlp"), kHelpQuit));
}

void tst_frmZenk::maximizedStateComesBack() {
    AppFolderFixture app;
    // State "2" makes the form start maximized while still remembering the stored normal bounds.
    Store(app, {{"Left", "1500"}, {"Top", "750"}, {"Width", "12000"}, {"Height", "7500"}, {"State", "2"}});
    RecordingDialogs d;
    Window w(app, d);
    QVERIFY(w.form.windowState() & Qt::WindowMaximized);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // Leaving the maximized state must restore the stored bounds: 1500, 750, 12000 and 7500 units
    // become (100, 50) at 800 by 500.
    w.form.showNormal();
    QTest::qWait(20);
    QCOMPARE(QRect(w.form.pos(), w.form.size()), QRect(100, 50, 800, 500));
}

// ---- Read-only panes ---------------------------------------------------------------------

void tst_frmZenk::panesTakeNoTypedChange_data() {
    QTest::addColumn<QString>("pane");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Every editing key is tried on both panes, each in its own row.
    for (const char* pane : {"txtW", "txtK"}) {
        QTest::addRow("%s letter", pane) << pane << int(Qt::Key_A) << 0;
        QTest::addRow("%s Delete", pane) << pane << int(Qt::Key_Delete) << 0;
        QTest::addRow("%s Backspace", pane) << pane << int(Qt::Key_Backspace) << 0;
        QTest::addRow("%s Enter", pane) << pane << int(Qt::Key_Return) << 0;
        QTest::addRow("%s Ctrl+V", pane) << pane << int(Qt::Key_V) << int(Qt::ControlModifier);
        QTest::addRow("%s Ctrl+X", pane) << pane << int(Qt::Key_X) << int(Qt::ControlModifier);
    }
}

void tst_frmZenk::panesTakeNoTypedChange() {
    QFETCH(QString, pane);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    AppFolderFixture app;
    app.write("WFILE/W9801045.dat", kW1);
    app.write("KFILE/K9801045.dab", kK1);
    RecordingDialogs d;
    Window w(app, d);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    // The clipboard is filled so that Ctrl+V would have text to insert if the pane took it.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    ReportPane* p = w.form.findChild<ReportPane*>(pane);
    QString before = p->toPlainText();
    p->setFocus();
    // With everything selected any accepted key would replace the whole text, so an unchanged text
    // means the key was refused.
    p->selectAll();
    QTest::keyClick(p, Qt::Key(key), Qt::KeyboardModifiers(modifiers), -1);
    QCOMPARE(p->toPlainText(), before);
}

void tst_frmZenk::caretKeysPassByPane_data() {
    QTest::addColumn<QString>("pane");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("moves");
    for (const char* pane : {"txtW", "txtK"}) {
        QTest::addRow("%s Down", pane) << pane << int(Qt::Key_Down) << true;
        QTest::addRow("%s Right", pane) << pane << int(Qt::Key_Right) << true;
        QTest::addRow("%s End", pane) << pane << int(Qt::Key_End) << true;
        // Tab is expected to leave the caret at the start in both panes.
        QTest::addRow("%s Tab", pane) << pane << int(Qt::Key_Tab) << false;
    }
    // Page Down moves the caret in the K pane only; in the W pane it leaves the caret at 0.
    QTest::newRow("txtK Page Down") << "txtK" << int(Qt::Key_PageDown) << true;
    QTest::newRow("txtW Page Down") << "txtW" << int(Qt::Key_PageDown) << false;
}

void tst_frmZenk::caretKeysPassByPane() {
    QFETCH(QString, pane);
    QFETCH(int, key);
    QFETCH(bool, moves);
    AppFolderFixture app;
    QString text;
    // Two hundred lines make both panes taller than their view, so paging keys have somewhere to
    // go.
    for (int i = 0; i < 200; ++i) text += Line(i);
    app.write("WFILE/W9801045.dat", text);
    app.write("KFILE/K9801045.dab", text);
    RecordingDialogs d;
    Window w(app, d);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    ReportPane* p = w.form.findChild<ReportPane*>(pane);
    p->setFocus();
    // Every key is measured from the start, where position 0 means the caret did not move.
    p->moveCursor(QTextCursor::Start);
    QTest::keyClick(p, Qt::Key(key));
    QCOMPARE(p->textCursor().position() != 0, moves);
    // Shift still extends the selection.
    p->moveCursor(QTextCursor::Start);
    QTest::keyClick(p, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(p->textCursor().selectedText(), QStringLiteral("l"));
}

void tst_frmZenk::copyAndSelectAllGoByTheFocusedControl() {
    AppFolderFixture app;
    app.write("WFILE/W9801045.dat", kW1);
    app.write("KFILE/K9801045.dab", kK1);
    RecordingDialogs d;
    Window w(app, d);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QClipboard* clipboard = QApplication::clipboard();

    // With the list focused, Select All touches neither pane.
    w.form.lstFiles->setFocus();
    w.form.mnuAllSelect->trigger();
    QVERIFY(!w.form.txtW->textCursor().hasSelection() && !w.form.txtK->textCursor().hasSelection());

    w.form.txtK->setFocus();
    w.form.mnuAllSelect->trigger();
    // Select All on the focused pane selects its whole text, counted in characters.
    QCOMPARE(w.form.txtK->textCursor().selectedText().size(), w.form.txtK->toPlainText().size());
    // A known clipboard value shows that the copy below really replaced it.
    clipboard->setText(QStringLiteral("before"));
    QTest::keyClick(w.form.txtK, Qt::Key_C, Qt::ControlModifier);   // through the menu's shortcut
    QCOMPARE(clipboard->text(), w.form.txtK->toPlainText());

    // No selection in the focused pane, or the focus elsewhere: the clipboard stays.
    clipboard->setText(QStringLiteral("before"));
    // The W pane has focus but nothing selected, so Copy does nothing.
    w.form.txtW->setFocus();
    w.form.mnuCopy->trigger();
    // With focus on the button, Copy does nothing either.
    w.form.cmdYosou->setFocus();
    w.form.mnuCopy->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("before"));
}

void tst_frmZenk::rightButtonOnAPaneShowsTheTextPopup() {
    AppFolderFixture app;
    app.write("WFILE/W9801045.dat", kW1);
    app.write("KFILE/K9801045.dab", kK1);
    RecordingDialogs d;
    Window w(app, d);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));

    QTest::mousePress(w.form.txtW->viewport(), Qt::RightButton, {}, {10, 10});
    // While the right button is down the form remembers which pane was hit.
    QCOMPARE(w.form.PopupPane(), QStringLiteral("W"));
    QTest::mouseRelease(w.form.txtW->viewport(), Qt::RightButton, {}, {10, 10});
    // The release clears that state and opens the pop-up, so exactly one pop-up is recorded.
    QCOMPARE(w.form.PopupPane(), QString());
    QCOMPARE(d.popups.size(), size_t(1));
    QCOMPARE(d.popups[0].menu, QStringLiteral("mnuPopUpText"));
    // Copy in the pop-up is disabled because nothing is selected in the W pane.
    QCOMPARE(d.popups[0].enabled["mnuPopCopy"], false);
    // The right click also moves focus to the clicked pane.
    QCOMPARE(QApplication::focusWidget(), w.form.txtW);

    w.form.txtK->selectAll();
    RightClick(w.form.txtK->viewport());
    QCOMPARE(d.popups.size(), size_t(2));
    // After Select All on the K pane its pop-up offers Copy.
    QCOMPARE(d.popups[1].enabled["mnuPopCopy"], true);
    QCOMPARE(QApplication::focusWidget(), w.form.txtK);

    // A release of another button ends the wait without a pop-up.
    QTest::mousePress(w.form.txtK->viewport(), Qt::RightButton, {}, {10, 10});
    // The release is of the left button, so the pending right-button state is cleared and no
    // pop-up is added.
    QTest::mouseRelease(w.form.txtK->viewport(), Qt::LeftButton, {}, {10, 10});
    QCOMPARE(w.form.PopupPane(), QString());
    QCOMPARE(d.popups.size(), size_t(2));
}

void tst_frmZenk::rightButtonOnTheListShowsTheListPopup() {
    AppFolderFixture app;
    app.write("WFILE/W9801045.dat", kW1);
    app.write("WFILE/W9801055.dat", kW1);
    RecordingDialogs d;
    Window w(app, d);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // The click lands on the second row, to show that it does not change the selection.
    QRect second = w.form.lstFiles->visualItemRect(w.form.lstFiles->item(1));
    RightClick(w.form.lstFiles->viewport(), second.center());
    QCOMPARE(d.popups.size(), size_t(1));
    QCOMPARE(d.popups[0].menu, QStringLiteral("mnuPopUpList"));
    QCOMPARE(w.form.lstFiles->currentRow(), 0);   // the right button does not select
}

void tst_frmZenk::fileMenuFollowsTheSelection() {
    AppFolderFixture app;
    app.write("WFILE/W9801045.dat", kW1);
    RecordingDialogs d;
    Window w(app, d);
    // The menu updates its items when about to show, so the signal is emitted directly without
    // opening it.
    emit w.form.mnuFile->aboutToShow();
    QVERIFY(w.form.mnuFileDel->isEnabled() && w.form.mnuPrint->isEnabled());
    // Row -1 clears the current row, which disables Delete and Print on the next showing.
    w.form.lstFiles->setCurrentRow(-1);
    emit w.form.mnuFile->aboutToShow();
    QVERIFY(!w.form.mnuFileDel->isEnabled() && !w.form.mnuPrint->isEnabled());
    QCOMPARE(w.form.mnuFileFind->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(w.form.mnuPrint->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    QCOMPARE(w.form.mnuCopy->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
}

// ---- Font --------------------------------------------------------------------------------

void tst_frmZenk::fontGoesToBothPanesAndIsKept() {
    AppFolderFixture app;
    RecordingDialogs d;
    QFont chosen(QStringLiteral("DejaVu Sans Mono"), 11);
    chosen.setItalic(true);
    {
        Window w(app, d);
        // An empty answer stands for a cancelled dialog, and the pane font stays as it was.
        d.fontAnswer = std::nullopt;   // cancelled
        w.form.mnuFont->trigger();
        // The dialog is offered the font currently in use.
        QCOMPARE(d.offeredFont.family(), QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(w.form.txtW->font().family(), QStringLiteral("ＭＳ ゴシック"));
        d.fontAnswer = chosen;
        w.form.mnuFont->trigger();
        for (ReportPane* pane : {w.form.txtW, w.form.txtK}) {
            QCOMPARE(pane->font().family(), chosen.family());
            QCOMPARE(pane->font().pointSize(), 11);
            QVERIFY(pane->font().italic());
        }
        // Closing stores the chosen font so that the next window on the same settings file starts
        // with it.
        w.form.close();
    }
    Window again(app, d);
    for (ReportPane* pane : {again.form.txtW, again.form.txtK}) {
        QCOMPARE(pane->font().family(), chosen.family());
        QCOMPARE(pane->font().pointSize(), 11);
        QVERIFY(pane->font().italic());
    }
}

void tst_frmZenk::fontDialogFailureIsShown() {
    AppFolderFixture app;
    RecordingDialogs d;
    Window w(app, d);
    // A set error makes the font dialog fail with that text, which the form shows as a warning.
    d.fontError = QStringLiteral("フォントがありません");
    w.form.mnuFont->trigger();
    QCOMPARE(d.messages.size(), size_t(1));
    QCOMPARE(d.messages[0].text, d.fontError);
    QCOMPARE(d.messages[0].icon, QMessageBox::Warning);
    // After the failure the font is unchanged.
    QCOMPARE(w.form.txtK->font().family(), QStringLiteral("ＭＳ ゴシック"));
}

// ---- The result list -----------------------------------------------------------------------

void tst_frmZenk::listIsNewestFirstWithPairedReports() {
    AppFolderFixture app;
    // Files are named W<key>.dat in WFILE and K<key>.dab in KFILE; the same key pairs a W with a K
    // report.
    app.write("WFILE/W9801045.dat", kW1);
    app.write("KFILE/K9801045.dab", kK1);
    // A key with only a K file is still listed.
    app.write("KFILE/K9803015.dab", QStringLiteral("K only\n"));
    app.write("WFILE/W9712281.dat", QStringLiteral("W 9712281\n"));
    app.write("KFILE/K9712281.dab", QStringLiteral("K 9712281\n"));
    // A key with a letter in it gets a label of the key alone, with no place name.
    app.write("WFILE/W980104A.dat", QStringLiteral("W A\n"));
    RecordingDialogs d;
    Window w(app, d);
    // Code-unit order, largest first: a letter sorts after the digits.
    QCOMPARE(w.labels(), (QStringList{"9803015 - 東京", "980104A", "9801045 - 東京", "9712281 - 札幌"}));

    // Expected pane texts per row, with an empty string where that report has no file.
    struct Want { int row; QString w, k; };
    for (const Want& want : {Want{0, "", "K only\n"}, Want{1, "W A\n", ""},
                             Want{2, kW1, kK1}, Want{3, "W 9712281\n", "K 9712281\n"}}) {
        w.form.lstFiles->setCurrentRow(want.row);
        // The text as it stands in the file, its line ends included.
        QCOMPARE(w.form.txtW->toPlainText(), want.w);
        QCOMPARE(w.form.txtK->toPlainText(), want.k);
        // A row with one missing report still leaves both panes enabled.
        QVERIFY(w.form.txtW->isEnabled() && w.form.txtK->isEnabled());
    }
    // A later report appears after a rebuild, selected first when it is the newest.
    app.write("WFILE/W9805175.dat", QStringLiteral("new\n"));
    // The rebuild is asked for through the Ctrl+O shortcut and then through the action itself.
    QTest::keyClick(&w.form, Qt::Key_O, Qt::ControlModifier);
    w.form.mnuFileFind->trigger();
    // The new key 9805175 is the largest, so it becomes row 0 and is selected.
    QCOMPARE(w.form.lstFiles->item(0)->text(), QStringLiteral("9805175 - 東京"));
    QCOMPARE(w.form.lstFiles->currentRow(), 0);
    QCOMPARE(w.form.txtW->toPlainText(), QStringLiteral("new\n"));
}

// A run cut off after putting its new K in place, before its new W: the window shows the
// old pair, whole, and the hidden leftovers are gone, at start and at every rebuild.
void tst_frmZenk::cutOffRunIsSettledBeforeTheListIsBuilt() {
    AppFolderFixture app;
    // Writes the files a cut-off run leaves: the new K in place beside the old W, plus a temporary
    // new W and the saved old K as dot-prefixed leftovers.
    auto cutOff = [&] {
        app.write("WFILE/W9805175.dat", QStringLiteral("old W\n"));
        app.write("KFILE/K9805175.dab", QStringLiteral("new K\n"));
        app.write("WFILE/.~W9805175.dat.4242.tmp", QStringLiteral("new W\n"));
        app.write("KFILE/.~K9805175.dab.4242.tmp.old", QStringLiteral("old K\n"));
    };
    // Checks that the pair shown is the old W with the old K and that no dot-prefixed file is left
    // in either folder.
    auto settled = [&](Window& w) {
        QCOMPARE(w.labels(), QStringList{QStringLiteral("9805175 - 東京")});
        w.form.lstFiles->setCurrentRow(0);
        QCOMPARE(w.form.txtW->toPlainText(), QStringLiteral("old W\n"));
        QCOMPARE(w.form.txtK->toPlainText(), QStringLiteral("old K\n"));
        // QDir::Hidden is needed because the leftovers start with a dot.
        for (const char* folder : {"WFILE", "KFILE"})
            QCOMPARE(QDir(app.file(QLatin1String(folder))).entryList({QStringLiteral(".~*")}, QDir::Hidden | QDir::Files),
                     QStringList{});
    };
    // The first check runs against the list built at start-up.
    cutOff();
    RecordingDialogs d;
    Window w(app, d);
    settled(w);
    // The same leftovers are written again to check that a rebuild settles them as well.
    cutOff();
    w.form.mnuFileFind->trigger();
    settled(w);
}

void tst_frmZenk::unresolvableLinesLeaveDisabledEmptyPanes() {
    AppFolderFixture app;
    // A two-character key is listed, but its reports are not shown in the panes.
    app.write("WFILE/W12.dat", QStringLiteral("short\n"));
    app.write("KFILE/K12.dab", QStringLiteral("short\n"));
    RecordingDialogs d;
    // A Yes is queued in case a question is asked, so that the unchanged files below cannot be put
    // down to a No.
    d.answers = {QMessageBox::Yes};
    Window w(app, d);
    QCOMPARE(w.labels(), QStringList{"12 - 函館"});
    QVERIFY(w.form.txtW->toPlainText().isEmpty() && w.form.txtK->toPlainText().isEmpty());
    // The panes are empty and disabled, not merely empty.
    QVERIFY(!w.form.txtW->isEnabled() && !w.form.txtK->isEnabled());
    w.form.mnuFileDel->trigger();
    // Even with a Yes available, deletion leaves both files of such a key in place.
    QVERIFY(app.exists("WFILE/W12.dat") && app.exists("KFILE/K12.dab"));
}

void tst_frmZenk::longKeyActsOnItsOwnReportsOnly() {
    AppFolderFixture app;
    app.write("WFILE/W9801045.dat", QStringLiteral("seven\n"));
    app.write("KFILE/K9801045.dab", QStringLiteral("seven K\n"));
    // An eight-character key sharing the first seven characters with another key.
    app.write("WFILE/W98010451.dat", QStringLiteral("eight\n"));
    RecordingDialogs d;
    d.answers = {QMessageBox::Yes};
    Window w(app, d);
    // In code-unit order a longer string with the same prefix is larger, so 98010451 comes first
    // and is selected.
    QCOMPARE(w.labels(), (QStringList{"98010451 - 札幌", "9801045 - 東京"}));
    QCOMPARE(w.form.txtW->toPlainText(), QStringLiteral("eight\n"));
    // The seven-character K file is not paired with the eight-character W.
    QCOMPARE(w.form.txtK->toPlainText(), QString());
    // Deleting the selected eight-character key removes its W file only and leaves the
    // seven-character pair alone.
    w.form.mnuFileDel->trigger();
    QVERIFY(!app.exists("WFILE/W98010451.dat"));
    QVERIFY(app.exists("WFILE/W9801045.dat") && app.exists("KFILE/K9801045.dab"));
    QCOMPARE(w.labels(), QStringList{"9801045 - 東京"});
}

void tst_frmZenk::deletionAsksAndRemovesBothReports() {
    AppFolderFixture app;
    app.write("WFILE/W9801045.dat", kW1);
    app.write("KFILE/K9801045.dab", kK1);
    app.write("WFILE/W9712281.dat", QStringLiteral("older\n"));
    RecordingDialogs d;
    // Answers are used in the order the questions come, one per deletion.
    d.answers = {QMessageBox::Yes, QMessageBox::Yes};
    Window w(app, d);
    // Deletion through the list pop-up asks about the selected row, row 0 here.
    w.form.mnuPopListDel->trigger();
    QCOMPARE(d.messages.size(), size_t(1));
    QCOMPARE(d.messages[0].text, QStringLiteral("9801045 - 東京を削除します。よろしいですか？"));
    QCOMPARE(d.messages[0].title, QStringLiteral("Ｚ！ for Windows95"));
    QCOMPARE(d.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(d.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
    // The question defaults to No, so a careless Enter keeps the files.
    QCOMPARE(d.messages[0].defaultButton, QMessageBox::No);
    QVERIFY(!app.exists("WFILE/W9801045.dat") && !app.exists("KFILE/K9801045.dab"));
    // After the deletion the next row is selected and shown.
    QCOMPARE(w.labels(), QStringList{"9712281 - 札幌"});
    QCOMPARE(w.form.txtW->toPlainText(), QStringLiteral("older\n"));

    w.form.mnuFileDel->trigger();
    // Deleting the last row leaves an empty list and empty panes.
    QCOMPARE(w.labels(), QStringList());
    QVERIFY(w.form.txtW->toPlainText().isEmpty() && w.form.txtK->toPlainText().isEmpty());
    // With no row left, deletion asks nothing, so the message count stays at 2.
    w.form.mnuFileDel->trigger();   // nothing selected: no question
    QCOMPARE(d.messages.size(), size_t(2));
}

void tst_frmZenk::deletionAnsweredNoChangesNothing() {
    AppFolderFixture app;
    app.write("WFILE/W9801045.dat", kW1);
    app.write("KFILE/K9801045.dab", kK1);
    RecordingDialogs d;
    d.answers = {QMessageBox::No};
    Window w(app, d);
    // A No answer leaves files and list as they were.
    w.form.mnuFileDel->trigger();
    QVERIFY(app.exists("WFILE/W9801045.dat") && app.exists("KFILE/K9801045.dab"));
    QCOMPARE(w.labels(), QStringList{"9801045 - 東京"});
}

void tst_frmZenk::deletionWhileARunHoldsTheFolderIsRefused() {
    AppFolderFixture app;
    app.write("WFILE/W9801045.dat", kW1);
    app.write("KFILE/K9801045.dab", kK1);
    RecordingDialogs d;
    // The Yes answers the question and the Ok closes the warning that follows it.
    d.answers = {QMessageBox::Yes, QMessageBox::Ok};
    Window w(app, d);
    {
        // A zero wait takes the lock at once or fails, so held() shows whether the test really
        // holds the folder.
        RunLock run(app.path().toStdString(), std::chrono::milliseconds(0));   // zenk-cli predict, say
        QVERIFY(run.held());
        // The deletion runs while the lock is held; the lock is released when the block ends.
        w.form.mnuFileDel->trigger();
    }
    QCOMPARE(d.messages.size(), size_t(2));
    // The warning names the folder by its absolute path.
    QCOMPARE(d.messages[1].text, QStringLiteral("データフォルダー ") + QDir(app.path()).absolutePath() +
                                     QStringLiteral(" では予想を実行中です。予想が終わってからもう一度削除してください。"));
    QCOMPARE(d.messages[1].icon, QMessageBox::Warning);
    QCOMPARE(d.messages[1].title, QStringLiteral("Ｚ！ for Windows95"));
    QVERIFY(app.exists("WFILE/W9801045.dat") && app.exists("KFILE/K9801045.dab"));
    QCOMPARE(w.labels(), QStringList{"9801045 - 東京"});
    // The refused deletion also leaves the shown report in place.
    QCOMPARE(w.form.txtW->toPlainText(), kW1);

    // Once the run is over the same deletion goes through.
    d.answers = {QMessageBox::Yes};
    // With the lock released the question is asked again, making three messages in all.
    w.form.mnuFileDel->trigger();
    QCOMPARE(d.messages.size(), size_t(3));
    QVERIFY(!app.exists("WFILE/W9801045.dat") && !app.exists("KFILE/K9801045.dab"));
    QCOMPARE(w.labels(), QStringList());
}

// ---- Printing ---------------------------------------------------------------------------

void tst_frmZenk::printingPutsEachReportOnItsOwnPages_data() {
    QTest::addColumn<bool>("withW");
    QTest::addColumn<bool>("withK");
    QTest::addColumn<int>("pages");
    // Each report present adds one page, so both reports give two.
    QTest::newRow("both reports") << true << true << 2;
    QTest::newRow("W only") << true << false << 1;
    QTest::newRow("K only") << false << true << 1;
}

void tst_frmZenk::printingPutsEachReportOnItsOwnPages() {
    QFETCH(bool, withW);
    QFETCH(bool, withK);
    QFETCH(int, pages);
    AppFolderFixture app;
    if (withW) app.write("WFILE/W9801045.dat", kW1);
    if (withK) app.write("KFILE/K9801045.dab", kK1);
    RecordingDialogs d;
    // A PDF path sends the printout to that file instead of a printer.
    d.pdfPath = app.file("out.pdf");
    Window w(app, d);
    // Printing is started through the Ctrl+P shortcut and then through the action itself.
    QTest::keyClick(&w.form, Qt::Key_P, Qt::ControlModifier);
    w.form.mnuPrint->trigger();
    // No message means the print went through without a warning.
    QVERIFY(d.messages.empty());
    QProcess pdftotext;
    // pdftotext with -layout keeps column positions and ends each page with a form feed; "-"
    // writes the text to standard output.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), d.pdfPath, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(20000));
    // The CJK font names some ideographs by their radicals' code points: compare in NFKC.
    QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Counting form feeds counts pages.
    QCOMPARE(text.count(u'\f'), pages);
    QStringList pageTexts = text.split(u'\f');
    // When present the W report is on the first page.
    if (withW) QVERIFY2(pageTexts[0].contains(QStringLiteral("９８年１月４日（日）　１回東京１日目").normalized(QString::NormalizationForm_KC)), qPrintable(text));
    if (withK) {
        // The K report is on the second page when a W page comes first, otherwise on the first.
        QString kPage = pageTexts[withW ? 1 : 0];
        QVERIFY2(kPage.contains(QStringLiteral("サラ４歳未勝利").normalized(QString::NormalizationForm_KC)), qPrintable(text));
        // The place name appears only in the W report, so its absence shows that the K page
        // carries no W text.
        QVERIFY(!kPage.contains(QStringLiteral("東京")));
        // Fixed-width text keeps its columns on paper: the figures after a full-width mark
        // and after spaces start at the same place.
        QProcess boxes;
        // The -bbox output is HTML with an xMin attribute for each word.
        boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), d.pdfPath, QStringLiteral("-")});
        QVERIFY(boxes.waitForFinished(20000));
        QString html = QString::fromUtf8(boxes.readAllStandardOutput());
        // Returns the left edge of the first word that matches exactly, or -1 when none does.
        auto left = [&](const QString& word) {
            QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*>") + QRegularExpression::escape(word) + u'<');
            QRegularExpressionMatch m = re.match(html);
            return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
        };
        // A positive edge shows that the word was found, so the next comparison is not between two
        // -1 values.
        QVERIFY2(left(QStringLiteral("12.3")) > 0, qPrintable(html));
        // The two figures must start within half a point of each other.
        QVERIFY(qAbs(left(QStringLiteral("12.3")) - left(QStringLiteral("45.6"))) < 0.5);
    }
}

void tst_frmZenk::printingNeedsAPrinter() {
    AppFolderFixture app;
    app.write("WFILE/W9801045.dat", kW1);
    // A two-character key with a W file, which is shown with both panes empty.
    app.write("WFILE/W12.dat", kW1);
    RecordingDialogs d;
    Window w(app, d);
    // Row 1 because 9801045 sorts before 12, its first character 9 being larger than 1.
    w.form.lstFiles->setCurrentRow(1);   // "12 - 函館": both panes empty
    w.form.mnuPrint->trigger();
    // Nothing to print means no printer is asked for and no message is shown.
    QCOMPARE(d.printerRequests, 0);
    QVERIFY(d.messages.empty());
    w.form.lstFiles->setCurrentRow(0);
    w.form.mnuPrint->trigger();           // no printer installed
    // A printable report asks for a printer once, and when none is found a warning is shown.
    QCOMPARE(d.printerRequests, 1);
    QCOMPARE(d.messages.size(), size_t(1));
    QCOMPARE(d.messages[0].icon, QMessageBox::Warning);
}

// ---- Splitter, dialogs ---------------------------------------------------------------------

void tst_frmZenk::splitterDragAndWindowResizeRelayout() {
    AppFolderFixture app;
    RecordingDialogs d;
    Window w(app, d);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    QWidget* surface = w.form.surface;
    const int upper = w.form.txtW->height();
    // The two panes are separated by a 4-pixel band.
    QCOMPARE(w.form.txtK->y(), upper + 4);
    // The designed 112 pixels, or further right where the list grew for its labels.
    const int left = std::max(112, w.form.lstFiles->width() + 7);
    QCOMPARE(w.form.txtW->x(), left);
    QCOMPARE(w.form.txtW->width(), surface->width() - left);

    // A press in the middle of the band, 2 pixels below the W pane, starts a drag.
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(300, upper + 2));
    QVERIFY(w.form.HSplitter().dragging());
    // The move event is built by hand so that it carries the held left button.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 120), surface->mapToGlobal(QPointF(300, 120)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    // The band follows the mouse to y 120 while dragging.
    QCOMPARE(w.form.HSplitter().bandY(), 120.0);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(300, 120));
    // On release the band centre at 120 gives a W pane of 118 and a K pane starting at 122, 2
    // pixels either side.
    QCOMPARE(w.form.txtW->height(), 118);
    QCOMPARE(w.form.txtK->y(), 122);
    // The K pane fills the rest of the surface.
    QCOMPARE(w.form.txtK->y() + w.form.txtK->height(), surface->height());

    // Resizing the window keeps the W height from the drag and stretches the K pane and the list
    // to the bottom.
    w.form.resize(800, 600);
    QTest::qWait(10);
    QCOMPARE(w.form.txtW->height(), 118);
    QCOMPARE(w.form.txtW->width(), surface->width() - left);
    QCOMPARE(w.form.txtK->y() + w.form.txtK->height(), surface->height());
    QCOMPARE(w.form.lstFiles->y() + w.form.lstFiles->height(), surface->height());
    // The background picture is kept at the size of the surface.
    QCOMPARE(w.form.Picture1->size(), surface->size());
}

void tst_frmZenk::predictionButtonRebuildsTheList() {
    AppFolderFixture app;
    RecordingDialogs d;
    Window w(app, d);
    int opened = 0;
    // The hook stands in for the prediction dialog; it checks that it gets the form as owner and
    // writes a W file as a run would.
    w.form.setPredictionDialog([&](QWidget* owner) {
        QCOMPARE(owner, &w.form);
        ++opened;
        app.write("WFILE/W9805175.dat", QStringLiteral("predicted\n"));
    });
    // A click on the button works without showing the window.
    QTest::mouseClick(w.form.cmdYosou, Qt::LeftButton);
    QCOMPARE(opened, 1);
    // Enter on the focused button opens the dialog as well.
    w.form.show();
    // Enter needs an active window, so the window is shown and the button focused first.
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    w.form.cmdYosou->setFocus();
    QTest::keyClick(w.form.cmdYosou, Qt::Key_Return);
    QCOMPARE(opened, 2);
    // Closing the dialog rebuilds the list, so the file written by the hook is listed and shown.
    QCOMPARE(w.labels(), QStringList{"9805175 - 東京"});
    QCOMPARE(w.form.txtW->toPlainText(), QStringLiteral("predicted\n"));
}

void tst_frmZenk::helpAndAboutOpenTheirViewers() {
    AppFolderFixture app;
    RecordingDialogs d;
    Window w(app, d);
    w.form.mnuHelpTopic->trigger();
    // The help topic item opens the help file at its finder.
    QCOMPARE(d.helpCalls.last(), qMakePair(QStringLiteral("Vedurar.hlp"), kHelpFinder));
    w.form.mnuAbout->trigger();
    // About opens the about form as a modal, recorded by its name.
    QCOMPARE(d.modals, QStringList{"frmAbout"});
}

QTEST_MAIN(tst_frmZenk)
#include "tst_frmZenk.moc"
