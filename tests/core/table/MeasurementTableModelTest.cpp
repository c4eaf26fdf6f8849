/*
 * Exercises the table model over the shared TableContext fixture. put and fill write rows into the
 * store, and refill rebuilds the model from it. The assertions then read back what the model
 * derived: row counts, cell and header texts, colours, and the statistics and captions it updates
 * as a side effect. AppendLiveRow is the only path checked for adding a row without a model reset.
 */
#include "TableFixture.h"

#include <QSignalSpy>

using namespace oxel;
using oxel::test::TableContext;

using TableModelTest = TableContext;

// Counting stops at the first empty row, so row 4 is neither shown nor counted. RowCounter ends at
// 2, LastValue comes from row 2, and scrollToRow is the zero-based last row.
TEST_F(TableModelTest, CountsUpToTheFirstEmptyRow)
{
    put(1, 1, 10);
    put(2, 2, 12);
    put(4, 4, 14); // row 3 empty
    const auto res = model.FillMSFlexOne();
    EXPECT_EQ(res.rows, 2);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(res.empty);
    EXPECT_EQ(res.scrollToRow, 1);
    EXPECT_EQ(model.RowCountText, QStringLiteral(" (2)"));
    EXPECT_EQ(store.RowCounter, 2);
    EXPECT_DOUBLE_EQ(store.LastValue, 12);

    // After ClearTable and a refill, the model has no rows and FillMSFlexOne reports empty.
    store.ClearTable();
    refill();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.FillMSFlexOne().empty);
}

TEST_F(TableModelTest, HeaderAndCellTexts)
{
    put(1, 7, 12.3, QStringLiteral("µm"), QStringLiteral("FE"));
    store.row(1).DateText = QStringLiteral("15.07.2024");
    store.row(1).TimeText = QStringLiteral("12:30:10");
    put(2, 123, 150, QStringLiteral("µm"), QStringLiteral("DNF"));
    refill();

    // Header texts follow the language of texts at call time, German by default and English after
    // setLanguage(1).
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Datum Zeit"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nr."));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Messwert"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Messeinheit"));
    texts.setLanguage(1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date Time"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("No."));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Value"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Unit"));

    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("15.07.2024 12:30:10"));
    // The number is right-aligned in 7 characters and the value in 11 with a comma separator. The
    // unit cell is the unit, one space, and the type code right-aligned in 3, so "FE" gives "µm
    // FE" and "DNF" gives "µm DNF".
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("      7"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("       12,3"));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("µm  FE"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("    123"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("        150"));
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("µm DNF"));

    // Without dates in live answers: time only, the PC date in the header.
    id.profile = QStringLiteral("4LE2+ 2");
    // No refill follows the profile change: the header shows the date given to setHeaderDate, and
    // column 0 drops the date part.
    model.setHeaderDate(QDate(2024, 7, 5));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("05.07.2024"));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("12:30:10"));
}

// A row marked "X" stays visible (3 rows) but is left out of the statistics (count 2). Its value
// is drawn in grey 204,204,204, while unmarked rows set no foreground.
TEST_F(TableModelTest, MismatchRowIsGreyAndNotCounted)
{
    put(1, 1, 10);
    put(2, 2, 0, QStringLiteral("µm"), QString(), QStringLiteral("X"));
    put(3, 3, 14);
    refill();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(stats.StatCount, 2);
    EXPECT_EQ(model.data(model.index(1, 2), Qt::ForegroundRole).value<QColor>(), QColor(204, 204, 204));
    EXPECT_FALSE(model.data(model.index(0, 2), Qt::ForegroundRole).isValid());
}

// With limits 11 to 13, 10 gets the red background and 12 the green one in column 1.
TEST_F(TableModelTest, LimitColoursAndRowHighlight)
{
    limits.MinLimit = 11;
    limits.MaxLimit = 13;
    fill({10, 12, 14});
    refill();
    auto bg = [&](int r) { return model.data(model.index(r, 1), Qt::BackgroundRole).value<QColor>(); };
    EXPECT_EQ(bg(0), QColor(239, 162, 162));
    EXPECT_EQ(bg(1), QColor(158, 232, 155));
    // A highlight turns the row grey and marks it. Toggling again paints it white, not its limit
    // colour, until a refill recolours it.
    model.ToggleRowHighlight(1);
    EXPECT_EQ(bg(1), QColor(204, 204, 204));
    EXPECT_EQ(model.markedRows(), QVector<int>{1});
    model.ToggleRowHighlight(1);
    EXPECT_EQ(bg(1), QColor(255, 255, 255)); // white, not the limit colour
    EXPECT_TRUE(model.markedRows().isEmpty());
    refill();
    EXPECT_EQ(bg(1), QColor(158, 232, 155)); // the refill brings the colour back

    // Default limits mean no background at all.
    limits = Limits();
    refill();
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::BackgroundRole).isValid());
}

TEST_F(TableModelTest, AppendLiveRowInsertsOneRowWithoutReset)
{
    store.TableIndex = MeasurementStore::OnlineTable;
    fill({10, 12});
    refill();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    put(3, 3, 14);
    // The row is inserted at zero-based index 2 with a single rowsInserted and no reset. The
    // statistics grow to three readings (sample deviation of 10, 12, 14 is 2), and the online
    // caption shows the new count.
    EXPECT_EQ(model.AppendLiveRow(3), 2);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserts.count(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 2);
    EXPECT_EQ(inserts[0][2].toInt(), 2);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(stats.StatCount, 3);
    EXPECT_DOUBLE_EQ(stats.StatStdDevAbs, 2);
    EXPECT_EQ(stats.Lines()[0], QStringLiteral("Online"));
    EXPECT_EQ(captions.OptOnlineCaption, QStringLiteral("Online (3)"));
}

TEST_F(TableModelTest, SortTogglesAndKeepsTheStoreOrder)
{
    fill({10, 12, 14, 16});
    refill();
    // The first click reverses the view (row 0 shows number 4) and returns true. The second click
    // restores the original order and returns false, while the store keeps its order throughout.
    EXPECT_TRUE(model.cmdSort_Click());
    EXPECT_EQ(model.cellText(0, 1).trimmed(), QStringLiteral("4"));
    EXPECT_EQ(store.row(1).Number, 1); // only the view changed
    EXPECT_FALSE(model.cmdSort_Click());
    EXPECT_EQ(model.cellText(0, 1).trimmed(), QStringLiteral("1"));
    EXPECT_EQ(model.cellText(3, 1).trimmed(), QStringLiteral("4"));
}

TEST_F(TableModelTest, SwitchingTablesKeepsBothAndRecountsStatistics)
{
    fill({10, 12, 14});
    // Rows written while TableIndex is online land in the online table. SelectTable switches the
    // view and recounts: the mean is 12 for the memory table and 100 for the online one.
    store.TableIndex = MeasurementStore::OnlineTable;
    put(1, 1, 100);
    model.SelectTable(MeasurementStore::MemoryTable);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_DOUBLE_EQ(stats.StatMean, 12);
    model.SelectTable(MeasurementStore::OnlineTable);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_DOUBLE_EQ(stats.StatMean, 100);
    model.SelectTable(MeasurementStore::MemoryTable);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(stats.StatCount, 3);
}

TEST_F(TableModelTest, SourceCaptionCountSuffix)
{
    // A table opened from a file: the caption is the file title and the count.
    captions.MemorySourceName = QStringLiteral("probe (2).mes");
    captions.OptFECaption = QStringLiteral("probe (2).mes (12)");
    for (int i = 1; i <= 12; ++i)
        put(i, i, 10 + i);
    refill();
    EXPECT_EQ(captions.OptFECaption, QStringLiteral("probe (2).mes (12)"));
    EXPECT_EQ(captions.PendingSuffix, QStringLiteral(" (0)"));

    captions.Button_setzen_Init(MeasurementStore::OnlineTable, texts);
    EXPECT_EQ(captions.OptOnlineCaption, QStringLiteral("Online (0)"));
    captions.MemorySourceName = QStringLiteral("M3");
    captions.OptFECaption = QStringLiteral("M3 (5)");
    // Emptying row 4 cuts the count at the first empty row, so 12 stored rows give "M3 (3)".
    store.row(4) = MeasurementRow();
    refill();
    EXPECT_EQ(captions.OptFECaption, QStringLiteral("M3 (3)"));
}

TEST_F(TableModelTest, LiveRowDateBecomesTheHeaderWithoutDateProfile)
{
    // Without a date profile, a live row's date replaces the header date. "7/17/2024" is read
    // under the US default locale and shown as "17.07.2024".
    id.profile = QStringLiteral("4LE2+ 2");
    store.TableIndex = MeasurementStore::OnlineTable;
    model.setHeaderDate(QDate(2024, 7, 1));
    put(1, 1, 10);
    store.row(1).DateText = QStringLiteral("16.07.2024");
    model.AppendLiveRow(1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("16.07.2024"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    put(2, 2, 10);
    store.row(2).DateText = QStringLiteral("7/17/2024");
    model.AppendLiveRow(2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("17.07.2024"));
}
