/*
 * Tests MeasurementStore row access and clearing. Writes reach the tables only at valid positions,
 * and ClearTable resets the written rows while keeping their timestamps. countRows follows what
 * was written and cleared.
 */
#include "model/MeasurementStore.h"

#include <gtest/gtest.h>
#include <type_traits>

using namespace oxel;

TEST(MeasurementStore, NumbersAboveSixteenBitsStayWhole)
{
    // A compile-time check that Number is 32 bits wide, so 100000, beyond the 16-bit range, reads
    // back unchanged.
    static_assert(std::is_same_v<decltype(MeasurementRow::Number), qint32>);
    MeasurementStore store;
    store.row(0, 1).Number = 100000;
    EXPECT_EQ(store.row(0, 1).Number, 100000);
}

TEST(MeasurementStore, OutOfRangeRowsNeverTouchTheTables)
{
    MeasurementStore store;
    // Each pair here lies outside the tables: row 0, a row past the limit, a table index past the
    // end and negative indices.
    for (const auto& [table, row] : {std::pair{0, 0}, {0, 5001}, {3, 1}, {-1, 1}, {2, -7}}) {
        store.row(table, row).Number = 9;
        store.row(table, row).Value = 9.0;
    }
    for (int t = 0; t < MeasurementStore::TableCount; ++t)
        EXPECT_EQ(store.countRows(t), 0);
    // The scratch row is fresh on every access.
    EXPECT_TRUE(store.row(0, 5001).isEmpty());
    // The const overload must also return an empty row for row 0.
    const MeasurementStore& cs = store;
    EXPECT_TRUE(cs.row(1, 0).isEmpty());
}

TEST(MeasurementStore, ClearTableKeepsTimestampsAndCountsRows)
{
    MeasurementStore store;
    const QDateTime when(QDate(2024, 7, 15), QTime(12, 0));
    for (int i = 1; i <= 3; ++i) {
        MeasurementRow& r = store.row(2, i);
        r.Number = i;
        r.Value = i;
        r.Unit = "mT";
        r.TypeCode = "FE";
        r.MismatchMark = "X";
        r.DateText = "x";
        r.Timestamp = when;
    }
    EXPECT_EQ(store.countRows(2), 3);
    store.ClearTable(2);
    // Text fields reset to a single blank and the codes to empty, yet Timestamp survives while
    // countRows drops to 0.
    const MeasurementRow& r = store.row(2, 2);
    EXPECT_EQ(r.Number, 0);
    EXPECT_EQ(r.Value, 0.0);
    EXPECT_EQ(r.Unit, QStringLiteral(" "));
    EXPECT_EQ(r.DateText, QStringLiteral(" "));
    EXPECT_EQ(r.TimeText, QStringLiteral(" "));
    EXPECT_TRUE(r.TypeCode.isEmpty());
    EXPECT_TRUE(r.MismatchMark.isEmpty());
    EXPECT_EQ(r.Timestamp, when);
    EXPECT_EQ(store.countRows(2), 0);
}

// Clearing covers every row written since the last clear, however far apart,
// and the tables are cleared on their own.
TEST(MeasurementStore, ClearTableReachesEveryWrittenRow)
{
    MeasurementStore store;
    // Rows far apart, up to MaxRows itself, show that clearing does not stop at the first gap.
    const int rows[] = {1, 17, 4999, MeasurementStore::MaxRows};
    // A second round after ClearAll checks that writes made after a clear are tracked and cleared
    // again.
    for (int round = 0; round < 2; ++round) {
        for (int i : rows) {
            store.row(0, i).Number = i;
            store.row(0, i).Unit = "mT";
        }
        store.row(1, 9).Number = 9;
        store.ClearTable(0);
        for (int i : rows) {
            EXPECT_EQ(store.row(0, i).Number, 0) << i;
            EXPECT_EQ(store.row(0, i).Unit, QStringLiteral(" ")) << i;
        }
        EXPECT_EQ(store.row(1, 9).Number, 9);
        store.ClearAll();
        EXPECT_EQ(store.row(1, 9).Number, 0);
    }
}
