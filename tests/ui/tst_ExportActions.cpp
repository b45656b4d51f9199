// The ﾌｧｲﾙ menu's export, PDF and preview items of the main window, on a meeting the
// engine predicted from the sample data.
#include <QPrintPreviewDialog>
#include <QProcess>

#include "ExportActions.h"
#include "frmZenk.h"
#include "report/export.h"
#include "predict/run.h"
#include "gui_test_base.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

// Loads the main window on the fixture's folder, then swaps the save-file prompt for a recorder.
// Each call appends the suggested name and the filter list to offered, sets the chosen filter only
// when answerFilter is non-empty, and answers answerPath. An empty offered therefore means the
// prompt never ran.
struct Window {
    Window(const AppFolderFixture& app, RecordingDialogs& dialogs)
        : form(ZenkOptions{app.path(), app.settingsFile(), &dialogs}) {
        form.Form_Load();
        actions = form.exportActions;
        actions->askSaveFile = [this](QWidget*, const QString&, const QString& suggested, const QString& filters,
                                      QString* filter) {
            offered << suggested << filters;
            if (!answerFilter.isEmpty()) *filter = answerFilter;
            return answerPath;
        };
    }
    frmZenk form;
    ExportActions* actions = nullptr;
    QString answerPath, answerFilter;
    QStringList offered;
};

// Gets the PDF's text from the external pdftotext tool with -layout, read from its standard
// output; it returns an empty string if the tool has not finished within 60 seconds.
QString PdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives an empty array when the file cannot be opened, so a missing export fails the byte
// comparison.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class tst_ExportActions : public QObject {
    Q_OBJECT
private slots:
    void itemsFollowTheSelection();
    void exportWritesTheChosenFormat_data();
    void exportWritesTheChosenFormat();
    void aDamagedReportIsNamedAndNothingWritten();
    void pdfAndPreviewGiveThePrintedPages();
};

void tst_ExportActions::itemsFollowTheSelection() {
    AppFolderFixture app;
    PredictSample(app);
    RecordingDialogs d;
    Window w(app, d);
    QStringList names;
    for (QAction* a : w.form.mnuFile->actions()) names << a->objectName();
    // The four items must sit together right after mnuPrint, in this order.
    const int print = int(names.indexOf(QStringLiteral("mnuPrint")));
    QCOMPARE(names.mid(print, 4), (QStringList{"mnuPrint", "mnuExport", "mnuSavePdf", "mnuPreview"}));
    QCOMPARE(w.actions->mnuExport->text(), QStringLiteral("エクスポート(&E)..."));
    QCOMPARE(w.actions->mnuSavePdf->text(), QStringLiteral("PDFに保存(&S)..."));
    QCOMPARE(w.actions->mnuPreview->text(), QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ(&V)"));

    // With no row selected, opening the menu disables export and PDF; triggering export directly
    // must still do nothing, which the empty offered list shows.
    w.form.lstFiles->setCurrentRow(-1);
    emit w.form.mnuFile->aboutToShow();
    QVERIFY(!w.actions->mnuExport->isEnabled() && !w.actions->mnuSavePdf->isEnabled());
    w.actions->mnuExport->trigger();              // a shortcut-free trigger without a meeting
    QVERIFY(w.offered.isEmpty());
    w.form.lstFiles->setCurrentRow(0);
    emit w.form.mnuFile->aboutToShow();
    QVERIFY(w.actions->mnuExport->isEnabled() && w.actions->mnuSavePdf->isEnabled() &&
            w.actions->mnuPreview->isEnabled());
}

void tst_ExportActions::exportWritesTheChosenFormat_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::newRow("runners") << ExportActions::kCsvRunners << "out.csv";
    QTest::newRow("races") << ExportActions::kCsvRaces << "races.csv";
    QTest::newRow("json") << ExportActions::kJson << "out.json";
}

void tst_ExportActions::exportWritesTheChosenFormat() {
    QFETCH(QString, filter);
    QFETCH(QString, name);
    AppFolderFixture app;
    PredictSample(app);
    RecordingDialogs d;
    Window w(app, d);
    w.form.lstFiles->setCurrentRow(0);
    w.answerPath = app.file(name);
    w.answerFilter = filter;
    w.actions->mnuExport->trigger();
    QVERIFY(d.messages.empty());
    // offered[0] is the suggested name; in every row it ends in 9805175.csv, the JSON row
    // included.
    QVERIFY(w.offered.value(0).endsWith(QStringLiteral("9805175.csv")));

    // The expected bytes come from reading the first result file back and running the export
    // function the filter names, so the written file must match them byte for byte.
    ReportReadResult read = ReadReports(w.form.ResultFiles()[0]);
    QVERIFY(read.ok());
    const std::vector<ReportMeeting> meetings{read.meeting};
    const std::string want = filter == ExportActions::kJson       ? MeetingsJson(meetings)
                             : filter == ExportActions::kCsvRaces ? RacesCsv(meetings)
                                                                  : RunnersCsv(meetings);
    QCOMPARE(ReadFile(app.file(name)), QByteArray::fromStdString(want));
}

void tst_ExportActions::aDamagedReportIsNamedAndNothingWritten() {
    AppFolderFixture app;
    PredictSample(app);
    QFile k(app.file(QStringLiteral("KFILE/K9805175.dab")));
    QVERIFY(k.open(QIODevice::ReadWrite));
    // Cutting the K report to half its size damages it: export then shows one message naming the
    // file and a line (行目), offers no save prompt and writes no out.csv.
    k.resize(k.size() / 2);
    k.close();
    RecordingDialogs d;
    Window w(app, d);
    w.form.lstFiles->setCurrentRow(0);
    w.answerPath = app.file(QStringLiteral("out.csv"));
    w.actions->mnuExport->trigger();
    QCOMPARE(d.messages.size(), size_t(1));
    QVERIFY2(d.messages[0].text.contains(QStringLiteral("K9805175.dab の ")) &&
                 d.messages[0].text.contains(QStringLiteral("行目")),
             qPrintable(d.messages[0].text));
    QVERIFY(w.offered.isEmpty());
    QVERIFY(!app.exists(QStringLiteral("out.csv")));
}

// The PDF, the preview and the printer draw the same pages.
void tst_ExportActions::pdfAndPreviewGiveThePrintedPages() {
    AppFolderFixture app;
    PredictSample(app);
    RecordingDialogs d;
    d.pdfPath = app.file(QStringLiteral("printed.pdf"));
    Window w(app, d);
    w.form.lstFiles->setCurrentRow(0);
    w.form.mnuPrint->trigger();
    w.answerPath = app.file(QStringLiteral("saved.pdf"));
    w.actions->mnuSavePdf->trigger();
    QVERIFY(d.messages.empty());

    QString previewPdf = app.file(QStringLiteral("preview.pdf"));
    bool shown = false;
    // Instead of showing the dialog, the replaced showPreview makes it paint into a
    // high-resolution PDF printer, giving the preview as a file to read back.
    w.actions->showPreview = [&](QPrintPreviewDialog& dialog) {
        shown = true;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(previewPdf);
        emit dialog.paintRequested(&printer);
    };
    w.actions->mnuPreview->trigger();
    QVERIFY(shown);

    // The preview lays out on the printer's page, as the print does; the PDF on A4 when no
    // printer is installed, so only its page breaks may differ.
    const QString printed = PdfText(d.pdfPath), saved = PdfText(w.answerPath), preview = PdfText(previewPdf);
    // The printed text must hold at least two page breaks and the sample's data.
    QVERIFY(printed.count(u'\f') >= 2);
    QVERIFY(printed.contains(QStringLiteral("Zir95")));
    // The preview must match the print exactly, page breaks included.
    QCOMPARE(preview, printed);
    // Drops blank lines and collapses runs of whitespace, so the saved PDF is compared with the
    // print by content alone, across different page breaks and spacing.
    auto lines = [](const QString& text) {
        QStringList out;
        for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\n\f]"))))
            if (!line.trimmed().isEmpty()) out << line.simplified();   // the font size may differ
        return out;
    };
    QCOMPARE(lines(saved), lines(printed));
    // Each report starts a page: the K report's double rule heads the page after the W report.
    const QStringList savedPages = saved.split(u'\f');
    // Split at form feeds, the first page must end with the W report's dashed rule and the second
    // begin with the K report's double rule.
    QVERIFY(savedPages.size() >= 3);
    QVERIFY(lines(savedPages[0]).last().startsWith(QStringLiteral("-----")));
    QVERIFY(lines(savedPages[1]).first().startsWith(QStringLiteral("=====")));
}

QTEST_MAIN(tst_ExportActions)
#include "tst_ExportActions.moc"
