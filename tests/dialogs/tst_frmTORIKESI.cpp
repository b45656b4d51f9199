// The scratch dialog on real widgets: enabling rules, the key filter, the checks of
// "出走取消" in order, duplicates, deletion, and the way out.
#include <QApplication>
#include <QtTest>

#include "gui_test_base.h"
#include "frmTORIKESI.h"
#include "folder/meetings.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

// Turns the u16string keys and labels of the scratch code into QStrings for QCOMPARE.
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// Texts of a list's items, top to bottom, so whole lists can be compared in one QCOMPARE.
QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

}  // namespace

// Each test gets a fresh application folder, a fresh recorder and an emptied collection from
// init(). cleanup() destroys the form first, so a form never outlives the recorder it holds by
// reference.
class tst_frmTORIKESI : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFolderFixture> app;
    std::unique_ptr<RecordingDialogs> dialogs;
    // One collection, kept by the test and passed by reference to every form, so what a form
    // records can be read after it is gone.
    ScratchCollection scratches;
    std::unique_ptr<frmTORIKESI> form;

    // Opens the dialog over the given archives.
    void open(const QStringList& archives, bool fYosou = true) {
        // Archives are written before the form is built, and the tests read lstFile straight after
        // with nothing refreshing it.
        for (const QString& a : archives) app->addArchive(a);
        form = std::make_unique<frmTORIKESI>(nullptr, *dialogs, app->folder(), scratches);
        form->fYosou = fYosou;
        form->show();
        // Makes the form the active window so that focus changes and key clicks reach its widgets.
        QApplication::setActiveWindow(form.get());
    }

    // An empty label leaves no meeting chosen and a negative row leaves no race chosen. A failing
    // QVERIFY2 here fails the test but returns only from pick.
    void pick(const QString& label, int raceRow, const QString& horse) {
        form->lstFile->clearSelection();
        if (!label.isEmpty()) {
            auto items = form->lstFile->findItems(label, Qt::MatchExactly);
            QVERIFY2(items.size() == 1, qPrintable(label));
            items.first()->setSelected(true);
        }
        form->lstRace->clearSelection();
        if (raceRow >= 0) form->lstRace->item(raceRow)->setSelected(true);
        // The horse text is set after both selections, so the enabling rule is looked at with all
        // three in place.
        form->txtUmaBan->setText(horse);
    }

private slots:
    void init() {
        app = std::make_unique<AppFolderFixture>();
        dialogs = std::make_unique<RecordingDialogs>();
        scratches.clear();
    }
    void cleanup() { form.reset(); }

    // Both lists come out sorted by key (9805165 before 9805175), whatever order the archives or
    // scratches were added in. Race rows run R１ to R１３ in full-width digits, and a recorded
    // scratch shows as "label<TAB>R<race><TAB><horse>". With fYosou false, cmdYosou starts
    // disabled like the other two.
    void opensWithTheArchivesRacesAndRecordedScratches() {
        scratches.add(*MakeScratch(u"9805175 - 東京", 2, 7));
        scratches.add(*MakeScratch(u"9805165 - 東京", 11, 1));
        open({"9805175.lzh", "9805165.lzh"}, false);
        QCOMPARE(form->windowTitle(), QStringLiteral("出走取消情報の設定"));
        QCOMPARE(Lines(form->lstFile), (QStringList{"9805165 - 東京", "9805175 - 東京"}));
        QCOMPARE(Lines(form->lstRace), (QStringList{"R１", "R２", "R３", "R４", "R５", "R６", "R７", "R８",
                                                    "R９", "R１０", "R１１", "R１２", "R１３"}));
        QCOMPARE(Lines(form->lstTorikesi), (QStringList{"9805165 - 東京\tR１１\t1", "9805175 - 東京\tR２\t7"}));
        QVERIFY(!form->cmdAdd->isEnabled());
        QVERIFY(!form->cmdDel->isEnabled());
        QVERIFY(!form->cmdYosou->isEnabled());
        QVERIFY(!form->Result);
    }

    // A twip is 1/15 of a pixel here; lstFile's left of 120 twips becomes 8 px and its width of
    // 2055 becomes 137 px. x must match exactly, while y and size are only lower bounds.
    void controlsStandWhereDesigned() {
        open({});
        struct Case { const char* name; int left, top, width, height; };   // twips
        for (const Case& c : {Case{"Label2", 120, 0, 1575, 255}, Case{"Label3", 120, 360, 1695, 255},
                              Case{"lstFile", 120, 600, 2055, 1680}, Case{"Label4", 1920, 360, 855, 255},
                              Case{"lstRace", 2280, 600, 975, 1680}, Case{"Label5", 3480, 360, 855, 255},
                              Case{"txtUmaBan", 3480, 600, 735, 495}, Case{"cmdAdd", 3360, 1800, 1095, 495},
                              Case{"Label1", 120, 2520, 1935, 255}, Case{"lstTorikesi", 120, 2760, 3135, 1140},
                              Case{"cmdDel", 3360, 2760, 1095, 495}, Case{"cmdReturn", 4680, 120, 975, 495},
                              Case{"cmdYosou", 4680, 720, 975, 495}}) {
            QWidget* w = form->findChild<QWidget*>(QLatin1String(c.name));
            QVERIFY2(w, c.name);
            // In place as designed, except below a caption that needed more room; the designed
            // size is the least, a caption may need more.
            QCOMPARE(w->x(), qRound(c.left / 15.0));
            QVERIFY2(w->y() >= qRound(c.top / 15.0), c.name);
            QVERIFY2(w->width() >= qRound(c.width / 15.0) && w->height() >= qRound(c.height / 15.0), c.name);
        }
    }

    void addIsEnabledOnlyWithMeetingRaceAndHorseText() {
        open({"9805175.lzh"});
        struct Case { const char* label; int race; const char* horse; bool enabled; };
        // Enabling needs only a meeting, a race and non-blank text. " 0 " enables it, so the
        // number itself is checked later on press, not here.
        for (const Case& c : {Case{"9805175 - 東京", 0, "5", true}, Case{"", 0, "5", false},
                              Case{"9805175 - 東京", -1, "5", false}, Case{"9805175 - 東京", 12, "", false},
                              Case{"9805175 - 東京", 12, "   ", false}, Case{"9805175 - 東京", 12, " 0 ", true}}) {
            pick(QString::fromUtf8(c.label), c.race, QString::fromUtf8(c.horse));
            QCOMPARE(form->cmdAdd->isEnabled(), c.enabled);
        }
    }

    // A race is chosen and a number typed, yet there is no meeting to select, so cmdAdd stays off.
    void withNoArchivesAddNeverEnables() {
        open({});
        QCOMPARE(form->lstFile->count(), 0);
        pick("", 3, "5");
        QVERIFY(!form->cmdAdd->isEnabled());
    }

    // Only the digits of "1a!-.2 " go in. Afterwards Home then Delete would remove the 1 if Delete
    // were let through, and the text is expected to be "12" once Ctrl+V has been sent too.
    void keyFilterLetsOnlyDigitsAndEditingKeysThrough() {
        open({"9805175.lzh"});
        form->txtUmaBan->setFocus();
        QTest::keyClicks(form->txtUmaBan, "1a!-.2 ");
        QCOMPARE(form->txtUmaBan->text(), QStringLiteral("12"));
        QTest::keyClick(form->txtUmaBan, Qt::Key_7, Qt::KeypadModifier);
        QTest::keyClick(form->txtUmaBan, Qt::Key_Home);
        QTest::keyClick(form->txtUmaBan, Qt::Key_Delete);     // not an allowed key
        QTest::keyClick(form->txtUmaBan, Qt::Key_End);
        QTest::keyClick(form->txtUmaBan, Qt::Key_Backspace);
        QTest::keyClick(form->txtUmaBan, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->txtUmaBan->text(), QStringLiteral("12"));
        // Shift on a digit key is still the digit key: its character goes in, and the number
        // check refuses it.
        QTest::keyClick(form->txtUmaBan, Qt::Key_Exclam, Qt::ShiftModifier, 0);
        QCOMPARE(form->txtUmaBan->text(), QStringLiteral("12!"));
        QTest::keyClick(form->txtUmaBan, Qt::Key_QuoteDbl, Qt::ShiftModifier);
        QCOMPARE(form->txtUmaBan->text(), QStringLiteral("12!\""));
        const QString typed = form->txtUmaBan->text();
        // click() only acts on an enabled button; the non-blank text keeps cmdAdd enabled, so the
        // refusal comes from the number check.
        pick(QStringLiteral("9805175 - 東京"), 0, typed);
        form->cmdAdd->click();
        QVERIFY(!dialogs->messages.empty());
        QCOMPARE(dialogs->messages.back().text, QStringLiteral("馬番を入力してください。"));
    }

    // The checks run meeting, race, horse number, then the label: an empty first case gets the
    // meeting message, not the race one. Each refusal is one Warning box over the form with the
    // program title, and it moves focus to the control to correct. "５" (full-width) and 32768 are
    // refused along with signs and decimals. The label check comes last, with a valid horse
    // number.
    void checksRunInOrderWithTheirMessagesAndFocus() {
        open({"9805175.lzh", "98051755.lzh", "980517A.lzh", "12.lzh"});
        struct Case { const char* label; int race; const char* horse; const char* message; const char* focus; };
        const Case cases[] = {
            {"", -1, "", "「日付 - 競馬場」を選んでください。", "lstFile"},
            {"", 0, "5", "「日付 - 競馬場」を選んでください。", "lstFile"},
            {"9805175 - 東京", -1, "x", "レースを選んでください。", "lstRace"},
            {"9805175 - 東京", 0, "", "馬番を入力してください。", "txtUmaBan"},
            {"9805175 - 東京", 0, "!", "馬番を入力してください。", "txtUmaBan"},       // Shift on a digit key, or pasted
            {"9805175 - 東京", 0, "-1", "馬番を入力してください。", "txtUmaBan"},
            {"9805175 - 東京", 0, "5.5", "馬番を入力してください。", "txtUmaBan"},
            {"9805175 - 東京", 0, "５", "馬番を入力してください。", "txtUmaBan"},
            {"9805175 - 東京", 0, "32768", "馬番を入力してください。", "txtUmaBan"},     // beyond an Integer
            // Labels that cannot give a date and racecourse of their own.
            {"98051755 - 東京", 0, "5", "「98051755 - 東京」は名前から日付と競馬場が分からないため、出走取消を設定できません。", "lstFile"},
            {"980517A", 0, "5", "「980517A」は名前から日付と競馬場が分からないため、出走取消を設定できません。", "lstFile"},
            {"12 - 函館", 0, "5", "「12 - 函館」は名前から日付と競馬場が分からないため、出走取消を設定できません。", "lstFile"},
        };
        for (const Case& c : cases) {
            dialogs->messages.clear();
            pick(QString::fromUtf8(c.label), c.race, QString::fromUtf8(c.horse));
            // Calls the slot directly, so the checks run even where cmdAdd is disabled, as in the
            // empty-label cases.
            form->cmdAdd_Click();
            const QString name = QString::fromUtf8(c.label) + " / " + QString::fromUtf8(c.horse);
            QVERIFY2(dialogs->messages.size() == 1, qPrintable(name));
            QCOMPARE(dialogs->messages[0].text, QString::fromUtf8(c.message));
            QCOMPARE(dialogs->messages[0].title, ProgramTitle());
            QCOMPARE(dialogs->messages[0].icon, QMessageBox::Warning);
            QCOMPARE(dialogs->messages[0].parent, form.get());
            QVERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == c.focus, qPrintable(name));
            // A refused entry leaves neither the collection nor the list changed.
            QCOMPARE(scratches.count(), 0);
            QCOMPARE(form->lstTorikesi->count(), 0);
        }
    }

    // The place is taken from the seventh character of the key: 9805175 gives 5, 9805171 gives 1
    // and 9805170 gives 10. TDate is the first six characters, so 980517. " 12 " is trimmed to 12,
    // and "0" and "99" are accepted. Each result must equal what MakeScratch builds from the same
    // label, race and number.
    void recordsTheScratchAsTheCommandLineDoes() {
        open({"9805175.lzh", "9805170.lzh", "9805171.lzh"});
        struct Case { const char* key; int race; const char* horse; int place; int horseNo; };
        for (const Case& c : {Case{"9805175", 1, "5", 5, 5}, Case{"9805170", 10, " 12 ", 10, 12},
                              Case{"9805171", 13, "0", 1, 0}, Case{"9805175", 13, "99", 5, 99}}) {
            const std::u16string key = QString::fromUtf8(c.key).toStdU16String();
            pick(Q(MeetingLabel(key)), c.race - 1, QString::fromUtf8(c.horse));
            form->cmdAdd_Click();
            QVERIFY2(dialogs->messages.empty(), qPrintable(dialogs->texts().join("|")));
            // Indexes are 1-based, so scratches(count()) is the scratch just added.
            const CTorikesi& got = scratches(scratches.count());
            const CTorikesi cli = *MakeScratch(MeetingLabel(key), c.race, c.horseNo);
            QCOMPARE(got.place, int16_t(c.place));
            QCOMPARE(got.TDate, key.substr(0, 6));
            QCOMPARE(got.raceNo, int16_t(c.race));
            QCOMPARE(got.horseNo, int16_t(c.horseNo));
            QCOMPARE(Q(got.key), Q(cli.key));
            QCOMPARE(std::tie(got.place, got.TDate, got.raceNo, got.horseNo),
                     std::tie(cli.place, cli.TDate, cli.raceNo, cli.horseNo));
            QVERIFY(form->lstTorikesi->findItems(Q(got.key), Qt::MatchExactly).size() == 1);
        }
        QCOMPARE(scratches.count(), 4);
    }

    // The key keeps the typed digits but not the spaces. " 5" is refused as a duplicate of "5",
    // while "05" is a separate entry with the same horseNo 5. The list sorts "…\t05" before
    // "…\t5".
    void sameEntryTwiceIsRefusedButFiveAndZeroFiveAreTwo() {
        open({"9805175.lzh"});
        for (const char* horse : {"5", "5", "05", " 5"}) {
            pick("9805175 - 東京", 0, QString::fromUtf8(horse));
            form->cmdAdd_Click();
        }
        QCOMPARE(dialogs->texts(), (QStringList{"すでに取り消されています。", "すでに取り消されています。"}));
        QCOMPARE(dialogs->messages[0].icon, QMessageBox::Warning);
        QCOMPARE(Lines(form->lstTorikesi), (QStringList{"9805175 - 東京\tR１\t05", "9805175 - 東京\tR１\t5"}));
        QCOMPARE(scratches.count(), 2);
        QCOMPARE(scratches(1).horseNo, int16_t(5));
        QCOMPARE(scratches(2).horseNo, int16_t(5));
    }

    // Deleting the first line removes that scratch from the collection as well. cmdDel stays
    // enabled with nothing selected, and pressing it then changes nothing.
    void deletingRemovesTheLineAndTheScratch() {
        scratches.add(*MakeScratch(u"9805175 - 東京", 1, 3));
        scratches.add(*MakeScratch(u"9805175 - 東京", 2, 4));
        open({"9805175.lzh"});
        form->lstTorikesi->item(0)->setSelected(true);
        QVERIFY(form->cmdDel->isEnabled());
        QTest::mouseClick(form->cmdDel, Qt::LeftButton);
        QCOMPARE(Lines(form->lstTorikesi), (QStringList{"9805175 - 東京\tR２\t4"}));
        QCOMPARE(scratches.count(), 1);
        QCOMPARE(Q(scratches(1).key), QStringLiteral("9805175 - 東京\tR２\t4"));
        QVERIFY(form->cmdDel->isEnabled());
        QVERIFY(form->lstTorikesi->selectedItems().isEmpty());
        // Pressed again with nothing chosen: nothing happens.
        QTest::mouseClick(form->cmdDel, Qt::LeftButton);
        QCOMPARE(scratches.count(), 1);
        QCOMPARE(form->lstTorikesi->count(), 1);
    }

    // After cmdReturn, a new form over the same collection shows the scratch recorded by the old
    // one: race row 4 is R５.
    void scratchesOutliveTheDialog() {
        open({"9805175.lzh"});
        pick("9805175 - 東京", 4, "8");
        form->cmdAdd_Click();
        form->cmdReturn_Click();
        form = std::make_unique<frmTORIKESI>(nullptr, *dialogs, app->folder(), scratches);
        form->show();
        QCOMPARE(Lines(form->lstTorikesi), (QStringList{"9805175 - 東京\tR５\t8"}));
    }

    // With no default button, Enter presses only a button that has the focus.
    void enterPressesOnlyTheFocusedButton_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("recorded");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("stays");
        // Enter in a list or the text box does nothing. On cmdAdd it records the valid pick and
        // the form stays. On cmdYosou it leaves with Result true, and on cmdReturn it leaves with
        // Result false.
        QTest::newRow("meeting list") << "lstFile" << 0 << false << true;
        QTest::newRow("race list") << "lstRace" << 0 << false << true;
        QTest::newRow("horse number") << "txtUmaBan" << 0 << false << true;
        QTest::newRow("出走取消") << "cmdAdd" << 1 << false << true;
        QTest::newRow("予想実行") << "cmdYosou" << 0 << true << false;
        QTest::newRow("戻る") << "cmdReturn" << 0 << false << false;
    }
    void enterPressesOnlyTheFocusedButton() {
        QFETCH(QString, focus);
        QFETCH(int, recorded);
        QFETCH(bool, result);
        QFETCH(bool, stays);
        open({"9805175.lzh"});
        // Waits until the form is really active, or the Return key event may not reach the focused
        // widget.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        pick("9805175 - 東京", 2, "6");
        QWidget* target = form->findChild<QWidget*>(focus);
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(scratches.count(), recorded);
        QCOMPARE(form->Result, result);
        QCOMPARE(form->isVisible(), stays);
        // pick gives a valid, new entry, so no box is expected in any row.
        QVERIFY(dialogs->messages.empty());
    }

    void leavingSetsResult_data() {
        QTest::addColumn<bool>("fYosou");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("result");
        QTest::newRow("予想実行") << true << "cmdYosou" << true;
        QTest::newRow("戻る") << true << "cmdReturn" << false;
        // Esc and the close box leave just like 戻る, with Result false.
        QTest::newRow("Esc") << true << "esc" << false;
        QTest::newRow("close box") << true << "close" << false;
        // With fYosou false, cmdYosou is disabled, so clicking it neither leaves nor sets Result.
        QTest::newRow("予想実行 disabled") << false << "cmdYosou" << false;
    }
    void leavingSetsResult() {
        QFETCH(bool, fYosou);
        QFETCH(QString, how);
        QFETCH(bool, result);
        open({"9805175.lzh"}, fYosou);
        QCOMPARE(form->cmdYosou->isEnabled(), fYosou);
        if (how == "esc") QTest::keyClick(form.get(), Qt::Key_Escape);
        else if (how == "close") form->close();
        else QTest::mouseClick(form->findChild<QPushButton*>(how), Qt::LeftButton);
        QCOMPARE(form->Result, result);
        const bool stays = how == "cmdYosou" && !fYosou;   // a disabled button does nothing
        QCOMPARE(form->isVisible(), stays);
        // The form is still open only in the disabled case; adding a scratch must still work
        // there.
        if (!fYosou) {   // recording still works
            pick("9805175 - 東京", 0, "1");
            form->cmdAdd_Click();
            QCOMPARE(scratches.count(), 1);
        }
    }
};

QTEST_MAIN(tst_frmTORIKESI)
#include "tst_frmTORIKESI.moc"
