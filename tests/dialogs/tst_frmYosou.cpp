// The prediction dialog on real widgets, with the run replaced by a recorder: ticked
// archives in list order, the panels, the buttons during a run, deletion, and the way to
// the scratch dialog.
#include <QApplication>
#include <QtTest>

#include "folder/runlock.h"
#include "gui_test_base.h"
#include "frmTORIKESI.h"
#include "frmYosou.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

// What the dialog looked like when the run of one archive began.
struct RunSeen {
    QString key;
    QString panel1;
    // True when any of cmdOK, cmdCancel, cmdDel, cmdTorikesi or lstJraData was enabled as the run
    // began.
    bool anyControlEnabled;
    // True when the application's override cursor was the wait cursor as the run began.
    bool hourglass;
};

}  // namespace

// Same lifecycle as the scratch dialog tests: init() makes a new folder and recorder and empties
// the scratches and the runs seen, while cleanup() destroys the form before those are replaced.
class tst_frmYosou : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFolderFixture> app;
    std::unique_ptr<RecordingDialogs> dialogs;
    ScratchCollection scratches;
    std::unique_ptr<frmYosou> form;
    QList<RunSeen> runs;

    void open(const QStringList& archives) {
        for (const QString& a : archives) app->addArchive(a);
        form = std::make_unique<frmYosou>(nullptr, *dialogs, app->folder(), scratches);
        // Stands in for the real run of one archive. It notes the key, Panel1, the controls and
        // the cursor, then sends progress "Ｒ１ 進行中 <key>" and lets events run before reporting
        // Done.
        form->setRunner([this](const std::u16string& key, Host& host) {
            bool enabled = false;
            for (QWidget* w : std::initializer_list<QWidget*>{form->cmdOK, form->cmdCancel, form->cmdDel,
                                                              form->cmdTorikesi, form->lstJraData})
                enabled = enabled || w->isEnabled();
            const QCursor* cursor = QApplication::overrideCursor();
            runs.append({QString::fromStdU16String(key), form->Panel1->text(), enabled,
                         cursor && cursor->shape() == Qt::WaitCursor});
            host.setProgress(u"Ｒ１ 進行中 " + key);
            host.processEvents();
            RunSummary s;
            s.outcome = RunOutcome::Done;
            return s;
        });
        form->show();
    }

    // Each label must match exactly one list item, or the test fails.
    void tick(const QStringList& labels) {
        for (const QString& l : labels) {
            auto items = form->lstJraData->findItems(l, Qt::MatchExactly);
            QVERIFY2(items.size() == 1, qPrintable(l));
            items.first()->setCheckState(Qt::Checked);
        }
    }

private slots:
    void init() {
        app = std::make_unique<AppFolderFixture>();
        dialogs = std::make_unique<RecordingDialogs>();
        scratches.clear();
        runs.clear();
    }
    void cleanup() { form.reset(); }

    void listsTheArchivesSortedWithCheckBoxes() {
        // Only archives with .lzh in either case are listed, sorted by key; readme.txt is left
        // out. Racecourse 5 is shown as 東京 and 8 as 京都. Every item starts unticked, and cmdOK is
        // the default button.
        open({"9805185.lzh", "9805165.lzh", "9805178.LZH", "readme.txt"});
        QCOMPARE(form->windowTitle(), QStringLiteral("予想"));
        QCOMPARE(Lines(form->lstJraData), (QStringList{"9805165 - 東京", "9805178 - 京都", "9805185 - 東京"}));
        for (int i = 0; i < form->lstJraData->count(); ++i) {
            QVERIFY(form->lstJraData->item(i)->flags() & Qt::ItemIsUserCheckable);
            QCOMPARE(form->lstJraData->item(i)->checkState(), Qt::Unchecked);
        }
        QVERIFY(form->cmdOK->isDefault());
    }

    void controlsStandWhereDesigned() {
        open({});
        struct Case { const char* name; int left, top, width, height; };   // twips; 0: as the text needs
        // Label1 has height 0 because its height follows its text; that is checked through
        // heightForWidth below.
        for (const Case& c : {Case{"lstJraData", 120, 120, 2775, 3420}, Case{"cmdOK", 3240, 120, 1215, 495},
                              Case{"cmdCancel", 3240, 720, 1215, 495}, Case{"Label1", 3000, 1320, 1575, 0},
                              Case{"cmdTorikesi", 3240, 2400, 1215, 495}, Case{"cmdDel", 3240, 3120, 1215, 495}}) {
            QWidget* w = form->findChild<QWidget*>(QLatin1String(c.name));
            QVERIFY2(w, c.name);
            // As designed, except that a control moves down below a caption that needed
            // more lines, and grows with its own caption.
            QCOMPARE(w->x(), qRound(c.left / 15.0));
            QVERIFY2(w->y() >= qRound(c.top / 15.0), c.name);
            QVERIFY2(w->width() >= qRound(c.width / 15.0), c.name);
            if (c.height) QVERIFY2(w->height() >= qRound(c.height / 15.0), c.name);
        }
        // The hint shows whole, above the scratch button.
        QVERIFY(form->Label1->height() >= form->Label1->heightForWidth(form->Label1->width()));
    }

    // Ticked in reverse order, yet run in list order: 9805165 first, then 9805185. During each run
    // Panel1 shows the meeting and every control is off under the wait cursor. Afterwards Panel1
    // reads "予想終了", Panel2 keeps the last progress, and the controls and cursor are back as the
    // dialog is accepted.
    void runsTheTickedArchivesInListOrderAndCloses() {
        open({"9805185.lzh", "9805165.lzh", "9805178.lzh"});
        tick({"9805185 - 東京", "9805165 - 東京"});
        QTest::mouseClick(form->cmdOK, Qt::LeftButton);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].key, QStringLiteral("9805165"));
        QCOMPARE(runs[0].panel1, QStringLiteral("9805165 - 東京"));
        QCOMPARE(runs[1].key, QStringLiteral("9805185"));
        QCOMPARE(runs[1].panel1, QStringLiteral("9805185 - 東京"));
        for (const RunSeen& r : runs) {
            QVERIFY2(!r.anyControlEnabled, qPrintable(r.key));
            QVERIFY2(r.hourglass, qPrintable(r.key));
        }
        QCOMPARE(form->Panel1->text(), QStringLiteral("予想終了"));
        QCOMPARE(form->Panel2->text(), QStringLiteral("Ｒ１ 進行中 9805185"));
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QVERIFY(form->cmdOK->isEnabled() && form->cmdCancel->isEnabled() && form->cmdDel->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    // With nothing ticked no run starts and the dialog stays open; cmdCancel then closes it.
    void nothingTickedKeepsTheDialogOpen() {
        open({"9805165.lzh"});
        QTest::mouseClick(form->cmdOK, Qt::LeftButton);
        QVERIFY(runs.isEmpty());
        QVERIFY(form->isVisible());
        QCOMPARE(form->Panel1->text(), QStringLiteral("予想終了"));
        QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
        QVERIFY(!form->isVisible());
    }

    // Esc and close() sent from inside the run are ignored: the form is still visible after the
    // events are processed, and it closes only once the run ends.
    void theDialogCannotBeLeftDuringARun() {
        open({"9805165.lzh"});
        tick({"9805165 - 東京"});
        bool visibleAfterEsc = false;
        form->setRunner([&](const std::u16string&, Host& host) {
            QTest::keyClick(form.get(), Qt::Key_Escape);
            form->close();
            host.processEvents();
            visibleAfterEsc = form->isVisible();
            return RunSummary{};
        });
        QTest::mouseClick(form->cmdOK, Qt::LeftButton);
        QVERIFY(visibleAfterEsc);
        QVERIFY(!form->isVisible());   // closed by the finished run
    }

    // A box asked for by the run is shown at once, before the run goes on, with the arrow cursor
    // instead of the hourglass. Exclamation becomes a Warning box titled with ProgramTitle().
    void theRunsMessagesWaitOverTheDialog() {
        open({"9805165.lzh"});
        tick({"9805165 - 東京"});
        QStringList order;
        dialogs->onMessage = [&](const RecordingDialogs::Message& s) {
            order << "box: " + s.text;
            const QCursor* cursor = QApplication::overrideCursor();
            QVERIFY(cursor && cursor->shape() == Qt::ArrowCursor);
        };
        form->setRunner([&](const std::u16string&, Host& host) {
            host.message(u"KIJUN.DAT が読めません。", kAppTitle, MessageIcon::Exclamation);
            order << "run goes on";
            return RunSummary{};
        });
        QTest::mouseClick(form->cmdOK, Qt::LeftButton);
        QCOMPARE(order, (QStringList{"box: KIJUN.DAT が読めません。", "run goes on"}));
        QCOMPARE(dialogs->messages[0].parent, form.get());
        QCOMPARE(dialogs->messages[0].title, ProgramTitle());
        QCOMPARE(dialogs->messages[0].icon, QMessageBox::Warning);
    }

    void theRunsRemarksComeInOneBoxAfterTheLastRun_data() {
        QTest::addColumn<int>("meetings");
        QTest::addColumn<bool>("details");   // the rest behind the details button
        QTest::newRow("two meetings") << 2 << false;
        QTest::newRow("five meetings") << 5 << true;
    }
    // Keys are "98051" + i + "5", so 9805105 up to 9805145. Every remark waits for a single box
    // after the last run. Its text names the first three meetings; with five meetings it adds "ほか
    // 2 開催" and puts all five remarks in the details.
    void theRunsRemarksComeInOneBoxAfterTheLastRun() {
        QFETCH(int, meetings);
        QFETCH(bool, details);
        QStringList archives, labels;
        for (int i = 0; i < meetings; ++i) {
            const QString key = QStringLiteral("98051") + QString::number(i) + u'5';
            archives << key + QStringLiteral(".lzh");
            labels << key + QStringLiteral(" - 東京");
        }
        open(archives);
        tick(labels);
        QStringList order;
        dialogs->onMessage = [&](const RecordingDialogs::Message& m) { order << "box: " + m.text; };
        form->setRunner([&](const std::u16string& key, Host& host) {
            host.remark(key + u": 基準タイムがありません。");
            order << "run " + QString::fromStdU16String(key);
            RunSummary s;
            s.outcome = RunOutcome::Done;
            return s;
        });
        QTest::mouseClick(form->cmdOK, Qt::LeftButton);
        QCOMPARE(dialogs->messages.size(), size_t(1));
        QCOMPARE(order.size(), meetings + 1);
        QVERIFY2(order.last().startsWith("box: "), qPrintable(order.join(u'|')));
        const RecordingDialogs::Message& box = dialogs->messages[0];
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.parent, form.get());
        QCOMPARE(box.details.isEmpty(), !details);
        for (int i = 0; i < meetings; ++i) {
            const QString remark = QStringLiteral("98051") + QString::number(i) + QStringLiteral("5: 基準タイムがありません。");
            QCOMPARE(box.text.contains(remark), i < 3);
            if (details) QVERIFY2(box.details.contains(remark), qPrintable(box.details));
        }
        if (details) QVERIFY2(box.text.contains(QStringLiteral("ほか 2 開催")), qPrintable(box.text));
        // The next batch starts with nothing kept from this one.
        dialogs->messages.clear();
        form->setRunner([](const std::u16string&, Host&) { return RunSummary{}; });
        form->show();
        tick({labels[0]});
        QTest::mouseClick(form->cmdOK, Qt::LeftButton);
        QVERIFY(dialogs->messages.empty());
    }

    // An eight-character name is refused for prediction and for deletion alike, each with one
    // message and no question. That leaves the second Yes unused and both archives in place.
    void anArchiveNotNamedByItsKeyIsRefused() {
        open({"9805165.lzh", "98051655.lzh"});
        tick({"98051655 - 東京"});
        QTest::mouseClick(form->cmdOK, Qt::LeftButton);
        QVERIFY(runs.isEmpty());
        QVERIFY(form->isVisible());
        QCOMPARE(dialogs->texts(),
                 (QStringList{"JraData の 98051655.lzh は、名前が日付6桁と競馬場の番号1桁の7文字ではないため、予想できません。"}));
        dialogs->messages.clear();
        form->lstJraData->findItems("98051655 - 東京", Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        dialogs->answers = {QMessageBox::Yes, QMessageBox::Yes};
        QTest::mouseClick(form->cmdDel, Qt::LeftButton);
        QCOMPARE(dialogs->texts(),
                 (QStringList{"JraData の 98051655.lzh は、名前が日付6桁と競馬場の番号1桁の7文字ではないため、削除できません。"}));
        QVERIFY(app->hasArchive("9805165.lzh"));
        QVERIFY(app->hasArchive("98051655.lzh"));
    }

    void deletionAsksForEachTickedArchive() {
        open({"9805165.lzh", "9805178.lzh", "9805185.LZH"});
        tick({"9805165 - 東京", "9805178 - 京都", "9805185 - 東京"});
        // Answers go to the questions in list order. 9805165 is kept; 9805178, already gone, is
        // still asked about and raises no error; 9805185.LZH is deleted. The list is then rebuilt
        // from what is left, unticked.
        dialogs->answers = {QMessageBox::No, QMessageBox::Yes, QMessageBox::Yes};
        QFile::remove(app->archive("9805178.lzh"));   // gone from outside meanwhile
        QTest::mouseClick(form->cmdDel, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), (QStringList{"9805165 - 東京を削除します。", "9805178 - 京都を削除します。",
                                                "9805185 - 東京を削除します。"}));
        for (const RecordingDialogs::Message& s : dialogs->messages) {
            // Each question offers Yes and No, with No as the default.
            QCOMPARE(s.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(s.defaultButton, QMessageBox::No);
            QCOMPARE(s.title, ProgramTitle());
        }
        QVERIFY(app->hasArchive("9805165.lzh"));
        QVERIFY(!app->hasArchive("9805185.LZH"));
        QCOMPARE(Lines(form->lstJraData), (QStringList{"9805165 - 東京"}));
        QCOMPARE(form->lstJraData->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(form->Panel1->text(), QStringLiteral("予想終了"));
        QVERIFY(form->cmdOK->isEnabled() && form->cmdCancel->isEnabled() && form->cmdDel->isEnabled());
        QVERIFY(form->isVisible());
        QVERIFY(runs.isEmpty());
    }

    void deletionWhileARunHoldsTheFolderIsRefused() {
        open({"9805165.lzh", "9805178.lzh"});
        tick({"9805165 - 東京", "9805178 - 京都"});
        // The first Yes runs into the lock, Ok answers the refusal, and the last Yes is never used
        // because the round stops there.
        dialogs->answers = {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes};
        {
            // A lock held for the whole click stands for another process running on the folder. It
            // is released at the closing brace, after the deletion attempt.
            RunLock run(app->folder(), std::chrono::milliseconds(0));   // zenk-cli predict, say
            QVERIFY(run.held());
            QTest::mouseClick(form->cmdDel, Qt::LeftButton);
        }
        // The round stops at the refusal: the next archive is not asked about.
        const QString folder = QString::fromStdString(app->folder());
        QCOMPARE(dialogs->texts(),
                 (QStringList{"9805165 - 東京を削除します。",
                              "データフォルダー " + QDir(folder).absolutePath() +
                                  " では予想を実行中です。予想が終わってからもう一度削除してください。"}));
        QCOMPARE(dialogs->messages[1].icon, QMessageBox::Warning);
        QVERIFY(app->hasArchive("9805165.lzh") && app->hasArchive("9805178.lzh"));
        QCOMPARE(Lines(form->lstJraData), (QStringList{"9805165 - 東京", "9805178 - 京都"}));
        QVERIFY(form->cmdOK->isEnabled() && form->cmdDel->isEnabled());
    }

    // Enter presses the button that has the focus; from anywhere else it is "予想".
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("runCount");
        QTest::addColumn<QString>("question");   // the deletion question, "" when none
        QTest::addColumn<bool>("scratchDialog");
        QTest::addColumn<bool>("stays");
        // Enter in the list runs like the default cmdOK. On cmdTorikesi it opens the scratch
        // dialog and the form stays. On cmdDel the question is answered No, so the archive
        // survives.
        QTest::newRow("list") << "lstJraData" << 1 << "" << false << false;
        QTest::newRow("予想") << "cmdOK" << 1 << "" << false << false;
        QTest::newRow("閉じる") << "cmdCancel" << 0 << "" << false << false;
        QTest::newRow("出走取消") << "cmdTorikesi" << 0 << "" << true << true;
        QTest::newRow("元ﾃﾞｰﾀ削除") << "cmdDel" << 0 << "9805165 - 東京を削除します。" << false << true;
    }
    void enterPressesTheFocusedButton() {
        QFETCH(QString, focus);
        QFETCH(int, runCount);
        QFETCH(QString, question);
        QFETCH(bool, scratchDialog);
        QFETCH(bool, stays);
        open({"9805165.lzh"});
        tick({"9805165 - 東京"});
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        bool scratchOpened = false;
        // Notes whether the modal dialog is the scratch dialog and rejects it at once, so no row
        // starts a run through it.
        dialogs->onModal = [&](QDialog* d) {
            scratchOpened = dynamic_cast<frmTORIKESI*>(d) != nullptr;
            d->show();
            d->reject();
        };
        dialogs->answers = {QMessageBox::No};
        QWidget* target = form->findChild<QWidget*>(focus);
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(runs.size(), runCount);
        QCOMPARE(dialogs->texts(), question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(scratchOpened, scratchDialog);
        QCOMPARE(form->isVisible(), stays);
        QVERIFY(app->hasArchive("9805165.lzh"));
    }

    // The scratch dialog's cmdYosou is enabled only when an archive is ticked. 予想実行 there starts
    // one run and closes this form, while 戻る starts none and leaves it open.
    void scratchDialogGetsFYosouAndItsResultDecides_data() {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("runCount");
        QTest::newRow("ticked, 予想実行") << true << "cmdYosou" << 1;
        QTest::newRow("ticked, 戻る") << true << "cmdReturn" << 0;
        QTest::newRow("nothing ticked") << false << "cmdReturn" << 0;
    }
    void scratchDialogGetsFYosouAndItsResultDecides() {
        QFETCH(bool, ticked);
        QFETCH(QString, button);
        QFETCH(int, runCount);
        open({"9805165.lzh"});
        if (ticked) tick({"9805165 - 東京"});
        // Starts as the opposite of the expected value, so the check fails if onModal never runs.
        bool yosouEnabled = !ticked;
        dialogs->onModal = [&](QDialog* d) {
            auto* scratch = dynamic_cast<frmTORIKESI*>(d);
            // The modal shown must be the scratch dialog this form reports through
            // scratchDialog().
            QVERIFY(scratch && scratch == form->scratchDialog());
            scratch->show();
            yosouEnabled = scratch->cmdYosou->isEnabled();
            QTest::mouseClick(scratch->findChild<QPushButton*>(button), Qt::LeftButton);
        };
        QTest::mouseClick(form->cmdTorikesi, Qt::LeftButton);
        QCOMPARE(yosouEnabled, ticked);
        QCOMPARE(runs.size(), runCount);
        QCOMPARE(form->isVisible(), runCount == 0);
    }
};

QTEST_MAIN(tst_frmYosou)
#include "tst_frmYosou.moc"
