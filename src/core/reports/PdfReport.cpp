/*
 * Draws report text line by line on any paged device, such as a PDF writer or a printer.
 * ReportLines splits the text, ReportLinesPerPage derives how many lines fit from the font's line
 * spacing on that device, and PaintReport draws them, starting a new page each time a page is
 * full. WriteReportPdf points a QPdfWriter at a QSaveFile, and PrintReportText paints on a printer
 * the caller has set up.
 */
#include "reports/PdfReport.h"

#include "app/AppInfo.h"
#include "reports/ReportFont.h"

#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace oxel {

QStringList ReportLines(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // Unlike the Word export, an empty text gives no lines at all, so nothing is drawn.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int ReportLinesPerPage(QPagedPaintDevice& device, const QFont& font)
{
    // The metrics are taken for the device, so its resolution is included. For example, a height
    // of 1000 and a spacing of 45.2 give floor(22.1) = 22 lines.
    const QFontMetricsF metrics(font, &device);
    const double spacing = metrics.lineSpacing();
    // Guards the division; the result is never below one line per page.
    if (spacing <= 0.0)
        return 1;
    return std::max(1, int(std::floor(device.height() / spacing)));
}

bool PaintReport(QPagedPaintDevice& device, const QString& text, const QFont& font, QString* error)
{
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("Cannot print on this device");
        return false;
    }
    painter.setFont(font);
    const QFontMetricsF metrics(font, &device);
    const double spacing = metrics.lineSpacing();
    const double ascent = metrics.ascent();
    const int perPage = ReportLinesPerPage(device, font);
    const QStringList lines = ReportLines(text);
    int onPage = 0;
    // A new page is opened only before a line that no longer fits, so text that exactly fills its
    // pages leaves no empty last page. Empty lines still take their slot. The baseline sits at
    // ascent so the first line starts at the top edge.
    for (const QString& line : lines) {
        if (onPage == perPage) {
            if (!device.newPage()) {
                // The painter is ended before returning, so the device is not left in the middle
                // of painting.
                painter.end();
                if (error)
                    *error = QStringLiteral("Cannot start a new page");
                return false;
            }
            onPage = 0;
        }
        if (!line.isEmpty())
            painter.drawText(QPointF(0.0, ascent + onPage * spacing), line);
        ++onPage;
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("Printing failed");
        return false;
    }
    return true;
}

QString WriteReportPdf(const QString& path, const QString& reportText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QString error;
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10.0, 10.0, 10.0, 10.0), QPageLayout::Millimeter);
        writer.setCreator(WindowTitle());
        if (!PaintReport(writer, reportText, ReportFont(PdfReportFamily()), &error)) {
            // Discards the partial output; an existing file at `path` stays as it was.
            file.cancelWriting();
            return error;
        }
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

bool PrintReportText(QPagedPaintDevice& printer, const QString& reportText, QString* error)
{
    // The printer gets "Lucida Console" while the PDF uses "Courier New"; ReportFont swaps either
    // one for a monospaced fallback when needed.
    return PaintReport(printer, reportText, ReportFont(PrintReportFamily()), error);
}

} // namespace oxel
