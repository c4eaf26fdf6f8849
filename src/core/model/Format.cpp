#include "model/Format.h"

#include "app/AppInfo.h"
#include "model/Diagnostics.h"

#include <QLocale>
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace oxel {

namespace {

constexpr int kWidth = 11;

// Scale factors 10^0 .. 10^15, exact in double.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kMaxDecimals = 15;

// Running state of one FormatValue call: the magnitude tests of a rule are
// made one after another, each on the value rounded by the one before.
struct Rounding {
    double v;
    int decimals = -1;
    void apply(int d)
    {
        if (d > kMaxDecimals)
            d = kMaxDecimals;
        v = RoundTo(v, d);
        decimals = d;
    }
    double a() const { return std::fabs(v); }
};

// Case-sensitive prefix test, as QStringView::startsWith, compared inline:
// the prefixes are a few characters and this runs per value.
bool HasPrefix(QStringView unit, QStringView prefix)
{
    if (unit.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (unit[i] != prefix[i])
            return false;
    return true;
}

template <size_t N>
bool HasAnyPrefix(QStringView unit, const QStringView (&prefixes)[N])
{
    for (const QStringView p : prefixes)
        if (HasPrefix(unit, p))
            return true;
    return false;
}

constexpr QStringView kFluxPrefixes[] = {u"\u00B5Vs", u"\u00B5Vs/n", u"\u00B5Vs\u00B7cm", u"mVs", u"A/cm", u"\u00B5Wb",
                                         u"mWb", u"\u00B5Wb/n", u"\u00B5Wb\u00B7cm", u"mT", u"A\u00B7m"};
constexpr QStringView kFieldPrefixes[] = {u"A/cm", u"Oe", u"G"};
constexpr QStringView kMicroMetre[] = {u"\u00B5m", u"ym"};
constexpr QStringView kFerrite[] = {u"FN", u"Fe%"};

// Digits only ("0", "2", "12"): the caller asks for a number of decimals.
bool IsDecimalsArgument(QStringView unit, int* decimals)
{
    if (unit.isEmpty() || unit.size() > 3)
        return false;
    int d = 0;
    for (const QChar c : unit) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        d = d * 10 + (c.unicode() - u'0');
    }
    *decimals = d;
    return true;
}

// |v| below `low`: dLow decimals; from `low` up to `high`: dMid; `high` and
// more: dHigh. Each test looks at the value the test before it has rounded,
// so 9.996 under (10: 2, 1000: 1) becomes 10.00 and then 10.0.
void Bands(Rounding& r, double low, int dLow, double high, int dMid, int dHigh)
{
    if (r.a() < low)
        r.apply(dLow);
    if (r.a() >= low && r.a() < high)
        r.apply(dMid);
    if (r.a() >= high)
        r.apply(dHigh);
}

void FluxmeterRule(Rounding& r, QStringView unit)
{
    if (!HasAnyPrefix(unit, kFluxPrefixes))
        return;
    if (HasPrefix(unit, u"mT")) {
        Bands(r, 100, 3, 10000, 2, 0);
        return;
    }
    Bands(r, 100, 3, 1000, 2, 1);
}

void FieldmeterCRule(Rounding& r, QStringView unit)
{
    if (HasPrefix(unit, u"\u00B5T")) {
        if (r.a() < 1000)
            r.apply(2);
        if (r.a() >= 1000)
            r.apply(1);
    } else if (HasPrefix(unit, u"mG")) {
        if (r.a() < 10000)
            r.apply(1);
    } else if (HasPrefix(unit, u"mT")) {
        r.apply(3);
    } else if (unit == u"G" || HasPrefix(unit, u"A/m")) {
        r.apply(2);
    }
}

// Checks A to H, in turn; each one that matches rounds the running value.
void GeneralRule(Rounding& r, QStringView unit, const DeviceIdentity& id)
{
    // Asked only when a rule matches the unit (this runs per value).
    const auto level4 = [&id] { return id.memoryScheme() == MemoryScheme::Storage; };
    const auto probe202 = [&id] { return QStringView(id.probeTypeCode).trimmed() == u"202"; };

    if (HasPrefix(unit, u"mT")) { // A
        if (level4()) {
            Bands(r, 10, 2, 1000, 1, 0);
        } else if (!probe202()) {
            Bands(r, 100, 2, 10000, 1, 0);
        } else {
            Bands(r, 100, 3, 10000, 2, 1);
        }
    }
    if (HasAnyPrefix(unit, kFieldPrefixes)) { // B
        if (level4()) {
            r.apply(r.a() < 100 ? 1 : 0);
        } else if (!probe202()) {
            r.apply(r.a() >= 1000 ? 0 : 1);
        } else {
            Bands(r, 1000, 2, 10000, 1, 0);
        }
    }
    if (id.model == DeviceModel::ThicknessA && QStringView(id.probeTypeCode).trimmed() == u"112") // C
        r.apply(HasPrefix(unit, u"mm") ? 2 : 3);
    if (HasPrefix(unit, u"kA/m")) { // D
        if (level4()) {
            r.apply(r.a() < 10 ? 2 : 1);
        } else if (!probe202()) {
            r.apply(r.a() < 100 ? 3 : 2);
        } else {
            Bands(r, 100, 3, 1000, 2, 1);
        }
    }
    if (HasAnyPrefix(unit, kMicroMetre)) // E: signed on purpose
        r.apply(r.v >= 100 ? 0 : 1);
    if (HasPrefix(unit, u"mi")) { // F
        if (level4())
            r.apply(r.a() >= 10 ? 1 : 2);
        else
            r.apply(r.a() >= 100 ? 1 : 2);
    }
    if (HasPrefix(unit, u"\u00B5r")) // G
        r.apply(r.a() >= 10 ? 2 : 3);
    if (HasAnyPrefix(unit, kFerrite)) // H
        r.apply(r.a() >= 10 ? 1 : 2);
}

constexpr int kFixedChars = 40;

// Displayed values are already rounded to their decimals, so |value| x 10^d
// lies next to a whole number n and n's digits are the text. That holds
// whenever the scaled value is below 2^50 (its error is under 1/8) and its
// fraction under 0.37 from n: the exact value is then nearer n than any other
// whole number, as QString::number's correct rounding would find. Writes the
// text so that it ends at `end` (room for kFixedChars) and returns its start;
// nullptr for anything else (halves, huge values, NaN), which goes the general
// way. `value` has no negative zero.
const char16_t* FixedDigits(char16_t* end, double value, int decimals, QChar point)
{
    if (decimals > kMaxDecimals || !std::isfinite(value))
        return nullptr;
    const double scaled = std::fabs(value) * kPow10[decimals];
    const double n = std::nearbyint(scaled);
    if (!(scaled < 1125899906842624.0 && std::fabs(scaled - n) < 0.37))
        return nullptr;
    unsigned long long digits = static_cast<unsigned long long>(n);
    char16_t* p = end;
    for (int i = 0; i < decimals; ++i) {
        *--p = char16_t(u'0' + digits % 10);
        digits /= 10;
    }
    if (decimals > 0)
        *--p = point.unicode();
    do {
        *--p = char16_t(u'0' + digits % 10);
        digits /= 10;
    } while (digits != 0);
    if (std::signbit(value))
        *--p = u'-'; // as QString::number: -0.001 at 2 decimals is "-0.00"
    return p;
}

QString GeneralFixed(double value, int decimals, QChar point)
{
    QString text = QString::number(value, 'f', decimals);
    if (point != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), point);
    return text;
}

// Ausrichten(kWidth, text) appended.
void AppendRightAligned(LineBuffer& out, QStringView text)
{
    AppendBlanks(out, kWidth - text.size());
    AppendText(out, text);
}

// FormatValue's text for a value rounded by RoundedDisplayValue.
void AppendValueText(LineBuffer& out, double value, double rounded, int decimals, QChar point)
{
    if (decimals >= 0) {
        if (rounded == 0.0)
            rounded = 0.0; // drops the sign of a negative zero
        char16_t buf[kFixedChars];
        if (const char16_t* p = FixedDigits(buf + kFixedChars, rounded, decimals, point))
            AppendRightAligned(out, QStringView(p, buf + kFixedChars));
        else
            AppendRightAligned(out, GeneralFixed(rounded, decimals, point));
        return;
    }
    // No rule for this unit: the unrounded value, never the text of an
    // earlier call (which would show one reading with another's digits).
    QString text = std::isfinite(value) ? QString::number(value, 'g', QLocale::FloatingPointShortest)
                                        : QString::number(value);
    if (point != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), point);
    AppendRightAligned(out, text);
}

} // namespace

double RoundTo(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    if (decimals < 0)
        decimals = 0;
    if (decimals > kMaxDecimals)
        decimals = kMaxDecimals;
    const double scale = kPow10[decimals];
    const double x = value * scale;
    // Beyond 2^52 every double is a whole number: nothing to round.
    if (!std::isfinite(x) || std::fabs(x) >= 4503599627370496.0)
        return value;
    const double lower = std::floor(x);
    const double frac = x - lower;
    // A decimal half such as 2.675 is stored as 2.67499999999999982236431605997495353221893310546875;
    // scaled, it lands a few ulps beside .5. Such values count as the half the
    // user wrote and go to the even neighbour. The tolerance scales with the
    // magnitude (a few hundred ulps of x) so that it covers the error of the
    // decimal literal and of the multiplication, while far smaller than any
    // difference a displayed digit can show.
    const double tol = 256.0 * DBL_EPSILON * std::max(1.0, std::fabs(x));
    double r;
    if (std::fabs(frac - 0.5) <= tol)
        r = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    else
        r = frac < 0.5 ? lower : lower + 1.0;
    const double result = r / scale;
    // No negative zero: -0.04 rounded to one decimal is shown as 0.0.
    return result == 0.0 ? 0.0 : result;
}

double RoundTo(double value, const QString& decimals)
{
    bool ok = false;
    const int d = decimals.trimmed().toInt(&ok);
    return RoundTo(value, ok ? d : 0);
}

QString FormatFixed(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (value == 0.0)
        value = 0.0; // drops the sign of a negative zero
    const QChar point = DecimalSeparator(QLocale());
    char16_t buf[kFixedChars];
    if (const char16_t* p = FixedDigits(buf + kFixedChars, value, decimals, point))
        return QString(reinterpret_cast<const QChar*>(p), buf + kFixedChars - p);
    return GeneralFixed(value, decimals, point);
}

QString Ausrichten(int width, const QString& text, QChar pad, bool truncate)
{
    if (text.size() < width) {
        // One allocation: the padding and the text written into place.
        QString out(width, pad);
        std::copy(text.cbegin(), text.cend(), out.begin() + (width - text.size()));
        return out;
    }
    if (text.size() > width && truncate)
        return text.left(width);
    return text;
}

QString AusrichtenL(int width, const QString& text)
{
    if (width <= 0)
        return {};
    QString t = text.trimmed();
    if (t.size() >= width)
        return t.left(width);
    return t + QString(width - t.size(), QLatin1Char(' '));
}

int GetDecimalsInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double frac = std::fabs(value - std::trunc(value));
    const long long thousandths = std::llround(RoundTo(frac, 3) * 1000.0);
    if (thousandths <= 0 || thousandths >= 1000)
        return 0;
    // "0.125" -> 125, "0.5" -> 5, "0.05" -> 5: the digits after "0." read as a number.
    long long digits = thousandths;
    while (digits % 10 == 0)
        digits /= 10;
    return static_cast<int>(digits);
}

QString FormatDiagnosticText(QStringView unit, const QString& modelCode, const QString& probeTypeCode)
{
    return QStringLiteral("N ") + unit.toString() + modelCode + probeTypeCode;
}

double RoundedDisplayValue(double value, QStringView unitArgument, const DeviceIdentity& id, int* decimals)
{
    if (id.diagnostics && id.diagnostics->show)
        id.diagnostics->show(FormatDiagnosticText(unitArgument, modelName(id.model), id.probeTypeCode));
    const QStringView unit = unitArgument.trimmed();
    Rounding r{value};
    int numeric = 0;
    if (IsDecimalsArgument(unit, &numeric)) {
        r.apply(numeric);
    } else if (unit == u"Stat") {
        const bool three = id.decimals() == 3
            || (QStringView(id.probeTypeCode).trimmed() == u"112" && id.model == DeviceModel::ThicknessA);
        r.apply(three ? 3 : 2);
    } else if (id.model == DeviceModel::FluxmeterA) {
        FluxmeterRule(r, unit);
    } else if (id.model == DeviceModel::FieldmeterC) {
        FieldmeterCRule(r, unit);
    } else if (id.model == DeviceModel::ThickLayerA && (unit.isEmpty() || unit == u"mm")) {
        r.apply(1);
    } else {
        GeneralRule(r, unit, id);
    }
    if (decimals)
        *decimals = r.decimals;
    return r.decimals >= 0 ? r.v : value;
}

FormatResult FormatValue(double value, const QString& unit, const DeviceIdentity& id)
{
    FormatResult out;
    out.RoundedValue = RoundedDisplayValue(value, unit, id, &out.decimals);
    LineBuffer text;
    AppendValueText(text, value, out.RoundedValue, out.decimals, DecimalSeparator(QLocale()));
    out.FormattedValue = TextOf(text).toString();
    return out;
}

double AppendFormattedValue(LineBuffer& out, double value, QStringView unit, const DeviceIdentity& id, QChar point)
{
    int decimals = -1;
    const double rounded = RoundedDisplayValue(value, unit, id, &decimals);
    AppendValueText(out, value, rounded, decimals, point);
    return rounded;
}

} // namespace oxel
