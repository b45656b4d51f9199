// Laying the two reports out on paper.
#pragma once

#include <QFont>
#include <QString>

class QPrinter;

namespace zenk {

// Prints the W text, then on a new page the K text, as one job: the pages of
// PaintReportPages (ReportPages.h), as the PDF and the preview show them. False when the
// printer could not start the job.
bool PrintReports(QPrinter& printer, const QString& wText, const QString& kText, const QFont& font,
                  bool colourMarks = false);

}  // namespace zenk
