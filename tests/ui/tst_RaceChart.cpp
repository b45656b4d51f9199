// The race chart and the coloured marks of the K pane, on a meeting the engine predicted
// from the sample data.
#include <QClipboard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "MarkColours.h"
#include "RaceChart.h"
#include "frmZenk.h"
#include "predict/run.h"
#include "gui_test_base.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

struct Window {
    Window(const AppFolderFixture& app, RecordingDialogs& dialogs)
        : form(ZenkOptions{app.path(), app.settingsFile(), &dialogs}) {
        form.Form_Load();
        form.lstFiles->setCurrentRow(0);
        form.resize(1000, 800);
        form.show();
    }
    frmZenk form;
};

// The K pane's lines of the race with this number: heading to the closing double rule.
QStringList RaceBlock(const QString& k, int raceNo) {
    const QStringList lines = k.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (RaceChartPane::HeadingRace(lines[i]) != raceNo) continue;
        QStringList block;
        for (int j = i; j < lines.size() && !lines[j].startsWith(u'='); ++j) block << lines[j];
        return block;
    }
    return {};
}

}  // namespace

class tst_RaceChart : public QObject {
    Q_OBJECT
private slots:
    void chartShowsTheKReportsValues();
    void keysListAndHeadingsChooseTheRace();
    void chartRendersOffscreen();
    void chartCoversThePaneBeneath();
    void legendNamesTheShapes();
    void marksInColourKeepThePlainText();
};

// Every number the chart draws for race 11 stands in the K report's block of race 11.
void tst_RaceChart::chartShowsTheKReportsValues() {
    AppFolderFixture app;
    PredictSample(app);
    RecordingDialogs d;
    Window w(app, d);
    w.form.raceChart->setShown(true);
    QVERIFY(w.form.raceChart->chart->showRace(11));
    const ChartRace* race = w.form.raceChart->chart->chartRace();
    QVERIFY(race);
    const QStringList block = RaceBlock(w.form.txtK->toPlainText(), 11);
    QVERIFY(!block.isEmpty());
    QStringList horseLines;
    for (const QString& line : block)
        if (line.size() > 6 && line[2] == u'(') horseLines << line;
    QCOMPARE(int(race->runners.size()), int(horseLines.size()));
    for (size_t i = 0; i < race->runners.size(); ++i) {
        const ChartRunner& r = race->runners[i];
        const QString& line = horseLines[int(i)];
        QCOMPARE(line.mid(3, 2).trimmed().toInt(), r.horse);
        QVERIFY2(line.contains(r.name) && line.contains(r.mark), qPrintable(line));
        QVERIFY2(line.endsWith(QStringLiteral(" Mn%1 Mx%2").arg(r.low, 3).arg(r.high, 3)), qPrintable(line));
        // The figures in the order printed.
        QString figures;
        for (size_t f = 0; f < 5; ++f)
            if (r.figures[f]) figures += QString::number(*r.figures[f]) + u' ';
        QString printed;
        for (QString word : line.left(line.size() - 12).split(u' ', Qt::SkipEmptyParts)) {
            if (word.startsWith(u'D')) word.remove(0, 1);   // a dirt run
            if (word.toInt() > 0 && !word.contains(u'.')) printed += word + u' ';
        }
        QVERIFY2(printed.endsWith(figures), qPrintable(line + QStringLiteral(" | ") + figures));
    }
    const QString summary = block.filter(QStringLiteral("単勝")).join(u'\n');
    for (const ChartPick& p : race->win)
        QVERIFY2(summary.contains(QStringLiteral("単勝 %1 (%2%)").arg(p.label, 2).arg(p.pct, 4, 'f', 1)),
                 qPrintable(summary));
    for (const ChartPick& p : race->pairs) {
        const QStringList ab = p.label.split(u'-');
        const QString pair = QStringLiteral("%1-%2").arg(ab[0], 2).arg(ab[1], 2);
        QVERIFY2(summary.contains(pair) && summary.contains(QStringLiteral("%1%)").arg(p.pct, 4, 'f', 1)),
                 qPrintable(summary + QStringLiteral(" | ") + p.label));
    }
    QVERIFY(race->title.startsWith(QStringLiteral("11Ｒ")));
}

void tst_RaceChart::keysListAndHeadingsChooseTheRace() {
    AppFolderFixture app;
    PredictSample(app);
    RecordingDialogs d;
    Window w(app, d);
    RaceChartPane* pane = w.form.raceChart;
    QVERIFY(!pane->chart->isVisible());
    pane->mnuRaceChart->trigger();
    QVERIFY(pane->chart->isVisible());
    QCOMPARE(pane->chart->geometry(), w.form.txtK->geometry());
    const int first = pane->chart->currentRace();
    QVERIFY(first > 0);
    QTest::keyClick(pane->chart, Qt::Key_Down);
    QVERIFY(pane->chart->currentRace() > first);
    QTest::keyClick(pane->chart, Qt::Key_Up);
    QCOMPARE(pane->chart->currentRace(), first);
    pane->chart->cboRace->setCurrentIndex(pane->chart->cboRace->count() - 1);
    QCOMPARE(pane->chart->currentRace(), 12);

    // A click on a race heading in the K pane opens the chart on that race.
    pane->mnuRaceChart->trigger();
    QVERIFY(!pane->chart->isVisible());
    QTextBlock block = w.form.txtK->document()->begin();
    while (block.isValid() && RaceChartPane::HeadingRace(block.text()) != 5) block = block.next();
    QVERIFY(block.isValid());
    QTextCursor cursor(block);
    w.form.txtK->setTextCursor(cursor);
    w.form.txtK->ensureCursorVisible();
    const QPoint at = w.form.txtK->cursorRect(cursor).center() + QPoint(4, 0);
    QTest::mouseClick(w.form.txtK->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(pane->chart->isVisible());
    QCOMPARE(pane->chart->currentRace(), 5);
    QVERIFY(pane->mnuRaceChart->isChecked());

    // The splitter moves the K pane: the chart follows.
    w.form.txtK->setGeometry(w.form.txtK->geometry().adjusted(0, 30, 0, 0));
    QCOMPARE(pane->chart->geometry(), w.form.txtK->geometry());
}

void tst_RaceChart::chartRendersOffscreen() {
    AppFolderFixture app;
    PredictSample(app);
    RecordingDialogs d;
    Window w(app, d);
    w.form.raceChart->setShown(true);
    QVERIFY(w.form.raceChart->chart->showRace(11));
    RaceChart* chart = w.form.raceChart->chart;
    chart->resize(760, 560);
    const QImage image = chart->canvas->grab().toImage();
    QVERIFY(!image.isNull());
    // Turf circles or dirt squares, the range bars and the win bars are all drawn.
    auto has = [&](QColor colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour) return true;
        return false;
    };
    QVERIFY(has(QColor(0x00, 0x72, 0xB2)));                                   // win bars
    QVERIFY(has(QColor(0xC8, 0xC8, 0xC8)));                                   // range bars
    QVERIFY(has(QColor(0x00, 0x9E, 0x73)) || has(QColor(0x8C, 0x51, 0x0A)));  // figure dots
    if (qEnvironmentVariableIsSet("ZENK_CHART_SHOT"))
        w.form.grab(QRect(chart->mapTo(&w.form, QPoint(0, 0)), chart->size())).save(qEnvironmentVariable("ZENK_CHART_SHOT"));
}

// Nothing of the K pane shows through the chart laid over it: not between the race picker
// and the title, nor anywhere else. The pane is painted in a colour the chart never uses,
// so that any of it that shows is found whatever text the pane holds there.
void tst_RaceChart::chartCoversThePaneBeneath() {
    AppFolderFixture app;
    PredictSample(app);
    RecordingDialogs d;
    Window w(app, d);
    const QColor paneColour(0xFF, 0x00, 0xFF);
    QPalette palette = w.form.txtK->palette();
    palette.setColor(QPalette::Base, paneColour);
    palette.setColor(QPalette::Text, paneColour);
    w.form.txtK->setPalette(palette);
    w.form.raceChart->setShown(true);
    RaceChart* chart = w.form.raceChart->chart;
    QVERIFY(chart->showRace(11));
    QCOMPARE(chart->geometry(), w.form.txtK->geometry());
    const QImage shot = w.form.grab(QRect(chart->mapTo(&w.form, QPoint(0, 0)), chart->size())).toImage();
    const int dpr = qRound(shot.devicePixelRatio());
    QList<int> rows;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == paneColour) {
                rows << y / dpr;
                break;
            }
    QVERIFY2(rows.isEmpty(), qPrintable(QStringLiteral("the pane shows at rows %1 (picker ends at %2)")
                                            .arg(QString::number(rows.value(0)))
                                            .arg(chart->cboRace->geometry().bottom())));
}

// The legend says what the circles, squares and bars of the rows stand for: drawn for a
// race with no figures at all, its shapes are the only ones in their colours.
void tst_RaceChart::legendNamesTheShapes() {
    ChartRace race;
    race.title = QStringLiteral("1Ｒ テスト");
    ChartRunner runner;
    runner.horse = 1;
    runner.name = QStringLiteral("テストホース");
    race.runners.push_back(runner);
    RaceChartCanvas canvas(nullptr);
    canvas.resize(760, 300);
    canvas.setRace(&race);
    const QImage image = canvas.grab().toImage();
    const QRect legend = canvas.legendRect();
    QVERIFY(!legend.isEmpty());
    QVERIFY(legend.right() < canvas.width());
    auto count = [&](auto match) {
        int n = 0;
        for (int y = legend.top(); y <= legend.bottom(); ++y)
            for (int x = legend.left(); x <= legend.right(); ++x) n += match(image.pixelColor(x, y));
        return n;
    };
    QVERIFY(count([](QColor c) { return c == QColor(0x00, 0x9E, 0x73); }) > 4);   // a turf circle
    QVERIFY(count([](QColor c) { return c == QColor(0x8C, 0x51, 0x0A); }) > 4);   // a dirt square
    QVERIFY(count([](QColor c) { return c == QColor(0xC8, 0xC8, 0xC8); }) > 4);   // a range bar
    QVERIFY(count([](QColor c) { return c.lightness() < 80; }) > 100);           // and its words
    // Below the legend no shape of a figure is drawn: the race has none.
    int dots = 0;
    for (int y = legend.bottom() + 1; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dots += image.pixelColor(x, y) == QColor(0x00, 0x9E, 0x73) || image.pixelColor(x, y) == QColor(0x8C, 0x51, 0x0A);
    QCOMPARE(dots, 0);
    if (qEnvironmentVariableIsSet("ZENK_LEGEND_SHOT")) image.save(qEnvironmentVariable("ZENK_LEGEND_SHOT"));
}

void tst_RaceChart::marksInColourKeepThePlainText() {
    AppFolderFixture app;
    PredictSample(app);
    RecordingDialogs d;
    {
        Window w(app, d);
        const QString before = w.form.txtK->toPlainText();
        QVERIFY(!w.form.mnuColourMarks->isChecked());
        w.form.mnuColourMarks->trigger();
        QVERIFY(w.form.txtK->colourMarks());
        QCOMPARE(w.form.txtK->toPlainText(), before);
        // The line of the favourite draws its ◎ in the mark's colour.
        QTextBlock block = w.form.txtK->document()->begin();
        while (block.isValid() && !block.text().contains(u'◎')) block = block.next();
        QVERIFY(block.isValid());
        bool coloured = false;
        for (const QTextLayout::FormatRange& f : block.layout()->formats())
            if (block.text().mid(f.start, f.length) == QStringLiteral("◎") &&
                f.format.foreground().color() == MarkColour(Mark::First))
                coloured = true;
        QVERIFY(coloured);
        // Only the mark column of a horse line is a mark: the same glyphs elsewhere are text.
        for (QTextBlock b = w.form.txtK->document()->begin(); b.isValid(); b = b.next())
            if (!ReadRunnerLine(b.text().toStdU16String())) QVERIFY(b.layout()->formats().isEmpty());
        QVERIFY(!MarkSpanOf(QStringLiteral("   単勝 ◎ 取消 × ○ ▲ △")));
        if (qEnvironmentVariableIsSet("ZENK_PANE_SHOT")) {
            w.form.txtK->verticalScrollBar()->setValue(0);
            w.form.txtK->grab().save(qEnvironmentVariable("ZENK_PANE_SHOT"));
        }
        // Copying gives the plain text.
        QTextCursor c(block);
        c.select(QTextCursor::LineUnderCursor);
        w.form.txtK->setTextCursor(c);
        w.form.txtK->setFocus();
        QApplication::setActiveWindow(&w.form);
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        w.form.mnuCopy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), block.text());
        QVERIFY(!QApplication::clipboard()->mimeData()->hasHtml());
        w.form.close();
    }
    // The choice is kept in the settings.
    Window again(app, d);
    QVERIFY(again.form.mnuColourMarks->isChecked());
    QVERIFY(again.form.txtK->colourMarks());
    again.form.mnuColourMarks->trigger();
    QVERIFY(!again.form.txtK->colourMarks());
    QTextBlock block = again.form.txtK->document()->begin();
    while (block.isValid() && !block.text().contains(u'◎')) block = block.next();
    QVERIFY(block.layout()->formats().isEmpty());
}

QTEST_MAIN(tst_RaceChart)
#include "tst_RaceChart.moc"
