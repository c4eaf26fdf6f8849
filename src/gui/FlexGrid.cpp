#include "FlexGrid.h"

#include <QHeaderView>
#include <QScrollBar>

namespace oxel::gui {

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent)
{
    // Pixel scrolling: the view's per-row mode snaps the last scroll position
    // back to "last row at the bottom".
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

int FlexGrid::lastRowTop() const
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows <= 0)
        return 0;
    return verticalHeader()->sectionPosition(verticalHeader()->logicalIndex(rows - 1));
}

void FlexGrid::updateGeometries()
{
    // The base class narrows the range to "last row at the bottom" and would
    // pull a position beyond that back; keep it.
    QScrollBar* bar = verticalScrollBar();
    const int keep = bar->value();
    QTableView::updateGeometries();
    const int top = lastRowTop();
    if (top > bar->maximum())
        bar->setMaximum(top);
    if (bar->singleStep() < verticalHeader()->defaultSectionSize())
        bar->setSingleStep(verticalHeader()->defaultSectionSize());
    bar->setValue(qMin(keep, bar->maximum()));
}

void FlexGrid::setTopRow(int row)
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows <= 0)
        return;
    // A fill has just reset the model: lay out first so the range knows every row.
    executeDelayedItemsLayout();
    updateGeometries();
    row = qBound(0, row, rows - 1);
    verticalScrollBar()->setValue(verticalHeader()->sectionPosition(verticalHeader()->logicalIndex(row)));
}

int FlexGrid::topRow() const
{
    return rowAt(0);
}

} // namespace oxel::gui
