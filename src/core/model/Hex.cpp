/*
 * Turns the instrument's hex texts into numbers, bit strings, text and dates, and turns texts back
 * into hex dumps and clock commands. ByteAt reads each byte through HexDigitValue and gives -1 for
 * anything it cannot read, so every decoder can refuse bad input without reading past the text.
 * HexLEToUnsigned reverses the byte order, and HexLEToNumber and HexLEToLong only reinterpret its
 * bits. Each date decoder ends in LocalDateTime, so a clock reading that falls in a
 * daylight-saving gap still gives a valid QDateTime.
 */
#include "model/Hex.h"

#include "app/TextCodec.h"

#include <cstring>

namespace oxel {

namespace {

QDateTime MakeDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // Out-of-range fields make an invalid QDate or QTime, and LocalDateTime then returns an
    // invalid QDateTime.
    return LocalDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Two hex digits at pos as a byte, or -1.
int ByteAt(QStringView hex, qsizetype pos)
{
    // The second digit must exist too: with a size of 3, pos 2 gives -1.
    if (pos < 0 || pos + 1 >= hex.size())
        return -1;
    const int hi = HexDigitValue(hex[pos]);
    const int lo = HexDigitValue(hex[pos + 1]);
    return (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
}

// Decimal digits only; -1 otherwise.
int DecimalField(QStringView text)
{
    // An empty field counts as non-numeric. The callers pass at most four digits, so v cannot
    // overflow.
    if (text.isEmpty())
        return -1;
    int v = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

} // namespace

QDateTime LocalDateTime(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    QDateTime dt(date, time);
    // An invalid QDateTime here from valid parts means the local time is skipped by the zone.
    if (dt.isValid())
        return dt;
    // In the gap: the offset of the day's start, else of the day before.
    for (const QDateTime& before : {QDateTime(date, QTime(0, 0)), QDateTime(date.addDays(-1), QTime(12, 0))})
        if (before.isValid())
            return QDateTime(date, time, Qt::OffsetFromUTC, before.offsetFromUtc());
    // Both earlier instants are invalid only in an extreme zone setup. UTC then keeps the
    // wall-clock fields as read.
    return QDateTime(date, time, Qt::UTC);
}

quint64 HexLEToUnsigned(QStringView hex, bool* ok)
{
    const qsizetype n = hex.size();
    // More than 16 digits would shift bytes out of 64 bits.
    if (n == 0 || n % 2 != 0 || n > 16) {
        if (ok)
            *ok = false;
        return 0;
    }
    quint64 v = 0;
    // Byte i (from the start) is worth 256^i.
    for (qsizetype i = n - 2; i >= 0; i -= 2) {
        const int b = ByteAt(hex, i);
        if (b < 0) {
            if (ok)
                *ok = false;
            return 0;
        }
        v = (v << 8) | static_cast<quint64>(b);
    }
    if (ok)
        *ok = true;
    return v;
}

float HexLEToNumber(QStringView hex, const QString& kind, bool* ok)
{
    const quint64 raw = HexLEToUnsigned(hex, ok);
    // On a failed read, raw is 0, so both branches give 0.
    if (kind == QLatin1String("F")) {
        const quint32 bits = static_cast<quint32>(raw);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // "FFFF" gives raw 0xFFFF, which becomes -1.
    return static_cast<float>(static_cast<qint16>(static_cast<quint16>(raw)));
}

qint64 HexLEToLong(QStringView hex, bool* ok)
{
    const quint64 raw = HexLEToUnsigned(hex, ok);
    switch (hex.size()) {
    case 4:
        // The width comes from the digit count, not from the value: "FFFF" gives -1, but "FF"
        // gives 255.
        return static_cast<qint16>(static_cast<quint16>(raw));
    case 8:
        return static_cast<qint32>(static_cast<quint32>(raw));
    default:
        // Up to 8 bytes: reinterpreting as signed only matters for 16 digits.
        return static_cast<qint64>(raw);
    }
}

QString HexToBinary(QStringView hex)
{
    static const char* const kNibbles[16] = {"0000", "0001", "0010", "0011", "0100", "0101",
                                             "0110", "0111", "1000", "1001", "1010", "1011",
                                             "1100", "1101", "1110", "1111"};
    QString out;
    out.reserve(hex.size() * 4);
    for (const QChar c : hex) {
        const int v = HexDigitValue(c);
        // Skipping the non-hex characters lets spaced dumps such as "A 1" give "10100001".
        if (v >= 0)
            out += QLatin1String(kNibbles[v], 4);
    }
    return out;
}

QString HexToText(QStringView hex)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = hex.size() - 2; i >= 0; i -= 2) {
        const int b = ByteAt(hex, i);
        // b > 0 drops both "00" pairs and unreadable ones (-1). For "4142", 0x42 is read first, so
        // the text is "BA".
        if (b > 0)
            bytes.append(static_cast<char>(b));
    }
    return DecodeDeviceBytes(bytes);
}

QDateTime HexDateToDate(QStringView hex)
{
    if (hex.size() < 12)
        return {};
    int b[6];
    for (int i = 0; i < 6; ++i) {
        b[i] = ByteAt(hex, 2 * i);
        if (b[i] < 0)
            return {};
    }
    // The bytes run from the lowest unit to the highest. Only the year is offset, by 2000.
    return MakeDateTime(2000 + b[5], b[4], b[3], b[2], b[1], b[0]);
}

QDateTime RecordDateToDate(const std::array<quint8, 6>& b)
{
    return MakeDateTime(2000 + b[5], b[4], b[3], b[2], b[1], b[0]);
}

bool ParseIsoDateTimeParts(QStringView text, QDate* date, QTime* time)
{
    if (text.size() < 19)
        return false;
    const int year = DecimalField(text.mid(0, 4));
    const int month = DecimalField(text.mid(5, 2));
    const int day = DecimalField(text.mid(8, 2));
    const int hour = DecimalField(text.mid(11, 2));
    const int minute = DecimalField(text.mid(14, 2));
    const int second = DecimalField(text.mid(17, 2));
    // The characters at 4, 7, 10, 13 and 16 are never checked, so any separator is accepted.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return false;
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    if (!d.isValid() || !t.isValid())
        return false;
    *date = d;
    *time = t;
    return true;
}

QDateTime ParseIsoDateTime(QStringView text)
{
    QDate date;
    QTime time;
    if (!ParseIsoDateTimeParts(text, &date, &time))
        return {};
    return LocalDateTime(date, time);
}

QString ToDeviceDateTime(const QString& text)
{
    if (text.size() < 19)
        return {};
    // Fields are cut out by position only, and separators are not checked.
    return text.mid(6, 4) + QLatin1Char('-') + text.mid(3, 2) + QLatin1Char('-') + text.mid(0, 2)
        + QLatin1Char('/') + text.mid(11, 2) + QLatin1Char(':') + text.mid(14, 2) + QLatin1Char(':')
        + text.mid(17, 2);
}

QString TextToHexDump(const QString& text)
{
    const QByteArray bytes = EncodeDeviceText(text);
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // Base 16 without padding: byte 0x0A gives "A", not "0A".
        out += QString::number(static_cast<unsigned char>(ch), 16).toUpper();
        out += QLatin1Char(' ');
    }
    // Only the blank after the last byte is removed. An empty text gives an empty dump.
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

} // namespace oxel
