// Not a test by itself: the window's half of tools/cups-test.sh. Predicts a sample meeting
// into the application folder given, opens the window on it and prints the meeting through
// the window's default-printer path (ﾌｧｲﾙ → 印刷), as a user would. Prints "expect:" and
// the texts the printed PDF must hold, separated by "|". Exit 1 when the window showed a
// message (no printer, a failed job).
#include <QApplication>
#include <QPrinter>
#include <cstdio>

#include "dialogs.h"
#include "fonts.h"
#include "frmZenk.h"
#include "input/torikesi.h"
#include "predict/run.h"
#include "text/text.h"

namespace {

// The real desktop, except that a message box is written out instead of waiting.
class ConsoleDialogs : public zenk::Dialogs {
public:
    QMessageBox::StandardButton message(QWidget*, const QString& text, const QString&, QMessageBox::Icon,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++messages;
        return QMessageBox::Ok;
    }
    int messages = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: print_through_cups APP_FOLDER\n");
        return 2;
    }
    zenk::InstallFontSubstitutes();
    const std::string folder = argv[1];
    const std::u16string key = u"9805175";
    zenk::RunState state;
    zenk::SilentHost host;
    zenk::RunOptions options;
    options.seed = 5;
    if (zenk::RunPrediction(state, folder, key, host, {}, options).outcome != zenk::RunOutcome::Done) {
        std::fprintf(stderr, "the sample meeting could not be predicted\n");
        return 1;
    }

    ConsoleDialogs dialogs;
    zenk::frmZenk form(zenk::ZenkOptions{QString::fromStdString(folder), QString::fromStdString(folder + "/zenk.ini"),
                                         &dialogs});
    if (!form.Form_Load() || form.lstFiles->count() != 1) return 1;
    form.lstFiles->setCurrentRow(0);
    std::unique_ptr<QPrinter> printer = dialogs.defaultPrinter();
    if (!printer) {
        std::fprintf(stderr, "no default printer\n");
        return 1;
    }
    std::printf("printer: %s\n", qPrintable(printer->printerName()));
    form.mnuPrint->trigger();
    if (dialogs.messages != 0) return 1;
    // The ASCII parts of the reports, which any PDF reader gets back whatever the fonts.
    std::printf("expect:[0061]|Zir95 Ver2.0|Mn|Mx|To:|Da:\n");
    return 0;
}
