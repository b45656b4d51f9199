/*
 * Adds three menu actions for the selected meeting: export to CSV or JSON, save the report pages
 * as PDF, and print preview. Each action first asks `selected_` for the meeting and does nothing
 * without one, and the menu enables the actions only while one is selected. `askSaveFile` and
 * `showPreview` start as the real Qt dialogs, but they are public members, so they can be replaced
 * before an action runs. `addTo` must run before the menu is first shown, because the enabling
 * lambda uses the three action pointers it sets.
 */
#include "ExportActions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <optional>

#include "ReportPages.h"
#include "dialogs.h"
#include "report/export.h"
#include "fonts.h"
#include "port.h"
#include "report/reportreader.h"
#include "text/text.h"
#include "widgets.h"

namespace zenk {

const QString ExportActions::kCsvRunners = QStringLiteral("CSV 馬ごと (*.csv)");
const QString ExportActions::kCsvRaces = QStringLiteral("CSV レースごと (*.csv)");
const QString ExportActions::kJson = QStringLiteral("JSON (*.json)");

ExportActions::ExportActions(QWidget* window, Dialogs& dialogs, std::function<const ZenkFile*()> selected,
                             std::function<Texts()> texts)
    : QObject(window), window_(window), dialogs_(dialogs), selected_(std::move(selected)),
      texts_(std::move(texts)) {
    setObjectName(QStringLiteral("exportActions"));
    askSaveFile = [](QWidget* parent, const QString& caption, const QString& suggested, const QString& filters,
                     QString* filter) {
        return QFileDialog::getSaveFileName(parent, caption, suggested, filters, filter);
    };
    showPreview = [](QPrintPreviewDialog& dialog) { dialog.exec(); };
}

void ExportActions::addTo(QMenu* menu) {
    // Creates a named action with the caption and connects its trigger to the given member
    // function. The action is returned so its pointer can be kept in a member.
    auto item = [&](const char* name, const QString& caption, void (ExportActions::*slot)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return action;
    };
    mnuExport = item("mnuExport", QStringLiteral("エクスポート(&E)..."), &ExportActions::exportMeeting);
    mnuSavePdf = item("mnuSavePdf", QStringLiteral("PDFに保存(&S)..."), &ExportActions::savePdf);
    mnuPreview = item("mnuPreview", QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ(&V)"), &ExportActions::preview);
    // The actions are enabled each time the menu opens, not when the selection changes, so they
    // always match the selection at that moment.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        const bool on = selected_() != nullptr;
        for (QAction* a : {mnuExport, mnuSavePdf, mnuPreview}) a->setEnabled(on);
    });
}

void ExportActions::exportMeeting() {
    const ZenkFile* entry = selected_();
    if (!entry) return;
    // Read before asking: a damaged report is named at once, and no file is made.
    ReportReadResult read = ReadReports(*entry);
    if (!read.ok()) {
        dialogs_.message(window_, Q(read.error), AppTitle(), QMessageBox::Warning);
        return;
    }
    // Starts as the per-runner CSV filter, so the dialog preselects it. `askSaveFile` then writes
    // back the filter the user picked.
    QString filter = kCsvRunners;
    const QString suggested = QDir::home().filePath(Q(entry->name) + QStringLiteral(".csv"));
    QString path = askSaveFile(window_, QStringLiteral("エクスポート"), suggested,
                               kCsvRunners + QStringLiteral(";;") + kCsvRaces + QStringLiteral(";;") + kJson, &filter);
    if (path.isEmpty()) return;
    // JSON is chosen by the JSON filter. When no filter comes back, the extension decides instead,
    // in any case: "a.JSON" gives JSON. Otherwise the per-race filter gives RacesCsv, and anything
    // else gives RunnersCsv.
    const bool json = filter == kJson || (filter.isEmpty() && path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive));
    // The writers take a list of meetings, so the one meeting that was read is wrapped in a
    // vector.
    const std::vector<ReportMeeting> meetings{read.meeting};
    const std::string bytes = json ? MeetingsJson(meetings) : filter == kCsvRaces ? RacesCsv(meetings)
                                                                                   : RunnersCsv(meetings);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves any existing
    // file as it was. A write shorter than the data counts as a failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
        !file.commit()) {
        dialogs_.message(window_, QStringLiteral("書き込めません: %1\n%2").arg(path, file.errorString()), AppTitle(),
                         QMessageBox::Warning);
    }
}

void ExportActions::savePdf() {
    const ZenkFile* entry = selected_();
    if (!entry) return;
    const Texts t = texts_();
    // When both texts are empty there is nothing to put on the pages, and the action returns
    // before the dialog opens.
    if (t.w.isEmpty() && t.k.isEmpty()) return;
    QString filter = QStringLiteral("PDF (*.pdf)");
    const QString suggested = QDir::home().filePath(Q(entry->name) + QStringLiteral(".pdf"));
    QString path = askSaveFile(window_, QStringLiteral("PDFに保存"), suggested, filter, &filter);
    if (path.isEmpty()) return;
    // The default printer's page when there is one, so that the PDF has the printed pages.
    std::optional<QPageLayout> layout;
    // Without a default printer, `layout` stays empty and a null pointer is passed on.
    if (QPrinterInfo info = QPrinterInfo::defaultPrinter(); !info.isNull())
        layout = QPrinter(info, QPrinter::HighResolution).pageLayout();
    QString error;
    if (!WriteReportsPdf(path, t.w, t.k, DefaultPaneFont(), ReportMarks(colourMarks()), error,
                         layout ? &*layout : nullptr))
        dialogs_.message(window_, error, AppTitle(), QMessageBox::Warning);
}

void ExportActions::preview() {
    if (!selected_()) return;
    const Texts t = texts_();
    if (t.w.isEmpty() && t.k.isEmpty()) return;
    // The default printer's page when there is one, so the preview shows what it prints.
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    QPrinter printer(QPrinter::HighResolution);
    if (!info.isNull()) printer.setPrinterName(info.printerName());
    QPrintPreviewDialog dialog(&printer, window_);
    dialog.setObjectName(QStringLiteral("printPreview"));
    dialog.setWindowTitle(QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ"));
    // `colourMarks` is read once, so every repaint the preview asks for uses the same setting. The
    // lambda captures `t` and `colour` by reference; they stay alive only until `showPreview`
    // returns.
    const bool colour = colourMarks();
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) {
        PaintReportPages(*p, t.w, t.k, DefaultPaneFont(), ReportMarks(colour));
    });
    showPreview(dialog);
}

}  // namespace zenk
