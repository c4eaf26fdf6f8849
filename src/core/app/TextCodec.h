#pragma once
// Text encodings at the program's edges: instrument bytes are Windows-1252;
// text files are written in Windows-1252 with CR LF and read as UTF-8 when the
// bytes are valid UTF-8, else as Windows-1252.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace oxel {

// Instrument bytes to text, one byte per character (Windows-1252). Used for
// every value that arrives over the link, so that "Î¼" and the byte B5 arrive
// as the unit tables expect.
QString DecodeDeviceBytes(const QByteArray& bytes);
// Text to instrument bytes (Windows-1252; characters outside it become '?').
QByteArray EncodeDeviceText(const QString& text);

QByteArray EncodeWindows1252(const QString& text);
// The same bytes appended to `out` (files written in pieces).
void AppendWindows1252(QByteArray& out, QStringView text);
QString DecodeWindows1252(const QByteArray& bytes);
// UTF-8 when the bytes are valid UTF-8, else Windows-1252. A UTF-8 BOM is dropped.
QString DecodeTextFile(const QByteArray& bytes);

// Reads a whole text file through ReadLocalFile (regular files of at most
// maxBytes); returns false (and the reason, without the path, in `language`)
// when it cannot be read.
bool ReadTextFile(const QString& path, QString* text, QString* error = nullptr,
                  qint64 maxBytes = 1024 * 1024, int language = 1);
// Splits file text into lines at CR LF, LF or CR. A final line end does not
// produce an extra empty line.
QStringList SplitLines(const QString& text);
// Writes text atomically (temporary file, then rename) in Windows-1252. Line
// ends in `text` are written as they stand: callers join lines with "\r\n".
// A failed write leaves the old file intact and returns false with the reason.
bool WriteTextFileAtomic(const QString& path, const QString& text, QString* error = nullptr);
// The same for bytes already encoded.
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace oxel
