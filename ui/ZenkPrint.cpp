/*
 * Hands the job to PaintReportPages with marks built from the colour flag, and returns its result.
 */
#include "ZenkPrint.h"

#include <QPrinter>

#include "ReportPages.h"

namespace zenk {

bool PrintReports(QPrinter& printer, const QString& wText, const QString& kText, const QFont& font,
                  bool colourMarks) {
    return PaintReportPages(printer, wText, kText, font, ReportMarks(colourMarks));
}

}  // namespace zenk
