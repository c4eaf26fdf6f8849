#pragma once
// Fonts of the printed and PDF report. The report lines up its columns with
// blanks, so a font that is not monospaced would scramble them: a named font
// that is missing (and not replaced by a monospaced look-alike) gives way to
// the system's fixed-width font. Needs a QGuiApplication.
#include <QFont>
#include <QString>

namespace oxel {

// `family` at `pointSize`, not bold, not italic; the system's fixed-width
// font at that size when `family` does not resolve to a monospaced font.
QFont ReportFont(const QString& family, int pointSize = 10);

// Families the report uses.
inline QString PdfReportFamily() { return QStringLiteral("Courier New"); }
inline QString PrintReportFamily() { return QStringLiteral("Lucida Console"); }

} // namespace oxel
