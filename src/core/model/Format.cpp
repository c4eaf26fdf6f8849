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

// value x 10^decimals (0..15) rounded to a whole number as RoundTo rounds.
// False where RoundTo leaves the value as it is.
bool RoundScaled(double value, int decimals, double* whole)
{
    const double x = value * kPow10[decimals];
    // Beyond 2^52 every double is a whole number: nothing to round. The test
    // also refuses NaN and infinities (of the value or of its scaling).
    if (!(std::fabs(x) < 4503599627370496.0))
        return false;
    // floor(x), through a 64-bit integer (exact below 2^52): the library's
    // floor is a call or a long sequence without SSE4.1.
    double lower = static_cast<double>(static_cast<long long>(x));
    if (lower > x)
        lower -= 1.0;
    const double frac = x - lower;
    // A decimal half such as 2.675 is stored as 2.67499999999999982236431605997495353221893310546875;
    // scaled, it lands a few ulps beside .5. Such values count as the half the
    // user wrote and go to the even neighbour. The tolerance scales with the
    // magnitude (a few hundred ulps of x) so that it covers the error of the
    // decimal literal and of the multiplication, while far smaller than any
    // difference a displayed digit can show.
    const double tol = 256.0 * DBL_EPSILON * std::max(1.0, std::fabs(x));
    if (std::fabs(frac - 0.5) <= tol)
        *whole = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    else
        *whole = frac < 0.5 ? lower : lower + 1.0;
    return true;
}

// Running state of one FormatValue call: the magnitude tests of a rule are
// made one after another, each on the value rounded by the one before.
// `whole` keeps the last rounding as a whole number of 10^-decimals, from
// which the text is written.
struct Rounding {
    double v;
    int decimals = -1;
    double whole = 0;
    bool wholeKnown = false;
    void apply(int d)
    {
        if (d > kMaxDecimals)
            d = kMaxDecimals;
        decimals = d;
        wholeKnown = RoundScaled(v, d, &whole);
        if (wholeKnown) {
            v = whole / kPow10[d];
            if (v == 0.0)
                v = 0.0; // no negative zero: -0.04 at one decimal is 0.0
        }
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

// Steps of a rule, gathered while the unit is looked at.
struct Steps {
    DisplayRule& rule;
    void add(RoundingStep::Kind kind, double low, int d1, int d2 = 0, double high = 0, int d3 = 0)
    {
        if (rule.count >= DisplayRule::MaxSteps)
            return;
        RoundingStep& s = rule.steps[rule.count++];
        s.kind = kind;
        s.low = low;
        s.high = high;
        s.d1 = static_cast<qint16>(std::clamp(d1, 0, kMaxDecimals));
        s.d2 = static_cast<qint16>(std::clamp(d2, 0, kMaxDecimals));
        s.d3 = static_cast<qint16>(std::clamp(d3, 0, kMaxDecimals));
    }
    void fixed(int d) { add(RoundingStep::Fixed, 0, d); }
    // |v| below `low`: dLow decimals; from `low` up to `high`: dMid; `high` and
    // more: dHigh. Each test looks at the value the test before it has rounded,
    // so 9.996 under (10: 2, 1000: 1) becomes 10.00 and then 10.0.
    void bands(double low, int dLow, double high, int dMid, int dHigh)
    {
        add(RoundingStep::Bands, low, dLow, dMid, high, dHigh);
    }
};

void FluxmeterRule(Steps& r, QStringView unit)
{
    if (!HasAnyPrefix(unit, kFluxPrefixes))
        return;
    if (HasPrefix(unit, u"mT")) {
        r.bands(100, 3, 10000, 2, 0);
        return;
    }
    r.bands(100, 3, 1000, 2, 1);
}

void FieldmeterCRule(Steps& r, QStringView unit)
{
    if (HasPrefix(unit, u"\u00B5T")) {
        r.add(RoundingStep::IfBelow, 1000, 2);
        r.add(RoundingStep::IfAtLeast, 1000, 1);
    } else if (HasPrefix(unit, u"mG")) {
        r.add(RoundingStep::IfBelow, 10000, 1);
    } else if (HasPrefix(unit, u"mT")) {
        r.fixed(3);
    } else if (unit == u"G" || HasPrefix(unit, u"A/m")) {
        r.fixed(2);
    }
}

// Checks A to H, in turn; each one that matches adds its rounding.
void GeneralRule(Steps& r, QStringView unit, const DeviceIdentity& id)
{
    const bool level4 = id.memoryScheme() == MemoryScheme::Storage;
    const QStringView probe = TrimmedText(id.probeTypeCode);
    const bool probe202 = probe == u"202";

    if (HasPrefix(unit, u"mT")) { // A
        if (level4)
            r.bands(10, 2, 1000, 1, 0);
        else if (!probe202)
            r.bands(100, 2, 10000, 1, 0);
        else
            r.bands(100, 3, 10000, 2, 1);
    }
    if (HasAnyPrefix(unit, kFieldPrefixes)) { // B
        if (level4)
            r.add(RoundingStep::Below, 100, 1, 0);
        else if (!probe202)
            r.add(RoundingStep::AtLeast, 1000, 0, 1);
        else
            r.bands(1000, 2, 10000, 1, 0);
    }
    if (id.model == DeviceModel::ThicknessA && probe == u"112") // C
        r.fixed(HasPrefix(unit, u"mm") ? 2 : 3);
    if (HasPrefix(unit, u"kA/m")) { // D
        if (level4)
            r.add(RoundingStep::Below, 10, 2, 1);
        else if (!probe202)
            r.add(RoundingStep::Below, 100, 3, 2);
        else
            r.bands(100, 3, 1000, 2, 1);
    }
    if (HasAnyPrefix(unit, kMicroMetre)) // E: signed on purpose
        r.add(RoundingStep::SignedAtLeast, 100, 0, 1);
    if (HasPrefix(unit, u"mi")) { // F
        if (level4)
            r.add(RoundingStep::AtLeast, 10, 1, 2);
        else
            r.add(RoundingStep::AtLeast, 100, 1, 2);
    }
    if (HasPrefix(unit, u"\u00B5r")) // G
        r.add(RoundingStep::AtLeast, 10, 2, 3);
    if (HasAnyPrefix(unit, kFerrite)) // H
        r.add(RoundingStep::AtLeast, 10, 1, 2);
}

constexpr int kFixedChars = 40;

// The text of n x 10^-decimals (n whole, 0 <= n < 2^53), `negative` adding
// a minus sign, written so that it ends at `end` (room for kFixedChars);
// returns its start.
const char16_t* WholeDigits(char16_t* end, double n, bool negative, int decimals, QChar point)
{
    unsigned long long digits = static_cast<unsigned long long>(n);
    char16_t* p = PutDigitsBack(end, digits, decimals);
    if (decimals > 0)
        *--p = point.unicode();
    p = PutDigitsBack(p, digits);
    if (negative)
        *--p = u'-';
    return p;
}

// Below 2^50, a whole number scaled down by 10^d and printed with d decimals
// gives its own digits back: the error of the division is under 1/8 of the
// last digit, so QString::number's correct rounding finds the same digits.
constexpr double kExactDigits = 1125899906842624.0;

// Displayed values are already rounded to their decimals, so |value| x 10^d
// lies next to a whole number n and n's digits are the text. That holds
// whenever the scaled value is below 2^50 and its fraction under 0.37 from n:
// the exact value is then nearer n than any other whole number. Returns the
// text's start (see WholeDigits); nullptr for anything else (halves, huge
// values, NaN), which goes the general way. `value` has no negative zero.
const char16_t* FixedDigits(char16_t* end, double value, int decimals, QChar point)
{
    if (decimals > kMaxDecimals || !std::isfinite(value))
        return nullptr;
    const double scaled = std::fabs(value) * kPow10[decimals];
    if (!(scaled < kExactDigits))
        return nullptr;
    // Below 2^50, scaled + 0.5 is exact; a true half is refused just below.
    const double n = std::floor(scaled + 0.5);
    if (!(std::fabs(scaled - n) < 0.37))
        return nullptr;
    // As QString::number: -0.001 at 2 decimals is "-0.00".
    return WholeDigits(end, n, std::signbit(value), decimals, point);
}

QString GeneralFixed(double value, int decimals, QChar point)
{
    QString text = QString::number(value, 'f', decimals);
    if (point != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), point);
    return text;
}

} // namespace

double RoundTo(double value, int decimals)
{
    Rounding r{value};
    r.apply(std::max(decimals, 0));
    return r.v;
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

DisplayRule DisplayRuleFor(QStringView unitArgument, const DeviceIdentity& id)
{
    DisplayRule rule;
    Steps r{rule};
    const QStringView unit = TrimmedText(unitArgument);
    int numeric = 0;
    if (IsDecimalsArgument(unit, &numeric)) {
        r.fixed(numeric);
    } else if (unit == u"Stat") {
        const bool three = id.decimals() == 3
            || (TrimmedText(id.probeTypeCode) == u"112" && id.model == DeviceModel::ThicknessA);
        r.fixed(three ? 3 : 2);
    } else if (id.model == DeviceModel::FluxmeterA) {
        FluxmeterRule(r, unit);
    } else if (id.model == DeviceModel::FieldmeterC) {
        FieldmeterCRule(r, unit);
    } else if (id.model == DeviceModel::ThickLayerA && (unit.isEmpty() || unit == u"mm")) {
        r.fixed(1);
    } else {
        GeneralRule(r, unit, id);
    }
    return rule;
}

namespace {

Rounding ApplySteps(const DisplayRule& rule, double value)
{
    Rounding r{value};
    for (int i = 0; i < rule.count; ++i) {
        const RoundingStep& s = rule.steps[i];
        switch (s.kind) {
        case RoundingStep::Fixed:
            r.apply(s.d1);
            break;
        case RoundingStep::Bands:
            if (r.a() < s.low)
                r.apply(s.d1);
            if (r.a() >= s.low && r.a() < s.high)
                r.apply(s.d2);
            if (r.a() >= s.high)
                r.apply(s.d3);
            break;
        case RoundingStep::Below:
            r.apply(r.a() < s.low ? s.d1 : s.d2);
            break;
        case RoundingStep::AtLeast:
            r.apply(r.a() >= s.low ? s.d1 : s.d2);
            break;
        case RoundingStep::SignedAtLeast:
            r.apply(r.v >= s.low ? s.d1 : s.d2);
            break;
        case RoundingStep::IfBelow:
            if (r.a() < s.low)
                r.apply(s.d1);
            break;
        case RoundingStep::IfAtLeast:
            if (r.a() >= s.low)
                r.apply(s.d1);
            break;
        }
    }
    return r;
}

} // namespace

double ApplyDisplayRule(const DisplayRule& rule, double value, int* decimals)
{
    const Rounding r = ApplySteps(rule, value);
    if (decimals)
        *decimals = r.decimals;
    return r.decimals >= 0 ? r.v : value;
}

double RoundedDisplayValue(double value, QStringView unitArgument, const DeviceIdentity& id, int* decimals)
{
    if (id.diagnostics && id.diagnostics->show)
        id.diagnostics->show(FormatDiagnosticText(unitArgument, modelName(id.model), id.probeTypeCode));
    return ApplyDisplayRule(DisplayRuleFor(unitArgument, id), value, decimals);
}

FormatResult FormatValue(double value, const QString& unit, const DeviceIdentity& id)
{
    FormatResult out;
    ValueFormatter f(id, DecimalSeparator(QLocale()));
    out.FormattedValue = Ausrichten(kWidth, f.text(value, unit, &out.RoundedValue, &out.decimals).toString());
    return out;
}

ValueFormatter::ValueFormatter(const DeviceIdentity& id, QChar point)
    : m_id(id)
    , m_point(point)
{
}

QStringView ValueFormatter::text(double value, QStringView unit, double* roundedOut, int* decimalsOut)
{
    if (m_id.diagnostics && m_id.diagnostics->show)
        m_id.diagnostics->show(FormatDiagnosticText(unit, modelName(m_id.model), m_id.probeTypeCode));
    // Units are a few characters: compared here, not by a call.
    const bool sameUnit = m_known && unit.size() == m_unit.size()
        && std::equal(unit.utf16(), unit.utf16() + unit.size(), reinterpret_cast<const char16_t*>(m_unit.constData()));
    if (!sameUnit) {
        m_rule = DisplayRuleFor(unit, m_id);
        m_unit = unit.toString();
        m_known = true;
    }
    static_assert(kChars == kFixedChars, "room for every text WholeDigits writes");
    const Rounding r = ApplySteps(m_rule, value);
    if (roundedOut)
        *roundedOut = r.decimals >= 0 ? r.v : value;
    if (decimalsOut)
        *decimalsOut = r.decimals;
    if (r.decimals >= 0) {
        // The digits of the last rounding are the text; the general way
        // for what is not a plain rounded number.
        if (r.wholeKnown && std::fabs(r.whole) < kExactDigits)
            return QStringView(WholeDigits(m_digits + kChars, std::fabs(r.whole), r.whole < 0, r.decimals, m_point),
                               m_digits + kChars);
        m_general = GeneralFixed(r.v == 0.0 ? 0.0 : r.v, r.decimals, m_point);
        return m_general;
    }
    // No rule for this unit: the unrounded value, never the text of an
    // earlier call (which would show one reading with another's digits).
    m_general = std::isfinite(value) ? QString::number(value, 'g', QLocale::FloatingPointShortest)
                                     : QString::number(value);
    if (m_point != QLatin1Char('.'))
        m_general.replace(QLatin1Char('.'), m_point);
    return m_general;
}

} // namespace oxel
