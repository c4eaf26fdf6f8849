#pragma once
// The measurement grid. After a fill the last row becomes the top visible
// row, with empty space below it; a plain table view stops scrolling once the
// last row reaches the bottom, so the scroll range is widened to allow that.
#include <QTableView>

namespace oxel::gui {

class FlexGrid : public QTableView {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    // Scrolls so that `row` is the top visible row (clamped to the rows there are).
    void setTopRow(int row);
    // The first row visible at the top; -1 without rows.
    int topRow() const;

protected:
    void updateGeometries() override;

private:
    // Largest scroll position: the top of the last row.
    int lastRowTop() const;
};

} // namespace oxel::gui
