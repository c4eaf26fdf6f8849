/*
 * Keeps running sums over the counted readings and turns them into the statistics list, the 80/20
 * verdict, cell colours and limit texts. count is the single path that filters a reading by
 * material, adds it to the sums and updates the 80/20 flags. UpdateStatistics renders after each
 * reading, while Accumulate plus one RenderList serves batch recounts. ResetInPlace clears the
 * sums but keeps the material selection, so RecountStatistics can replay the table after
 * SwitchMaterial. The free functions check and format the limits dialog input and build the list
 * of trace memories.
 */
#include "table/Statistics.h"

#include "app/AppInfo.h"
#include "app/Texts.h"
#include "model/Decode.h"
#include "model/Format.h"

#include <QLocale>
#include <cmath>

namespace oxel {

QColor InLimitColour() { return QColor(158, 232, 155); }
QColor OutOfLimitColour() { return QColor(239, 162, 162); }
QColor Band8020Colour() { return QColor(242, 180, 123); }
QColor HighlightColour() { return QColor(204, 204, 204); }
QColor PlainColour() { return QColor(255, 255, 255); }

// "NF" is tested first, so a code holding both texts counts as "NF".
QString MaterialOf(const QString& typeCode)
{
    if (typeCode.contains(QLatin1String("NF")))
        return QStringLiteral("NF");
    if (typeCode.contains(QLatin1String("FE")))
        return QStringLiteral("FE");
    return {};
}

namespace {

// Label padded with blanks (cut when longer).
QString pad(int width, const QString& label) { return label.leftJustified(width, QLatin1Char(' '), true); }

// Lower edge of the 80/20 band, computed the way the rule states it.
double bandLow(double target) { return target - target * 20 / 100; }

// The band is half open: for target 100 it is 80 <= v < 100, so the target itself and anything
// above lie outside.
bool inBand(double v, double target) { return bandLow(target) <= v && v < target; }

} // namespace

Statistics::Statistics(const Limits& limits, const DeviceIdentity& id, const Texts& texts)
    : m_limits(limits), m_id(id), m_texts(texts)
{
}

// The min/max sentinels make the first reading within ±999999 replace both. MaterialSelection,
// MaterialButtonVisible and MaterialText are not touched, so a recount keeps the current
// selection.
void Statistics::ResetInPlace()
{
    m_lines.clear();
    StatCount = 0;
    StatSum = StatSumAbs = StatSumSq = 0;
    StatMin = StatMinAbs = 999999;
    StatMax = StatMaxAbs = -999999;
    StatMean = StatMeanAbs = StatStdDevAbs = 0;
    MinText.clear();
    MaxText.clear();
    MeanText.clear();
    // A single blank, not empty: RenderList treats " " as no value too.
    StdDevText = QStringLiteral(" ");
    MinShown = MaxShown = MeanShown = StdDevShown = 0;
    StatUnit.clear();
    UnitsDiffer = false;
    Count8020 = 0;
    Percent8020 = 0;
    LimitViolated = false;
    Rule20Violated = false;
    MeanBelowTarget = false;
    Rule8020Result.clear();
    m_lastUnit.clear();
    m_listMaterialText.clear();
}

void Statistics::Reset_Statistic()
{
    ResetInPlace();
    MaterialButtonVisible = false;
    // With the button hidden no material is left out; a material line from an
    // earlier table would name a selection that is no longer in force.
    MaterialText.clear();
}

// An empty selection also becomes "FE", since any value other than "FE" switches to it.
void Statistics::SwitchMaterial()
{
    if (MaterialSelection != QLatin1String("FE"))
        MaterialSelection = QStringLiteral("FE");
    else
        MaterialSelection = m_id.memoryScheme() == MemoryScheme::File ? QStringLiteral("NF") : QStringLiteral("NFE");
}

// Returns false before anything is counted when the reading's material is the one left out.
// AbsoluteStatistics is set true even then.
bool Statistics::count(double value, const QString& unit, const QString& typeCode)
{
    AbsoluteStatistics = true;

    // Material selection.
    if (!MaterialAllowed) {
        MaterialButtonVisible = false;
    } else {
        const QString material = MaterialOf(typeCode);
        // Until the button appears, the selection follows each reading to the opposite material.
        if (!MaterialButtonVisible) {
            if (material == QLatin1String("NF"))
                MaterialSelection = QStringLiteral("FE");
            else if (material == QLatin1String("FE"))
                MaterialSelection = QStringLiteral("NF");
        }
        const bool thickness = m_id.family == DeviceFamily::ThicknessGauge;
        // typeCode > material is a lexical QString comparison. "NF2" > "NF" holds, but an exact
        // "NF" does not, and neither does "ANF", because 'A' sorts before 'N'.
        if (thickness && !material.isEmpty() && typeCode > material) {
            MaterialButtonVisible = true;
            // MaterialText names the material kept: "FE" unless the selection itself is "FE".
            MaterialText = MaterialSelection != QLatin1String("FE") ? QStringLiteral("FE") : QStringLiteral("NFE");
        }
        // A reading is left out when the first two characters of its type code contain the first
        // two of the selection. For example, selection "NFE" gives "NF", which matches a code such
        // as "NF1".
        if (thickness && MaterialButtonVisible && !MaterialSelection.isEmpty()
            && typeCode.left(2).contains(MaterialSelection.left(2)))
            return false;
    }

    StatCount += 1;
    double v = value;
    // With absolute statistics every value is folded to its magnitude before any sum, so signed
    // and absolute sums agree.
    if (m_id.absoluteStatistics())
        v = std::fabs(v);

    // The first counted reading fixes the unit. Any later differing unit sets UnitsDiffer until
    // the next reset.
    if (StatUnit.isEmpty())
        StatUnit = unit;
    if (unit != StatUnit)
        UnitsDiffer = true;

    const double a = std::fabs(v);
    StatSum += v;
    StatSumAbs += a;
    StatSumSq += v * v;
    if (v < StatMin)
        StatMin = v;
    if (a < StatMinAbs)
        StatMinAbs = a;
    // Minimum uses < and maximum >=, so each reading can replace at most one sentinel per
    // comparison on equal values.
    if (v >= StatMax)
        StatMax = v;
    if (a >= StatMaxAbs)
        StatMaxAbs = a;

    const double n = StatCount;
    StatMean = StatSum / n;
    StatMeanAbs = StatSumAbs / n;
    // Example: readings 2 and 4 give n=2, SumSq=20, SumAbs=6. The radicand is (20-36/2)/1=2, so
    // the deviation is about 1.414. A radicand at or below zero is clamped to 0. With one reading
    // the previous value stays.
    if (StatCount > 1) {
        const double radicand = (StatSumSq - StatSumAbs * StatSumAbs / n) / (n - 1);
        StatStdDevAbs = radicand > 0 ? std::sqrt(radicand) : 0.0;
    }

    // The 80/20 state changes only while the rule is on. LimitViolated is sticky until reset, and
    // a negative limit skips its side of the check.
    if (m_limits.Rule8020Enabled) {
        MeanBelowTarget = StatMean < m_limits.TargetValue;
        if (m_limits.MinLimit >= 0 && v < m_limits.MinLimit)
            LimitViolated = true;
        if (m_limits.MaxLimit >= 0 && v > m_limits.MaxLimit)
            LimitViolated = true;
        // Example: 1 of 5 readings in the band gives 20.0, which is not above 20, so that part of
        // the rule still passes. 2 of 9 gives 22.2 and fails it.
        if (inBand(v, m_limits.TargetValue))
            Count8020 += 1;
        // Count * 100 / n keeps "exactly 20 %" exact.
        Percent8020 = Count8020 * 100.0 / n;
        Rule20Violated = Percent8020 > 20;
        Rule8020Result = Rule8020Passed() ? m_texts.message(58) : m_texts.message(59);
    }

    // Snapshots taken at count time: RenderList formats min/max with this unit and prints this
    // material line, even if later calls were filtered out.
    m_lastUnit = unit;
    m_listMaterialText = MaterialText;
    return true;
}

bool Statistics::Accumulate(double value, const QString& unit, const QString& typeCode)
{
    return count(value, unit, typeCode);
}

// A reading excluded by material leaves the list as it was.
bool Statistics::UpdateStatistics(double value, const QString& unit, const QString& typeCode)
{
    if (!count(value, unit, typeCode))
        return false;
    RenderList();
    return true;
}

// Example: sepColumn 8 and text "3.5" give tSep 1 and lead 7, so the field is 10 characters and
// the gap is max(1, 15-10)=5. The unit thus starts 15 characters after the label, where the
// minimum line's unit starts (11 plus four blanks).
QString Statistics::valueLine(int labelEntry, const QString& valueText, int sepColumn) const
{
    // Value placed so that its decimal separator sits in sepColumn; the unit
    // starts at the unit column of the minimum line (at least one blank before it).
    const QChar sep = DecimalSeparator();
    const QString t = valueText.trimmed();
    int tSep = t.indexOf(sep);
    if (tSep < 0)
        tSep = t.size();
    const int lead = std::max(0, sepColumn - tSep);
    QString field = QString(lead, QLatin1Char(' ')) + t;
    const int unitColumn = 11 + 4;
    const int gap = std::max(1, unitColumn - static_cast<int>(field.size()));
    return pad(13, m_texts.statistic(labelEntry)) + field + QString(gap, QLatin1Char(' ')) + StatUnit;
}

// Nothing counted leaves an empty list. The text fields are still refreshed before the unit check,
// so they follow every count.
void Statistics::RenderList()
{
    m_lines.clear();
    if (StatCount == 0)
        return;
    // The texts follow every count, also when the list cannot show them.
    const FormatResult min = FormatValue(StatMinAbs, m_lastUnit, m_id);
    const FormatResult max = FormatValue(StatMaxAbs, m_lastUnit, m_id);
    // Minimum and maximum are formatted with the reading unit; mean and deviation use the "Stat"
    // format.
    const FormatResult mean = FormatValue(StatMeanAbs, QStringLiteral("Stat"), m_id);
    MinText = min.FormattedValue;
    MaxText = max.FormattedValue;
    MeanText = mean.FormattedValue;
    MinShown = min.RoundedValue;
    MaxShown = max.RoundedValue;
    MeanShown = mean.RoundedValue;
    const FormatResult sd = FormatValue(StatStdDevAbs, QStringLiteral("Stat"), m_id);
    // A blank formatter result keeps the earlier deviation text, which stays " " until two
    // readings have been counted.
    if (!sd.FormattedValue.isEmpty() && sd.FormattedValue != QLatin1String(" ")) {
        StdDevText = sd.FormattedValue;
        StdDevShown = sd.RoundedValue;
    }

    m_lines << ListHead << QString();
    // The material line appears only on instruments where the 80/20 rule is available.
    if (!m_listMaterialText.isEmpty() && m_id.rule8020Available())
        m_lines << m_texts.statistic(6) + QLatin1Char(' ') + m_listMaterialText;

    // Mixed units replace all figures with three notice lines, and the 80/20 line is skipped as
    // well.
    if (UnitsDiffer) {
        m_lines << m_texts.statistic(7) << m_texts.statistic(8) << m_texts.statistic(9);
        return;
    }

    const QString four(4, QLatin1Char(' '));
    m_lines << pad(13, m_texts.statistic(1)) + Ausrichten(11, QString::number(StatCount));
    const QString minField = Ausrichten(11, MinText);
    m_lines << pad(13, m_texts.statistic(3)) + minField + four + StatUnit;
    m_lines << pad(13, m_texts.statistic(2)) + Ausrichten(11, MaxText) + four + StatUnit;
    if (StatCount > 1) {
        // Mean and deviation align their decimal separator under the minimum's. Without a
        // separator, the end of the minimum field is used.
        int sepColumn = minField.indexOf(DecimalSeparator());
        if (sepColumn < 0)
            sepColumn = minField.size();
        m_lines << valueLine(4, MeanText, sepColumn);
        m_lines << valueLine(5, StdDevText, sepColumn);
    }

    if (m_limits.Rule8020Enabled) {
        // The percentage is shown rounded to a whole number.
        const int percent = static_cast<int>(RoundTo(Percent8020, 0));
        m_lines << m_texts.statistic(13) + QLatin1Char(' ') + Rule8020Result + QLatin1Char(' ') + QString::number(percent)
                + QLatin1Char(' ') + QLatin1Char('%');
    }
}

// Example with min 80, max 150 and the 80/20 rule on with target 100: 160 is red, 90 is first
// green and then orange from the band, and 0 is red. Both limits 0 leave the background unset.
// Marked rows ("X") get the grey foreground on top.
CellColours ColourCell(double value, const QString& mismatchMark, const Limits& limits, bool absoluteStatistics)
{
    CellColours c;
    const double v = absoluteStatistics ? std::fabs(value) : value;
    if (!(limits.MinLimit == 0 && limits.MaxLimit == 0)) {
        if (v != 0 && v > limits.MaxLimit)
            c.background = OutOfLimitColour();
        else if (v >= limits.MinLimit)
            c.background = InLimitColour();
        else
            c.background = OutOfLimitColour();
    }
    if (limits.Rule8020Enabled && inBand(v, limits.TargetValue))
        c.background = Band8020Colour();
    if (mismatchMark == QLatin1String("X"))
        c.foreground = HighlightColour();
    return c;
}

QString LimitNumberText(double value)
{
    // Shortest round-trip form with '.' replaced, e.g. 80.0 gives "80" and 12.5 gives "12,5" under
    // a comma locale.
    QString t = QString::number(value, 'f', QLocale::FloatingPointShortest);
    return t.replace(QLatin1Char('.'), DecimalSeparator());
}

// Under a comma locale, "1,5" parses directly. "1.5" fails there because group separators are
// rejected, then succeeds in the C locale. Infinite and NaN results are refused.
std::optional<double> ParseUserNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    QLocale loc;
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    double v = loc.toDouble(t, &ok);
    if (ok && std::isfinite(v))
        return v;
    v = QLocale::c().toDouble(t, &ok);
    if (ok && std::isfinite(v))
        return v;
    return std::nullopt;
}

// With the rule on, target 100 and min 75 force min to 80 and add "message60 75 message61 80". A
// zero target adds message 57 and stops, which skips the min > max check.
CheckLimitsResult CheckLimits(Limits& limits, const Texts& texts)
{
    CheckLimitsResult r;
    bool stop = false;
    if (limits.Rule8020Enabled) {
        if (limits.TargetValue == 0) {
            r.messages << texts.message(57);
            stop = true;
        } else {
            const double eighty = limits.TargetValue * 80 / 100;
            if (eighty != limits.MinLimit) {
                r.oldMinLimit = limits.MinLimit;
                r.minLimitAdjusted = true;
                limits.MinLimit = eighty;
                limits.MinLimitText = LimitNumberText(eighty);
                r.messages << texts.message(60) + LimitNumberText(r.oldMinLimit) + QLatin1Char(' ') + texts.message(61)
                        + QLatin1Char(' ') + LimitNumberText(eighty);
            }
        }
    } else if (limits.TargetValue != 0) {
        // A limit of 0 is not set and bounds nothing.
        const bool belowMin = limits.MinLimit != 0 && limits.TargetValue < limits.MinLimit;
        const bool aboveMax = limits.MaxLimit != 0 && limits.TargetValue > limits.MaxLimit;
        if (belowMin || aboveMax)
            r.messages << texts.message(36);
    }
    // Both limits must be set (non-zero) for the order check.
    if (!stop && limits.MinLimit != 0 && limits.MaxLimit != 0 && limits.MinLimit > limits.MaxLimit)
        r.messages << texts.message(35);
    r.minLimitText = limits.MinLimitText;
    return r;
}

LimitInput ValidateLimitInput(const QString& text, const Texts& texts)
{
    LimitInput in;
    // An empty box is accepted as "0".
    if (text.trimmed().isEmpty()) {
        in.text = QStringLiteral("0");
        in.value = 0;
        in.accepted = true;
        return in;
    }
    const auto v = ParseUserNumber(text);
    if (!v) {
        in.text = text;
        in.accepted = false;
        in.message = texts.message(25);
        return in;
    }
    // A negative entry is accepted with a notice and every '-' removed, e.g. "-12,5" becomes
    // "12,5" with value 12.5.
    if (*v < 0) {
        in.message = texts.message(52);
        in.text = QString(text).remove(QLatin1Char('-'));
        in.value = ParseUserNumber(in.text).value_or(0);
        in.accepted = true;
        return in;
    }
    in.text = text;
    in.value = *v;
    in.accepted = true;
    return in;
}

// All three at 0 give the plain caption, message 39. Otherwise 0 decimals are used when
// GetDecimalsInt is 0 for all three, 3 on PermeabilityA, else 1.
QString LimitsButtonCaption(const Limits& limits, DeviceModel model, const Texts& texts)
{
    if (limits.MinLimit == 0 && limits.MaxLimit == 0 && limits.TargetValue == 0)
        return texts.message(39);
    int decimals = 1;
    if (GetDecimalsInt(limits.MinLimit) == 0 && GetDecimalsInt(limits.MaxLimit) == 0
        && GetDecimalsInt(limits.TargetValue) == 0)
        decimals = 0;
    else if (model == DeviceModel::PermeabilityA)
        decimals = 3;
    auto f = [decimals](double v) { return Ausrichten(7, FormatFixed(v, decimals)); };
    return QLatin1Char('>') + f(limits.MaxLimit) + QLatin1Char('\n') + QLatin1Char('<') + f(limits.MinLimit)
        + QLatin1Char('\n') + QLatin1Char('=') + f(limits.TargetValue);
}

// Language 1 gives English; any other value gives German.
QString Rule8020InfoText(int language)
{
    QStringList lines;
    if (language == 1) {
        lines << QStringLiteral("The 80/20 rule according to ISO 19840 :")
              << QStringLiteral("1) The arithmetic mean value has to be equal or higher than the target Value(NDFT Nominal Dry Film Thickness)")
              << QStringLiteral("2) Each value has to be minimun 80% of the Target Value, Min Limit = 80% of target Limit")
              << QStringLiteral("3) Maximum 20 % of all values are allowed to be between Min Limit and Target Value")
              << QStringLiteral("4) Each value has to be less or equal than Max Limit") << QString()
              << QStringLiteral("Appearance in table: value ok = green, value higher max or lower Min = red, value between 80 and 100% = orange");
    } else {
        lines << QStringLiteral("Die 80/20 Regel nach ISO 19840 :")
              << QStringLiteral("1) Der Mittelwert aller Meßwerte muß gleich oder größer dem eingegeben Sollwert(NDFT) sein.")
              << QStringLiteral("2) Jeder gemessene Wert muss mindestens 80% des Sollwerts sein. Min Limit = 80% vom Sollwert")
              << QStringLiteral("3) Maximal 20 % aller Werte dürfen in einem Bereich zwischen MinLimit und Sollwert liegen")
              << QStringLiteral("4) Jeder Wert muss kleiner oder gleich dem Max Limit sein") << QString()
              << QStringLiteral("Kennzeichnung in Tabelle:  Wert ok = grün, Wert höher Max oder unter Min = red, Wert zwischen 80 and 100% = orange");
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Replays rows 1 to MaxRows-1, stopping at the first empty one. The store's last-reading fields
// follow every row, even rows marked "X" or left out by material, and the list is rendered once.
void RecountStatistics(Statistics& stats, MeasurementStore& store)
{
    stats.ResetInPlace();
    for (int i = 1; i <= MeasurementStore::MaxRows - 1; ++i) {
        const MeasurementRow& r = store.row(i);
        if (r.isEmpty())
            break;
        store.RowCounter = i;
        store.LastValue = r.Value;
        store.LastUnit = r.Unit;
        store.LastTypeCode = r.TypeCode;
        if (r.MismatchMark != QLatin1String("X"))
            stats.Accumulate(r.Value, r.Unit, r.TypeCode);
    }
    stats.RenderList();
}

// The switch must come first: the recount filters with the new selection.
void cmdMaterial_Click(Statistics& stats, MeasurementStore& store)
{
    stats.SwitchMaterial();
    RecountStatistics(stats, store);
}

QStringList TraceStatisticsLines(const QString& memoryName, const MemoryHeader& header, const QString& unit,
                                 const Texts& texts)
{
    // Header figures are rounded to two decimals and right-aligned to 10 characters behind
    // 14-character labels; the pulse time is always given in ms.
    auto two = [](double v) { return Ausrichten(10, FormatFixed(RoundTo(v, 2), 2)); };
    QStringList l;
    l << memoryName + QLatin1Char(' ') + QLatin1Char('(') + header.seriesName + QLatin1Char(')') << QString();
    l << pad(14, texts.statistic(1)) + Ausrichten(10, QString::number(header.sampleCount));
    l << pad(14, texts.statistic(3)) + two(header.traceMin) + QLatin1Char(' ') + unit;
    l << pad(14, texts.statistic(2)) + two(header.traceMax) + QLatin1Char(' ') + unit;
    l << pad(14, texts.statistic(4)) + two(header.traceMean) + QLatin1Char(' ') + unit;
    l << pad(14, texts.statistic(5)) + two(header.traceStdDev) + QLatin1Char(' ') + unit;
    l << pad(14, texts.statistic(15)) + two(header.pulseTimeMs) + QLatin1Char(' ') + QStringLiteral("ms");
    return l;
}

} // namespace oxel
