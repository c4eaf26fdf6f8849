#pragma once
// The chart-data table shared by the compact chart of the main window and the
// large chart window: one row per plotted point, column 0 the category label,
// column 1 the value, further columns the constant target and limit lines.
// Built once when the compact chart is shown; both charts only read it.
#include "config/Settings.h"
#include "model/MeasurementStore.h"

#include <QString>
#include <QVector>

namespace oxel {

class Texts;
class Statistics;
struct MemoryHeader;
struct DeviceIdentity;

// The material toggle of a dual-material instrument: while it is shown, its
// caption names the material that is NOT displayed, and rows of that
// material are left out of the chart.
struct MaterialFilter {
    bool active = false;
    QString caption;
};

// Statistics the charts show (signed values: the chart command clears the
// absolute-value flag before the statistics are read).
struct ChartStatistics {
    double minimum = 0.0;
    double maximum = 0.0;
    QString minText;
    QString maxText;
    QString meanText;
};

// The chart's view of the table statistics: signed minimum and maximum for
// the axis, the list texts for the labels.
ChartStatistics ChartStatisticsFrom(const Statistics& statistics);

// The material filter as the material button of the statistics stands.
MaterialFilter MaterialFilterFrom(const Statistics& statistics);

// Trace memory data: the samples and their header values.
struct ChartTrace {
    QVector<double> values;  // the points, in order
    QString unit;
    double minimum = 0.0;
    double maximum = 0.0;
    double pulseTimeMs = 0.0;
};

// The trace of the last memory read: samples 1..sample count of
// store.TraceValues (index 0 is not a sample), the header's minimum, maximum
// and pulse time, and the instrument's unit.
ChartTrace ChartTraceFrom(const MeasurementStore& store, const MemoryHeader& header, const QString& unit);

class ChartData {
public:
    // Point count N (rows 1..N) and last column C.
    int N = 0;
    int C = 1;
    bool hasTarget = false;
    bool hasLimits = false;
    bool trace = false;

    double target = 0.0;
    double minLimit = 0.0;
    double maxLimit = 0.0;
    // Unit of the first plotted row; later rows were converted to it.
    QString referenceUnit;

    ChartStatistics stats;
    ChartTrace traceData;

    // Cell (row 1..N, column 1..C) as a number; 0 outside the table.
    double value(int row, int column) const;
    // Column 0 of a row: " " + N for the last row, " " for every other; empty outside.
    QString label(int row) const;

    // Columns of the constant lines; 0 when the line is not drawn.
    int targetColumn() const { return hasTarget ? 2 : 0; }
    int minLimitColumn() const { return hasLimits ? (hasTarget ? 3 : 2) : 0; }
    int maxLimitColumn() const { return hasLimits ? (hasTarget ? 4 : 3) : 0; }

    // Y-axis range: the statistics minimum and maximum. An empty range (one
    // point, or all points equal) is widened so the line stays visible
    // inside the plot instead of collapsing onto the frame.
    double axisMinimum() const;
    double axisMaximum() const;

    bool isEmpty() const { return N <= 0; }

    // rows_[p - 1][c - 1] for c = 1..C
    QVector<QVector<double>> rows;
};

// Value of a row in the reference unit (mm/µm, Oe/kOe, A/cm and kA/m pairs);
// other pairs stay unconverted.
double ConvertToReferenceUnit(double value, const QString& rowUnit, const QString& referenceUnit);

// Point count of a memory or Online table: rows from 1 up to the first row
// whose number is 0 (at most 5000); with an active material filter only the
// rows of the displayed material count.
int ChartPointCount(const MeasurementStore& store, int table, const MaterialFilter& material);

// True when the row is plotted under the material filter.
bool RowShownByMaterial(const MeasurementRow& row, const MaterialFilter& material);

// Builds the table from a memory or Online table.
ChartData BuildChartData(const MeasurementStore& store, int table, const Limits& limits,
                         const MaterialFilter& material, const ChartStatistics& stats);

// Builds the table from a trace memory: its points, its minimum and maximum
// as the axis range.
ChartData BuildTraceChartData(const ChartTrace& trace, const Limits& limits);

// Texts of the large chart window's labels and series.
struct ChartLabels {
    QString minMax;        // lblMinMax
    QString mean;          // lblMean
    QString strich;        // lblStrich
    QString impulszeit;    // lblImpulszeit
    bool meanVisible = false;
    bool strichVisible = false;
    bool impulszeitVisible = false;
    QString dataSeries;    // column 1 in the line chart
    QString targetSeries;  // target column
    QString minSeries;     // min-limit column
    QString maxSeries;     // max-limit column
    QString typeButton;    // cmdChartType
    QString yTitle;        // Y-axis title
};

// yTitle: the unit text to show on the Y axis for table data (the trace unit
// is used for a trace memory).
ChartLabels MakeChartLabels(const ChartData& data, const Texts& texts, const QString& yTitle);

// Text of the main window's txtMittelwert beside the compact chart.
QString CompactChartCaption(const ChartData& data, const Texts& texts, const DeviceIdentity& id);

// Series label of the bar chart, the same word in both languages.
inline QString BarSeriesLabel() { return QStringLiteral("Data"); }

} // namespace oxel
