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
// Folder of the installed product data, pictures, manuals and instrument
// definitions: "../share/oxel-connect" from the program file when installed,
// else the build tree's data folder. Nothing is copied from here into the
// user's folders.
QString DataFolder();
// The manual in a language (0 German, 1 English), where it is installed.
QString ManualPath(int language);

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
