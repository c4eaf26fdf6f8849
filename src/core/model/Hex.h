#pragma once
// Hexadecimal and date helpers shared by the memory-dump and live-answer
// decoders. All pure. Input comes from the instrument and is untrusted: no
// helper reads past its argument, and failures give an invalid result (and
// ok = false where offered) instead of a guess.
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <array>

namespace oxel {

// Value of one hex digit (case-insensitive), or -1.
inline int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// A wall-clock date and time of the PC's zone as a QDateTime. A time that the
// zone skips (the hour lost when clocks go forward) is still a reading the
// instrument's clock showed: it keeps that date and time, with the UTC offset
// in force before the change, instead of becoming an invalid QDateTime.
// Invalid only for an invalid date or time.
QDateTime LocalDateTime(const QDate& date, const QTime& time);

// Little-endian hex digits (two per byte, at most 8 bytes) read as an unsigned
// number after reversing the byte order. ok = false for an odd length, a
// non-hex digit, more than 16 digits or an empty text (result 0).
quint64 HexLEToUnsigned(QStringView hex, bool* ok = nullptr);

// kind "F": the (up to) 32 bits reinterpreted as an IEEE-754 single; any other
// kind (normally empty): the low 16 bits as a signed integer.
float HexLEToNumber(QStringView hex, const QString& kind = QString(), bool* ok = nullptr);
// 4 digits: 16-bit signed; 8 digits: 32-bit signed; other sizes (2, 6): unsigned.
qint64 HexLEToLong(QStringView hex, bool* ok = nullptr);
// Every hex digit becomes four characters "0000".."1111"; other characters are dropped.
QString HexToBinary(QStringView hex);
// Byte pairs taken from the end towards the start; every pair but "00" becomes
// its Windows-1252 character. Pairs that are not hex are left out.
QString HexToText(QStringView hex);
// 12 hex digits: second, minute, hour, day, month, year - 2000 (one byte each).
// Invalid QDateTime when the digits are missing, not hex, or no real date.
QDateTime HexDateToDate(QStringView hex);
// The six date bytes of a series record, same order as HexDateToDate.
QDateTime RecordDateToDate(const std::array<quint8, 6>& bytes);
// "YYYY?MM?DD?hh?mm?ss" (any separators). Invalid QDateTime unless the first
// 19 characters hold a real date and time in that form.
QDateTime ParseIsoDateTime(QStringView text);
// The same check, giving the parts (no time zone work): false when no date.
bool ParseIsoDateTimeParts(QStringView text, QDate* date, QTime* time);
// "dd.mm.yyyy hh:mm:ss" -> "yyyy-mm-dd/hh:mm:ss" (the clock command's form).
// Empty when the input is shorter than 19 characters.
QString ToDeviceDateTime(const QString& text);
// Hex code (upper case, no leading zeros) of every character, each followed by
// a blank, trimmed at the end. Characters use their Windows-1252 code ('?' = 3F
// outside the code page), as the instrument would have sent them.
QString TextToHexDump(const QString& text);

} // namespace oxel
