#pragma once
// The shared fixed-width report text: project block, statistics lines, limit
// lines and the table of values. Printing, PDF, the clipboard, the Word
// export and the .mes file all use it. Lines end with CR LF.
#include "config/Settings.h"
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace oxel {

class Texts;
class Statistics;
struct SourceCaptions;

struct ReportInputs {
    MeasurementStore& store;   // current table (TableIndex)
    Statistics& stats;         // its list lines; recounted for the second material
    const DeviceIdentity& id;
    const Texts& texts;
    const Limits& limits;
    const ProjectData& project; // loaded (PL) and labelled (PI) by the caller
    QString memoryEntryText = {}; // entry selected in the memory list
    QString memoryTitle = {};     // title of the memory read
};

// Mode "A": the full report; mode "P": the project block only. A trace memory
// (first two characters of the memory entry containing "t") gives the
// "Trigger" line and the statistics lines, whatever the mode.
// With the material toggle visible, mode "A" switches the material, recounts
// the statistics and writes a second block; the toggle stays switched.
QString BuildReportText(QChar mode, ReportInputs& in);
// The same text as a file's bytes: EncodeWindows1252(BuildReportText(...)).
QByteArray ReportFileBytes(QChar mode, ReportInputs& in);

// One value row of the report (and of the .mes file). dateLayout: profile
// flag 6 is "-". The number and the value each follow a run of at least three
// blanks, which the .mes reader relies on.
// Dates in dateLocale (Texts::dateLocale()).
QString ReportValueRow(const MeasurementRow& row, bool dateLayout, const DeviceIdentity& id,
                       const QLocale& dateLocale = QLocale());
// Whether the value rows of a table carry date and time ("-" in profile flag 6)
// or the time of day only. Without any profile, rows that all hold a date keep it.
bool ReportDateLayout(const DeviceIdentity& id, const MeasurementStore& store, int table);

// "Min Limit   " / "Max Limit   " / target lines (only those that apply).
QStringList ReportLimitLines(const Limits& limits, const QString& statUnit, const Texts& texts);

// Project block lines (without line ends); empty when no field holds text.
QStringList ReportProjectLines(const ProjectData& project, const QLocale& dateLocale = QLocale());

// Source line with its CR LF: memory source selected: message 32 + " " +
// optFE caption + " (" + memory title + ")"; Online: the optOnline caption.
QString ReportSourceLine(bool memorySourceSelected, const SourceCaptions& captions, const QString& memoryTitle,
                         const Texts& texts);

// Clipboard text: source line + full report.
QString ClipboardText(bool memorySourceSelected, const SourceCaptions& captions, ReportInputs& in);

} // namespace oxel
