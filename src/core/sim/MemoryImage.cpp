/*
 * Serializes instrument memory images into byte arrays. header, seriesItem and single each lay out
 * one fixed-size block. seriesMemory, valueMemory and traceMemory append one item block per entry
 * after a 160-byte header. Multi-byte numbers are written little-endian, and floats are written by
 * their raw bit pattern. typeNibble and flagByte turn a type code into an item's flag bits, and
 * toHex and fromHex convert images to and from text.
 */
#include "sim/MemoryImage.h"

#include <QtEndian>
#include <array>
#include <cmath>
#include <cstring>

namespace oxel::sim {

namespace {

// The index in this table is the type nibble, so the entries must keep their order. The empty
// entry at 11 never matches, because typeNibble returns early for a blank code.
const std::array<const char*, 16> kTypeCodes = {"FE", "NF", "DFE", "DNF", "DC", "AC", "PDC", "PAC",
                                                 "PM", "PFP", "FC", "", "FLX", "FLN", "FLM", "FLD"};

// Writes at an offset inside an array that is already sized; nothing here grows it, so the caller
// must allocate the bytes first.
void putU16(QByteArray& b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
// memcpy copies the float's bits into an integer instead of converting its value, so the stored
// bytes are its IEEE pattern, e.g. 1.0f becomes 00 00 80 3F.
void putF32(QByteArray& b, int at, float v)
{
    quint32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian(bits, b.data() + at);
}

// Value of one hex digit in either case, or -1, which makes fromHex fail.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

} // namespace

QByteArray MemoryImage::dateBytes(const QDateTime& t)
{
    // Starts zeroed, so an invalid time leaves all six bytes 0.
    QByteArray b(6, '\0');
    if (!t.isValid())
        return b;
    const QDate d = t.date();
    const QTime tm = t.time();
    const int year = d.year() - 2000;
    b[0] = char(tm.second());
    b[1] = char(tm.minute());
    b[2] = char(tm.hour());
    b[3] = char(d.day());
    b[4] = char(d.month());
    // The year must fit one byte: years before 2000 store 0 and years after 2255 store 255.
    b[5] = char(year < 0 ? 0 : (year > 255 ? 255 : year));
    return b;
}

QByteArray MemoryImage::header(const MemoryHeader& h)
{
    // Bytes 0..3, 5 and the name bytes beyond its length stay zero.
    QByteArray b(HeaderSize, '\0');
    b[4] = char(h.byte4);
    putU16(b, 6, h.word6);
    // Stored back to front, zero-padded: the reader collects the bytes from
    // the end of the field towards its start.
    const QByteArray name = h.seriesName.left(114).toLatin1();
    // "AB" gives b[8]='B' and b[9]='A'. left(114) keeps the name within bytes 8..121, clear of the
    // date at 122.
    for (int i = 0; i < name.size(); ++i)
        b[8 + i] = name.at(name.size() - 1 - i);
    b.replace(122, 6, dateBytes(h.date));
    // The counts and the seven floats fill bytes 128..159, ending exactly at HeaderSize.
    putU16(b, 128, h.sampleCount);
    putU16(b, 130, h.sampleIntervalMs);
    putF32(b, 132, h.traceMin);
    putF32(b, 136, h.traceMax);
    putF32(b, 140, h.traceMean);
    putF32(b, 144, h.reserved144);
    putF32(b, 148, h.traceStdDev);
    putF32(b, 152, h.reserved152);
    putF32(b, 156, h.pulseTimeMs);
    return b;
}

QByteArray MemoryImage::seriesItem(const SeriesItem& item)
{
    // Layout: byte0, flag, six date bytes from 2, float at 8, number at 12, filling all 16 bytes.
    QByteArray b(SeriesItemSize, '\0');
    b[0] = char(item.byte0);
    b[1] = char(item.flag);
    b.replace(2, 6, dateBytes(item.time));
    putF32(b, 8, item.value);
    // The cast to quint32 keeps the two's-complement bits of a negative number.
    qToLittleEndian(quint32(item.number), b.data() + 12);
    return b;
}

QByteArray MemoryImage::single(float value)
{
    QByteArray b(SingleItemSize, '\0');
    putF32(b, 0, value);
    return b;
}

QByteArray MemoryImage::seriesMemory(const MemoryHeader& h, const QList<SeriesItem>& items)
{
    // The result is HeaderSize + 16 bytes per item, e.g. two items give 192 bytes.
    QByteArray b = header(h);
    for (const SeriesItem& item : items)
        b += seriesItem(item);
    return b;
}

QByteArray MemoryImage::valueMemory(const MemoryHeader& h, const QList<float>& values)
{
    // The result is HeaderSize + 4 bytes per value.
    QByteArray b = header(h);
    for (float v : values)
        b += single(v);
    return b;
}

QByteArray MemoryImage::traceMemory(MemoryHeader h, const QList<float>& samples, bool fillStatistics)
{
    // h is a copy, so the caller's header is never changed.
    if (fillStatistics) {
        // The count saturates at 0xFFFF, the largest value its 16-bit field holds.
        h.sampleCount = quint16(qMin<qsizetype>(samples.size(), 0xFFFF));
        // An empty list keeps the min, max, mean and deviation given in h.
        if (!samples.isEmpty()) {
            double sum = 0, lo = samples.first(), hi = samples.first();
            for (float s : samples) {
                sum += s;
                lo = std::min<double>(lo, s);
                hi = std::max<double>(hi, s);
            }
            const double mean = sum / samples.size();
            double sq = 0;
            for (float s : samples)
                sq += (s - mean) * (s - mean);
            // Sample standard deviation with n-1. For {1,2,3} the mean is 2 and the squared
            // deviations sum to 2, so sd is sqrt(2/2)=1. One sample gives 0.
            const double sd = samples.size() > 1 ? std::sqrt(sq / (samples.size() - 1)) : 0.0;
            h.traceMin = float(lo);
            h.traceMax = float(hi);
            h.traceMean = float(mean);
            h.traceStdDev = float(sd);
        }
    }
    QByteArray b = header(h);
    for (float s : samples)
        b += single(s);
    return b;
}

int MemoryImage::typeNibble(const QString& typeCode)
{
    // Surrounding whitespace is ignored; the match is exact and case-sensitive.
    const QString t = typeCode.trimmed();
    if (t.isEmpty())
        return -1;
    for (int i = 0; i < int(kTypeCodes.size()); ++i)
        if (t == QLatin1String(kTypeCodes[i]))
            return i;
    return -1;
}

quint8 MemoryImage::flagByte(const QString& typeCode, bool deleted)
{
    // "DC" with deleted set gives 0x80|4 = 0x84. An unknown code gives 0x0B, or 0x8B when deleted.
    int nibble = typeNibble(typeCode);
    if (nibble < 0)
        nibble = 0x0B;
    return quint8((deleted ? 0x80 : 0x00) | nibble);
}

QString MemoryImage::toHex(const QByteArray& bytes)
{
    // Bytes 0A FF become "0AFF".
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

bool MemoryImage::fromHex(const QString& hex, QByteArray* bytes)
{
    // On failure *bytes is left untouched, and a null pointer only validates. Whitespace is
    // skipped even between the two digits of one byte, so "0a f f" yields 0A FF.
    QByteArray out;
    out.reserve(hex.size() / 2);
    int high = -1;
    for (QChar c : hex) {
        if (c.isSpace())
            continue;
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        if (high < 0) {
            high = d;
        } else {
            out.append(char((high << 4) | d));
            high = -1;
        }
    }
    // A pending high digit means an odd digit count.
    if (high >= 0)
        return false;
    if (bytes)
        *bytes = out;
    return true;
}

} // namespace oxel::sim
