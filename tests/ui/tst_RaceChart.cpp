// The race chart and the coloured marks of the K pane, on a meeting the engine predicted
// from the sample data; and the results and chances beside the chart, from generated
// meetings imported into the folder's store.
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "MarkColours.h"
#include "RaceChart.h"
#include "RaceChartResults.h"
#include "backtest/output.h"
#include "frmZenk.h"
#include "gui_test_base.h"
#include "import/importer.h"
#include "predict/run.h"
#include "python.h"
#include "race_chart_support.h"
#include "results/meetingtable.h"
#include "store/sqlite.h"
#include "store/store.h"
#include <cmath>

using namespace zenk;
using namespace zenk::testing;

namespace {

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

// A race of eight runners whose past runs rank them by number, so that the prediction
// makes 1 its ◎ and 1-2 its first pair. With results, each finishes in the order of its
// number among those that run; `irregular` gives the 異常区分 of some (1 取消, 2 除外,
// 3 中止). The payouts: 単勝 450 yen and 馬連 1230 yen for whichever horses won.
QJsonObject Race(int no, bool results, std::map<int, int> irregular, int win, std::pair<int, int> quinella) {
    QJsonArray runners;
    int place = 0;
    for (int h = 1; h <= 8; ++h) {
        QJsonArray previous;
        for (int k = 1; k <= 3; ++k)
            previous.append(QJsonObject{
                {"place", "06"}, {"date", QStringLiteral("2025122%1").arg(k)}, {"kai", "5"}, {"nichi", QString::number(k)},
                {"race", QStringLiteral("%1").arg(no, 2, 10, QChar(u'0'))}, {"horse_no", h}, {"distance", "1800"},
                {"surface", "2"}, {"finish", (h + k) % 8 + 1}, {"irregular", 0},
                {"time", QStringLiteral("1%1").arg(530 + h * 3 + k)}, {"weight", 560}, {"track_bias", "0"}});
        const int irr = irregular.count(h) ? irregular[h] : 0;
        runners.append(QJsonObject{
            {"horse_no", h}, {"pedigree", QStringLiteral("2301%1%2").arg(no, 2, 10, QChar(u'0')).arg(h, 2, 10, QChar(u'0'))},
            {"name", QStringLiteral("ウマ%1%2").arg(no).arg(h)}, {"jockey", "01001"},
            {"finish", irr == 1 || irr == 2 || irr == 3 ? 0 : ++place}, {"irregular", irr},
            {"time", QStringLiteral("1%1").arg(530 + h)}, {"odds", QString::number(h * 2.5, 'f', 1)},
            {"popularity", h}, {"previous", previous}});
    }
    return QJsonObject{{"number", no}, {"distance", 1800}, {"surface", "2"}, {"results", results},
                       {"payouts", QJsonObject{{"win", QJsonArray{QJsonArray{win, 450}}},
                                               {"quinella", QJsonArray{QJsonArray{quinella.first, quinella.second, 1230}}}}},
                       {"runners", runners}};
}

// Two meetings of 3 January 2026 imported into the folder's store and predicted: 中山
// (2601036) with results for races 1 (5 取消, 8 中止; ◎ and its pair win) and 2 (◎ 除外:
// refunded), none for race 3; 東京 (2601035) without any results.
void ImportAndPredict(const AppFolderFixture& app) {
    CopySampleTables(app);
    const QJsonObject nakayama{{"date", "20260103"}, {"place", "06"},
                               {"races", QJsonArray{Race(1, true, {{5, 1}, {8, 3}}, 1, {1, 2}),
                                                    Race(2, true, {{1, 2}}, 2, {2, 3}), Race(3, false, {}, 1, {1, 2})}}};
    const QJsonObject tokyo{{"date", "20260103"}, {"place", "05"}, {"races", QJsonArray{Race(1, false, {}, 1, {1, 2})}}};
    const QJsonObject description{
        {"meetings", QJsonArray{nakayama, tokyo}},
        {"jockeys", QJsonArray{QJsonObject{{"code", "01001"}, {"name", "ヤマダタロウ"}, {"short", "ヤマダ"}}}}};
    QTemporaryDir files;
    QVERIFY(files.isValid());
    QFile json(files.filePath(QStringLiteral("meetings.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(description).toJson());
    json.close();
    const QString out = files.filePath(QStringLiteral("jrdb"));
    QProcess gen;
    gen.start(QStringLiteral(ZENK_PYTHON), {QStringLiteral(ZENK_JRDBGEN), json.fileName(), QStringLiteral("--out"), out});
    QVERIFY(gen.waitForFinished(60000));
    QVERIFY2(gen.exitCode() == 0, gen.readAllStandardError().constData());
    std::vector<std::string> paths;
    for (const QString& name : QDir(out).entryList(QDir::Files, QDir::Name))
        paths.push_back(QDir(out).filePath(name).toStdString());
    jrdb::ImportListener quiet;
    QVERIFY(jrdb::ImportJrdb(AppFolder(app.folder()), paths, {}, quiet).errors.empty());
    for (const char16_t* key : {u"2601036", u"2601035"}) {
        RunState state;
        SilentHost host;
        RunOptions options;
        options.seed = 3;
        QCOMPARE(RunPrediction(state, app.path().toStdString(), key, host, {}, options).outcome, RunOutcome::Done);
    }
}

// Sixty generated days (2025-01-04 on, three meetings a day) imported into the folder's
// store, with the reports of two of its meetings: 2502016 (1 February at 中山: 2025-01's races
// only, too few for a fit) and 2507277 (27 July at 中京: fitted on the races before July).
void ImportSyntheticDays(const AppFolderFixture& app) {
    CopySampleTables(app);
    QTemporaryDir packs;
    QVERIFY(packs.isValid());
    GenerateSyntheticDays(packs.path(), 60, 7);
    if (QTest::currentTestFailed()) return;
    std::vector<std::string> paths;
    for (const QString& name : QDir(packs.path()).entryList(QDir::Files, QDir::Name))
        paths.push_back(QDir(packs.path()).filePath(name).toStdString());
    jrdb::ImportListener quiet;
    QVERIFY(jrdb::ImportJrdb(AppFolder(app.folder()), paths, {}, quiet).errors.empty());
    for (const char16_t* key : {u"2502016", u"2507277"}) {
        RunState state;
        SilentHost host;
        QCOMPARE(RunPrediction(state, app.path().toStdString(), key, host, {}, {}).outcome, RunOutcome::Done);
    }
}

int PixelsOf(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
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
    void resultsStandBesideTheMarks();
    void storeThatCannotBeReadShowsNoResults();
    void chancesStandBesideTheRunners();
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

// The store holds the results of 2601036: places beside the marks, the winner's row
// highlighted, and what ◎ and the pairs paid; a race without results says so, and a
// meeting without any is drawn exactly as without a store.
void tst_RaceChart::resultsStandBesideTheMarks() {
    QVERIFY_PYTHON();
    AppFolderFixture app;
    ImportAndPredict(app);
    if (QTest::currentTestFailed()) return;
    RecordingDialogs d;
    Window w(app, d);
    QCOMPARE(w.form.lstFiles->item(0)->text(), QStringLiteral("2601036 - 中山"));
    const QString k = w.form.txtK->toPlainText();

    struct Case {
        int race;
        std::map<int, QString> places;   // horse -> place shown
        int winner;
        QString resultLine, pickOutcome, pairOutcome;
        bool hit;
    };
    const std::vector<Case> cases{
        {1, {{1, "1着"}, {2, "2着"}, {3, "3着"}, {4, "4着"}, {5, "取消"}, {7, "6着"}, {8, "中止"}}, 1,
         "成績  1着 1  2着 2  3着 3", "的中 450円", "的中 1,230円", true},
        {2, {{1, "除外"}, {2, "1着"}, {3, "2着"}, {8, "7着"}}, 2, "成績  1着 2  2着 3  3着 4", "返還 100円",
         "返還 100円", false},
        {3, {{1, ""}, {2, ""}}, 0, "成績なし", "", "", false},
    };
    for (const Case& c : cases) {
        const ChartRace* race = ShowMeeting(w.form, 0, c.race);
        QVERIFY(race);
        QVERIFY(race->hasResults);
        QCOMPARE(race->resultLine, c.resultLine);
        // The picks are the prediction's: ◎ 1 and the pair 1-2 first.
        QVERIFY(!race->win.empty() && !race->pairs.empty());
        QCOMPARE(race->win.front().label, QStringLiteral("1"));
        QCOMPARE(race->pairs.front().label, QStringLiteral("1-2"));
        QCOMPARE(race->win.front().outcome, c.pickOutcome);
        QCOMPARE(race->pairs.front().outcome, c.pairOutcome);
        QCOMPARE(race->win.front().hit, c.hit);
        QCOMPARE(race->pairs.front().hit, c.hit);
        for (size_t i = 1; i < race->win.size(); ++i) QVERIFY(race->win[i].outcome.isEmpty());

        RaceChartCanvas* canvas = w.form.raceChart->chart->canvas;
        const QImage image = canvas->grab().toImage();
        for (int i = 0; i < int(race->runners.size()); ++i) {
            const ChartRunner& r = race->runners[size_t(i)];
            if (c.places.count(r.horse)) QCOMPARE(r.finish, c.places.at(r.horse));
            QCOMPARE(r.winner, r.horse == c.winner);
            const QRect row = canvas->rowRect(i);
            QVERIFY(!row.isEmpty());
            const int highlighted = PixelsOf(image, row, RaceChartCanvas::kWinnerRow);
            QVERIFY2(r.winner ? highlighted > row.width() : highlighted == 0,
                     qPrintable(QStringLiteral("race %1 horse %2: %3 highlighted pixels").arg(c.race).arg(r.horse).arg(highlighted)));
        }
        if (c.race == 1 && qEnvironmentVariableIsSet("ZENK_RESULTS_SHOT")) image.save(qEnvironmentVariable("ZENK_RESULTS_SHOT"));
    }
    // The K report stays as it was printed.
    QCOMPARE(w.form.txtK->toPlainText(), k);

    // 2601035 is in the store without results: the chart is the reports' alone.
    QCOMPARE(w.form.lstFiles->item(1)->text(), QStringLiteral("2601035 - 東京"));
    const ChartRace* race = ShowMeeting(w.form, 1, 1);
    QVERIFY(race);
    QVERIFY(!race->hasResults);
    QVERIFY(race->resultLine.isEmpty());
    for (const ChartRunner& r : race->runners) QVERIFY(r.finish.isEmpty() && !r.winner);
    for (const ChartPick& p : race->win) QVERIFY(p.outcome.isEmpty());
    const QImage shown = w.form.raceChart->chart->canvas->grab().toImage();
    ReportReadResult read = ReadReports(*w.form.SelectedMeeting());
    QVERIFY(read.ok());
    QVERIFY(w.form.raceChart->chart->chances());
    const ChartChances chances = *w.form.raceChart->chart->chances();
    w.form.raceChart->chart->setMeeting(read.meeting);
    w.form.raceChart->chart->setChances(&chances);
    QCOMPARE(w.form.raceChart->chart->canvas->grab().toImage(), shown);

    // The results of 2601036 without its race card in the store (SED and HJC imported, BAC
    // and KYI not; the reports came from elsewhere): the results as before, and no chances,
    // saying why.
    Connection(AppFolder(app.folder()).storePath())
        .exec("DELETE FROM entries WHERE race_key IN (SELECT race_key FROM races WHERE date = '20260103' "
              "AND place = '06'); DELETE FROM races WHERE date = '20260103' AND place = '06';");
    race = ShowMeeting(w.form, 0, 1);
    QVERIFY(race);
    QCOMPARE(race->resultLine, cases[0].resultLine);
    QCOMPARE(race->win.front().outcome, cases[0].pickOutcome);
    QCOMPARE(w.form.raceChart->chart->chances()->line,
             QStringLiteral("補正: 出馬表 (BAC・KYI) が取り込まれていないため予想できません"));
    for (const ChartRunner& r : race->runners) QVERIFY(!r.blend && !r.expectedReturn);
    QVERIFY(d.messages.empty());
}

// A store the window cannot read now, or at all, gives a chart without results that says
// why under each race, and no message box; one in the middle of an import's write still
// gives the results committed.
void tst_RaceChart::storeThatCannotBeReadShowsNoResults() {
    QVERIFY_PYTHON();
    AppFolderFixture app;
    ImportAndPredict(app);
    if (QTest::currentTestFailed()) return;
    const std::string db = AppFolder(app.folder()).storePath();
    RecordingDialogs d;
    Window w(app, d);
    // The chances worked out and kept first: below, they are only read.
    QVERIFY(ShowMeeting(w.form, 0, 1));
    {
        // An import holding the write lock with a file's records half written.
        Connection writer(db);
        writer.exec("BEGIN IMMEDIATE; DELETE FROM payouts; DELETE FROM results;");
        const ChartRace* race = ShowMeeting(w.form, 0, 1);
        QVERIFY(race && race->hasResults);
        QCOMPARE(race->win.front().outcome, QStringLiteral("的中 450円"));
        writer.rollback();
    }
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* says;   // in the line under the race: why there are no results; null: no line
    };
    const std::vector<Case> cases{
        {"made by a newer zenk", [&] { Connection(db).exec("PRAGMA user_version = 99"); }, "新しい形式です"},
        {"not a database",
         [&] {
             for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(QString::fromStdString(db + suffix));
             QFile f(QString::fromStdString(db));
             QVERIFY(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         },
         "ファイルが壊れています"},
        {"gone", [&] { QVERIFY(QFile::remove(QString::fromStdString(db))); }, nullptr},
    };
    for (const Case& c : cases) {
        c.spoil();
        const ChartRace* race = ShowMeeting(w.form, 0, 1);
        QVERIFY2(race, c.what);
        QVERIFY2(!race->hasResults, c.what);
        if (c.says) {
            QVERIFY2(race->resultLine.startsWith(QStringLiteral("成績を読めません: ")), qPrintable(race->resultLine));
            QVERIFY2(race->resultLine.contains(QString::fromUtf8(c.says)), qPrintable(race->resultLine));
            QVERIFY2(race->resultLine.contains(QString::fromStdString(db)), qPrintable(race->resultLine));
        } else {
            QVERIFY2(race->resultLine.isEmpty(), c.what);
        }
        QVERIFY2(race->win.front().outcome.isEmpty(), c.what);
        QVERIFY2(d.messages.empty(), c.what);
    }
    // Reading never makes a store.
    QVERIFY(!QFile::exists(QString::fromStdString(db)));
}

// Each runner's 補正勝率 and 期待値 are the blend of its model and market chances by its
// month's fit, and the race's best expected return of 100 or more is marked 妙味. A month
// with too few races before it has empty columns and says how many it needs.
void tst_RaceChart::chancesStandBesideTheRunners() {
    QVERIFY_PYTHON();
    AppFolderFixture app;
    ImportSyntheticDays(app);
    if (QTest::currentTestFailed()) return;
    RecordingDialogs d;
    Window w(app, d);
    RaceChartPane* pane = w.form.raceChart;

    // Worked out off the window's thread: meanwhile the chart says so.
    w.form.lstFiles->setCurrentRow(RowOf(w.form, QStringLiteral("2507277")));
    pane->setShown(true);
    QVERIFY(pane->chart->chartRace());
    QCOMPARE(pane->chart->chartRace()->chancesLine, ChancesPendingLine());
    pane->waitForChances();

    // The engine's chances of the same meeting (read from what the chart's run kept).
    Store store(AppFolder(app.folder()).storePath());
    const std::optional<MeetingId> july = results::FindStoredMeeting(store, "2507277");
    QVERIFY(july);
    const backtest::MeetingChances engine = backtest::ChancesOf(app.folder(), store, *july, {});
    QVERIFY(engine.error.empty());
    QVERIFY(engine.fit.fit);
    const backtest::BlendFit& fit = *engine.fit.fit;
    int values = 0;
    for (const backtest::RaceChances& race : engine.races) {
        const ChartRace* chart = pane->chart->showRace(race.race) ? pane->chart->chartRace() : nullptr;
        QVERIFY(chart);
        QVERIFY(chart->hasChances);
        QCOMPARE(chart->chancesLine, QString::fromStdString(backtest::FitText(engine.fit)));
        QVERIFY(chart->chancesLine.startsWith(QStringLiteral("補正: 2025-07 の当てはめ")));
        // The blend worked out here from the model, the odds and the fit's α and β.
        double sum = 0, inverse = 0;
        for (const backtest::RunnerChance& r : race.runners)
            if (r.odds) inverse += 1 / *r.odds;
        std::map<int, double> weight;
        for (const backtest::RunnerChance& r : race.runners)
            if (r.odds && race.status == backtest::RaceStatus::Predicted)
                sum += weight[r.horse] = std::exp(fit.alpha * std::log(std::max(r.model, backtest::kModelFloor)) +
                                                  fit.beta * std::log((1 / *r.odds) / inverse));
        int best = 0;
        double bestReturn = 0;
        for (const backtest::RunnerChance& r : race.runners)
            if (weight.count(r.horse) && 100 * weight[r.horse] / sum * *r.odds > bestReturn)
                best = r.horse, bestReturn = 100 * weight[r.horse] / sum * *r.odds;
        if (bestReturn < 100) best = 0;
        values += best != 0;
        const QImage image = pane->chart->canvas->grab().toImage();
        const QRect columns = pane->chart->canvas->chanceColumns();
        QVERIFY(!columns.isEmpty());
        if (best && qEnvironmentVariableIsSet("ZENK_CHANCES_SHOT")) image.save(qEnvironmentVariable("ZENK_CHANCES_SHOT"));
        QCOMPARE(int(chart->runners.size()), int(race.runners.size()));
        for (int i = 0; i < int(chart->runners.size()); ++i) {
            const ChartRunner& r = chart->runners[size_t(i)];
            const QString what = QStringLiteral("race %1 horse %2").arg(race.race).arg(r.horse);
            if (!weight.count(r.horse)) {
                QVERIFY2(BlendText(r).isEmpty() && ExpectedReturnText(r).isEmpty() && !r.value, qPrintable(what));
                continue;
            }
            const backtest::RunnerChance& e = race.runners[size_t(i)];
            QCOMPARE(e.horse, r.horse);
            const double blend = weight[r.horse] / sum;
            QVERIFY2(std::abs(BlendText(r).chopped(1).toDouble() - 100 * blend) <= 0.05 + 1e-9,
                     qPrintable(what + u' ' + BlendText(r)));
            QVERIFY2(std::abs(ExpectedReturnText(r).toDouble() - 100 * blend * *e.odds) <= 0.05 + 1e-9,
                     qPrintable(what + u' ' + ExpectedReturnText(r)));
            QCOMPARE(BlendText(r), QString::number(*e.blend * 100, 'f', 1) + u'%');
            QCOMPARE(ExpectedReturnText(r), QString::number(*e.expectedReturn, 'f', 1));
            QCOMPARE(r.value, r.horse == best);
            // 妙味 drawn in its colour in the value pick's row alone.
            const int marked = PixelsOf(image, pane->chart->canvas->rowRect(i) & columns, RaceChartCanvas::kValueMark);
            QVERIFY2(r.value ? marked > 4 : marked == 0, qPrintable(what + QStringLiteral(": %1").arg(marked)));
        }
    }
    QVERIFY(values > 0);

    // February: fitted on January's races alone, too few; the columns are there, empty.
    const std::optional<MeetingId> february = results::FindStoredMeeting(store, "2502016");
    QVERIFY(february);
    const backtest::MeetingChances none = backtest::ChancesOf(app.folder(), store, *february, {});
    QVERIFY(!none.fit.fit);
    QVERIFY(none.fit.races > 100 && none.fit.races < backtest::kMinFitRaces);
    const ChartRace* race = ShowMeeting(w.form, RowOf(w.form, QStringLiteral("2502016")), 1);
    QVERIFY(race);
    QVERIFY(race->hasChances);
    QCOMPARE(race->chancesLine,
             QStringLiteral("補正: なし (2025-02 より前の結果とオッズのあるレース %1、必要 500)").arg(none.fit.races));
    for (const ChartRunner& r : race->runners) QVERIFY(BlendText(r).isEmpty() && ExpectedReturnText(r).isEmpty() && !r.value);
    pane->chart->canvas->grab();
    QVERIFY(!pane->chart->canvas->chanceColumns().isEmpty());
    QVERIFY(d.messages.empty());
}

QTEST_MAIN(tst_RaceChart)
#include "tst_RaceChart.moc"
