// ﾌｧｲﾙ → 成績...: the backtest of a period and racecourses run from the window. It predicts
// the stored meetings that have results (or reads their kept predictions) as zenk-cli
// backtest does, under the folder's run lock, and shows the totals beside the market
// favourite's and the market's and blended chances' (with the value picks), the cumulative
// return day by day and the calibration of the win shares and of the blend.
// 内訳 shows the totals by racecourse, surface, distance band or class instead.
// The tables export as CSV (the race rows in the command line's columns), the charts as
// PNG or PDF.
#pragma once

#include <QDialog>
#include <array>
#include <optional>

#include "backtest/backtest.h"
#include "backtest/breakdown.h"
#include "folder/appfolder.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace zenk {

class CalibrationChart;
class Dialogs;
class ReturnChart;
class SeisekiChart;

class frmSeiseki : public QDialog {
public:
    frmSeiseki(QWidget* parent, Dialogs& dialogs, const AppFolder& folder);

    // 集計: runs the backtest of the period, racecourses and seed chosen, and shows it.
    // False when nothing was tallied (no store, the folder busy, nothing chosen, a fault).
    bool Run();
    // The tables to a file: the race rows as CSV, the totals table as CSV, or both as JSON.
    void ExportTables();
    // A chart to PNG or PDF.
    void ExportChart(const SeisekiChart& chart);

    // The rows of the totals table, top to bottom; column 0 the pick, column 1 the favourite.
    enum TotalsRow { Races, WinRate, Top3Rate, PairRate, PairsRate, WinReturn, PairsReturn, Brier, LogLoss, RowCount };
    // Beside them the market's chances (their log loss) and the blend's: its Brier score and
    // log loss, and its value picks as a win bet (races bet on, win rate, return). "—"
    // where the engine has no figure.
    enum TotalsColumn { Pick, Favourite, Market, Blend, ColumnCount };

    // The breakdown chosen in 内訳; none for なし.
    std::optional<backtest::BreakdownBy> breakdown() const;

    // The last backtest shown.
    const std::optional<backtest::BacktestRun>& lastRun() const { return run_; }

    QDateEdit* dtpFrom;
    QDateEdit* dtpTo;
    std::array<QCheckBox*, 10> chkPlace;   // codes 01..10
    QSpinBox* spnSeed;
    QPushButton* cmdRun;
    QLabel* lblStatus;
    QTableWidget* tblTotals;
    QComboBox* cboBreakdown;     // 内訳: なし, 競馬場, 芝・ダート, 距離, クラス
    QTableWidget* tblBreakdown;  // one row a group, shown instead of the totals
    QPlainTextEdit* txtSummary;
    ReturnChart* chtReturn;
    CalibrationChart* chtCalibration;
    QPushButton* cmdExportTables;
    QPushButton* cmdExportReturn;
    QPushButton* cmdExportCalibration;
    QPushButton* cmdClose;

    static const QString kCsvRaces;
    static const QString kCsvTotals;
    static const QString kCsvBreakdown;
    static const QString kJson;
    static const QString kPng;
    static const QString kPdf;

protected:
    void reject() override;   // not while the backtest runs

private:
    void setRunning(bool running);
    void showRun(const backtest::BacktestRun& run, const std::vector<MeetingId>& meetings);
    std::string totalsCsv() const;
    void showBreakdown();
    bool write(const QString& path, const std::string& bytes);

    Dialogs& dialogs_;
    AppFolder folder_;
    bool running_ = false;
    std::optional<backtest::BacktestRun> run_;
};

}  // namespace zenk
