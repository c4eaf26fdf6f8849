#pragma once
// Text outputs of the report: a PDF file and the printer (the clipboard text
// is ClipboardText of reports/ReportText.h).
// The report is drawn line by line from the top-left of the printable area in
// a monospaced font, continuing on a new page when a page is full. Drawing
// needs a QGuiApplication (fonts); nothing here touches a widget.
#include "reports/ExportFile.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace oxel {

// Lines of a report text (CR LF, CR or LF end a line; a final line end adds
// no empty line).
QStringList ReportLines(const QString& text);

// Lines that fit on one page of `device` in `font` (at least 1).
int ReportLinesPerPage(QPagedPaintDevice& device, const QFont& font);

// Draws the lines on `device`, new pages as needed. False with `error` set
// when the device cannot be painted on.
bool PaintReport(QPagedPaintDevice& device, const QString& text, const QFont& font, QString* error = nullptr);

// The PDF of a report: "Courier New" 10 (or the fixed-width fallback), A4,
// 10 mm margins, written atomically to `path`. Empty on success, else the
// description of the fault.
QString WriteReportPdf(const QString& path, const QString& reportText);

// Prints the report on a printer the user chose (the window passes its
// QPrinter after QPrintDialog) in "Lucida Console" 10 or the fallback.
bool PrintReportText(QPagedPaintDevice& printer, const QString& reportText, QString* error = nullptr);

} // namespace oxel
