// zenk-cli-pdf.so: the PDF of zenk-cli export, loaded only for --pdf. It starts a Qt Gui
// application on the offscreen platform (no display needed, for scheduled jobs) and
// draws the pages the window prints.
#include <QGuiApplication>
#include <QString>
#include <cstring>
#include <optional>

#include "ReportPages.h"
#include "fonts.h"

// `markOf` finds the mark of a K report line as zenk-cli's report reader reads it: its
// kind (0 for none; zenk::Mark otherwise) and where its glyph starts. Null: marks plain.
using MarkOfLine = int (*)(const char16_t* line, int length, int* from);

extern "C" __attribute__((visibility("default"))) int zenk_write_pdf(const char* path, const char* w,
                                                                     const char* k, MarkOfLine markOf,
                                                                     char* error, unsigned errorSize) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zenk-cli";
    static char* argv[] = {name, nullptr};
    // One application for the time of the call, ended before the call returns.
    std::optional<QGuiApplication> app;
    if (!QGuiApplication::instance()) app.emplace(argc, argv);
    zenk::InstallFontSubstitutes();
    QString message;
    zenk::MarkFinder marks;
    if (markOf)
        marks = [markOf](const QString& line) -> std::optional<zenk::MarkSpan> {
            int from = 0;
            const int kind = markOf(reinterpret_cast<const char16_t*>(line.utf16()), int(line.size()), &from);
            if (kind == 0) return std::nullopt;
            return zenk::SpanOfMark(zenk::Mark(kind), from);
        };
    if (zenk::WriteReportsPdf(QString::fromUtf8(path), QString::fromUtf8(w), QString::fromUtf8(k),
                              zenk::DefaultPaneFont(), marks, message))
        return 0;
    const QByteArray text = message.toUtf8();
    if (errorSize > 0) {
        std::strncpy(error, text.constData(), errorSize - 1);
        error[errorSize - 1] = '\0';
    }
    return 1;
}
