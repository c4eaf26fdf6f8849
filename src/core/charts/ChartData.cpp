/*
 * Turns a memory or Online table, or a trace memory, into the row-and-column table both charts
 * read, and builds the label texts shown around it. BuildChartData walks a table's rows up to the
 * first row numbered 0, skips rows of the hidden material, converts each value to the reference
 * unit and appends one row per point through MakeRow. BuildTraceChartData does the same for trace
 * samples, with no unit conversion or filter. SetLines has to run before any MakeRow call, because
 * it fixes C and the columns of the target and limit lines. MakeChartLabels then reads the
 * finished data and picks the trace texts or the table texts.
 */
#include "charts/ChartData.h"

#include "app/Texts.h"
#include "model/Decode.h"
#include "model/DeviceIdentity.h"
#include "table/Statistics.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace oxel {

namespace {

// "####0.00": fixed decimals, no group separators, the locale's decimal separator.
QString Fixed2(double v)
{
    QLocale loc;
    // Without group separators, 1234.5 gives "1234.50" in an English locale rather than
    // "1,234.50".
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    return loc.toString(v, 'f', 2);
}

// A number "as text": the locale's general number format.
QString NumberText(double v)
{
    QLocale loc;
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    // Shortest digits that read back to the same value: 0.1 gives "0.1", not a padded or rounded
    // form.
    return loc.toString(v, 'g', QLocale::FloatingPointShortest);
}

void SetLines(ChartData& d, const Limits& limits)
{
    // Lines count as present only when nonzero: limits when either bound is nonzero, the target
    // when it is nonzero. A target of 0 or limits of 0/0 therefore draw no line.
    d.hasLimits = limits.MinLimit != 0.0 || limits.MaxLimit != 0.0;
    d.hasTarget = limits.TargetValue != 0.0;
    d.target = limits.TargetValue;
    d.minLimit = limits.MinLimit;
    d.maxLimit = limits.MaxLimit;
    // Value column plus one for the target and two for the limits: target and limits give C = 4,
    // limits alone give 3, neither gives 1.
    d.C = 1 + (d.hasTarget ? 1 : 0) + (d.hasLimits ? 2 : 0);
}

QVector<double> MakeRow(const ChartData& d, double v)
{
    // Column c of the table sits at index c - 1. With target 4 and limits 3/6, a value of 5 gives
    // the row {5, 4, 3, 6}.
    QVector<double> r(d.C, 0.0);
    r[0] = v;
    if (d.hasTarget)
        r[d.targetColumn() - 1] = d.target;
    if (d.hasLimits) {
        r[d.minLimitColumn() - 1] = d.minLimit;
        r[d.maxLimitColumn() - 1] = d.maxLimit;
    }
    return r;
}

} // namespace

ChartStatistics ChartStatisticsFrom(const Statistics& s)
{
    ChartStatistics c;
    // With no counted values, minimum and maximum stay 0, so the axis falls back to the widened
    // range -1..1.
    if (s.StatCount > 0) {
        c.minimum = s.StatMin;
        c.maximum = s.StatMax;
    }
    c.minText = s.MinText;
    c.maxText = s.MaxText;
    c.meanText = s.MeanText;
    return c;
}

ChartTrace ChartTraceFrom(const MeasurementStore& store, const MemoryHeader& header, const QString& unit)
{
    ChartTrace t;
    // Index 0 is not a sample, so the usable count is size - 1. An empty vector gives -1, which
    // the clamp below raises to 0.
    const int available = int(store.TraceValues.size()) - 1;
    // The header's sample count is limited by the samples present and by MaxRows: a header count
    // of 300 with a vector of size 201 gives 200 points.
    const int n = std::clamp(std::min(header.sampleCount, available), 0, MeasurementStore::MaxRows);
    t.values.reserve(n);
    for (int i = 1; i <= n; ++i)
        t.values.append(store.TraceValues[i]);
    t.unit = unit;
    t.minimum = header.traceMin;
    t.maximum = header.traceMax;
    t.pulseTimeMs = header.pulseTimeMs;
    return t;
}

MaterialFilter MaterialFilterFrom(const Statistics& s)
{
    return MaterialFilter{s.MaterialButtonVisible, s.MaterialSelection};
}

double ChartData::value(int row, int column) const
{
    if (row < 1 || row > rows.size() || column < 1 || column > C)
        return 0.0;
    const auto& r = rows[row - 1];
    // A row shorter than C reads as 0 in its missing columns.
    return column - 1 < r.size() ? r[column - 1] : 0.0;
}

QString ChartData::label(int row) const
{
    if (row < 1 || row > N)
        return {};
    // Only the last category shows a number: with N = 12, row 12 gives " 12" and rows 1..11 give "
    // ".
    return row == N ? QStringLiteral(" ") + QString::number(N) : QStringLiteral(" ");
}

double ChartData::axisMinimum() const
{
    // Ordering the two values first means swapped statistics still give a valid range.
    const double lo = std::min(stats.minimum, stats.maximum);
    const double hi = std::max(stats.minimum, stats.maximum);
    if (hi > lo)
        return lo;
    // Pads by 10 % of the magnitude, or by 1 at zero: min = max = 50 gives an axis from 45 to 55,
    // and both at 0 give -1 to 1.
    const double pad = lo == 0.0 ? 1.0 : std::abs(lo) * 0.1;
    return lo - pad;
}

double ChartData::axisMaximum() const
{
    const double lo = std::min(stats.minimum, stats.maximum);
    const double hi = std::max(stats.minimum, stats.maximum);
    if (hi > lo)
        return hi;
    const double pad = hi == 0.0 ? 1.0 : std::abs(hi) * 0.1;
    return hi + pad;
}

double ConvertToReferenceUnit(double value, const QString& rowUnit, const QString& referenceUnit)
{
    // For example, 2500 µm against an mm reference gives 2.5, and 3 kA/m against an A/cm reference
    // gives 30.
    if (rowUnit == referenceUnit)
        return value;
    const QString micro = QStringLiteral("\u00B5m");
    if (referenceUnit == QLatin1String("mm") && rowUnit == micro)
        return value / 1000.0;
    if (referenceUnit == micro && rowUnit == QLatin1String("mm"))
        return value * 1000.0;
    if (referenceUnit == QLatin1String("Oe") && rowUnit == QLatin1String("kOe"))
        return value * 1000.0;
    if (referenceUnit == QLatin1String("kOe") && rowUnit == QLatin1String("Oe"))
        return value / 1000.0;
    if (referenceUnit == QLatin1String("A/cm") && rowUnit == QLatin1String("kA/m"))
        return value * 10.0;
    if (referenceUnit == QLatin1String("kA/m") && rowUnit == QLatin1String("A/cm"))
        return value / 10.0;
    return value;
}

bool RowShownByMaterial(const MeasurementRow& row, const MaterialFilter& material)
{
    if (!material.active)
        return true;
    const QString hidden = material.caption.left(2);
    // An empty caption names no material: hiding everything would leave an
    // empty chart for no reason.
    if (hidden.isEmpty())
        return true;
    // Compares only the caption's first two characters: a caption starting "AB" hides every row
    // whose TypeCode contains "AB".
    return !row.TypeCode.contains(hidden);
}

namespace {

// Rows 1.. up to (not including) the first row whose number is 0.
int MeasurementRowCount(const MeasurementStore& store, int table)
{
    int n = 0;
    // Rows are 1-based. Counting stops at the first row numbered 0 or at MaxRows, so rows after
    // such a row never count.
    while (n < MeasurementStore::MaxRows && store.row(table, n + 1).Number != 0)
        ++n;
    return n;
}

} // namespace

int ChartPointCount(const MeasurementStore& store, int table, const MaterialFilter& material)
{
    const int rows = MeasurementRowCount(store, table);
    // BuildChartData applies RowShownByMaterial with the same filter, so this count matches the
    // rows it appends.
    if (!material.active)
        return rows;
    int n = 0;
    for (int i = 1; i <= rows; ++i)
        if (RowShownByMaterial(store.row(table, i), material))
            ++n;
    return n;
}

ChartData BuildChartData(const MeasurementStore& store, int table, const Limits& limits,
                         const MaterialFilter& material, const ChartStatistics& stats)
{
    ChartData d;
    SetLines(d, limits);
    d.stats = stats;
    // An invalid table still returns the line settings and statistics, with N = 0, so isEmpty() is
    // true.
    if (!MeasurementStore::validTable(table))
        return d;
    const int rows = MeasurementRowCount(store, table);
    // N is known before the loop, so the reserve is exact and the loop stops once N rows are in.
    d.N = ChartPointCount(store, table, material);
    d.rows.reserve(d.N);
    for (int i = 1; i <= rows && d.rows.size() < d.N; ++i) {
        const MeasurementRow& r = store.row(table, i);
        // Taken from the first row examined, even a row the material filter then hides.
        if (d.referenceUnit.isEmpty())
            d.referenceUnit = r.Unit;
        if (!RowShownByMaterial(r, material))
            continue;
        d.rows.append(MakeRow(d, ConvertToReferenceUnit(r.Value, r.Unit, d.referenceUnit)));
    }
    return d;
}

ChartData BuildTraceChartData(const ChartTrace& trace, const Limits& limits)
{
    ChartData d;
    SetLines(d, limits);
    d.trace = true;
    d.traceData = trace;
    d.referenceUnit = trace.unit;
    // N and rows stay in step, so value() never sees a row past N.
    d.N = int(std::min<qsizetype>(trace.values.size(), MeasurementStore::MaxRows));
    // The trace header's range replaces the table statistics as the axis range.
    d.stats.minimum = trace.minimum;
    d.stats.maximum = trace.maximum;
    d.rows.reserve(d.N);
    for (int p = 0; p < d.N; ++p)
        d.rows.append(MakeRow(d, trace.values[p]));
    return d;
}

ChartLabels MakeChartLabels(const ChartData& data, const Texts& texts, const QString& yTitle)
{
    ChartLabels l;
    l.typeButton = texts.statistic(12);
    l.dataSeries = texts.statistic(13);
    // A trace shows the pulse time and a min/max line in two fixed decimals with the trace unit. A
    // table shows the mean, the list texts of min and max, and the dash marker.
    if (data.trace) {
        const ChartTrace& t = data.traceData;
        l.impulszeit = texts.statistic(15) + QLatin1Char(' ') + Fixed2(t.pulseTimeMs) + QStringLiteral(" ms");
        l.impulszeitVisible = true;
        l.minMax = texts.statistic(2) + QStringLiteral("   ") + Fixed2(t.maximum) + QLatin1Char(' ') + t.unit
                   + QStringLiteral("   ") + texts.statistic(3) + QStringLiteral("   ") + Fixed2(t.minimum)
                   + QLatin1Char(' ') + t.unit;
        l.yTitle = t.unit;
    } else {
        l.strich = QStringLiteral("__ __ __");
        l.strichVisible = true;
        l.mean = texts.statistic(4) + QLatin1Char(' ') + data.stats.meanText.trimmed();
        l.meanVisible = true;
        l.minMax = texts.statistic(2) + QLatin1Char(' ') + data.stats.maxText.trimmed() + QStringLiteral("   ")
                   + texts.statistic(3) + QLatin1Char(' ') + data.stats.minText.trimmed();
        l.yTitle = yTitle;
    }
    if (data.hasTarget)
        l.targetSeries = texts.statistic(10) + QLatin1Char(' ') + NumberText(data.target);
    if (data.hasLimits) {
        // The limit series names use the same words in both languages; only the target label comes
        // from the text table.
        l.minSeries = QStringLiteral("Minimum ") + NumberText(data.minLimit);
        l.maxSeries = QStringLiteral("Maximum ") + NumberText(data.maxLimit);
    }
    return l;
}

} // namespace oxel
