#pragma once
// Number conversions for instrument texts. Instruments write numbers with "."
// whatever the PC's locale, so these never consult QLocale.
#include <QString>
#include <QtGlobal>

namespace oxel {

// Reads leading blanks, an optional sign, digits and one "." and stops at the
// first other character. "12.5abc" -> 12.5, "abc" -> 0, "" -> 0.
double ValueOfText(const QString& text);
// True when the whole trimmed text is a number in the form ValueOfText reads
// ("-1", "3.", ".5"); false for an empty text.
bool IsNumericText(const QString& text);
// Nearest integer, halves to the even neighbour, limited to the type's range
// (an instrument text must never make a conversion fail).
qint16 RoundToInt16(double value);
qint32 RoundToInt32(double value);

// 1-based position helpers in the manner of the instrument protocol's texts:
// position of `what` in `text` from `start` (1-based), 0 when absent.
int InStr(const QString& text, const QString& what, int start = 1);
// Characters from 1-based `start`, at most `length` (negative: to the end).
// Out-of-range arguments give what is there, never a fault.
QString Mid(const QString& text, int start, int length = -1);
QString RightText(const QString& text, int length);

} // namespace oxel
