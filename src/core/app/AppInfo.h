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

// Turns text that came from an instrument (a serial number) into a safe file
// name, one-to-one, so that two instruments never share a folder or a limit
// file: letters, digits, '-', '_' and '.' stay (no leading dot); every other
// byte of the UTF-8 text, '%' included, becomes "%XX". Ordinary serial numbers
// are returned unchanged. A name longer than 64 characters keeps its first 40
// and ends in "~" and 23 hex digits of a SHA-256 of the whole text ("~" never
// appears otherwise).
QString SafeFileName(const QString& text);

} // namespace oxel
