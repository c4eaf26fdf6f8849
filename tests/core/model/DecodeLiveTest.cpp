/*
 * Tests FillMessdaten, which decodes one live instrument answer into a MeasurementStore row
 * through a DecodeContext built over the fixture's DeviceIdentity and store. The tests change id
 * and store fields between feeds and expect the next feed to see them, so ctx must keep referring
 * to both rather than to copies. Cases cover the column and token answer layouts, the memory and
 * Online tables and their counters, unit rules per model, the PC clock fallback, rejected answers
 * and the 5000-row cap. Each feed returns a LiveResult whose parsed, counted, row, tableFull and
 * problem fields are checked against the store's state.
 */
#include "model/Decode.h"

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace oxel;
using namespace oxel::test;

namespace {

// kDate is the date text placed in answers; kWhen is the QDateTime it must decode to.
const QString kDate = QStringLiteral("2024-07-15 12:30:10");
const QDateTime kWhen(QDate(2024, 7, 15), QTime(12, 30, 10));

// Members are initialised in declaration order, so id and store exist before ctx is built from
// them; moving ctx above them would hand it unconstructed objects.
class LiveTest : public ::testing::Test {
protected:
    DeviceIdentity id = Identity(DeviceModel::ThicknessB);
    MeasurementStore store;
    DecodeContext ctx{id, store};

    LiveResult feed(const QString& answer) { return FillMessdaten(answer, ctx); }
    // Reads any table's row; memRow is the same read fixed to the memory table.
    const MeasurementRow& row(int table, int i) const { return store.row(table, i); }
    const MeasurementRow& memRow(int i) const { return store.row(MeasurementStore::MemoryTable, i); }
};

} // namespace

TEST_F(LiveTest, ColumnLayoutIntoTheMemoryTable)
{
    // The value parses the same under both locales, but DateText follows the locale's short date
    // format.
    for (bool german : {true, false}) {
        LocaleScope locale(german ? German() : English());
        // Reset on each pass so both locales write row 1 rather than rows 1 and 2.
        store.RowCounter = 1;
        const LiveResult r = feed(ColumnAnswer("12", "12.345", "ym", "FE", kDate));
        ASSERT_TRUE(r.parsed) << r.problem.toStdString();
        EXPECT_TRUE(r.counted);
        // r.row is the row written, which is RowCounter before the call; afterwards the counter is
        // one higher.
        EXPECT_EQ(r.row, 1);
        const MeasurementRow& m = memRow(1);
        EXPECT_EQ(m.Number, 12);
        EXPECT_DOUBLE_EQ(m.Value, 12.3); // "." in instrument texts whatever the locale
        EXPECT_EQ(m.Unit, U("µm"));
        EXPECT_EQ(m.TypeCode, QStringLiteral("FE"));
        EXPECT_EQ(m.Timestamp, kWhen);
        EXPECT_EQ(m.TimeText, QStringLiteral("12:30:10"));
        EXPECT_EQ(m.DateText, german ? QStringLiteral("15.07.2024") : QStringLiteral("7/15/2024"));
        // Besides the row, a counted reading updates LastValue, LastUnit and LastTypeCode in the
        // store.
        EXPECT_EQ(store.RowCounter, 2);
        EXPECT_DOUBLE_EQ(store.LastValue, 12.3);
        EXPECT_EQ(store.LastUnit, U("µm"));
        EXPECT_EQ(store.LastTypeCode, QStringLiteral("FE"));
    }
}

TEST_F(LiveTest, OnlineRowsAreNumberedByTheProgram)
{
    // In the Online table the answer's number ("99") is ignored; the row and its Number both come
    // from OnlineCounter.
    store.TableIndex = MeasurementStore::OnlineTable;
    store.OnlineCounter = 7;
    const LiveResult r = feed(ColumnAnswer("99", "5.0", "ym", "FE", kDate));
    EXPECT_EQ(r.row, 7);
    EXPECT_EQ(row(2, 7).Number, 7);
    EXPECT_EQ(store.OnlineCounter, 8);
    // After an Online write RowCounter equals the advanced OnlineCounter, 8 here.
    EXPECT_EQ(store.RowCounter, 8);
    // A value of 0 in the Online table still counts: its number is the counter.
    EXPECT_TRUE(feed(ColumnAnswer("0", "0.0", "ym", "FE", kDate)).counted);
    EXPECT_EQ(row(2, 8).Number, 8);

    // Without flag 3 "E" the counter stays and the next reading takes the same row.
    id.profile = "4L-2+-2";
    // Both readings land on row 9, so the second value 2.0 overwrites the first, row 10 stays
    // empty and the memory table is untouched.
    feed(ColumnAnswer("1", "1.0", "ym", "FE", kDate));
    feed(ColumnAnswer("1", "2.0", "ym", "FE", kDate));
    EXPECT_EQ(store.OnlineCounter, 9);
    EXPECT_DOUBLE_EQ(row(2, 9).Value, 2.0);
    EXPECT_TRUE(row(2, 10).isEmpty());
    EXPECT_TRUE(memRow(1).isEmpty());
}

TEST_F(LiveTest, UnitRulesByProtocolLevel)
{
    // tokens sets unitsConvertedByDevice, currentUnit is the unit set on the device, and online
    // selects the table; value, unit and type are what the stored row must hold.
    struct Case {
        DeviceModel model;
        bool tokens;
        const char* currentUnit;
        bool online;
        QString answer;
        double value;
        const char* unit;
        const char* type;
    };
    const QString isoT = QStringLiteral("2024-07-15T12:30:10");
    // Worked numbers: 254 µm in mils is 254 / 25.4 = 10.0; 1.5 mVs is 1500 µVs; 1500 uT is 1.5 mT
    // and 450 uT is 0.45 mT. "NFE" is stored as "NF".
    const Case cases[] = {
        // level "4": the unit named in the answer, no conversion
        {DeviceModel::ThicknessB, false, "µm", false, ColumnAnswer("3", "3.937", "mils", "NFE", kDate), 3.94, "mils", "NF"},
        // level "5": converted from the base unit to the unit set
        {DeviceModel::ThicknessA, false, "mils", false, ColumnAnswer("3", "254", "ym", "FE", kDate), 10.0, "mils", "FE"},
        // level "5", instrument converts (token layout): no second conversion
        {DeviceModel::ThicknessA, true, "mils", false, "3 3.937 mils FE " + isoT + "!\r\n", 3.94, "mils", "FE"},
        {DeviceModel::ThicknessA, true, "mils", false, " 3 3.937 mils NFE " + isoT + "!", 3.94, "mils", "NF"},
        // unit setting unknown: the unit of the answer
        {DeviceModel::ThicknessA, false, "", false, ColumnAnswer("3", "254", "ym", "FE", kDate), 254, "µm", "FE"},
        // flux meter: the answer's unit is the source
        {DeviceModel::FluxmeterA, false, "µVs", false, ColumnAnswer("3", "1.5", "mVs", "FLX", kDate), 1500, "µVs", ""},
        // FieldmeterC reads µT while the Online table is in use; no type codes (flag 4 "-")
        {DeviceModel::FieldmeterC, false, "mT", true, ColumnAnswer("3", "1500", "uT", "DC", kDate), 1.5, "mT", ""},
        // token layout naming another unit than the one set: brought to the unit set
        {DeviceModel::FieldmeterC, true, "mT", true, "3 450.0 uT DC " + isoT + "!", 0.45, "mT", ""},
        // permeability: always µr and PM
        {DeviceModel::PermeabilityA, false, "", false, ColumnAnswer("3", "1.23456", "xx", "FE", kDate), 1.23456, "µr", "PM"},
    };
    // Each case restarts from the model's default identity with both counters at 1, so row 1 of
    // the chosen table is written; Number is the answer's 3 in the memory table and the counter's
    // 1 in the Online table.
    for (const auto& c : cases) {
        id = Identity(c.model);
        id.unitsConvertedByDevice = c.tokens;
        id.currentUnit = U(c.currentUnit);
        store.TableIndex = c.online ? MeasurementStore::OnlineTable : MeasurementStore::MemoryTable;
        store.RowCounter = 1;
        store.OnlineCounter = 1;
        const LiveResult r = feed(c.answer);
        const std::string what = c.answer.toStdString();
        ASSERT_TRUE(r.parsed) << what << r.problem.toStdString();
        const MeasurementRow& m = row(store.TableIndex, 1);
        EXPECT_EQ(m.Number, c.online ? 1 : 3) << what;
        EXPECT_NEAR(m.Value, c.value, 1e-9) << what;
        EXPECT_EQ(m.Unit, U(c.unit)) << what;
        EXPECT_EQ(m.TypeCode, U(c.type)) << what;
        EXPECT_EQ(m.Timestamp, kWhen) << what;
    }
    // The flux conversion consumed FluxUnit.
    id = Identity(DeviceModel::FluxmeterA);
    id.currentUnit = U("µVs");
    store.TableIndex = 0;
    feed(ColumnAnswer("3", "1.5", "mVs", "FLX", kDate));
    EXPECT_TRUE(id.fluxUnit.isEmpty());
}

TEST_F(LiveTest, PcClockWhenAnswersCarryNoDate)
{
    const QDateTime pc(QDate(2026, 3, 1), QTime(8, 9, 10));
    // ctx.now replaces the clock, so the expected date and time are fixed.
    ctx.now = [pc] { return pc; };
    id.profile = "4LE2+ 2"; // flag 6 not "-"
    for (bool german : {true, false}) {
        LocaleScope locale(german ? German() : English());
        store.RowCounter = 1;
        // Row 1 is prefilled with old date and time texts so the test proves the feed overwrites
        // them.
        MeasurementRow& old = store.row(0, 1);
        old.DateText = "01.01.2020";
        old.TimeText = "00:00:00";
        // With this profile the answer's date field is neither read nor checked, so unparseable
        // text there does not reject the answer.
        const LiveResult r = feed(ColumnAnswer("4", "20.0", "ym", "FE", "garbage, not used"));
        ASSERT_TRUE(r.parsed);
        EXPECT_EQ(memRow(1).DateText, german ? QStringLiteral("01.03.2026") : QStringLiteral("3/1/2026"));
        EXPECT_EQ(memRow(1).TimeText, QStringLiteral("08:09:10"));
        EXPECT_EQ(memRow(1).Timestamp, pc);
    }
}

TEST_F(LiveTest, ValueAndNumberZeroIsNotCounted)
{
    // Number 0 with value 0 parses but is not counted; RowCounter stays 1, so the next reading
    // ("5") takes row 1.
    const LiveResult zero = feed(ColumnAnswer("0", "0.00", "ym", "FE", kDate));
    EXPECT_TRUE(zero.parsed);
    EXPECT_FALSE(zero.counted);
    EXPECT_EQ(store.RowCounter, 1);
    feed(ColumnAnswer("5", "7.0", "ym", "FE", kDate));
    EXPECT_EQ(memRow(1).Number, 5);
    EXPECT_EQ(store.RowCounter, 2);
    // Rounded to 0 with a number still counts.
    EXPECT_TRUE(feed(ColumnAnswer("6", "0.01", "ym", "FE", kDate)).counted);
}

TEST_F(LiveTest, UndecodableAnswersAreDroppedWhole)
{
    // A sentinel row and LastValue are set beforehand, so a rejected answer that wrote anything
    // would be caught by the checks at the end.
    MeasurementRow& sentinel = store.row(0, 1);
    sentinel.Number = 42;
    sentinel.Value = 4.2;
    sentinel.Unit = "mils";
    store.LastValue = 4.2;
    const QString cases[] = {
        QString(),
        QStringLiteral("12"),                                      // too short for the value
        ColumnAnswer("ab", "1.0", "ym", "FE", kDate),              // no number
        ColumnAnswer("1", "1,5", "ym", "FE", kDate),               // "," is no instrument decimal
        ColumnAnswer("1", "abc", "ym", "FE", kDate),
        ColumnAnswer("1", "nan", "ym", "FE", kDate),
        ColumnAnswer("1", "1e999", "ym", "FE", kDate),
        ColumnAnswer("1", "1.0", "ym", "FE", "2024-02-30 12:00:00"), // no such day
        ColumnAnswer("1", "1.0", "ym", "FE", "2024-07-15 12:30"),    // cut short
        ColumnAnswer("1", "1.0", "ym", "FE", kDate).left(30),
    };
    // Every bad answer must come back unparsed with a non-empty problem text, and RowCounter must
    // never move.
    for (const QString& a : cases) {
        const LiveResult r = feed(a);
        EXPECT_FALSE(r.parsed) << a.toStdString();
        EXPECT_FALSE(r.problem.isEmpty()) << a.toStdString();
        EXPECT_EQ(store.RowCounter, 1);
    }
    // The same must hold for malformed answers in the token layout.
    id.unitsConvertedByDevice = true;
    for (const QString& a : {QStringLiteral("1 2.0"), QStringLiteral("1 2.0 mils FE"), QStringLiteral("!!!"),
                             QStringLiteral("1  2.0 mils FE 2024-07-15T12:30:10")}) {
        EXPECT_FALSE(feed(a).parsed) << a.toStdString();
    }
    EXPECT_EQ(memRow(1).Number, 42);
    EXPECT_DOUBLE_EQ(memRow(1).Value, 4.2);
    EXPECT_EQ(memRow(1).Unit, QStringLiteral("mils"));
    EXPECT_DOUBLE_EQ(store.LastValue, 4.2);
}

TEST_F(LiveTest, NeverARowPastFiveThousand)
{
    // Row 5000 is still written and the counter becomes 5001; the next reading parses but sets
    // tableFull, is not counted and leaves row 5000 unchanged.
    store.RowCounter = 5000;
    EXPECT_TRUE(feed(ColumnAnswer("1", "1.0", "ym", "FE", kDate)).counted);
    EXPECT_EQ(store.RowCounter, 5001);
    const LiveResult full = feed(ColumnAnswer("2", "2.0", "ym", "FE", kDate));
    EXPECT_TRUE(full.parsed);
    EXPECT_TRUE(full.tableFull);
    EXPECT_FALSE(full.counted);
    EXPECT_EQ(store.RowCounter, 5001);
    EXPECT_DOUBLE_EQ(memRow(5000).Value, 1.0);

    // The Online table has the same cap: at counter 5001 nothing is stored and the counter stays
    // put.
    store.TableIndex = MeasurementStore::OnlineTable;
    store.OnlineCounter = 5001;
    EXPECT_TRUE(feed(ColumnAnswer("2", "2.0", "ym", "FE", kDate)).tableFull);
    EXPECT_EQ(store.OnlineCounter, 5001);
    EXPECT_EQ(store.countRows(MeasurementStore::OnlineTable), 0);
}
