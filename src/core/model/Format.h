#pragma once
// The one place that decides decimals, rounds and produces display texts.
#include "model/DeviceIdentity.h"
#include <QChar>
#include <QString>
#include <QStringView>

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
// QStringView::trimmed, settled inline for the usual text that starts and
// ends with a character no blank can be (dates, times and units of every
// row): printable ASCII, or U+00A1..U+167F, where Unicode has no space.
inline QStringView TrimmedText(QStringView s)
{
    const auto solid = [](char16_t c) { return (c > u' ' && c < 0x7F) || (c > 0xA0 && c < 0x1680); };
    if (s.isEmpty() || (solid(s.front().unicode()) && solid(s.back().unicode())))
        return s;
    return s.trimmed();
}

// The digits of v written backwards, two at a time, so that they end at
// `end`: exactly `count` digits (leading zeros kept) with the digits written
// taken off v, or, with count < 0, all of v's digits. Returns their start.
inline char16_t* PutDigitsBack(char16_t* end, unsigned long long& v, int count = -1)
{
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    char16_t* p = end;
    auto pair = [&] {
        const unsigned r = static_cast<unsigned>(v % 100);
        v /= 100;
        *--p = static_cast<char16_t>(kPairs[2 * r + 1]);
        *--p = static_cast<char16_t>(kPairs[2 * r]);
    };
    if (count >= 0) {
        for (; count >= 2; count -= 2)
            pair();
        if (count == 1) {
            *--p = static_cast<char16_t>(u'0' + v % 10);
            v /= 10;
        }
        return p;
    }
    while (v >= 100)
        pair();
    if (v >= 10)
        pair();
    else
        *--p = static_cast<char16_t>(u'0' + v);
    v = 0;
    return p;
}

// How one unit's values are rounded: a few steps, each on the value the step
// before it has rounded. Depends on the unit and the instrument only, so a
// writer of many values finds it once per unit.
struct RoundingStep {
    enum Kind : quint8 {
        Fixed,         // d1 decimals
        Bands,         // |v| < low: d1; low <= |v| < high: d2; |v| >= high: d3
        Below,         // |v| < low ? d1 : d2
        AtLeast,       // |v| >= low ? d1 : d2
        SignedAtLeast, // v >= low ? d1 : d2
        IfBelow,       // |v| < low: d1, else unchanged
        IfAtLeast,     // |v| >= low: d1, else unchanged
    };
    Kind kind = Fixed;
    qint16 d1 = 0, d2 = 0, d3 = 0;
    double low = 0, high = 0;
};
struct DisplayRule {
    static constexpr int MaxSteps = 8;
    RoundingStep steps[MaxSteps];
    int count = 0;
};
DisplayRule DisplayRuleFor(QStringView unit, const DeviceIdentity& id);
// The rounded value (unchanged when no step chose decimals) and the decimals
// chosen (-1: none).
double ApplyDisplayRule(const DisplayRule& rule, double value, int* decimals);

// FormatValue for a writer of thousands of values of one instrument: the
// decimal separator is given once, and the rule of the last unit is kept
// while the unit repeats. Texts and roundings are FormatValue's.
class ValueFormatter {
public:
    // `point`: DecimalSeparator() gives FormatValue's. `id` must outlive it.
    ValueFormatter(const DeviceIdentity& id, QChar point);
    // FormatValue's text without its alignment; valid until the next call.
    // `rounded` and `decimals` receive FormatValue's.
    QStringView text(double value, QStringView unit, double* rounded = nullptr, int* decimals = nullptr);

private:
    static constexpr int kChars = 40; // as FixedDigits needs
    const DeviceIdentity& m_id;
    QChar m_point;
    bool m_known = false;
    QString m_unit;
    DisplayRule m_rule;
    char16_t m_digits[kChars];
    QString m_general;
};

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
