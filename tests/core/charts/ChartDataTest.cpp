/*
 * Tests how BuildChartData turns one column of a MeasurementStore into numbered chart points, with
 * extra columns for the limits and the target, material filtering and unit conversion against the
 * first row. The tests also cover trace charts built through ChartTraceFrom and
 * BuildTraceChartData, and the series and caption texts that MakeChartLabels derives from a
 * ChartData and a Texts language. The fixture sets a German default locale, so expected numbers
 * use a decimal comma, and TearDown resets it because the default is process-wide. addRow fills
 * column 0 row by row from 1, so tests differ only in what they append.
 */
#include "app/Texts.h"
#include "charts/ChartData.h"
#include "model/Decode.h"
#include "table/Statistics.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace oxel;

namespace {

// Default unit of addRow. The filter test passes it explicitly, and the label test passes it as
// the y-axis unit.
const QString kMicro = QStringLiteral("\u00B5m");

class ChartDataTest : public ::testing::Test {
protected:
    // With the German locale, formatted numbers use a comma: 12.345 ms becomes "12,35" in the
    // trace label test.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Each call writes the next row of column 0 through the reference that store.row returns. An
    // empty type code leaves the row unaffected by a material filter.
    void addRow(int number, double value, const QString& unit = QStringLiteral("\u00B5m"),
                const QString& type = QString())
    {
        MeasurementRow& r = store.row(0, next++);
        r.Number = number;
        r.Value = value;
        r.Unit = unit;
        r.TypeCode = type;
    }

    MeasurementStore store;
    // 1-based row index, incremented per addRow, so rows land in call order starting at row 1.
    int next = 1;
};

} // namespace

// Rows hold 10, 20, 30 and 40. Only row 4, the last, carries a visible number; the others get a
// single blank.
TEST_F(ChartDataTest, OnlyTheLastPointCarriesItsNumber)
{
    for (int i = 1; i <= 4; ++i)
        addRow(i, 10.0 * i);
    // Arguments are column 0, no limits, no material filter and no table statistics; later tests
    // vary one of these at a time.
    const ChartData d = BuildChartData(store, 0, Limits{}, {}, {});
    ASSERT_EQ(d.N, 4);
    EXPECT_EQ(d.label(1), " ");
    EXPECT_EQ(d.label(3), " ");
    EXPECT_EQ(d.label(4), " 4");
    // value(row, column) is 1-based in both; column 1 is the data series, so row 2 gives 20.
    EXPECT_DOUBLE_EQ(d.value(2, 1), 20.0);
}

// A zero limit or target counts as not set. Column 1 is always the data, the target takes column 2
// when set, and the limits take the last two columns. For example, min 10, max 50 and target 30
// gives C = 4, with target 2, min 3 and max 4.
TEST_F(ChartDataTest, ColumnsFollowLimitsAndTarget)
{
    addRow(1, 5);
    addRow(2, 7);
    struct Case {
        double min, max, target;
        int C, targetCol, minCol, maxCol;
    };
    // Fields are min, max, target, then the expected column count and the target, min and max
    // column indices. An index of 0 means the column is absent.
    const Case cases[] = {
        {0, 0, 0, 1, 0, 0, 0},
        {0, 0, 30, 2, 2, 0, 0},
        {10, 50, 0, 3, 0, 2, 3},
        {0, 50, 0, 3, 0, 2, 3},   // one limit alone counts as "limits set"
        {10, 50, 30, 4, 2, 3, 4},
    };
    for (const Case& c : cases) {
        Limits l;
        l.MinLimit = c.min;
        l.MaxLimit = c.max;
        l.TargetValue = c.target;
        const ChartData d = BuildChartData(store, 0, l, {}, {});
        SCOPED_TRACE(c.C);
        EXPECT_EQ(d.C, c.C);
        EXPECT_EQ(d.targetColumn(), c.targetCol);
        EXPECT_EQ(d.minLimitColumn(), c.minCol);
        EXPECT_EQ(d.maxLimitColumn(), c.maxCol);
        // Every row repeats the limit and target values, so they plot as flat lines across all
        // points.
        for (int row = 1; row <= d.N; ++row) {
            ASSERT_EQ(d.rows[row - 1].size(), c.C);
            if (c.targetCol)
                EXPECT_DOUBLE_EQ(d.value(row, c.targetCol), c.target);
            if (c.minCol) {
                EXPECT_DOUBLE_EQ(d.value(row, c.minCol), c.min);
                EXPECT_DOUBLE_EQ(d.value(row, c.maxCol), c.max);
            }
        }
        // Asking past the last column yields 0.0 instead of failing.
        EXPECT_DOUBLE_EQ(d.value(1, c.C + 1), 0.0); // past the last column
    }
}

TEST_F(ChartDataTest, RowWithNumberZeroEndsTheRowsEvenWithValuesBehind)
{
    addRow(1, 10);
    addRow(2, 11);
    // The row numbered 0 stops the scan, so the row numbered 4 after it is never read. N ends at
    // 2, and row 2 becomes the labelled last point.
    addRow(0, 99);   // number 0 with a value: still the end
    addRow(4, 12);
    const ChartData d = BuildChartData(store, 0, Limits{}, {}, {});
    EXPECT_EQ(d.N, 2);
    EXPECT_EQ(d.label(2), " 2");
}

TEST_F(ChartDataTest, MaterialFilterLeavesOutTheOtherMaterialAndClosesNumbering)
{
    addRow(1, 10, kMicro, "FE");
    addRow(2, 20, kMicro, "NFE");
    addRow(3, 30, kMicro, "FE");
    addRow(4, 40, kMicro, "NFE");
    addRow(5, 50, kMicro, "FE");
    // The toggle names the material not displayed: "NF..." rows are hidden.
    const MaterialFilter filter{true, QStringLiteral("NFE")};
    // Rows 2 and 4 are dropped, leaving 10, 30 and 50 as points 1 to 3. The last label is " 3",
    // its position, not the stored number 5.
    const ChartData d = BuildChartData(store, 0, Limits{}, filter, {});
    ASSERT_EQ(d.N, 3);
    EXPECT_DOUBLE_EQ(d.value(1, 1), 10);
    EXPECT_DOUBLE_EQ(d.value(2, 1), 30);
    EXPECT_DOUBLE_EQ(d.value(3, 1), 50);
    EXPECT_EQ(d.label(3), " 3");
    EXPECT_EQ(d.label(2), " ");
}

TEST_F(ChartDataTest, LaterRowsAreConvertedToTheFirstRowsUnit)
{
    // Row 1 fixes the reference unit, and row 2, given in another unit, is converted into it. For
    // example, 250 in "µm" against "mm" gives 0.25, and 2 in kA/m against A/cm gives 20.
    struct Case {
        const char* ref;
        const char* row;
        double in, out;
    };
    const Case cases[] = {
        {"mm", "\u00B5m", 250, 0.25},  {"\u00B5m", "mm", 0.25, 250}, {"Oe", "kOe", 1.5, 1500},
        {"kOe", "Oe", 1500, 1.5},      {"A/cm", "kA/m", 2, 20},      {"kA/m", "A/cm", 20, 2},
        {"mT", "Oe", 7, 7},             // no rule: unconverted
    };
    for (const Case& c : cases) {
        MeasurementStore s;
        // The first row's value is 1 in every case; only its unit matters here.
        s.row(0, 1).Number = 1;
        s.row(0, 1).Value = 1;
        s.row(0, 1).Unit = QString::fromUtf8(c.ref);
        s.row(0, 2).Number = 2;
        s.row(0, 2).Value = c.in;
        s.row(0, 2).Unit = QString::fromUtf8(c.row);
        const ChartData d = BuildChartData(s, 0, Limits{}, {}, {});
        SCOPED_TRACE(std::string(c.ref) + " <- " + c.row);
        EXPECT_EQ(d.referenceUnit, QString::fromUtf8(c.ref));
        // Column 1 of row 2 holds the converted value, not the stored one.
        EXPECT_DOUBLE_EQ(d.value(2, 1), c.out);
    }
}

TEST_F(ChartDataTest, EmptyTableGivesNoPointsAndSafeAccess)
{
    // For an empty table, labels come back as an empty string (not a blank) and values as 0.0,
    // even for indices that never existed.
    const ChartData d = BuildChartData(store, 0, Limits{}, {}, {});
    EXPECT_TRUE(d.isEmpty());
    EXPECT_EQ(d.label(0), QString());
    EXPECT_EQ(d.label(1), QString());
    EXPECT_DOUBLE_EQ(d.value(1, 1), 0.0);
    // Asking for column 7, which holds nothing, is empty too.
    EXPECT_TRUE(BuildChartData(store, 7, Limits{}, {}, {}).isEmpty());
}

TEST_F(ChartDataTest, AxisRangeIsTheStatisticsRangeWidenedWhenEmpty)
{
    // A default ChartData is filled by hand, so only the axis helpers are tested, without
    // BuildChartData.
    ChartData d;
    d.stats.minimum = 10;
    d.stats.maximum = 14;
    EXPECT_DOUBLE_EQ(d.axisMinimum(), 10);
    EXPECT_DOUBLE_EQ(d.axisMaximum(), 14);
    // A zero-width range is widened on both sides, so the axis keeps a positive span even when
    // every point has the same value.
    d.stats.minimum = d.stats.maximum = 12;
    EXPECT_LT(d.axisMinimum(), 12);
    EXPECT_GT(d.axisMaximum(), 12);
    // Zero on both ends is widened as well.
    d.stats.minimum = d.stats.maximum = 0;
    EXPECT_LT(d.axisMinimum(), d.axisMaximum());
}

TEST_F(ChartDataTest, TraceTakesItsPointsAndHeaderRange)
{
    ChartTrace t;
    t.values = {1.0, 2.5, 4.0};
    t.unit = QStringLiteral("mT");
    t.minimum = 1.0;
    t.maximum = 4.0;
    t.pulseTimeMs = 12.345;
    // A trace chart takes its point count from the values and its axis from the trace's own
    // minimum and maximum rather than from statistics.
    const ChartData d = BuildTraceChartData(t, Limits{});
    EXPECT_TRUE(d.trace);
    EXPECT_EQ(d.N, 3);
    EXPECT_EQ(d.label(3), " 3");
    EXPECT_DOUBLE_EQ(d.axisMinimum(), 1.0);
    EXPECT_DOUBLE_EQ(d.axisMaximum(), 4.0);

    Texts texts;
    texts.setLanguage(1);
    // The empty unit argument does not blank the title: a trace chart titles its y axis with the
    // trace unit, "mT".
    const ChartLabels l = MakeChartLabels(d, texts, QString());
    EXPECT_TRUE(l.impulszeitVisible);
    EXPECT_FALSE(l.meanVisible);
    EXPECT_FALSE(l.strichVisible);
    // In English, the pulse time is still formatted with the German comma and two decimals,
    // because number formatting follows the locale, not the text language.
    EXPECT_EQ(l.impulszeit, "pulse time 12,35 ms");
    EXPECT_EQ(l.minMax, "Maximum   4,00 mT   Minimum   1,00 mT");
    EXPECT_EQ(l.yTitle, "mT");
}

// One row with min 8, max 12.5 and target 10 makes all three limit series appear, and the given
// ChartStatistics supply the mean and range texts.
TEST_F(ChartDataTest, LineLabelsNameSeriesInTheCurrentLanguage)
{
    addRow(1, 10);
    Limits l;
    l.MinLimit = 8;
    l.MaxLimit = 12.5;
    l.TargetValue = 10;
    ChartStatistics st;
    st.minText = QStringLiteral("       10,0");
    st.maxText = QStringLiteral("       10,0");
    st.meanText = QStringLiteral("      10,00");
    const ChartData d = BuildChartData(store, 0, l, {}, st);

    Texts texts;
    texts.setLanguage(0);
    ChartLabels de = MakeChartLabels(d, texts, kMicro);
    EXPECT_EQ(de.dataSeries, "Daten");
    // The target caption keeps its padding. The mean and range captions drop the leading blanks of
    // the statistics texts, as "      10,00" becomes "Mittel 10,00".
    EXPECT_EQ(de.targetSeries, "Sollwert     10");
    EXPECT_EQ(de.minSeries, "Minimum 8");
    EXPECT_EQ(de.maxSeries, "Maximum 12,5");
    EXPECT_EQ(de.mean, "Mittel 10,00");
    EXPECT_EQ(de.minMax, "Maximum 10,0   Minimum 10,0");
    EXPECT_EQ(de.strich, "__ __ __");
    EXPECT_EQ(de.typeButton, "Linie / Balken");
    EXPECT_EQ(de.yTitle, kMicro);
    EXPECT_FALSE(de.impulszeitVisible);

    // The same ChartData in language 1 gives the English captions, so the texts are looked up on
    // each MakeChartLabels call.
    texts.setLanguage(1);
    ChartLabels en = MakeChartLabels(d, texts, kMicro);
    EXPECT_EQ(en.dataSeries, "Data");
    EXPECT_EQ(en.targetSeries, "Target value 10");
    EXPECT_EQ(en.typeButton, "Line / Bar");
    // BarSeriesLabel takes no Texts and is checked only while English is set.
    EXPECT_EQ(BarSeriesLabel(), "Data");
}

TEST_F(ChartDataTest, TraceFromTheStoreSkipsIndexZeroAndStopsAtWhatIsThere)
{
    // Index 0 holds 99.0, which never appears in a trace. Usable samples start at index 1, so at
    // most 3 exist.
    store.TraceValues = {99.0, 1.5, 2.5, 3.5};
    MemoryHeader h;
    h.traceMin = 1.5;
    h.traceMax = 3.5;
    h.pulseTimeMs = 4.25;
    struct Case {
        int samples;
        int expected;
    };
    // Requesting 10 samples yields the 3 that exist. A count of zero or below yields none, and the
    // unit and pulse time are copied in every case.
    for (const Case c : {Case{3, 3}, Case{2, 2}, Case{10, 3}, Case{-1, 0}, Case{0, 0}}) {
        h.sampleCount = c.samples;
        const ChartTrace t = ChartTraceFrom(store, h, QStringLiteral("mT"));
        ASSERT_EQ(t.values.size(), c.expected) << c.samples;
        if (c.expected > 0)
            EXPECT_DOUBLE_EQ(t.values.first(), 1.5);
        EXPECT_EQ(t.unit, "mT");
        EXPECT_DOUBLE_EQ(t.pulseTimeMs, 4.25);
    }
    // With no stored values, any sample count yields an empty trace.
    store.TraceValues.clear();
    h.sampleCount = 5;
    EXPECT_TRUE(ChartTraceFrom(store, h, QString()).values.isEmpty());
}

TEST_F(ChartDataTest, StatisticsAndMaterialComeFromTheTableStatistics)
{
    Limits limits;
    Texts texts;
    DeviceIdentity id;
    // A fresh Statistics built from empty limits, identity and texts, with nothing counted.
    Statistics stats(limits, id, texts);
    // Nothing counted yet: the range stays 0..0 instead of 999999..-999999.
    ChartStatistics empty = ChartStatisticsFrom(stats);
    EXPECT_DOUBLE_EQ(empty.minimum, 0.0);
    EXPECT_DOUBLE_EQ(empty.maximum, 0.0);
    // A non-zero count makes ChartStatisticsFrom take the table minimum and maximum.
    stats.StatCount = 2;
    stats.StatMin = -3;
    stats.StatMax = 7;
    stats.MeanText = QStringLiteral("       2,00");
    const ChartStatistics s = ChartStatisticsFrom(stats);
    EXPECT_DOUBLE_EQ(s.minimum, -3);
    EXPECT_DOUBLE_EQ(s.maximum, 7);
    EXPECT_EQ(s.meanText, stats.MeanText);
    // MaterialFilterFrom copies the button visibility as the filter's active flag and the
    // selection as the hidden material's caption.
    stats.MaterialButtonVisible = true;
    stats.MaterialSelection = QStringLiteral("NFE");
    const MaterialFilter m = MaterialFilterFrom(stats);
    EXPECT_TRUE(m.active);
    EXPECT_EQ(m.caption, "NFE");
}
