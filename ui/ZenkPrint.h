// Laying the two reports out on paper.
#pragma once

#include <QFont>
#include <QString>

class QPrinter;

namespace zenk {

// Prints the W text, then on a new page the K text, as one job; an empty text is left out
// with its page. Text longer than a page goes on over as many pages as it needs. The
// reports are fixed-width text, so they are set in a monospace Japanese font, made smaller
// when the widest line would not fit the page. False when the printer could not start
// the job.
bool PrintReports(QPrinter& printer, const QString& wText, const QString& kText, const QFont& font);

}  // namespace zenk
