#include "model/MeasurementStore.h"

namespace oxel {

MeasurementStore::MeasurementStore()
{
    for (auto& t : m_tables)
        t.resize(MaxRows + 1);
}

MeasurementRow& MeasurementStore::row(int table, int i)
{
    if (!validTable(table) || !validRow(i)) {
        m_scratch = MeasurementRow();
        return m_scratch;
    }
    return m_tables[static_cast<size_t>(table)][static_cast<size_t>(i)];
}

const MeasurementRow& MeasurementStore::row(int table, int i) const
{
    static const MeasurementRow empty;
    if (!validTable(table) || !validRow(i))
        return empty;
    return m_tables[static_cast<size_t>(table)][static_cast<size_t>(i)];
}

void MeasurementStore::ClearTable(int table)
{
    if (!validTable(table))
        return;
    auto& rows = m_tables[static_cast<size_t>(table)];
    for (int i = 1; i <= MaxRows; ++i) {
        MeasurementRow& r = rows[static_cast<size_t>(i)];
        const QDateTime keep = r.Timestamp;
        r = MeasurementRow();
        r.Timestamp = keep;
    }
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
    while (n < MaxRows && !rows[static_cast<size_t>(n + 1)].isEmpty())
        ++n;
    return n;
}

} // namespace oxel
