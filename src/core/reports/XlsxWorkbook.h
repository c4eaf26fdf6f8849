#pragma once
// The Excel export: the measurement table, its statistics and an optional
// scatter chart written as a new .xlsx workbook (worksheet "Messwerte" /
// "Data", chart sheet "Chart").
//
// Two steps: PlanWorkbook lays out every cell, format, width and chart series
// from plain inputs (pure, testable), WriteWorkbook turns a plan into a file.
// ExportWorkbook does both and is what the window and the command line call.
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"
#include "reports/ExportFile.h"

#include <QColor>
#include <QString>
#include <QVector>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace oxel {

class Texts;

// A1-style name of a cell, row and column 1-based (1 = A, 26 = Z, 27 = AA).
// Empty for a row or column below 1.
QString CellAddress(int row, int col);
// Column letters alone ("A", "Z", "AA").
QString ColumnLetters(int col);

// The chart question (message 49) is asked only when the statistics hold a
// single unit; with mixed units there is neither a question nor a chart.
bool AskForWorkbookChart(bool unitsDiffer);
bool WorkbookWithChart(bool unitsDiffer, bool answeredYes);

// A trace memory: the first two characters of the memory entry hold a "t".
bool IsTraceMemoryEntry(const QString& memoryEntryText);

// Labels of the statistics blocks for the material toggle `cmdMaterial`.
// The first block names the material whose statistics are shown (the button
// offers the other one); with the toggle visible a second block follows for
// the other material and the toggle is left showing `captionAfter`.
struct MaterialLabels {
    QString first;
    QString second;
    QString captionAfter;
    bool twoBlocks = false;
};
MaterialLabels WorkbookMaterialLabels(bool toggleVisible, const QString& toggleCaption);

// Statistics of one material set, as the statistics list shows them.
struct WorkbookStatistics {
    bool unitsDiffer = false;
    int count = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double stdDev = 0.0;
    QString unit;           // unit of the statistics
    QString rule8020Result; // 80/20 verdict text ("Ja" / "Nein " ...)
};

// Trace memory data (a trace memory writes a time column instead of rows).
struct WorkbookTrace {
    int pointCount = 0;
    double samplingInterval = 0.0; // time of point i = i * interval / 1000 (ms)
    QVector<double> values;        // point i at index i (1..pointCount), as TraceValues
    QString unit;
    double pulseTime = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
};

struct WorkbookInput {
    // Source line + report text in mode "P" (CR LF separated). Every line
    // before the last CR LF becomes a header line in column A.
    QString reportText;
    QString memoryEntryText;      // selected entry of cmbSpeicher
    QString memoryTitle;          // memory title from the memory header
    QString chartTitle;           // first entry of lstStat
    int decimals = 0;             // decimals of the statistics (DeviceIdentity::decimals())
    bool noTypeCodes = false;     // readings carry no type codes: no "Material" column
    std::array<QString, 4> gridHeaders; // grid header texts of columns 0..3
    bool materialToggleVisible = false;
    QString materialToggleCaption;
    // One block, or two for a dual-material instrument (the second one being
    // the statistics recomputed for the other material).
    std::vector<WorkbookStatistics> statistics;
    double minLimit = 0.0;
    double maxLimit = 0.0;
    double targetValue = 0.0;
    // Rows of the displayed table from row 1; the table ends before the first
    // row whose number and value are both 0, and after 5000 rows.
    std::vector<MeasurementRow> rows;
    std::optional<WorkbookTrace> trace; // used when the memory entry is a trace memory
    bool withChart = false;
    DeviceIdentity identity;            // for FormatValue of the value column
};

// One cell of the plan: a number, a text or nothing, an optional formula
// (whose cached result is the number) and an optional number format.
struct PlannedCell {
    std::variant<std::monostate, double, QString> value;
    QString formula;
    QString numberFormat;
};

enum class LineDash { Solid, SysDot, Dash };

struct PlannedSeries {
    QString name;            // empty: the spreadsheet's default name
    int firstRow = 0;        // data rows, 1-based, inclusive
    int lastRow = 0;
    int xColumn = 0;         // 1-based
    int yColumn = 0;
    QColor colour;
    LineDash dash = LineDash::Solid;
    bool doubleLine = false; // thin-thin compound line (target)
};

struct WorkbookPlan {
    QString sheetName;
    std::map<std::pair<int, int>, PlannedCell> cells; // (row, column), 1-based
    std::vector<std::pair<int, double>> columnWidths;  // (column, width)
    std::vector<int> hiddenColumns;                    // helper columns of the chart lines
    // Rows remembered while laying out (0 = not written).
    int statisticsRow = 0;  // title row of the last statistics block
    int meanRow = 0;        // mean, or pulse time of a trace memory
    int minLimitRow = 0;
    int maxLimitRow = 0;
    int targetRow = 0;
    int firstDataRow = 0;
    int dataCount = 0;
    QString materialCaptionAfter; // state of the material toggle after the export
    // Chart (on its own chart sheet "Chart"); no series means no chart.
    QString chartTitle;
    QString xAxisTitle;
    QString yAxisTitle;
    std::vector<PlannedSeries> series;

    const PlannedCell* cell(int row, int col) const;
};

// First helper column of the chart lines (beside the value table, hidden).
constexpr int kWorkbookHelperColumn = 7; // G

WorkbookPlan PlanWorkbook(const WorkbookInput& input, const Texts& texts);

// Writes the plan to `path` (replacing it atomically). Empty on success,
// else the description of the fault.
QString WriteWorkbook(const WorkbookPlan& plan, const QString& path);

// Plans and writes. An empty `path` writes to a new temporary file under
// MessDataPath() (the window then opens it with the desktop). On failure the
// result carries the description and the log line "Open Excel:" + description.
ExportResult ExportWorkbook(const WorkbookInput& input, const Texts& texts, const QString& path = QString());

} // namespace oxel
