// The main window driven as a user drives it: clicks, pointer moves and keys sent to the
// shown window, through its own event handling.
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include "frmZenk.h"
#include "gui_test_base.h"

using namespace zenk;
using namespace zenk::testing;

// Each test builds its own temporary folder, recording dialogs and form. Files and keys reach the
// window only through QTest events, so the form's own event handling is what is exercised.
class tst_windowdetails : public QObject {
    Q_OBJECT
    void show(frmZenk& form) {
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
private slots:
    void clickingTheSelectedMeetingReadsItAgain();
    void sizingPointerOnlyOverTheBar();
    void menuKeysActOnTheShownWindow();
    void fontDialogOffersNoSymbolFonts();
};

// Form_Load reads the two reports for meeting 9801045 into txtW and txtK. The files are then
// rewritten, and the already selected first item is clicked. The new text proves that a click on
// the current selection reads the files again instead of being ignored.
void tst_windowdetails::clickingTheSelectedMeetingReadsItAgain() {
    AppFolderFixture app;
    app.write(QStringLiteral("WFILE/W9801045.dat"), QStringLiteral("old W"));
    app.write(QStringLiteral("KFILE/K9801045.dab"), QStringLiteral("old K"));
    RecordingDialogs d;
    frmZenk form({app.path(), app.settingsFile(), &d});
    QVERIFY(form.Form_Load());
    show(form);
    QCOMPARE(form.txtW->toPlainText(), QStringLiteral("old W"));
    // Rewritten from outside, e.g. by zenk-cli.
    app.write(QStringLiteral("WFILE/W9801045.dat"), QStringLiteral("new W"));
    app.write(QStringLiteral("KFILE/K9801045.dab"), QStringLiteral("new K"));
    // visualItemRect gives viewport coordinates, which is why the click goes to the list's
    // viewport and not to the list itself.
    QPoint at = form.lstFiles->visualItemRect(form.lstFiles->item(0)).center();
    QTest::mouseClick(form.lstFiles->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(form.txtW->toPlainText(), QStringLiteral("new W"));
    QCOMPARE(form.txtK->toPlainText(), QStringLiteral("new K"));
}

void tst_windowdetails::sizingPointerOnlyOverTheBar() {
    AppFolderFixture app;
    RecordingDialogs d;
    frmZenk form({app.path(), app.settingsFile(), &d});
    QVERIFY(form.Form_Load());
    show(form);
    // Two hundred lines overflow txtK, so its vertical scroll bar becomes visible and the later
    // step has something to move onto.
    for (int i = 0; i < 200; ++i) form.txtK->appendPlainText(QStringLiteral("line"));   // a scroll bar to move onto
    // The point lies 40 pixels into the panes and one pixel below the midpoint of the gap between
    // txtW's bottom and txtK's top, which is where the sizing bar sits.
    const QPoint bar(form.txtW->x() + 40, (form.txtW->geometry().bottom() + form.txtK->y()) / 2 + 1);
    QTest::mouseMove(form.surface, bar);
    // QTRY_COMPARE polls, because the pointer shape follows the move through queued events rather
    // than at once.
    QTRY_COMPARE(form.surface->cursor().shape(), Qt::SizeVerCursor);
    // Onto the lower pane's scroll bar, then its frame: the normal pointer again.
    QScrollBar* scroll = form.txtK->verticalScrollBar();
    QVERIFY(scroll->isVisible());
    // The pointer goes to the middle of the scroll bar, 5 pixels down. Moving back to the bar
    // first shows that leaving onto a child resets the shape; it does not just keep the arrow it
    // started with.
    QTest::mouseMove(scroll, QPoint(scroll->width() / 2, 5));
    QTRY_COMPARE(form.surface->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(scroll->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(form.surface, bar);
    QTRY_COMPARE(form.surface->cursor().shape(), Qt::SizeVerCursor);
    // Column 0 of txtK is its frame edge, just next to the bar. The surface and the pane must both
    // show the arrow there.
    QTest::mouseMove(form.txtK, QPoint(0, form.txtK->height() / 2));   // the frame's edge
    QTRY_COMPARE(form.surface->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(form.txtK->cursor().shape(), Qt::ArrowCursor);
}

void tst_windowdetails::menuKeysActOnTheShownWindow() {
    AppFolderFixture app;
    app.write(QStringLiteral("WFILE/W9801045.dat"), QStringLiteral("w"));
    RecordingDialogs d;
    frmZenk form({app.path(), app.settingsFile(), &d});
    QVERIFY(form.Form_Load());
    show(form);
    // Focus is put in the lower pane, so the Ctrl shortcuts must be handled by the window rather
    // than by the focused editor.
    form.txtK->setFocus();
    // The second report is written after loading, so the list can only show a count of 2 if Ctrl+O
    // scans the folder again.
    app.write(QStringLiteral("WFILE/W9803015.dat"), QStringLiteral("w"));
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(form.lstFiles->count(), 2);

    // RecordingDialogs has no pdfPath here, so defaultPrinter returns null. Only the request count
    // is checked.
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);   // no printer here
    QCOMPARE(d.printerRequests, 1);

    // F1 is sent to the pane, not the form, to check that help works from inside a child widget.
    QTest::keyClick(form.txtK, Qt::Key_F1);
    QCOMPARE(d.helpCalls.size(), 1);
    QCOMPARE(d.helpCalls[0], qMakePair(QStringLiteral("Vedurar.hlp"), kHelpFinder));
}

void tst_windowdetails::fontDialogOffersNoSymbolFonts() {
    QStringList offered;
    // The zero-delay timer fires inside the modal dialog's own event loop. It collects the visible
    // rows of each list view, keeps the list that contains the CJK family, and rejects the dialog
    // so chooseFont returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        for (QListView* view : dialog->findChildren<QListView*>()) {
            for (int row = 0; row < view->model()->rowCount(); ++row)
                if (!view->isRowHidden(row)) offered << view->model()->index(row, 0).data().toString();
            if (offered.contains(QStringLiteral("Noto Sans CJK JP"))) break;   // the family list
            offered.clear();
        }
        dialog->reject();
    });
    // The real Dialogs are used so that an actual QFontDialog, with its real filtering, is shown.
    Dialogs real;
    QFont font(QStringLiteral("Noto Sans CJK JP"), 9);
    QString error;
    QVERIFY(!real.chooseFont(nullptr, font, error));
    QVERIFY2(offered.contains(QStringLiteral("Noto Sans CJK JP")), qPrintable(offered.join(u',')));
    // Every installed family that counts as symbols, by writing system, by an "Emoji" name or by
    // that exact name, must be missing from the offered list.
    for (const QString& family : QFontDatabase::families()) {
        bool symbols = QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol) ||
                       family.contains(QStringLiteral("Emoji"), Qt::CaseInsensitive) ||
                       family == QLatin1String("Standard Symbols PS");
        if (symbols) QVERIFY2(!offered.contains(family), qPrintable(family));
    }
}

QTEST_MAIN(tst_windowdetails)
#include "tst_windowdetails.moc"
