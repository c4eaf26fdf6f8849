#pragma once
// The measurement table: a four-column model over the current table of the
// MeasurementStore (date/time, number, value, unit + type), with the limit
// colours, the row highlight, the sort order of the view and the statistics
// fed while the table is filled.
#include "config/Settings.h"
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"
#include "table/SourceCaptions.h"
#include "table/Statistics.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QVector>

namespace oxel {

class Texts;

class MeasurementTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateTimeColumn = 0, NumberColumn = 1, ValueColumn = 2, UnitColumn = 3 };
    // The store row behind a table row (int).
    static constexpr int StoreRowRole = Qt::UserRole + 1;

    MeasurementTableModel(MeasurementStore& store, const DeviceIdentity& id, const Texts& texts, const Limits& limits,
                          Statistics& stats, SourceCaptions& captions, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Text of a cell as the table shows it (gridRow 0-based, below the header).
    QString cellText(int gridRow, int column) const;
    // Header text of a column.
    QString headerText(int column) const;
    // Date shown in the header of column 0 when the profile has no dates in
    // live answers (flag 6 not "-"): the PC date at session start or at the
    // last live reading, as dd.mm.yyyy.
    void setHeaderDate(const QDate& date);
    // Language or profile changed: the headers are re-read.
    void refreshHeaders();

    struct FillResult {
        int rows = 0;
        // No rows: the window shows the logo and hides the statistics list,
        // the chart and the enlarge and material buttons.
        bool empty = true;
        // Row to scroll to the top (-1: none; set when there are at least 2 rows).
        int scrollToRow = -1;
    };

    // Reset_Statistic of the main window: statistics cleared, RowCounter 1.
    void Reset_Statistic();
    // Rebuilds the table from the current store table; counts every row not
    // marked "X" into the statistics (the caller resets them first). Also
    // updates RowCountText and the source button captions.
    FillResult FillMSFlexOne();
    // Appends store row `row` (filled by the live decoder) without a rebuild:
    // one inserted row and an incremental statistics update. Returns the
    // table row to scroll to.
    int AppendLiveRow(int row);

    // optFE_Click / optOnline_Click: statistics reset, TableIndex set, refill.
    FillResult SelectTable(int tableIndex);

    // Row click: light grey <-> white.
    void ToggleRowHighlight(int gridRow);
    bool isMarked(int gridRow) const;
    QVector<int> markedRows() const;
    QColor rowBackground(int gridRow) const; // invalid: none set

    // cmdSort_Click: descending unless the table already is; returns true
    // when it sorted descending. Only the view order changes.
    bool cmdSort_Click();
    void sortByNumber(bool descending);

    // Store row shown in table row gridRow (1-based store index).
    int storeRow(int gridRow) const;
    // Drops one table row from the view (the store is rebuilt afterwards).
    void removeGridRow(int gridRow);
    // Clears the current store table and writes the rows in the table's
    // order back into it, whole (all columns kept).
    void RebuildStoreFromGrid();
    // Resets the statistics and sets RowCounter one past the last non-empty row.
    void RecountRows();

    QString RowCountText;

    MeasurementStore& store() { return m_store; }
    Statistics& statistics() { return m_stats; }
    SourceCaptions& captions() { return m_captions; }
    const Texts& texts() const { return m_texts; }
    const DeviceIdentity& identity() const { return m_id; }

signals:
    // The statistics list (Statistics::Lines) changed.
    void statisticsChanged();
    // A source button caption changed.
    void captionsChanged();

private:
    struct Paint {
        QColor background; // invalid: none
        bool mismatch = false;
    };
    Paint paintFor(const MeasurementRow& r) const;
    bool dateLayout() const;
    void feedRow(int storeIndex, bool batch);

    MeasurementStore& m_store;
    const DeviceIdentity& m_id;
    const Texts& m_texts;
    const Limits& m_limits;
    Statistics& m_stats;
    SourceCaptions& m_captions;
    QVector<int> m_order;  // store row per table row
    QVector<Paint> m_paint; // per table row
    QDate m_headerDate;
};

} // namespace oxel
