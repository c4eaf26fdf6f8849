/*
 * Converts instrument texts to numbers without any locale and offers 1-based text helpers.
 * ScanNumber is the one parser: ValueOfText takes whatever leading number it finds, while
 * IsNumericText requires the parser to use up the whole trimmed text. The rounding functions clamp
 * a half-even result to the target type. InStr, Mid and RightText map 1-based arguments onto
 * QString calls and give 0 or an empty text instead of failing.
 */
#include "link/LinkText.h"

#include <cmath>
#include <limits>

namespace oxel {

namespace {
// Parses the ValueOfText grammar from position i; returns characters used.
int ScanNumber(const QString& t, int i, double* out)
{
    const int start = i;
    const int n = t.size();
    bool negative = false;
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    double v = 0.0;
    int digits = 0;
    while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
        v = v * 10.0 + (t[i].unicode() - '0');
        ++i;
        ++digits;
    }
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        double scale = 0.1;
        while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
            v += (t[i].unicode() - '0') * scale;
            scale /= 10.0;
            ++i;
            ++digits;
        }
    }
    // A lone sign or a lone "." has no digits, so the result is 0 characters used. IsNumericText
    // then fails even though the sign was stepped over.
    if (digits == 0) {
        *out = 0.0;
        return 0;
    }
    // A very long digit run can overflow to infinity, so it is clamped to the largest finite
    // double.
    if (!std::isfinite(v))
        v = std::numeric_limits<double>::max();
    *out = negative ? -v : v;
    return i - start;
}
} // namespace

double ValueOfText(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    double v = 0.0;
    ScanNumber(text, i, &v);
    return v;
}

bool IsNumericText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    double v = 0.0;
    return ScanNumber(t, 0, &v) == t.size();
}

namespace {
double RoundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0.0;
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Infinity and NaN become 0 above.
    return std::nearbyint(v); // default rounding mode: to nearest, ties to even
}
} // namespace

qint16 RoundToInt16(double value)
{
    const double r = RoundHalfEven(value);
    // Clamping comes after rounding, so 40000.4 gives 32767.
    if (r > 32767.0)
        return 32767;
    if (r < -32768.0)
        return -32768;
    return static_cast<qint16>(r);
}

qint32 RoundToInt32(double value)
{
    const double r = RoundHalfEven(value);
    if (r > 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (r < -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(r);
}

int InStr(const QString& text, const QString& what, int start)
{
    if (start < 1)
        start = 1;
    // A start one past the end is still searched. A start further out finds nothing.
    if (start > text.size() + 1)
        return 0;
    const int p = text.indexOf(what, start - 1);
    // Converts the 0-based index to a 1-based position, and not found (-1) to 0.
    return p < 0 ? 0 : p + 1;
}

QString Mid(const QString& text, int start, int length)
{
    if (start < 1) {
        if (length >= 0) {
            // Positions before 1 still use up length. Mid("abc", -1, 4) gives length 4 + (-2) = 2
            // from position 1, which is "ab".
            length += start - 1;
            if (length <= 0)
                return {};
        }
        start = 1;
    }
    if (start > text.size() || length == 0)
        return {};
    if (length < 0)
        return text.mid(start - 1);
    return text.mid(start - 1, length);
}

QString RightText(const QString& text, int length)
{
    if (length <= 0)
        return {};
    return text.right(length);
}

} // namespace oxel
