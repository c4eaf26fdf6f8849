#pragma once
// Program identity, data folders, the locale's decimal separator and the
// colour palette: the values fixed once at start-up.
#include <QChar>
#include <QColor>
#include <QLocale>
#include <QString>
#include <array>

namespace oxel {

QString ProgramTitle();   // "Oxel Connect"
QString ProgramVersion(); // "V1.31"
QString WindowTitle();    // "Oxel Connect V1.31"

// Settings, event log and manuals: XDG config home + "/Oxel Connect".
QString AppDataPath();
// Measurement and CSV files: XDG data home + "/Oxel Connect".
QString MessDataPath();
// Folder of the running program file.
QString ProgramFolder();
// Folder holding the product data file and the pictures. Looks beside the
// binary ("data", "../data", "../../data", "../share/oxel-connect") and falls
// back to the source tree's data folder; OXEL_DATA_DIR overrides.
QString DataFolder();

// Second character of 1.3 written in the locale: '.' or ','.
QChar DecimalSeparator(const QLocale& locale = QLocale());

// The fifteen palette colours, in their fixed order.
const std::array<QColor, 15>& Palette();

// Reduces text that came from an instrument (a serial number) to characters
// that are safe in a file name: letters, digits, '-', '_' and '.', with no
// leading dot. Everything else becomes '_'. Ordinary serial numbers are
// returned unchanged.
QString SafeFileName(const QString& text);

} // namespace oxel
