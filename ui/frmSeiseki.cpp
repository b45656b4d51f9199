/*
 * Runs a backtest over a chosen period, chosen courses and a seed, and shows totals or a
 * breakdown, a text summary and two charts, with exports of the tables and charts. The constructor
 * presets the period from the store's meetings. Run checks the input, takes the folder's RunLock,
 * and runs backtest::RunBacktest on a worker thread while a local event loop keeps the window
 * alive. showRun then stores the result in run_. The breakdown table, the exports and the export
 * buttons' enabled state all read run_. setRunning brackets the run so the dialog can neither
 * close nor start a second run meanwhile.
 */
#include "frmSeiseki.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <exception>
#include <map>
#include <memory>

#include "SeisekiCharts.h"
#include "backtest/output.h"
#include "base/racecourse.h"
#include "dialogs.h"
#include "jrdb/meetingfiles.h"
#include "predict/runstate.h"
#include "predict/workers.h"
#include "report/export.h"
#include "results/meetingtable.h"
#include "results/raceresult.h"
#include "store/store.h"
#include "text/sjis.h"
#include "widgets.h"

namespace zenk {

namespace {

// As long as zenk-cli backtest waits for a run of another program to end.
constexpr std::chrono::milliseconds kLockPatience{3000};

// A chart saved as a picture: this many pixels, and the same proportions on a PDF page.
constexpr int kChartWidth = 960, kChartHeight = 600;

// Dates become yyyyMMdd strings, which compare in date order.
const QString kDateFormat = QStringLiteral("yyyyMMdd");

QDate DateOf(const std::string& yyyymmdd) { return QDate::fromString(QString::fromStdString(yyyymmdd), kDateFormat); }

// e.g. 0.253 becomes "25.3%".
QString Percent(double fraction) { return QString::number(fraction * 100, 'f', 1) + u'%'; }
// One decimal and a percent sign, e.g. 83.456 becomes "83.5%".
QString Yen(double perHundred) { return QString::number(perHundred, 'f', 1) + u'%'; }

// What the worker thread hands back.
struct Outcome {
    // Stays empty when the worker caught an exception, which Run checks before showing anything.
    std::optional<backtest::BacktestRun> run;
    // The meetings in the period, in store order. showRun uses them to give the return chart's
    // points their dates.
    std::vector<MeetingId> meetings;
    size_t withoutCards = 0;   // meetings of the period with results but no race card
    // The exception's text when the backtest threw.
    QString error;
};

}  // namespace

// ExportTables and ExportChart compare the chosen filter with these strings to pick a format, so
// the strings offered and the strings compared must be the same.
const QString frmSeiseki::kCsvRaces = QStringLiteral("CSV レースごと (*.csv)");
const QString frmSeiseki::kCsvTotals = QStringLiteral("CSV 合計 (*.csv)");
const QString frmSeiseki::kCsvBreakdown = QStringLiteral("CSV 内訳 (*.csv)");
const QString frmSeiseki::kJson = QStringLiteral("JSON 合計とレース (*.json)");
const QString frmSeiseki::kPng = QStringLiteral("PNG 画像 (*.png)");
const QString frmSeiseki::kPdf = QStringLiteral("PDF (*.pdf)");

frmSeiseki::frmSeiseki(QWidget* parent, Dialogs& dialogs, const AppFolder& folder)
    : QDialog(parent), dialogs_(dialogs), folder_(folder) {
    setObjectName(QStringLiteral("frmSeiseki"));
    setWindowTitle(QStringLiteral("成績"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(980, 720);

    auto* choose = new QGroupBox(QStringLiteral("期間と競馬場"), this);
    auto* period = new QHBoxLayout;
    // Every date starts as today, until the stored meetings below replace it.
    auto dateEdit = [&](const char* name) {
        auto* e = new QDateEdit(choose);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        e->setCalendarPopup(true);
        e->setDate(QDate::currentDate());
        return e;
    };
    dtpFrom = dateEdit("dtpFrom");
    dtpTo = dateEdit("dtpTo");
    spnSeed = new QSpinBox(choose);
    spnSeed->setObjectName(QStringLiteral("spnSeed"));
    // Never negative, so Run's cast to uint64_t keeps the value.
    spnSeed->setRange(0, std::numeric_limits<int>::max());
    spnSeed->setValue(1);
    cmdRun = new QPushButton(QStringLiteral("集計(&S)"), choose);
    cmdRun->setObjectName(QStringLiteral("cmdRun"));
    cmdRun->setDefault(true);
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, choose);
        l->setBuddy(buddy);
        return l;
    };
    period->addWidget(label(QStringLiteral("開始(&F)"), dtpFrom));
    period->addWidget(dtpFrom);
    period->addWidget(label(QStringLiteral("終了(&T)"), dtpTo));
    period->addWidget(dtpTo);
    period->addSpacing(16);
    period->addWidget(label(QStringLiteral("シード(&D)"), spnSeed));
    period->addWidget(spnSeed);
    period->addStretch();
    period->addWidget(cmdRun);
    auto* places = new QHBoxLayout;
    // Course codes 1 to 10. Each box sits at index code-1 and is named with the two-digit code,
    // e.g. chkPlace05.
    for (int code = 1; code <= 10; ++code) {
        QCheckBox*& box = chkPlace[size_t(code - 1)];
        box = new QCheckBox(Q(PlaceName(code)), choose);
        box->setObjectName(QStringLiteral("chkPlace%1").arg(code, 2, 10, QLatin1Char('0')));
        box->setChecked(true);
        places->addWidget(box);
    }
    places->addStretch();
    auto* chooseLayout = new QVBoxLayout(choose);
    chooseLayout->addLayout(period);
    chooseLayout->addLayout(places);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    tblTotals = new QTableWidget(RowCount, ColumnCount, this);
    tblTotals->setObjectName(QStringLiteral("tblTotals"));
    tblTotals->setHorizontalHeaderLabels({QStringLiteral("予想（◎・W）"), QStringLiteral("1番人気"), QStringLiteral("市場"),
                                          QStringLiteral("補正・妙味馬")});
    tblTotals->horizontalHeaderItem(Market)->setToolTip(QStringLiteral("単勝オッズから見た勝率 (1/オッズの比)"));
    tblTotals->horizontalHeaderItem(Blend)->setToolTip(
        QStringLiteral("補正勝率 (予想と市場を過去のレースで合わせた勝率) の較正と、期待値の最も高い馬 (妙味馬) の単勝: "
                       "レース数は妙味馬を買ったレースの数"));
    tblTotals->setVerticalHeaderLabels({QStringLiteral("レース数"), QStringLiteral("単勝的中率"),
                                        QStringLiteral("3着内率"), QStringLiteral("馬連的中率（第1組）"),
                                        QStringLiteral("馬連的中率（6組のいずれか）"), QStringLiteral("単勝回収率"),
                                        QStringLiteral("馬連回収率（6組）"), QStringLiteral("ブライアスコア"),
                                        QStringLiteral("対数損失")});
    tblTotals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblTotals->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tblTotals->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblTotals->setMinimumWidth(480);
    // Every cell gets an item up front, so showRun and totalsCsv can call item(r, c) without a
    // null check.
    for (int r = 0; r < RowCount; ++r)
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tblTotals->setItem(r, c, item);
        }

    // なし carries no data, so breakdown() sees an invalid QVariant and reports no breakdown. The
    // other entries carry their BreakdownBy value as an int.
    cboBreakdown = new QComboBox(choose);
    cboBreakdown->setObjectName(QStringLiteral("cboBreakdown"));
    cboBreakdown->addItem(QStringLiteral("なし"));
    cboBreakdown->addItem(QStringLiteral("競馬場"), int(backtest::BreakdownBy::Course));
    cboBreakdown->addItem(QStringLiteral("芝・ダート"), int(backtest::BreakdownBy::Surface));
    cboBreakdown->addItem(QStringLiteral("距離"), int(backtest::BreakdownBy::Distance));
    cboBreakdown->addItem(QStringLiteral("クラス"), int(backtest::BreakdownBy::Class));
    // Each insert goes just before the last item, cmdRun. The row therefore ends with the 内訳
    // label, the combo box, 16 pixels of space and then cmdRun.
    period->insertWidget(period->count() - 1, label(QStringLiteral("内訳(&B)"), cboBreakdown));
    period->insertWidget(period->count() - 1, cboBreakdown);
    period->insertSpacing(period->count() - 1, 16);

    // Eleven columns, in the same order as the cells showBreakdown fills.
    tblBreakdown = new QTableWidget(0, 11, this);
    tblBreakdown->setObjectName(QStringLiteral("tblBreakdown"));
    tblBreakdown->setHorizontalHeaderLabels(
        {QStringLiteral("区分"), QStringLiteral("レース数"), QStringLiteral("単勝的中率"), QStringLiteral("3着内率"),
         QStringLiteral("馬連的中率（第1組）"), QStringLiteral("馬連的中率（6組）"), QStringLiteral("単勝回収率"),
         QStringLiteral("馬連回収率（6組）"), QStringLiteral("ブライアスコア"), QStringLiteral("1番人気 勝率"),
         QStringLiteral("1番人気 回収率")});
    tblBreakdown->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblBreakdown->verticalHeader()->hide();
    tblBreakdown->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblBreakdown->setMinimumWidth(380);
    // Hidden until a breakdown other than なし is chosen.
    tblBreakdown->hide();

    txtSummary = new QPlainTextEdit(this);
    txtSummary->setObjectName(QStringLiteral("txtSummary"));
    txtSummary->setReadOnly(true);
    txtSummary->setLineWrapMode(QPlainTextEdit::NoWrap);

    chtReturn = new ReturnChart(this);
    chtCalibration = new CalibrationChart(this);

    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, Enter goes to the default button, cmdRun, rather than to whichever
        // button has focus.
        b->setAutoDefault(false);
        return b;
    };
    cmdExportTables = button("cmdExportTables", QStringLiteral("表をCSVに保存(&C)..."));
    cmdExportReturn = button("cmdExportReturn", QStringLiteral("回収率グラフを保存(&R)..."));
    cmdExportCalibration = button("cmdExportCalibration", QStringLiteral("較正グラフを保存(&K)..."));
    cmdClose = button("cmdClose", QStringLiteral("閉じる"));

    auto* figures = new QHBoxLayout;
    figures->addWidget(tblTotals, 1);
    figures->addWidget(tblBreakdown, 1);
    figures->addWidget(txtSummary, 1);
    auto* charts = new QHBoxLayout;
    charts->addWidget(chtReturn, 3);
    charts->addWidget(chtCalibration, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdExportTables);
    buttons->addWidget(cmdExportReturn);
    buttons->addWidget(cmdExportCalibration);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(choose);
    layout->addWidget(lblStatus);
    layout->addLayout(figures, 2);
    layout->addLayout(charts, 3);
    layout->addLayout(buttons);

    connect(cmdRun, &QPushButton::clicked, this, [this] { Run(); });
    connect(cboBreakdown, &QComboBox::currentIndexChanged, this, [this] { showBreakdown(); });
    connect(cmdExportTables, &QPushButton::clicked, this, [this] { ExportTables(); });
    connect(cmdExportReturn, &QPushButton::clicked, this, [this] { ExportChart(*chtReturn); });
    connect(cmdExportCalibration, &QPushButton::clicked, this, [this] { ExportChart(*chtCalibration); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // run_ is still empty here, so the export buttons start disabled.
    setRunning(false);

    // The period starts as every stored meeting: the first and the last meeting day.
    if (QFile::exists(QString::fromStdString(folder_.storePath()))) {
        // Waits up to kLockPatience for another run on the folder. When the lock is not held, only
        // the status says so and both dates stay at today.
        RunLock lock = folder_.lock(kLockPatience);
        if (!lock.held()) {
            lblStatus->setText(Q(FolderBusyText(folder_.path())));
            return;
        }
        try {
            Store store(folder_.storePath());
            // The list is newest first, so back() is the earliest meeting and front() the latest.
            std::vector<MeetingId> meetings = store.meetings();   // newest first
            // Results without race cards set the period too: a run then says why they are not counted.
            if (meetings.empty()) meetings = store.resultDays();
            // When there are neither meetings nor result days, the dates stay at today.
            if (!meetings.empty()) {
                dtpFrom->setDate(DateOf(meetings.back().date));
                dtpTo->setDate(DateOf(meetings.front().date));
            }
        } catch (const std::exception& e) {
            // A store that cannot be read is reported in the status line, and the dialog stays
            // open.
            lblStatus->setText(QStringLiteral("JRDBデータを読めません: ") + QString::fromStdString(e.what()));
        }
    } else {
        lblStatus->setText(QStringLiteral("JRDBデータがまだ取り込まれていません。"));
    }
}

// Escape and 閉じる do nothing while a backtest runs.
void frmSeiseki::reject() {
    if (!running_) QDialog::reject();
}

// cmdExportTables is in the loop but is set again below with the others. All three export buttons
// need both no run in progress and a result in run_.
void frmSeiseki::setRunning(bool running) {
    running_ = running;
    for (QWidget* w : std::initializer_list<QWidget*>{dtpFrom, dtpTo, spnSeed, cmdRun, cmdClose, cmdExportTables})
        w->setEnabled(!running);
    for (QCheckBox* box : chkPlace) box->setEnabled(!running);
    cmdExportTables->setEnabled(!running && run_);
    cmdExportReturn->setEnabled(!running && run_);
    cmdExportCalibration->setEnabled(!running && run_);
}

// Returns true only when a run has been shown. Every check that fails tells the user and returns
// false before the lock is taken.
bool frmSeiseki::Run() {
    if (running_) return false;
    backtest::BacktestOptions options;
    options.period.from = dtpFrom->date().toString(kDateFormat).toStdString();
    options.period.to = dtpTo->date().toString(kDateFormat).toStdString();
    options.seed = uint64_t(spnSeed->value());
    // One thread per usable processor, capped at 256.
    options.threads = int(std::min<size_t>(UsableProcessors(), 256));
    // Ticked boxes become two-digit codes, e.g. boxes 1 and 5 give "01" and "05".
    for (int code = 1; code <= 10; ++code)
        if (chkPlace[size_t(code - 1)]->isChecked())
            options.period.places.push_back(QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0')).toStdString());
    if (options.period.places.empty()) {
        dialogs_.message(this, QStringLiteral("競馬場を選んでください。"), AppTitle(), QMessageBox::Information);
        return false;
    }
    // The strings compare as dates.
    if (options.period.from > options.period.to) {
        dialogs_.message(this, QStringLiteral("開始日が終了日より後になっています。"), AppTitle(), QMessageBox::Information);
        return false;
    }
    // Opening the store would make an empty one: without an import there is nothing to count.
    if (!QFile::exists(QString::fromStdString(folder_.storePath()))) {
        dialogs_.message(this, QStringLiteral("JRDBデータがまだ取り込まれていません。\n"
                                              "ﾌｧｲﾙ → JRDBデータの取り込み で結果を取り込んでから集計してください。"),
                         AppTitle(), QMessageBox::Information);
        return false;
    }
    // Held as zenk-cli backtest holds it: no import or prediction changes the store meanwhile.
    RunLock lock = folder_.lock(kLockPatience);
    // The lock is held until Run returns, covering the whole worker run.
    if (!lock.held()) {
        dialogs_.message(this, Q(FolderBusyText(folder_.path())), AppTitle(), QMessageBox::Warning);
        return false;
    }

    // The backtest runs on a thread of its own while the dialog stays responsive.
    setRunning(true);
    // The status text is replaced by showRun or by the failure message below.
    lblStatus->setText(QStringLiteral("集計しています…"));
    Outcome outcome;
    // The worker gets the paths and options by value. outcome is shared by reference and lives
    // until after wait.
    const std::string appFolder = folder_.path();
    const std::string storePath = folder_.storePath();
    std::unique_ptr<QThread> worker(QThread::create([&outcome, appFolder, storePath, options] {
        try {
            Store store(storePath);
            // The worker opens its own Store.
            for (const MeetingId& m : store.meetings())
                if (options.period.contains(m)) outcome.meetings.push_back(m);
            for (const MeetingId& m : results::ResultDaysWithoutRaceCards(store))
                outcome.withoutCards += options.period.contains(m);
            outcome.run = backtest::RunBacktest(appFolder, store, options);
        } catch (const std::exception& e) {
            outcome.error = QString::fromStdString(e.what());
        }
    }));
    // Keeps the window painting while the function waits, and quits when the thread finishes.
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // The thread has fully ended before outcome is read and the QThread is destroyed.
    worker->wait();
    setRunning(false);

    // An empty run is shown with the exception's text, if any.
    if (!outcome.run) {
        lblStatus->setText(QStringLiteral("集計できませんでした。"));
        dialogs_.message(this, QStringLiteral("集計できませんでした: ") + outcome.error, AppTitle(), QMessageBox::Warning);
        return false;
    }
    // showRun sets run_ and the status line, which the text about missing race cards below either
    // extends or replaces.
    showRun(*outcome.run, outcome.meetings);
    // Results that could not be predicted are said, never hidden behind figures of none.
    if (outcome.withoutCards) {
        const QString bare = Q(results::WithoutRaceCardsText(outcome.withoutCards));
        // When some races were counted, the note is appended to the status. When none were, it
        // replaces the status with a line that says no race could be predicted.
        lblStatus->setText(run_->backtest.totals.races ? lblStatus->text() + u' ' + bare
                                                       : QStringLiteral("予想できたレースがありません。") + bare);
    }
    // Meetings that could not be predicted are listed in one warning after the figures are shown.
    if (!run_->errors.empty()) {
        QStringList lines;
        for (const std::u16string& e : run_->errors) lines << Q(e);
        dialogs_.message(this, QStringLiteral("予想できなかった開催があります。\n\n") + lines.join(u'\n'), AppTitle(),
                         QMessageBox::Warning);
    }
    return true;
}

void frmSeiseki::showRun(const backtest::BacktestRun& run, const std::vector<MeetingId>& meetings) {
    run_ = run;
    const backtest::Totals& t = run.backtest.totals;
    // Each cell keeps its text and its number under Qt::UserRole. An absent value shows "—" and
    // stores an invalid QVariant, which totalsCsv exports as an empty cell.
    auto set = [&](TotalsRow row, int column, std::optional<double> value, const QString& text) {
        QTableWidgetItem* item = tblTotals->item(row, column);
        item->setText(value ? text : QStringLiteral("—"));
        item->setData(Qt::UserRole, value ? QVariant(*value) : QVariant());
    };
    set(Races, 0, double(t.races), QString::number(t.races));
    set(Races, 1, double(t.races), QString::number(t.races));
    // A rate of no race is none, not 0 %.
    auto percent = [](const std::optional<double>& v) { return v ? Percent(*v) : QString(); };
    set(WinRate, 0, t.pickWinRate, percent(t.pickWinRate));
    set(WinRate, 1, t.favouriteWinRate, percent(t.favouriteWinRate));
    set(Top3Rate, 0, t.pickTop3Rate, percent(t.pickTop3Rate));
    set(Top3Rate, 1, std::nullopt, {});
    set(PairRate, 0, t.pairWinRate, percent(t.pairWinRate));
    set(PairRate, 1, std::nullopt, {});
    set(PairsRate, 0, t.pairsWinRate, percent(t.pairsWinRate));
    set(PairsRate, 1, std::nullopt, {});
    // Without a payout record in the period there is no return to show, not a return of 0.
    set(WinReturn, 0, t.winReturn, Yen(t.winReturn.value_or(0)));
    set(WinReturn, 1, t.favouriteReturn, Yen(t.favouriteReturn.value_or(0)));
    set(PairsReturn, 0, t.pairsReturn, Yen(t.pairsReturn.value_or(0)));
    set(PairsReturn, 1, std::nullopt, {});
    // The market's and the blend's figures, each only where the engine has one: no odds, no
    // fit or no value bet leaves them out rather than 0.
    auto fixed = [](const std::optional<double>& v, int digits) { return v ? QString::number(*v, 'f', digits) : QString(); };
    set(Brier, 0, t.brier, fixed(t.brier, 4));
    set(Brier, 1, std::nullopt, {});
    set(LogLoss, 0, t.logLoss, fixed(t.logLoss, 4));
    set(LogLoss, 1, std::nullopt, {});
    // Every row's Market and Blend cells are first reset to "—", so figures from an earlier run
    // never remain. The few cells that have figures are filled next.
    for (int row = 0; row < RowCount; ++row) {
        set(TotalsRow(row), Market, std::nullopt, {});
        set(TotalsRow(row), Blend, std::nullopt, {});
    }
    set(LogLoss, Market, t.marketLogLoss, fixed(t.marketLogLoss, 4));
    set(LogLoss, Blend, t.blendLogLoss, fixed(t.blendLogLoss, 4));
    set(Brier, Blend, t.blendBrier, fixed(t.blendBrier, 4));
    set(Races, Blend, double(t.valueBets), QString::number(t.valueBets));
    set(WinRate, Blend, t.valueWinRate, t.valueWinRate ? Percent(*t.valueWinRate) : QString());
    set(WinReturn, Blend, t.valueReturn, t.valueReturn ? Yen(*t.valueReturn) : QString());

    // Summary returns UTF-8 bytes, decoded here for the text box.
    txtSummary->setPlainText(QString::fromUtf8(backtest::Summary(run)));
    // Maps each meeting's archive key to its date. Keys not found give an invalid QDate for that
    // chart point.
    std::map<std::string, std::string> dateOfKey;
    for (const MeetingId& m : meetings) dateOfKey[jrdb::ArchiveKey(m.date, m.place)] = m.date;
    chtReturn->setPoints(CumulativeReturns(run.backtest.rows, [&](const std::string& key) {
        auto it = dateOfKey.find(key);
        return it == dateOfKey.end() ? QDate() : DateOf(it->second);
    }));
    // The prediction's and the blend's calibration buckets are drawn together.
    chtCalibration->setBuckets(t.buckets, t.blendBuckets);
    // Refreshes the breakdown table for the new run when a breakdown is chosen.
    showBreakdown();
    // A run with no meetings says so instead of giving counts of zero.
    lblStatus->setText(run.meetings ? QStringLiteral("%1 開催、%2 レースを集計しました。").arg(run.meetings).arg(t.races)
                                    : QStringLiteral("この期間と競馬場には結果のある開催がありません。"));
    // Called again now that run_ is set, so the export buttons become enabled.
    setRunning(false);
}

// Reads the chosen breakdown from the combo box's item data. Returns nullopt for なし.
std::optional<backtest::BreakdownBy> frmSeiseki::breakdown() const {
    const QVariant v = cboBreakdown->currentData();
    return v.isValid() ? std::optional(backtest::BreakdownBy(v.toInt())) : std::nullopt;
}

// The groups of the breakdown chosen, in place of the totals; the totals for なし.
void frmSeiseki::showBreakdown() {
    const std::optional<backtest::BreakdownBy> by = breakdown();
    tblTotals->setVisible(!by);
    tblBreakdown->setVisible(by.has_value());
    // The rows are cleared first, so なし or a missing run leaves the table empty.
    tblBreakdown->setRowCount(0);
    if (!by || !run_) return;
    // The groups are recomputed from the run's rows each time the choice changes.
    const std::vector<backtest::Group> groups = backtest::Breakdown(run_->backtest.rows, *by);
    tblBreakdown->setRowCount(int(groups.size()));
    for (int r = 0; r < int(groups.size()); ++r) {
        const backtest::Totals& t = groups[size_t(r)].totals;
        const QString none = QStringLiteral("—");
        auto percent = [&](const std::optional<double>& v) { return v ? Percent(*v) : none; };
        // The cells follow the eleven column headings in order. A missing value shows "—".
        const QString cells[] = {QString::fromStdString(groups[size_t(r)].name),
                                 QString::number(t.races),
                                 percent(t.pickWinRate),
                                 percent(t.pickTop3Rate),
                                 percent(t.pairWinRate),
                                 percent(t.pairsWinRate),
                                 t.winReturn ? Yen(*t.winReturn) : none,
                                 t.pairsReturn ? Yen(*t.pairsReturn) : none,
                                 t.brier ? QString::number(*t.brier, 'f', 4) : none,
                                 percent(t.favouriteWinRate),
                                 t.favouriteReturn ? Yen(*t.favouriteReturn) : none};
        for (int c = 0; c < int(std::size(cells)); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The group name is aligned left and the figures right.
            item->setTextAlignment((c ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            tblBreakdown->setItem(r, c, item);
        }
    }
}

// Builds a CSV of the totals table, with CRLF line ends and each cell passed through CsvField.
std::string frmSeiseki::totalsCsv() const {
    // The table as it is shown: a heading row, then one row a figure.
    std::string out = "\xEF\xBB\xBF";
    auto row = [&](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i) out += ',';
            out += CsvField(cells[i].toStdString());
        }
        out += "\r\n";
    };
    QStringList heading{QStringLiteral("項目")};
    for (int c = 0; c < tblTotals->columnCount(); ++c) heading << tblTotals->horizontalHeaderItem(c)->text();
    row(heading);
    for (int r = 0; r < tblTotals->rowCount(); ++r) {
        QStringList cells{tblTotals->verticalHeaderItem(r)->text()};
        for (int c = 0; c < tblTotals->columnCount(); ++c) {
            // Cells with no value are exported empty rather than as "—".
            const QVariant v = tblTotals->item(r, c)->data(Qt::UserRole);
            cells << (v.isValid() ? tblTotals->item(r, c)->text() : QString());
        }
        row(cells);
    }
    return out;
}

// QSaveFile replaces the target only on commit, so a failed write leaves an existing file as it
// was. A failed open skips the write and the commit.
bool frmSeiseki::write(const QString& path, const std::string& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) &&
        file.commit())
        return true;
    dialogs_.message(this, QStringLiteral("書き込めません: %1\n%2").arg(path, file.errorString()), AppTitle(),
                     QMessageBox::Warning);
    return false;
}

void frmSeiseki::ExportTables() {
    if (!run_) return;
    // The filter starts as per-race CSV and becomes the breakdown CSV when a breakdown is shown.
    QString filter = kCsvRaces;
    const std::optional<backtest::BreakdownBy> by = breakdown();
    // With a breakdown shown, its groups are the table offered first.
    if (by) filter = kCsvBreakdown;
    const QString filters = (by ? kCsvBreakdown + QStringLiteral(";;") : QString()) + kCsvRaces + QStringLiteral(";;") +
                            kCsvTotals + QStringLiteral(";;") + kJson;
    const QString path = dialogs_.chooseSaveFile(this, QStringLiteral("表の保存"),
                                                 QDir::home().filePath(QStringLiteral("seiseki.csv")), filters, &filter);
    if (path.isEmpty()) return;
    // An empty filter means the file dialog reported none, and the extension decides instead, e.g.
    // "x.JSON" gives JSON.
    const bool json = filter == kJson || (filter.isEmpty() && path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive));
    // With no filter and a breakdown shown, the groups are written. Otherwise per-race CSV is the
    // fallback.
    if (json) write(path, backtest::Json(run_->backtest, by));
    else if (filter == kCsvTotals) write(path, totalsCsv());
    else if (by && (filter == kCsvBreakdown || filter.isEmpty()))
        write(path, backtest::GroupsCsv(backtest::Breakdown(run_->backtest.rows, *by)));
    else write(path, backtest::Csv(run_->backtest));
}

void frmSeiseki::ExportChart(const SeisekiChart& chart) {
    if (!run_) return;
    QString filter = kPng;
    // The suggested name is kaishu for the chart named chtReturn and kousei for any other.
    const QString name = chart.objectName() == QLatin1String("chtReturn") ? QStringLiteral("kaishu") : QStringLiteral("kousei");
    const QString path = dialogs_.chooseSaveFile(this, QStringLiteral("グラフの保存"), QDir::home().filePath(name + QStringLiteral(".png")),
                                                 kPng + QStringLiteral(";;") + kPdf, &filter);
    if (path.isEmpty()) return;
    const bool pdf = filter == kPdf || (filter.isEmpty() && path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive));
    // The same area is painted for PNG and PDF, so both keep the same proportions.
    const QRectF area(0, 0, kChartWidth, kChartHeight);
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && pdf) {
        // The PDF is written through the QSaveFile, so it too is replaced only on commit.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setTitle(windowTitle());
        writer.setCreator(AppTitle());
        QPainter p;
        ok = p.begin(&writer);
        if (ok) {
            // The picture's proportions, as large as the page allows.
            const double scale = std::min(writer.width() / area.width(), writer.height() / area.height());
            p.scale(scale, scale);
            chart.paint(p, area);
            ok = p.end();
        }
    } else if (ok) {
        // The image is filled white because a new QImage's pixels are not initialised.
        QImage image(kChartWidth, kChartHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        chart.paint(p, area);
        // Painting is finished before the image is saved.
        p.end();
        ok = image.save(&file, "PNG");
    }
    // Commits only when every earlier step worked. One message covers a failed open, paint or
    // save.
    if (!ok || !file.commit())
        dialogs_.message(this, QStringLiteral("書き込めません: %1\n%2").arg(path, file.errorString()), AppTitle(),
                         QMessageBox::Warning);
}

}  // namespace zenk
