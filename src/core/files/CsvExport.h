#pragma once
// CSV export: the current table as semicolon-separated lines of N readings,
// optionally with the minimum, maximum and mean of each line.
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"

#include <QString>

namespace oxel {

class Texts;

struct CsvOptions {
    int valuesPerLine = 1;
    bool minimum = false;
    bool maximum = false;
    bool mean = false;
};

// txtAnzahl on OK: numeric, above 0 and below 20. When rejected, `message` is
// message 90 followed by a line end, and the options window stays open.
struct CsvCountCheck {
    bool ok = false;
    int count = 0;
    QString message;
};
CsvCountCheck ValidateCsvCount(const QString& text, const Texts& texts);

// The whole file text (lines end with CR LF, one more line end at the end).
// sourceLine without its line end (see ReportSourceLine).
QString BuildCsvText(const MeasurementStore& store, const DeviceIdentity& id, const Texts& texts,
                     const CsvOptions& options, const QString& sourceLine);
// The same text as the file's bytes: EncodeWindows1252(BuildCsvText(...)).
QByteArray CsvFileBytes(const MeasurementStore& store, const DeviceIdentity& id, const Texts& texts,
                        const CsvOptions& options, const QString& sourceLine);

// MessDataPath() + "/" + SafeFileName(serial), created when missing; empty on failure.
QString CsvFolder(const DeviceIdentity& id, QString* error = nullptr);
// Empty for an empty name or a single blank; ".csv" appended when the name
// does not contain ".csv" (case-sensitive); relative names lie in `folder`.
QString CsvFilePath(const QString& chosenName, const QString& folder);

struct CsvSaveResult {
    bool written = false;
    bool cancelled = false;
    QString path;
    QString error;
};

// CSVSpeichern: builds the text and writes it atomically (Windows-1252).
CsvSaveResult CSVSpeichern(const QString& chosenName, const MeasurementStore& store, const DeviceIdentity& id,
                           const Texts& texts, const CsvOptions& options, const QString& sourceLine);

} // namespace oxel
