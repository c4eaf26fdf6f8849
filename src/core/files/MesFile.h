#pragma once
// Measurement files (.mes): the full report text written to disk, and the
// reader that parses its value rows back into the current table.
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"
#include "reports/ReportText.h"

#include <QLocale>
#include <QString>
#include <QVector>

namespace oxel {

class MeasurementTableModel;

// MessDataPath() + "/mes/" + SafeFileName(serial), created with its parents
// when missing. Empty serial: the "mes" folder itself. Returns an empty text
// (and the reason) when a folder cannot be created.
QString MesFolder(const DeviceIdentity& id, QString* error = nullptr);

// Path for the name chosen in the file dialog: empty for an empty name or a
// single blank (nothing is written); ".mes" appended when the name does not
// contain ".mes" (case-sensitive); a relative name lies in `folder`.
QString MesFilePath(const QString& chosenName, const QString& folder);

struct MesSaveResult {
    bool written = false;
    bool cancelled = false; // empty name: nothing written
    QString path;
    QString error;          // why the save failed (the old file is intact)
};

// Builds the report in mode "A" and writes it, followed by one line end,
// atomically in Windows-1252. A relative name goes into MesFolder().
MesSaveResult SaveMesFile(const QString& chosenName, ReportInputs& in);

struct MesParseResult {
    QVector<MeasurementRow> rows; // at most MeasurementStore::MaxRows
    int dataLines = 0;            // data lines found
    int linesDropped = 0;         // data lines beyond row 5000
    bool truncated = false;
    QString row1DateText;         // date line before the data (time-only layout)
    int datesNotRead = 0;         // time stamps kept as written (in DateText) because no layout fits
};

// The reader's line rules (header lines up to the first line starting with a
// digit; data lines contain ":" and carry number and value each after a run
// of three blanks). Never throws; a bad line is skipped or leaves its fields cleared.
// Dates are read and shown in dateLocale (Texts::dateLocale()).
MesParseResult ParseMesText(const QString& text, const DeviceIdentity& id, const QLocale& dateLocale = QLocale());

struct MesOpenResult {
    bool opened = false;
    bool cancelled = false;
    QString error;       // file could not be read: the table is unchanged
    QString fileTitle;   // file name with extension
    int rowsRead = 0;
    bool truncated = false; // more than 5000 data lines: rows 1..5000 kept
    int linesDropped = 0;
    int datesNotRead = 0;   // rows whose time stamp was not understood (kept as written)
    // For the user, one note a line: more than 5000 rows (message 53 + " 5000"),
    // dates not understood, no readable rows (UTF-16 or binary).
    QString message;
};

// Opens a file into the current table of the model's store: clears the
// table and the statistics, reads the rows, names the memory source after the
// file (memory table) and refills the table (statistics included).
MesOpenResult OpenMesFile(const QString& path, MeasurementTableModel& model);

} // namespace oxel
