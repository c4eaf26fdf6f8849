#pragma once
// Builds memory files as an instrument of the file scheme stores them: a
// 160-byte header followed by fixed-size items, all numbers little-endian.
// The simulator serves these bytes through "$fr?"/"$rd?"; tests and users
// can build images of any content with it.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace oxel::sim {

struct MemoryHeader {
    // One byte per character (Latin-1), at most 114. The instrument keeps the
    // name back to front: the reader takes the bytes from the end of the field.
    QString seriesName;
    QDateTime date;            // invalid: all six date bytes 0
    quint8 byte4 = 0;          // not interpreted by the program
    quint16 word6 = 0;         // not interpreted by the program
    // Trace memories only.
    quint16 sampleCount = 0;
    quint16 sampleIntervalMs = 0;
    float traceMin = 0, traceMax = 0, traceMean = 0, traceStdDev = 0, pulseTimeMs = 0;
    float reserved144 = 0, reserved152 = 0;
};

// One 16-byte record of a series memory.
struct SeriesItem {
    quint8 flag = 0;           // bit 7 set: deleted reading; bits 3..0: type
    QDateTime time;            // invalid: date bytes 0
    float value = 0;
    qint32 number = 0;
    quint8 byte0 = 0;          // not interpreted by the program
};

class MemoryImage {
public:
    static constexpr int HeaderSize = 160;
    static constexpr int SeriesItemSize = 16;
    static constexpr int SingleItemSize = 4;

    static QByteArray header(const MemoryHeader& h);
    static QByteArray seriesItem(const SeriesItem& item);
    static QByteArray single(float value);

    static QByteArray seriesMemory(const MemoryHeader& h, const QList<SeriesItem>& items);
    static QByteArray valueMemory(const MemoryHeader& h, const QList<float>& values);
    // Fills sample count, minimum, maximum, mean and standard deviation of
    // the header from the samples when `fillStatistics` is set.
    static QByteArray traceMemory(MemoryHeader h, const QList<float>& samples, bool fillStatistics = true);

    // Six bytes second, minute, hour, day, month, year - 2000 (0 for an invalid time).
    static QByteArray dateBytes(const QDateTime& t);
    // Type nibble of a type code ("FE" 0 ... "FLD" 15); -1 for an unknown code.
    static int typeNibble(const QString& typeCode);
    // Flag byte for a type code; `deleted` sets bit 7. Unknown codes give the
    // "keep previous type" nibble 1011.
    static quint8 flagByte(const QString& typeCode, bool deleted = false);

    // Upper-case hex digits, two per byte.
    static QString toHex(const QByteArray& bytes);
    // Hex digits (either case); blanks and line breaks are ignored. Returns
    // false for an odd count or a non-hex character.
    static bool fromHex(const QString& hex, QByteArray* bytes);
};

} // namespace oxel::sim
