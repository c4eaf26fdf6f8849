/*
 * Deletes the whole table or one marked row, keeping the store, counters and statistics in step
 * with the grid. Pure functions decide first: CheckRowDeletion from the mark count, then
 * DecideRowDeletion, which takes a "DNF"/"DFE" row together with its neighbour. TableEditor asks
 * through UserPrompts, removes the grid rows, rebuilds the store and refills.
 */
#include "table/TableEditing.h"

#include "app/Texts.h"

namespace oxel {

// Zero or negative gives NoMark, one gives Ask, and two or more give TooMany.
RowDeletionCheck CheckRowDeletion(int markedCount)
{
    if (markedCount <= 0)
        return RowDeletionCheck::NoMark;
    if (markedCount >= 2)
        return RowDeletionCheck::TooMany;
    return RowDeletionCheck::Ask;
}

// A "DNF" row takes the row after it and a "DFE" row the one before. Example: rows [A, DNF, DFE,
// B] with mark 1 remove {1,2}. The request is refused when out of range, for a single row, or for
// a pair in a two-row table.
RowDeletionPlan DecideRowDeletion(int markedRow, const QStringList& typeColumns)
{
    RowDeletionPlan plan;
    const int rows = static_cast<int>(typeColumns.size());
    if (markedRow < 0 || markedRow >= rows) {
        plan.refused = true;
        return plan;
    }
    const QString& type = typeColumns[markedRow];
    const bool first = type.contains(QLatin1String("DNF"));
    const bool second = !first && type.contains(QLatin1String("DFE"));
    if (rows == 1 || ((first || second) && rows == 2)) {
        plan.refused = true;
        return plan;
    }
    if (first && markedRow + 1 < rows)
        plan.gridRows << markedRow << markedRow + 1;
    else if (second && markedRow >= 1)
        plan.gridRows << markedRow - 1 << markedRow;
    else
        plan.gridRows << markedRow;
    return plan;
}

bool TableEditor::cmdFlexTabelleloeschen_Click()
{
    const Texts& t = m_model.texts();
    if (!ask(t.message(50)))
        return false;
    MeasurementStore& store = m_model.store();
    m_model.Reset_Statistic();
    store.ClearTable();
    m_model.FillMSFlexOne();
    // The online table restarts its numbering at 1.
    if (store.TableIndex == MeasurementStore::OnlineTable)
        store.OnlineCounter = 1;
    return true;
}

int TableEditor::cmdFlexZeileLoeschen_Click()
{
    const Texts& t = m_model.texts();
    DeletedRowCount = 0;
    const QVector<int> marked = m_model.markedRows();
    switch (CheckRowDeletion(static_cast<int>(marked.size()))) {
    case RowDeletionCheck::NoMark:
        inform(t.message(34));
        return 0;
    case RowDeletionCheck::TooMany:
        inform(t.message(54));
        m_model.Reset_Statistic();
        m_model.FillMSFlexOne();
        return 0;
    case RowDeletionCheck::Ask:
        break;
    }
    if (!ask(t.message(51)))
        return 0;

    QStringList types;
    const int rows = m_model.rowCount();
    types.reserve(rows);
    for (int i = 0; i < rows; ++i)
        types << m_model.cellText(i, MeasurementTableModel::UnitColumn);
    const RowDeletionPlan plan = DecideRowDeletion(marked.first(), types);
    if (plan.refused) {
        // Shown as a Yes/No box; whatever the answer, nothing is deleted.
        ask(t.message(48));
        return 0;
    }
    // Removing from the last index down keeps the lower indices valid.
    for (int i = static_cast<int>(plan.gridRows.size()) - 1; i >= 0; --i)
        m_model.removeGridRow(plan.gridRows[i]);
    DeletedRowCount = static_cast<int>(plan.gridRows.size());

    MeasurementStore& store = m_model.store();
    // The grid is put back in ascending number order before the store is rebuilt from it, then the
    // counters drop by the rows removed.
    m_model.sortByNumber(false);
    m_model.RebuildStoreFromGrid();
    if (store.TableIndex == MeasurementStore::OnlineTable)
        store.OnlineCounter -= DeletedRowCount;
    else
        store.RowCounter -= DeletedRowCount;

    // Statistics reset first and then rebuilt by the refill, so that they
    // cover the remaining rows; RowCounter ends one past the last row.
    m_model.RecountRows();
    m_model.FillMSFlexOne();
    store.RowCounter = store.countRows() + 1;
    return DeletedRowCount;
}

void TableEditor::cmdMaterial_Click()
{
    oxel::cmdMaterial_Click(m_model.statistics(), m_model.store());
    emit m_model.statisticsChanged();
}

} // namespace oxel
