#pragma once
// The one place that decides decimals, rounds and produces display texts.
#include "model/DeviceIdentity.h"
#include <QChar>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace oxel {

struct FormatResult {
    double RoundedValue = 0.0;
    // 11 characters, right-aligned, locale decimal separator (QLocale()).
    QString FormattedValue;
    // Decimals chosen; -1 when no rule applied (then FormattedValue is the
    // unrounded value in the same 11-character form).
    int decimals = -1;
};

// unit: a unit text, a number of decimals ("0".."3"; more digits round and
// format with that many decimals, at most 15), or "Stat". Pure: the result
// depends on the arguments only.
FormatResult FormatValue(double value, const QString& unit, const DeviceIdentity& id);
// A line of a file being written, on the stack for lines of usual length:
// appending to it is inline, where every QString append is a call (files
// have thousands of lines of a dozen pieces).
using LineBuffer = QVarLengthArray<char16_t, 256>;
inline void AppendText(LineBuffer& line, QStringView text) { line.append(text.utf16(), text.size()); }
inline void AppendBlanks(LineBuffer& line, qsizetype n)
{
    for (; n > 0; --n)
        line.append(u' ');
}
inline QStringView TextOf(const LineBuffer& line) { return QStringView(line.data(), line.size()); }

// FormatValue(value, unit, id).FormattedValue appended to `out`, with `point`
// as the decimal separator (DecimalSeparator() gives FormatValue's): for the
// writers of files with thousands of values, which look the separator up once
// and need no string per value. Returns FormatValue's RoundedValue.
double AppendFormattedValue(LineBuffer& out, double value, QStringView unit, const DeviceIdentity& id, QChar point);

// The rounding of FormatValue without the text (the decoders need only the
// value). decimals receives the decimals chosen, -1 when no rule applied (then
// the value comes back unchanged).
double RoundedDisplayValue(double value, QStringView unit, const DeviceIdentity& id, int* decimals = nullptr);

// Right-align: pad on the left with `pad` up to width; cut to width only when truncate.
QString Ausrichten(int width, const QString& text, QChar pad = QLatin1Char(' '), bool truncate = false);
// Left-align: trimmed, padded with blanks, cut to exactly width.
QString AusrichtenL(int width, const QString& text);
// Fractional digits of a value (rounded to 3 decimals, sign ignored) as a
// number: 2.125 -> 125, 2.5 -> 5, 0.05 -> 5, 3 -> 0.
int GetDecimalsInt(double value);
// Half-to-even rounding at the given decimals (0..15; negative counts as 0).
// A value within a few ulps of a decimal half (2.675 stored as 2.67499...)
// counts as that half: 2.5 -> 2, 0.125 at 2 -> 0.12, 2.675 at 2 -> 2.68.
// Never returns a negative zero; NaN and infinities come back unchanged.
double RoundTo(double value, int decimals);
// Decimals given as text (a profile flag); non-numeric text rounds to 0 decimals.
double RoundTo(double value, const QString& decimals);
// Value written with a fixed number of decimals ("####0.00" style: no group
// separators) and the locale's decimal separator.
QString FormatFixed(double value, int decimals);

} // namespace oxel
