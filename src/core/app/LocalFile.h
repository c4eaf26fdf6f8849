#pragma once
// The one way the program reads a local file it did not write in this run
// (settings, language, project labels, product data, instrument definitions,
// measurement files). Only regular files are opened, and never more than a
// limit: a FIFO would block the reader for ever, a link to a device such as
// /dev/zero would fill the memory.
#include <QByteArray>
#include <QString>

namespace oxel {

// Limits per kind of file, each far above what the program itself writes.
namespace FileLimits {
// Settings, language and project files are a few short lines.
constexpr qint64 SettingsBytes = 1024 * 1024;
// A measurement file holds at most 5000 rows of some 60 characters.
constexpr qint64 MesBytes = 16 * 1024 * 1024;
// Product data: a few hundred lines of JSON.
constexpr qint64 ProductDataBytes = 4 * 1024 * 1024;
// Instrument definitions carry memory images as hex text (a few hundred KB).
constexpr qint64 DefinitionBytes = 32 * 1024 * 1024;
} // namespace FileLimits

enum class LocalFileFault {
    None,
    Missing,    // no such file
    NotRegular, // a folder, FIFO, socket or device
    TooLarge,   // more than the limit
    Unreadable, // the system refused (permissions, I/O error)
};

struct LocalFileRead {
    LocalFileFault fault = LocalFileFault::None;
    QByteArray bytes;
    QString detail; // the system's own description for Unreadable
    bool ok() const { return fault == LocalFileFault::None; }
};

// Reads the whole file when it is a regular file (links followed) of at most
// `maxBytes`. Never blocks on a FIFO and never reads more than maxBytes + 1.
LocalFileRead ReadLocalFile(const QString& path, qint64 maxBytes);

// Why a read failed, in the interface language (0 German, 1 English), without
// the path: "is not a regular file", "is larger than 1048576 bytes", ...
QString LocalFileFaultText(const LocalFileRead& read, qint64 maxBytes, int language = 1);

} // namespace oxel
