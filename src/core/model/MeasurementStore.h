#pragma once
// The readings in memory: three tables (0 memory and file data, 1 never
// filled, 2 Online), rows 1..5000 each, eight columns per row.
#include <QDateTime>
#include <QString>
#include <QVector>
#include <array>
#include <vector>

namespace oxel {

struct MeasurementRow {
    // Reading number. 32-bit: series memories carry numbers above 32767 and
    // they are kept whole.
    qint32 Number = 0;
    double Value = 0.0;
    QString Unit = QStringLiteral(" ");
    QString TypeCode;
    QString MismatchMark;
    QDateTime Timestamp;
    QString DateText = QStringLiteral(" ");
    QString TimeText = QStringLiteral(" ");

    // Empty in the grid's sense: number and value both 0.
    bool isEmpty() const { return Number == 0 && Value == 0.0; }
};

class MeasurementStore {
public:
    static constexpr int MaxRows = 5000;
    static constexpr int TableCount = 3;
    static constexpr int MemoryTable = 0;
    static constexpr int OnlineTable = 2;

    MeasurementStore();

    // Table selection and counters (16-bit in the original; int here).
    int TableIndex = 0;
    int RowCounter = 1;
    int OnlineCounter = 1;

    // The last decoded reading (keystroke forwarding reads it).
    double LastValue = 0.0;
    QString LastUnit;
    QString LastTypeCode;

    // Trace memory samples, index 0..sample count.
    QVector<double> TraceValues;

    static bool validRow(int i) { return i >= 1 && i <= MaxRows; }
    static bool validTable(int t) { return t >= 0 && t < TableCount; }

    // Row i (1..5000) of table t. Out-of-range access never touches memory
    // outside the tables: reads give an empty row, writes land in a scratch
    // row that is discarded.
    MeasurementRow& row(int table, int i);
    // Inline: every file and report reads thousands of rows through it.
    const MeasurementRow& row(int table, int i) const
    {
        if (!validTable(table) || !validRow(i))
            return emptyRow();
        return m_tables[static_cast<size_t>(table)][static_cast<size_t>(i)];
    }
    MeasurementRow& row(int i) { return row(TableIndex, i); }
    const MeasurementRow& row(int i) const { return row(TableIndex, i); }

    // Clears rows 1..5000: Unit, DateText, TimeText to " ", Number and Value
    // to 0, TypeCode and MismatchMark empty; Timestamp kept.
    void ClearTable(int table);
    void ClearTable() { ClearTable(TableIndex); }
    void ClearAll();

    // Rows from 1 up to (not including) the first empty row, at most 5000.
    int countRows(int table) const;
    int countRows() const { return countRows(TableIndex); }

private:
    static const MeasurementRow& emptyRow();
    std::array<std::vector<MeasurementRow>, TableCount> m_tables;
    MeasurementRow m_scratch;
    // Per table, the rows handed out for writing since the last clear:
    // clearing covers only them (a readout or an Online reading touches few
    // rows, the table has 5000).
    struct Touched {
        int low = MaxRows + 1;
        int high = 0;
    };
    std::array<Touched, TableCount> m_touched{};
};

} // namespace oxel
