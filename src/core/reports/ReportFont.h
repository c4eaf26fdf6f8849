#pragma once
// Fonts of the printed and PDF report. The report lines up its columns with
// blanks, so a font that is not monospaced would scramble them: a named font
// that is missing (and not replaced by a monospaced look-alike) gives way to
// a family with the same advances, else to the system's fixed-width font.
// Monospacing is measured, not taken from the font's flag. Needs a
// QGuiApplication.
#include <QFont>
#include <QString>

namespace oxel {

// `family` at `pointSize`, not bold, not italic; when `family` does not
// resolve to a monospaced font, a metric-compatible family ("Liberation
// Mono" for "Courier New"), else the system's fixed-width font, else any
// installed family that measures monospaced.
QFont ReportFont(const QString& family, int pointSize = 10);

// True when narrow, wide, digit and blank characters advance alike.
bool IsMonospaced(const QFont& font);

// Families the report uses.
inline QString PdfReportFamily() { return QStringLiteral("Courier New"); }
inline QString PrintReportFamily() { return QStringLiteral("Lucida Console"); }

} // namespace oxel
