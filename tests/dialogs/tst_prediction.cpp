// The whole prediction from the window: the application on a copy of the sample folder, a
// scratch recorded through the scratch dialog, the run started from the prediction
// dialog, and the new meeting read in the main window.
#include <QApplication>
#include <QtTest>

#include "gui_test_base.h"
#include "frmTORIKESI.h"
#include "frmYosou.h"
#include "frmZenk.h"

using namespace zenk;
using namespace zenk::testing;

// Drives the main window, the prediction dialog and the scratch dialog with real mouse and key
// events, so each step passes through the slots a user's clicks reach.
class tst_prediction : public QObject {
    Q_OBJECT

private slots:
    void scratchRecordedInTheDialogShowsInTheNewKReport() {
        AppFolderFixture app;
        QVERIFY(app.copySample());
        QVERIFY(app.hasArchive("9805175.lzh"));
        RecordingDialogs dialogs;
        ScratchCollection scratches;
        // The RecordingDialogs pointer given to the window receives each modal dialog it opens
        // through onModal, and what it records in messages must stay empty.
        frmZenk window({app.path(), app.path() + "/settings.ini", &dialogs});
        QVERIFY(window.Form_Load());
        InstallPredictionDialog(window, scratches);
        window.show();
        // Empty before the run, so the single entry checked at the end can only come from the list
        // being rebuilt after the prediction.
        QCOMPARE(window.lstFiles->count(), 0);

        const QString meeting = QStringLiteral("9805175 - 東京");
        QStringList progress;
        // The first modal must be the prediction dialog; inside it the handler is replaced, so the
        // next modal, opened by cmdTorikesi, goes to the scratch handler instead.
        dialogs.onModal = [&](QDialog* d) {
            auto* yosou = dynamic_cast<frmYosou*>(d);
            QVERIFY(yosou);
            yosou->show();
            auto items = yosou->lstJraData->findItems(meeting, Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            items.first()->setCheckState(Qt::Checked);
            dialogs.onModal = [&](QDialog* d2) {
                auto* scratch = dynamic_cast<frmTORIKESI*>(d2);
                QVERIFY(scratch);
                scratch->show();
                // The meeting and its first race are selected first, so the horse number typed
                // next belongs to that race.
                scratch->lstFile->findItems(meeting, Qt::MatchExactly).first()->setSelected(true);
                scratch->lstRace->item(0)->setSelected(true);
                scratch->txtUmaBan->setFocus();
                QTest::keyClicks(scratch->txtUmaBan, "3");
                QTest::mouseClick(scratch->cmdAdd, Qt::LeftButton);
                QCOMPARE(scratch->lstTorikesi->count(), 1);
                QVERIFY(scratch->cmdYosou->isEnabled());
                QTest::mouseClick(scratch->cmdYosou, Qt::LeftButton);
            };
            QTest::mouseClick(yosou->cmdTorikesi, Qt::LeftButton);
            progress << yosou->Panel1->text() << yosou->Panel2->text();
            QVERIFY(!yosou->isVisible());   // closed itself after the run
        };
        QTest::mouseClick(window.cmdYosou, Qt::LeftButton);

        QVERIFY2(dialogs.messages.empty(), qPrintable(dialogs.texts().join("|")));
        QCOMPARE(progress.value(0), QStringLiteral("予想終了"));
        QVERIFY2(progress.value(1).contains(QStringLiteral("Ｒ")), qPrintable(progress.value(1)));
        QCOMPARE(scratches.count(), 1);
        // Neither member file of the meeting's archive is left lying in the data folder after the
        // run.
        QVERIFY(!QFile::exists(app.path() + "/JRA#DEN1.DAT"));
        QVERIFY(!QFile::exists(app.path() + "/JRA#UMAJ.DAT"));

        // The main window's list was rebuilt: the new meeting, and only it.
        QCOMPARE(window.lstFiles->count(), 1);
        QCOMPARE(window.lstFiles->item(0)->text(), meeting);
        window.lstFiles->setCurrentRow(0);
        // Splits on an optional carriage return, so the report reads the same whether its lines
        // end in CRLF or LF.
        const QStringList k = window.txtK->toPlainText().split(QRegularExpression("\r?\n"));
        QStringList scratched;
        for (const QString& line : k)
            if (line.contains(QStringLiteral("取消"))) scratched << line;
        QCOMPARE(scratched.size(), 1);
        QVERIFY2(scratched[0].contains(QStringLiteral("( 3)")), qPrintable(scratched[0]));
        // Only the horse given as scratched carries 取消, with its number in the ( 3) form and both
        // Mn and Mx at 0.
        QVERIFY2(scratched[0].endsWith(QStringLiteral(" Mn  0 Mx  0")), qPrintable(scratched[0]));
        QVERIFY(!window.txtW->toPlainText().isEmpty());
    }
};

QTEST_MAIN(tst_prediction)
#include "tst_prediction.moc"
