/*
 * Holds the readings tables and hands out rows by reference. Writers go through the non-const
 * row(), which records per table the lowest and highest row handed out, and ClearTable resets only
 * that span.
 */
#include "model/MeasurementStore.h"

#include <algorithm>

namespace oxel {

MeasurementStore::MeasurementStore()
{
    // Index 0 is allocated but never handed out, so row numbers 1..5000 index the vector directly.
    for (auto& t : m_tables)
        t.resize(MaxRows + 1);
}

MeasurementRow& MeasurementStore::row(int table, int i)
{
    if (!validTable(table) || !validRow(i)) {
        // The scratch row is reset on each bad access, so an earlier stray write never leaks into
        // the next one.
        m_scratch = MeasurementRow();
        return m_scratch;
    }
    Touched& t = m_touched[static_cast<size_t>(table)];
    t.low = std::min(t.low, i);
    t.high = std::max(t.high, i);
    return m_tables[static_cast<size_t>(table)][static_cast<size_t>(i)];
}

const MeasurementRow& MeasurementStore::emptyRow()
{
    static const MeasurementRow empty;
    return empty;
}

void MeasurementStore::ClearTable(int table)
{
    if (!validTable(table))
        return;
    auto& rows = m_tables[static_cast<size_t>(table)];
    // Rows outside those handed out for writing are still clear.
    Touched& t = m_touched[static_cast<size_t>(table)];
    // After a clear, low = 5001 and high = 0, so clearing a table that was never written loops
    // zero times.
    for (int i = t.low; i <= t.high; ++i) {
        MeasurementRow& r = rows[static_cast<size_t>(i)];
        const QDateTime keep = r.Timestamp;
        r = MeasurementRow();
        r.Timestamp = keep;
    }
    t = Touched();
}

void MeasurementStore::ClearAll()
{
    for (int t = 0; t < TableCount; ++t)
        ClearTable(t);
}

int MeasurementStore::countRows(int table) const
{
    if (!validTable(table))
        return 0;
    const auto& rows = m_tables[static_cast<size_t>(table)];
    int n = 0;
    // A gap ends the count: with rows 1, 2 and 4 filled, the result is 2.
    while (n < MaxRows && !rows[static_cast<size_t>(n + 1)].isEmpty())
        ++n;
    return n;
}

} // namespace oxel
