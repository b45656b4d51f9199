// Laying the two reports out on pages: the printer, a PDF file and the print preview all
// draw through here, so they give the same pages.
#pragma once

#include <QFont>
#include <QString>

#include "MarkColours.h"

class QPagedPaintDevice;
class QPageLayout;

namespace zenk {

// Draws the W text, then on a new page the K text; an empty text is left out with its
// page. Text longer than a page goes on over as many pages as it needs. The reports are
// fixed-width text, so they are set in a monospace Japanese font, made smaller when the
// widest line would not fit the page. With `marks` the prediction marks it finds in the K
// text are drawn in their colours. False when the device could not start or take a page.
bool PaintReportPages(QPagedPaintDevice& device, const QString& wText, const QString& kText,
                      const QFont& font, const MarkFinder& marks);

// The same pages as a PDF file, written whole: the file is replaced only when the whole
// document was written. False with `error` set otherwise. The pages are `layout` (the
// printer's, so that the PDF has the printed pages), or A4 when it is null.
bool WriteReportsPdf(const QString& path, const QString& wText, const QString& kText, const QFont& font,
                     const MarkFinder& marks, QString& error, const QPageLayout* layout = nullptr);

}  // namespace zenk
