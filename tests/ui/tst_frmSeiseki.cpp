// ﾌｧｲﾙ → 成績...: the backtest of generated meetings imported into a store, run from the
// dialog. Its totals are the engine's, its charts are drawn (the diagonal of the
// calibration among them), the exports land where the save dialog said, and what cannot be
// counted is refused with a message.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QMenuBar>
#include <QPdfWriter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>
#include <cmath>

#include "SeisekiCharts.h"
#include "backtest/output.h"
#include "folder/runlock.h"
#include "frmSeiseki.h"
#include "frmZenk.h"
#include "gui_test_base.h"
#include "import/importer.h"
#include "predict/runstate.h"
#include "python.h"
#include "results/meetingtable.h"
#include "results/raceresult.h"
#include "store/sqlite.h"
#include "store/store.h"
#include "widgets.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

// The synthetic days start on Saturday 2025-01-04: three meetings a day.
constexpr int kDays = 4;
const QDate kFirstDay(2025, 1, 4), kLastDay(2025, 1, 12);

// The backtest as zenk-cli backtest runs it, for the figures the dialog must show.
backtest::BacktestRun EngineBacktest(const AppFolderFixture& app, const backtest::Period& period, uint64_t seed) {
    Store store(AppFolder(app.folder()).storePath());
    backtest::BacktestOptions options;
    options.period = period;
    options.seed = seed;
    options.threads = 2;
    return backtest::RunBacktest(app.folder(), store, options,
                                 [&](const MeetingId& m) { return results::MeetingResults(store, m); });
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether a pixel within a pixel of `at` has the colour.
bool ColourNear(const QImage& image, QPoint at, const QColor& colour) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && image.pixelColor(p).rgb() == colour.rgb()) return true;
        }
    return false;
}

long PixelsLike(const QImage& image, const QColor& colour) {
    long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 30)
                ++n;
        }
    return n;
}

// Of points along the calibration's diagonal, how many show its colour.
int DiagonalPoints(const QImage& image, const QRect& area) {
    const QRectF outer = SeisekiChart::PlotArea(QRectF(area));
    const double side = std::min(outer.width(), outer.height());
    int found = 0;
    for (int i = 1; i < 20; ++i) {
        const double t = i / 20.0;
        const QPointF at(outer.left() + t * side, outer.top() + side - t * side);
        found += ColourNear(image, at.toPoint(), CalibrationChart::kDiagonalColour);
    }
    return found;
}

// The first `days` generated meeting days (seed 7) imported into the folder's store. The
// sixty days are made once, at build time (ZENK_JRDB_DAYS): generating them takes longer
// than a test should wait. The first N of them are what --synthetic-days N makes.
void ImportSyntheticDays(const AppFolderFixture& app, int days) {
    QVERIFY_PYTHON();
    const QDir generated(QStringLiteral(ZENK_JRDB_DAYS));
    QVERIFY2(generated.exists(QStringLiteral("BAC250104.txt")),
             "no generated days in " ZENK_JRDB_DAYS ": the build makes them (the target jrdb_days)");
    // The sample's tables, as a folder in use has them: the standard times of courses
    // that a few generated days cannot give come from them.
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        QVERIFY(QFile::copy(QStringLiteral(ZENK_SAMPLE "/") + QLatin1String(table), app.file(QLatin1String(table))));
    // Each file is one day's, named by its kind and the date (BAC250104.txt).
    const QStringList names = generated.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    QStringList dates;
    for (const QString& name : names) dates << name.mid(3, 6);
    dates.removeDuplicates();
    dates.sort();
    QVERIFY(dates.size() >= days);
    std::vector<std::string> files;
    for (const QString& name : names)
        if (name.mid(3, 6) <= dates[days - 1]) files.push_back(generated.filePath(name).toStdString());
    jrdb::ImportListener quiet;
    const jrdb::ImportSummary summary = jrdb::ImportJrdb(AppFolder(app.folder()), files, {}, quiet);
    QVERIFY(summary.errors.empty());
}

// The market's and the blend's cells against the engine's totals: each figure where the
// engine has one, "—" and no value where it has none.
void CheckChanceColumns(const frmSeiseki& form, const backtest::Totals& t) {
    struct Cell { int row, column; std::optional<double> value; QString text; };
    auto fixed = [](const std::optional<double>& v) { return v ? QString::number(*v, 'f', 4) : QString(); };
    auto pct = [](const std::optional<double>& v) { return v ? QString::number(*v * 100, 'f', 1) + u'%' : QString(); };
    auto yen = [](const std::optional<double>& v) { return v ? QString::number(*v, 'f', 1) + u'%' : QString(); };
    const std::vector<Cell> cells{
        {frmSeiseki::LogLoss, frmSeiseki::Market, t.marketLogLoss, fixed(t.marketLogLoss)},
        {frmSeiseki::LogLoss, frmSeiseki::Blend, t.blendLogLoss, fixed(t.blendLogLoss)},
        {frmSeiseki::Brier, frmSeiseki::Blend, t.blendBrier, fixed(t.blendBrier)},
        {frmSeiseki::Races, frmSeiseki::Blend, double(t.valueBets), QString::number(t.valueBets)},
        {frmSeiseki::WinRate, frmSeiseki::Blend, t.valueWinRate, pct(t.valueWinRate)},
        {frmSeiseki::WinReturn, frmSeiseki::Blend, t.valueReturn, yen(t.valueReturn)},
        {frmSeiseki::Brier, frmSeiseki::Market, std::nullopt, {}},
        {frmSeiseki::Top3Rate, frmSeiseki::Blend, std::nullopt, {}},
    };
    for (const Cell& c : cells) {
        QTableWidgetItem* item = form.tblTotals->item(c.row, c.column);
        const QString where = form.tblTotals->verticalHeaderItem(c.row)->text() + u' ' +
                              form.tblTotals->horizontalHeaderItem(c.column)->text();
        QVERIFY2(item->text() == (c.value ? c.text : QStringLiteral("—")), qPrintable(where + u' ' + item->text()));
        QCOMPARE(item->data(Qt::UserRole).isValid(), c.value.has_value());
        if (c.value) QCOMPARE(item->data(Qt::UserRole).toDouble(), *c.value);
    }
}

}  // namespace

class TestFrmSeiseki : public QObject {
    Q_OBJECT

private:
    AppFolderFixture app;

private slots:
    void initTestCase() { ImportSyntheticDays(app, kDays); }

    // The file menu opens the dialog; it starts on every stored meeting, every racecourse, seed 1.
    void menuOpensTheDialogOnTheWholeStore() {
        RecordingDialogs dialogs;
        frmZenk window({app.path(), app.settingsFile(), &dialogs});
        QAction* item = window.findChild<QAction*>(QStringLiteral("mnuFileSeiseki"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("成績(&R)..."));
        int mnemonics = 0;
        for (QAction* a : window.mnuFile->actions()) mnemonics += a->text().contains(QStringLiteral("(&R)"));
        QCOMPARE(mnemonics, 1);

        bool seen = false;
        dialogs.onModal = [&](QDialog* shown) {
            auto* form = dynamic_cast<frmSeiseki*>(shown);
            QVERIFY(form);
            seen = true;
            QCOMPARE(form->dtpFrom->date(), kFirstDay);
            QCOMPARE(form->dtpTo->date(), kLastDay);
            QCOMPARE(form->spnSeed->value(), 1);
            for (int code = 1; code <= 10; ++code) {
                QCheckBox* box = form->chkPlace[size_t(code - 1)];
                QCOMPARE(box->objectName(), QStringLiteral("chkPlace%1").arg(code, 2, 10, QLatin1Char('0')));
                QVERIFY(box->isChecked());
            }
            QCOMPARE(form->chkPlace[4]->text(), QStringLiteral("東京"));
            QVERIFY(!form->cmdExportTables->isEnabled());
        };
        item->trigger();
        QVERIFY(seen);
        QCOMPARE(dialogs.modals, QStringList{QStringLiteral("frmSeiseki")});
    }

    // The totals table and the charts hold what the engine's backtest counts, for the whole
    // store and for one racecourse on one day.
    void totalsAndChartsAreTheEngines_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("place");   // "" every racecourse
        QTest::addColumn<int>("seed");
        QTest::newRow("every meeting") << kFirstDay << kLastDay << QString() << 1;
        QTest::newRow("one day, one racecourse, seed 4") << QDate(2025, 1, 11) << QDate(2025, 1, 11) << QStringLiteral("07") << 4;
    }
    void totalsAndChartsAreTheEngines() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, place);
        QFETCH(int, seed);
        RecordingDialogs dialogs;
        frmSeiseki form(nullptr, dialogs, AppFolder(app.folder()));
        form.show();
        form.dtpFrom->setDate(from);
        form.dtpTo->setDate(to);
        form.spnSeed->setValue(seed);
        if (!place.isEmpty())
            for (QCheckBox* box : form.chkPlace) box->setChecked(box->objectName().endsWith(place));
        QTest::mouseClick(form.cmdRun, Qt::LeftButton);
        QVERIFY(dialogs.messages.empty());
        QVERIFY(form.lastRun());

        backtest::Period period{from.toString(QStringLiteral("yyyyMMdd")).toStdString(),
                                to.toString(QStringLiteral("yyyyMMdd")).toStdString(),
                                {}};
        if (!place.isEmpty()) period.places = {place.toStdString()};
        const backtest::BacktestRun engine = EngineBacktest(app, period, uint64_t(seed));
        QCOMPARE(engine.predictedNow, 0);   // the dialog kept what it predicted
        QVERIFY(engine.backtest.totals.races > 0);
        QCOMPARE(backtest::Json(form.lastRun()->backtest), backtest::Json(engine.backtest));

        const backtest::Totals& t = engine.backtest.totals;
        struct Figure { int row, column; double value; QString text; };
        auto pct = [](double f) { return QString::number(f * 100, 'f', 1) + u'%'; };
        const std::vector<Figure> figures{
            {frmSeiseki::Races, 0, double(t.races), QString::number(t.races)},
            {frmSeiseki::WinRate, 0, *t.pickWinRate, pct(*t.pickWinRate)},
            {frmSeiseki::WinRate, 1, *t.favouriteWinRate, pct(*t.favouriteWinRate)},
            {frmSeiseki::Top3Rate, 0, *t.pickTop3Rate, pct(*t.pickTop3Rate)},
            {frmSeiseki::PairRate, 0, *t.pairWinRate, pct(*t.pairWinRate)},
            {frmSeiseki::PairsRate, 0, *t.pairsWinRate, pct(*t.pairsWinRate)},
            {frmSeiseki::WinReturn, 0, *t.winReturn, QString::number(*t.winReturn, 'f', 1) + u'%'},
            {frmSeiseki::WinReturn, 1, *t.favouriteReturn, QString::number(*t.favouriteReturn, 'f', 1) + u'%'},
            {frmSeiseki::PairsReturn, 0, *t.pairsReturn, QString::number(*t.pairsReturn, 'f', 1) + u'%'},
            {frmSeiseki::Brier, 0, *t.brier, QString::number(*t.brier, 'f', 4)},
            {frmSeiseki::LogLoss, 0, *t.logLoss, QString::number(*t.logLoss, 'f', 4)},
        };
        for (const Figure& f : figures) {
            QTableWidgetItem* item = form.tblTotals->item(f.row, f.column);
            QCOMPARE(item->data(Qt::UserRole).toDouble(), f.value);
            QCOMPARE(item->text(), f.text);
        }
        QCOMPARE(form.tblTotals->item(frmSeiseki::Top3Rate, 1)->text(), QStringLiteral("—"));
        // Four days give no fit: the blend's figures and the value bets' rates are none, not 0.
        QVERIFY(t.marketLogLoss);
        QVERIFY(!t.blendLogLoss && !t.blendBrier && !t.valueWinRate && !t.valueReturn);
        CheckChanceColumns(form, t);
        QVERIFY(form.txtSummary->toPlainText().startsWith(QString::fromUtf8(backtest::Summary(engine)).left(10)));

        // The cumulative return ends on the totals' returns, one point a meeting day.
        const std::vector<ReturnPoint>& points = form.chtReturn->points();
        QVERIFY(!points.empty());
        QCOMPARE(points.front().date >= from && points.back().date <= to, true);
        QVERIFY(std::is_sorted(points.begin(), points.end(),
                               [](const ReturnPoint& a, const ReturnPoint& b) { return a.date < b.date; }));
        QCOMPARE(points.back().win, *t.winReturn);
        QCOMPARE(points.back().pairs, *t.pairsReturn);
        const QImage returns = form.chtReturn->grab().toImage();
        QVERIFY(!returns.isNull());
        QVERIFY(PixelsLike(returns, ReturnChart::kWinColour) > 10);
        QVERIFY(PixelsLike(returns, ReturnChart::kPairsColour) > 10);
        QVERIFY(PixelsLike(returns, ReturnChart::kEvenColour) > 10);

        const QImage calibration = form.chtCalibration->grab().toImage();
        QVERIFY(!calibration.isNull());
        QVERIFY(DiagonalPoints(calibration, calibration.rect()) >= 15);
        QVERIFY(PixelsLike(calibration, CalibrationChart::kPointColour) > 10);
    }

    // Each export is written where the save dialog said, in the engine's own columns; a
    // cancelled dialog writes nothing.
    void exportsGoWhereTheSaveDialogSays() {
        QTemporaryDir out;
        RecordingDialogs dialogs;
        frmSeiseki form(nullptr, dialogs, AppFolder(app.folder()));
        QVERIFY(form.Run());
        const backtest::Backtest& b = form.lastRun()->backtest;
        auto path = [&](const char* name) { return QDir(out.path()).filePath(QLatin1String(name)); };

        dialogs.saveAnswers = {{path("races.csv"), frmSeiseki::kCsvRaces},
                               {path("totals.csv"), frmSeiseki::kCsvTotals},
                               {path("all.json"), frmSeiseki::kJson},
                               {QString(), QString()}};
        for (int i = 0; i < 4; ++i) QTest::mouseClick(form.cmdExportTables, Qt::LeftButton);
        QCOMPARE(Read(path("races.csv")), QByteArray::fromStdString(backtest::Csv(b)));
        QVERIFY(Read(path("races.csv")).startsWith("\xEF\xBB\xBFkey,race,pick,pick_pct,pairs,first,"));
        QCOMPARE(Read(path("all.json")), QByteArray::fromStdString(backtest::Json(b)));
        QVERIFY(Read(path("totals.csv")).startsWith("\xEF\xBB\xBF"));
        const QStringList totals = QString::fromUtf8(Read(path("totals.csv")).mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(totals.size(), 1 + frmSeiseki::RowCount);
        QCOMPARE(totals[0], QStringLiteral("項目,予想（◎・W）,1番人気,市場,補正・妙味馬"));
        // No value bet paid in four days: its return is left empty, not 0.
        QCOMPARE(totals[1 + frmSeiseki::WinReturn],
                 QStringLiteral("単勝回収率,%1,%2,,").arg(form.tblTotals->item(frmSeiseki::WinReturn, 0)->text(),
                                                   form.tblTotals->item(frmSeiseki::WinReturn, 1)->text()));
        QCOMPARE(totals[1 + frmSeiseki::Top3Rate], QStringLiteral("3着内率,%1,,,").arg(form.tblTotals->item(frmSeiseki::Top3Rate, 0)->text()));
        QCOMPARE(totals[1 + frmSeiseki::LogLoss],
                 QStringLiteral("対数損失,%1,,%2,").arg(form.tblTotals->item(frmSeiseki::LogLoss, 0)->text(),
                                                   form.tblTotals->item(frmSeiseki::LogLoss, frmSeiseki::Market)->text()));

        dialogs.saveAnswers = {{path("return.png"), frmSeiseki::kPng}, {path("calibration.pdf"), frmSeiseki::kPdf},
                               {path("calibration.png"), QString()}};
        QTest::mouseClick(form.cmdExportReturn, Qt::LeftButton);
        QTest::mouseClick(form.cmdExportCalibration, Qt::LeftButton);
        QTest::mouseClick(form.cmdExportCalibration, Qt::LeftButton);
        QImage png(path("return.png"), "PNG");
        QCOMPARE(png.size(), QSize(960, 600));
        QVERIFY(PixelsLike(png, ReturnChart::kWinColour) > 10);
        const QImage calibration(path("calibration.png"), "PNG");
        QVERIFY(DiagonalPoints(calibration, calibration.rect()) >= 15);
        const QByteArray pdf = Read(path("calibration.pdf"));
        QVERIFY(pdf.startsWith("%PDF"));
        QVERIFY(pdf.size() > 1000);

        QCOMPARE(dialogs.saves.size(), size_t(7));
        QVERIFY(dialogs.saves[4].filters.contains(frmSeiseki::kPdf));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 6);
        QVERIFY(dialogs.messages.empty());
    }

    // 内訳 shows the engine's groups in place of the totals, and the tables export them.
    void breakdownReplacesTheTotalsAndExports() {
        QTemporaryDir out;
        RecordingDialogs dialogs;
        frmSeiseki form(nullptr, dialogs, AppFolder(app.folder()));
        QVERIFY(form.Run());
        const backtest::Backtest& b = form.lastRun()->backtest;
        QVERIFY(form.tblBreakdown->isHidden());
        form.cboBreakdown->setCurrentIndex(form.cboBreakdown->findText(QStringLiteral("芝・ダート")));
        QVERIFY(form.tblTotals->isHidden());
        QVERIFY(!form.tblBreakdown->isHidden());
        const std::vector<backtest::Group> groups = backtest::Breakdown(b.rows, backtest::BreakdownBy::Surface);
        QCOMPARE(form.tblBreakdown->rowCount(), int(groups.size()));
        long races = 0;
        for (int r = 0; r < form.tblBreakdown->rowCount(); ++r) {
            QCOMPARE(form.tblBreakdown->item(r, 0)->text(), QString::fromStdString(groups[size_t(r)].name));
            races += form.tblBreakdown->item(r, 1)->text().toLong();
        }
        QCOMPARE(races, b.totals.races);
        QCOMPARE(form.tblBreakdown->item(0, 0)->text(), QStringLiteral("芝"));

        auto path = [&](const char* name) { return QDir(out.path()).filePath(QLatin1String(name)); };
        dialogs.saveAnswers = {{path("groups.csv"), QString()}, {path("all.json"), frmSeiseki::kJson}};
        QTest::mouseClick(form.cmdExportTables, Qt::LeftButton);
        QTest::mouseClick(form.cmdExportTables, Qt::LeftButton);
        QCOMPARE(Read(path("groups.csv")), QByteArray::fromStdString(backtest::GroupsCsv(groups)));
        QCOMPARE(Read(path("all.json")), QByteArray::fromStdString(backtest::Json(b, backtest::BreakdownBy::Surface)));
        QVERIFY(dialogs.saves[0].filters.startsWith(frmSeiseki::kCsvBreakdown));

        form.cboBreakdown->setCurrentIndex(0);
        QVERIFY(!form.tblTotals->isHidden());
        QVERIFY(form.tblBreakdown->isHidden());
        QVERIFY(dialogs.messages.empty());
    }

    // Sixty days give fits from March on: the blend's log loss and Brier score, the value
    // bets' count, win rate and return are the engine's, and the calibration draws the
    // blend's points beside the model's.
    void blendBesideTheModel() {
        AppFolderFixture sixty;
        ImportSyntheticDays(sixty, 60);
        if (QTest::currentTestFailed()) return;
        RecordingDialogs dialogs;
        frmSeiseki form(nullptr, dialogs, AppFolder(sixty.folder()));
        form.show();
        form.dtpFrom->setDate(QDate(2025, 3, 1));
        QVERIFY(form.Run());
        QVERIFY(dialogs.messages.empty());
        const backtest::BacktestRun engine = EngineBacktest(sixty, {"20250301", form.dtpTo->date().toString(QStringLiteral("yyyyMMdd")).toStdString(), {}}, 1);
        QCOMPARE(engine.predictedNow, 0);
        const backtest::Totals& t = engine.backtest.totals;
        QVERIFY(t.blendLogLoss && t.blendBrier && t.marketLogLoss);
        QVERIFY(t.valueBets > 0 && t.valueWinRate && t.valueReturn);
        CheckChanceColumns(form, t);

        // The blend's buckets drawn in their colour: far more of it than the legend alone shows.
        QCOMPARE(form.chtCalibration->blendBuckets().size(), t.blendBuckets.size());
        for (size_t i = 0; i < t.blendBuckets.size(); ++i)
            QCOMPARE(form.chtCalibration->blendBuckets()[i].count, t.blendBuckets[i].count);
        const QImage drawn = form.chtCalibration->grab().toImage();
        if (qEnvironmentVariableIsSet("ZENK_CALIBRATION_SHOT")) drawn.save(qEnvironmentVariable("ZENK_CALIBRATION_SHOT"));
        CalibrationChart alone(nullptr);
        alone.resize(form.chtCalibration->size());
        alone.setBuckets(t.buckets);
        // Vermillion, over white or not: nothing else of the chart is as much redder than blue.
        auto vermillion = [](const QImage& image) {
            long n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y).red() - image.pixelColor(x, y).blue() > 80;
            return n;
        };
        const long blendPixels = vermillion(drawn), legendPixels = vermillion(alone.grab().toImage());
        QVERIFY2(legendPixels > 0 && blendPixels > legendPixels + 200,
                 qPrintable(QStringLiteral("%1 against %2").arg(blendPixels).arg(legendPixels)));
        QVERIFY(PixelsLike(drawn, CalibrationChart::kPointColour) > 10);
    }

    // Results without race cards (SED and HJC imported, BAC and KYI not): the period spans
    // them, and a run says that no race could be predicted and why, with no rate of 0.
    void resultsWithoutRaceCardsAreSaid() {
        AppFolderFixture bare;
        for (const QString& name : {QStringLiteral("zenk.db"), QStringLiteral("zenk.db-wal")})
            if (QFile::exists(app.file(name))) QVERIFY(QFile::copy(app.file(name), bare.file(name)));
        Connection(AppFolder(bare.folder()).storePath()).exec("DELETE FROM entries; DELETE FROM races;");
        RecordingDialogs dialogs;
        frmSeiseki form(nullptr, dialogs, AppFolder(bare.folder()));
        QCOMPARE(form.dtpFrom->date(), kFirstDay);
        QCOMPARE(form.dtpTo->date(), kLastDay);
        QVERIFY(form.Run());
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(form.lblStatus->text(),
                 QStringLiteral("予想できたレースがありません。") + Q(results::WithoutRaceCardsText(3 * kDays)));
        QCOMPARE(form.tblTotals->item(frmSeiseki::Races, 0)->text(), QStringLiteral("0"));
        for (int row : {frmSeiseki::WinRate, frmSeiseki::Top3Rate, frmSeiseki::PairRate, frmSeiseki::PairsRate,
                        frmSeiseki::WinReturn, frmSeiseki::Brier, frmSeiseki::LogLoss})
            for (int column : {0, 1}) {
                QVERIFY2(form.tblTotals->item(row, column)->text() == QStringLiteral("—"),
                         qPrintable(form.tblTotals->verticalHeaderItem(row)->text()));
                QVERIFY(!form.tblTotals->item(row, column)->data(Qt::UserRole).isValid());
            }
        QVERIFY(form.txtSummary->toPlainText().contains(QStringLiteral("\n◎ 勝率 -  3着内率 -\n")));
    }

    // What cannot be counted is said, and nothing is shown.
    void refusals_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("no racecourse") << "places" << QStringLiteral("競馬場を選んでください。");
        QTest::newRow("period reversed") << "period" << QStringLiteral("開始日が終了日より後になっています。");
        QTest::newRow("no store") << "store" << QStringLiteral("JRDBデータがまだ取り込まれていません。");
        QTest::newRow("folder busy") << "busy" << Q(FolderBusyText(AppFolder(app.folder()).path()));
    }
    void refusals() {
        QFETCH(QString, what);
        QFETCH(QString, message);
        AppFolderFixture empty;
        RecordingDialogs dialogs;
        const std::string folder = what == QLatin1String("store") ? empty.folder() : app.folder();
        frmSeiseki form(nullptr, dialogs, AppFolder(folder));
        if (what == QLatin1String("places"))
            for (QCheckBox* box : form.chkPlace) box->setChecked(false);
        if (what == QLatin1String("period")) form.dtpFrom->setDate(form.dtpTo->date().addDays(1));
        std::optional<RunLock> held;
        if (what == QLatin1String("busy")) held.emplace(folder, std::chrono::milliseconds(0));
        QVERIFY(!form.Run());
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QVERIFY2(dialogs.messages[0].text.startsWith(message), qPrintable(dialogs.messages[0].text));
        QVERIFY(!form.lastRun());
        QVERIFY(!form.cmdExportTables->isEnabled());
        QVERIFY(form.cmdRun->isEnabled());
        QVERIFY(!QFile::exists(empty.file(QStringLiteral("zenk.db"))));
    }
};

QTEST_MAIN(TestFrmSeiseki)
#include "tst_frmSeiseki.moc"
