#pragma once
// A journal of the Online table: every live reading that enters the table is
// appended to a file in the measurement folder (one line, flushed to disk),
// so a crash, a kill or a power loss loses no reading. Saving or exporting
// the table, or clearing it on purpose, closes (removes) the journal; a
// journal found at start-up is a run's unsaved readings, offered for restore.
//
// Layout: a header line, a line naming the instrument (so the rows are shown
// and saved as they were), then one line per row with its eight columns; each
// text is percent-encoded (no tab or line end inside a field) and every line
// ends with a checksum. A torn or damaged line is skipped; the file is read up to a
// size bound and at most MaxRows rows.
#include "model/MeasurementStore.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace oxel {

struct DeviceIdentity;

class LiveJournal {
public:
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
    // Five texts of 64 characters, percent-encoded UTF-8, and the numbers.
    static constexpr int MaxLineBytes = 4096;

    // The journal file lies in `folder` (empty: MessDataPath()).
    explicit LiveJournal(QString folder = {});

    QString path() const;

    // Online rows up to `lastRow` entered the store: the rows the journal does
    // not hold yet are appended. When the table was emptied or written anew
    // since (lastRow is not above the rows journaled), the journal is written
    // anew from the table, so it always holds the table's rows 1..lastRow.
    // False (and error()) when the file cannot be written.
    bool append(const MeasurementStore& store, const DeviceIdentity& id, int lastRow);

    // The Online table is saved, exported or cleared: the journal goes.
    void close();

    // Rows of a journal left by an earlier run (0: none, or none readable).
    int leftoverRows() const;

    // Puts the journal's rows into the store's Online table (cleared first)
    // exactly as they were, and the instrument they came from into `id`
    // (model, family, profile, layout, serial, name, unit; left as it is when
    // that line is unreadable). The Online counter continues after the rows
    // and the journal stays open for the readings that follow. Returns the
    // rows restored (0: nothing changed).
    int restore(MeasurementStore& store, DeviceIdentity& id);

    // The rows a journal's bytes hold (at most MaxRows, from at most
    // MaxFileBytes), and the instrument into `id` when its line is readable.
    static QVector<MeasurementRow> parse(const QByteArray& data, DeviceIdentity* id = nullptr);

    // Rows the journal holds for this run (0: closed, nothing unsaved journaled).
    int rows() const { return m_rows; }
    // The Online table holds readings of this run, appended or restored, that
    // were not saved, exported or cleared since; whether or not the file could
    // be written. Emptying the table must be asked first. Ended by close().
    bool unsaved() const { return m_unsaved; }
    QString error() const { return m_error; }

private:
    bool rewrite(const MeasurementStore& store, const DeviceIdentity& id, int lastRow);

    QString m_folder;
    int m_rows = 0; // rows of the Online table this run has journaled
    bool m_unsaved = false;
    QString m_error;
};

} // namespace oxel
