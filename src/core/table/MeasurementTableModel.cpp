/*
 * Presents the current MeasurementStore table as a four-column Qt model. Each row maps through
 * m_order to a 1-based store row, and a parallel m_paint holds that row's background and mismatch
 * flag. FillMSFlexOne rebuilds both from the store and feeds every row into the statistics in
 * batch, while AppendLiveRow adds or replaces one row and updates them incrementally. Sorting and
 * removal only change the view until RebuildStoreFromGrid writes the view order back into the
 * store. Signals announce changes to the statistics and captions.
 */
#include "table/MeasurementTableModel.h"

#include "app/DateText.h"
#include "app/Texts.h"
#include "model/Format.h"

#include <QFont>
#include <algorithm>
#include <numeric>

namespace oxel {

MeasurementTableModel::MeasurementTableModel(MeasurementStore& store, const DeviceIdentity& id, const Texts& texts,
                                             const Limits& limits, Statistics& stats, SourceCaptions& captions,
                                             QObject* parent)
    : QAbstractTableModel(parent), m_store(store), m_id(id), m_texts(texts), m_limits(limits), m_stats(stats),
      m_captions(captions), m_headerDate(QDate::currentDate())
{
}

int MeasurementTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int MeasurementTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

bool MeasurementTableModel::dateLayout() const { return m_id.liveCarriesDate(); }

int MeasurementTableModel::storeRow(int gridRow) const
{
    // Store rows are 1-based, so 0 serves as the answer for a row out of range; cellText returns
    // empty text for it.
    if (gridRow < 0 || gridRow >= m_order.size())
        return 0;
    return m_order[gridRow];
}

QString MeasurementTableModel::cellText(int gridRow, int column) const
{
    const int s = storeRow(gridRow);
    if (s == 0)
        return {};
    const MeasurementRow& r = m_store.row(s);
    switch (column) {
    case DateTimeColumn:
        // When live answers carry dates, date and time share the cell; otherwise only the time is
        // shown, and the date moves to the header.
        return dateLayout() ? r.DateText + QLatin1Char(' ') + r.TimeText : r.TimeText;
    case NumberColumn:
        return Ausrichten(7, QString::number(r.Number));
    case ValueColumn:
        return FormatValue(r.Value, r.Unit, m_id).FormattedValue;
    case UnitColumn:
        return r.Unit + Ausrichten(4, r.TypeCode);
    default:
        return {};
    }
}

QString MeasurementTableModel::headerText(int column) const
{
    switch (column) {
    case DateTimeColumn:
        // With dates in the rows the header is a fixed message; otherwise it is the header date as
        // dd.MM.yyyy.
        return dateLayout() ? m_texts.message(71) : m_headerDate.toString(QStringLiteral("dd.MM.yyyy"));
    case NumberColumn:
        return m_texts.message(0);
    case ValueColumn:
        return m_texts.message(1);
    case UnitColumn:
        return m_texts.message(2);
    default:
        return {};
    }
}

void MeasurementTableModel::setHeaderDate(const QDate& date)
{
    // Invalid or unchanged dates do nothing, and the header signal goes out only when column 0
    // actually shows the date.
    if (!date.isValid() || date == m_headerDate)
        return;
    m_headerDate = date;
    if (!dateLayout())
        emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void MeasurementTableModel::refreshHeaders() { emit headerDataChanged(Qt::Horizontal, 0, 3); }

QVariant MeasurementTableModel::data(const QModelIndex& index, int role) const
{
    // m_paint is indexed by the same row, so the roles below rely on m_order and m_paint having
    // equal sizes.
    if (!index.isValid() || index.row() >= m_order.size() || index.column() > 3)
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == NumberColumn || index.column() == ValueColumn)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::BackgroundRole:
        if (m_paint[row].background.isValid())
            return m_paint[row].background;
        return {};
    case Qt::ForegroundRole:
        if (m_paint[row].mismatch)
            return HighlightColour();
        return {};
    case Qt::FontRole:
        // The date-and-time cell uses a 7-point font to fit both parts.
        if (index.column() == DateTimeColumn && dateLayout()) {
            QFont f;
            f.setPointSize(7);
            return f;
        }
        return {};
    case StoreRowRole:
        return m_order[row];
    default:
        return {};
    }
}

QVariant MeasurementTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return headerText(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

MeasurementTableModel::Paint MeasurementTableModel::paintFor(const MeasurementRow& r) const
{
    // An optional background is used as given; any foreground at all only sets the mismatch flag,
    // which data() shows in the highlight colour.
    const CellColours c = ColourCell(r.Value, r.MismatchMark, m_limits, m_stats.AbsoluteStatistics);
    Paint p;
    if (c.background)
        p.background = *c.background;
    p.mismatch = c.foreground.has_value();
    return p;
}

void MeasurementTableModel::Reset_Statistic()
{
    m_stats.Reset_Statistic();
    m_store.RowCounter = 1;
    emit statisticsChanged();
}

void MeasurementTableModel::feedRow(int s, bool batch)
{
    const MeasurementRow& r = m_store.row(s);
    // The last row, value, unit and type code follow every row fed, including rows marked "X";
    // those rows are only left out of the statistics.
    m_store.RowCounter = s;
    m_store.LastValue = r.Value;
    m_store.LastUnit = r.Unit;
    m_store.LastTypeCode = r.TypeCode;
    if (r.MismatchMark == QLatin1String("X"))
        return;
    // A batch fill accumulates, and RenderList renders once afterwards; a live row updates the
    // statistics at once.
    if (batch)
        m_stats.Accumulate(r.Value, r.Unit, r.TypeCode);
    else
        m_stats.UpdateStatistics(r.Value, r.Unit, r.TypeCode);
}

MeasurementTableModel::FillResult MeasurementTableModel::FillMSFlexOne()
{
    const int n = m_store.countRows();
    m_stats.ListHead = m_store.TableIndex == MeasurementStore::OnlineTable
        ? QStringLiteral("Online")
        : (m_captions.MemorySourceName.isEmpty() ? m_texts.message(32) : m_captions.MemorySourceName);

    beginResetModel();
    m_order.resize(n);
    // The view starts in store order: grid row i shows store row i + 1.
    std::iota(m_order.begin(), m_order.end(), 1);
    m_paint.resize(n);
    for (int i = 1; i <= n; ++i) {
        // The colours follow the statistics' absolute flag as it stands when
        // the row is written, as the per-row fill does.
        m_paint[i - 1] = paintFor(m_store.row(i));
        feedRow(i, true);
    }
    endResetModel();
    // With no rows the list is not rendered, and RowCountText keeps its previous text.
    if (n > 0) {
        m_stats.RenderList();
        RowCountText = QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        m_captions.PendingSuffix = RowCountText;
    }

    // The caption initialisation runs only for the memory table whose caption names a .mes file,
    // before the normal caption update.
    if (m_store.TableIndex == MeasurementStore::MemoryTable && m_captions.OptFECaption.contains(QLatin1String(".mes")))
        m_captions.Button_setzen_Init(m_store.TableIndex, m_texts);
    m_captions.Button_setzen(m_store.TableIndex, m_texts);

    emit statisticsChanged();
    emit captionsChanged();

    FillResult res;
    res.rows = n;
    res.empty = n == 0;
    // E.g. 10 rows give 9, the last grid row; one row or none give -1.
    res.scrollToRow = n >= 2 ? n - 1 : -1;
    return res;
}

int MeasurementTableModel::AppendLiveRow(int row)
{
    if (!MeasurementStore::validRow(row))
        return -1;
    const int gridRow = row - 1;
    const int have = static_cast<int>(m_order.size());
    // A row past the end inserts every missing grid row up to it, e.g. with 5 rows shown,
    // appending row 8 inserts grid rows 5 to 7 for store rows 6 to 8.
    if (gridRow >= have) {
        beginInsertRows(QModelIndex(), have, gridRow);
        for (int i = have; i <= gridRow; ++i) {
            m_order.push_back(i + 1);
            m_paint.push_back(paintFor(m_store.row(i + 1)));
        }
        endInsertRows();
    } else {
        // A row inside the view takes the store row of the same number, whatever the view order
        // is.
        m_order[gridRow] = row;
        m_paint[gridRow] = paintFor(m_store.row(row));
        emit dataChanged(index(gridRow, 0), index(gridRow, 3));
    }
    if (m_store.TableIndex == MeasurementStore::OnlineTable)
        m_stats.ListHead = QStringLiteral("Online");
    feedRow(row, false);

    const MeasurementRow& r = m_store.row(row);
    // Only without dates in live answers: the row's date moves the column 0 header, read first as
    // dd.MM.yyyy and then in the locale's short form.
    if (!dateLayout() && !r.DateText.trimmed().isEmpty()) {
        QDate d = QDate::fromString(r.DateText.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid())
            d = ParseShortDate(r.DateText.trimmed(), m_texts.dateLocale());
        if (d.isValid())
            setHeaderDate(d);
    }
    // The count shown is the store row number, not the number of view rows.
    RowCountText = QStringLiteral(" (") + QString::number(row) + QLatin1Char(')');
    m_captions.PendingSuffix = RowCountText;
    m_captions.Button_setzen(m_store.TableIndex, m_texts);
    emit statisticsChanged();
    emit captionsChanged();
    return gridRow;
}

MeasurementTableModel::FillResult MeasurementTableModel::SelectTable(int tableIndex)
{
    Reset_Statistic();
    // An invalid index falls back to the memory table.
    m_store.TableIndex = MeasurementStore::validTable(tableIndex) ? tableIndex : MeasurementStore::MemoryTable;
    return FillMSFlexOne();
}

void MeasurementTableModel::ToggleRowHighlight(int gridRow)
{
    if (gridRow < 0 || gridRow >= m_paint.size())
        return;
    QColor& bg = m_paint[gridRow].background;
    // The highlight toggles to the plain colour; any other background, such as a limit colour,
    // becomes the highlight.
    bg = (bg.isValid() && bg == HighlightColour()) ? PlainColour() : HighlightColour();
    emit dataChanged(index(gridRow, 0), index(gridRow, 3), {Qt::BackgroundRole});
}

bool MeasurementTableModel::isMarked(int gridRow) const
{
    return gridRow >= 0 && gridRow < m_paint.size() && m_paint[gridRow].background.isValid()
        && m_paint[gridRow].background == HighlightColour();
}

QVector<int> MeasurementTableModel::markedRows() const
{
    QVector<int> rows;
    for (int i = 0; i < m_paint.size(); ++i)
        if (isMarked(i))
            rows << i;
    return rows;
}

QColor MeasurementTableModel::rowBackground(int gridRow) const
{
    if (gridRow < 0 || gridRow >= m_paint.size())
        return {};
    return m_paint[gridRow].background;
}

void MeasurementTableModel::sortByNumber(bool descending)
{
    const int n = static_cast<int>(m_order.size());
    QVector<int> idx(n);
    std::iota(idx.begin(), idx.end(), 0);
    auto num = [this](int gridRow) { return m_store.row(m_order[gridRow]).Number; };
    // The stable sort keeps equal numbers in their current order, and each row's paint moves with
    // it.
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
        return descending ? num(a) > num(b) : num(a) < num(b);
    });
    beginResetModel();
    QVector<int> order(n);
    QVector<Paint> paint(n);
    for (int i = 0; i < n; ++i) {
        order[i] = m_order[idx[i]];
        paint[i] = m_paint[idx[i]];
    }
    m_order = std::move(order);
    m_paint = std::move(paint);
    endResetModel();
}

bool MeasurementTableModel::cmdSort_Click()
{
    // A missing first or second row counts as number 0.
    const qint64 first = m_order.size() > 0 ? m_store.row(m_order[0]).Number : 0;
    const qint64 second = m_order.size() > 1 ? m_store.row(m_order[1]).Number : 0;
    const bool alreadyDescending = first > second && second > 0;
    // E.g. numbers 9 then 4 sort ascending; 4 then 9, or a single row, sort descending; a first
    // number below 1 always sorts descending.
    const bool descending = first < 1 || !alreadyDescending;
    sortByNumber(descending);
    return descending;
}

void MeasurementTableModel::removeGridRow(int gridRow)
{
    if (gridRow < 0 || gridRow >= m_order.size())
        return;
    // Only the view shrinks; the store row stays until RebuildStoreFromGrid.
    beginRemoveRows(QModelIndex(), gridRow, gridRow);
    m_order.remove(gridRow);
    m_paint.remove(gridRow);
    endRemoveRows();
}

void MeasurementTableModel::RebuildStoreFromGrid()
{
    // Rows are copied out first because ClearTable empties the store they come from; view row i is
    // then written to store row i + 1, and the view mapping becomes the identity.
    std::vector<MeasurementRow> rows;
    rows.reserve(static_cast<size_t>(m_order.size()));
    for (int s : m_order)
        rows.push_back(m_store.row(s));
    m_store.ClearTable();
    for (size_t i = 0; i < rows.size(); ++i)
        m_store.row(static_cast<int>(i) + 1) = rows[i];
    beginResetModel();
    std::iota(m_order.begin(), m_order.end(), 1);
    endResetModel();
}

void MeasurementTableModel::RecountRows()
{
    Reset_Statistic();
    // The next row to fill comes one after the last row the store counts.
    m_store.RowCounter = m_store.countRows() + 1;
}

} // namespace oxel
