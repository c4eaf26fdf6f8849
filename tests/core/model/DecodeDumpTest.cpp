/*
 * Tests for decoding a device memory dump, a hex text buffer plus a memory name, into a
 * MeasurementStore. Each fixture test builds a buffer from the support helpers: a header, then
 * either 32-digit records carrying a flag byte, value, number and date, or single hex floats. It
 * passes the buffer to FillMessdatenDatei through a DecodeContext tied to a device identity and
 * the store. It then checks the returned DumpResult counters and the stored rows. The tests cover
 * kind selection, unit conversion and rounding, flag types, flux units, row limits, malformed
 * input and local-time timestamps.
 */
#include "model/Decode.h"

#include "app/DateText.h"
#include "model/Hex.h"
#include "ModelTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace oxel;
using namespace oxel::test;

namespace {

class DumpTest : public ::testing::Test {
protected:
    // ThicknessA by default; several tests reassign or change id after ctx exists and expect the
    // decoder to see the change, so they rely on ctx referring to this member.
    DeviceIdentity id = Identity(DeviceModel::ThicknessA);
    MeasurementStore store;
    // Declared after id and store, so both are constructed before ctx takes them.
    DecodeContext ctx{id, store};

    DumpResult decode(const QString& buffer, const QString& memory) { return FillMessdatenDatei(buffer, memory, ctx); }
    // Rows of the memory table are counted from 1 in every test here.
    const MeasurementRow& row(int i) const { return store.row(MeasurementStore::MemoryTable, i); }
};

} // namespace

TEST(MemoryKind, FromTheFirstTwoCharactersOfTheName)
{
    // An 's' in the first two characters gives Value and a 't' gives Trace, even behind a leading
    // space. Anything else, including the empty name and upper-case "S1", gives Series.
    const std::pair<const char*, MemoryKind> cases[] = {
        {"s01", MemoryKind::Value}, {" t02 ", MemoryKind::Trace}, {"m03", MemoryKind::Series},
        {"xs", MemoryKind::Value},  {"st", MemoryKind::Value},    {"xxs", MemoryKind::Series},
        {"", MemoryKind::Series},   {"S1", MemoryKind::Series},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(MemoryKindFromName(name), kind) << name;
}

TEST_F(DumpTest, HeaderFields)
{
    HeaderFields h;
    h.name = "Weld 7";
    h.samples = 300;
    h.intervalMs = 20;
    h.min = 1.5f;
    h.max = 9.25f;
    h.mean = 4.0f;
    h.stddev = 0.5f;
    h.pulse = 12.0f;
    // Header encodes the fields as hex. The decoded date is the helper's fixed header date, 15
    // July 2024 12:30:10, not a field set here.
    const MemoryHeader m = DecodeMemoryHeader(Header(h));
    EXPECT_EQ(m.seriesName, QStringLiteral("Weld 7"));
    EXPECT_EQ(m.date, QDateTime(QDate(2024, 7, 15), QTime(12, 30, 10)));
    EXPECT_EQ(m.sampleCount, 300);
    EXPECT_EQ(m.sampleIntervalMs, 20);
    EXPECT_DOUBLE_EQ(m.traceMin, 1.5);
    EXPECT_DOUBLE_EQ(m.traceMax, 9.25);
    EXPECT_DOUBLE_EQ(m.traceMean, 4.0);
    EXPECT_DOUBLE_EQ(m.traceStdDev, 0.5);
    EXPECT_DOUBLE_EQ(m.pulseTimeMs, 12.0);

    // Cut to 250 characters, the name still decodes but the date and sample count fall back to
    // invalid and 0.
    const MemoryHeader partial = DecodeMemoryHeader(Header(h).left(250));
    EXPECT_EQ(partial.seriesName, QStringLiteral("Weld 7"));
    EXPECT_FALSE(partial.date.isValid());
    EXPECT_EQ(partial.sampleCount, 0);
}

TEST_F(DumpTest, ValueMemoryRowsCarryTheHeaderDate)
{
    for (bool german : {true, false}) {
        LocaleScope locale(german ? German() : English());
        id.currentUnit = "mils";
        // Values are in µm and converted to the current unit. 254 / 25.4 = 10, 127 / 25.4 = 5 and
        // 25.4 / 25.4 = 1 mils.
        const QString dump = Header({}) + HexSingle(254.0f) + HexSingle(127.0f) + HexSingle(25.4f);
        const DumpResult r = decode(dump, "s01");
        EXPECT_EQ(r.kind, MemoryKind::Value);
        EXPECT_FALSE(r.malformed);
        EXPECT_FALSE(r.memoryEmpty);
        EXPECT_EQ(r.rowsAdded, 3);
        // RowCounter is the next free row: three rows added, so 4.
        EXPECT_EQ(store.RowCounter, 4);
        const double values[] = {10.0, 5.0, 1.0}; // µm converted to mils, 2 decimals
        const QString date = german ? QStringLiteral("15.07.2024 12:30:10") : QStringLiteral("7/15/2024 12:30:10");
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(row(i).Number, i);
            EXPECT_DOUBLE_EQ(row(i).Value, values[i - 1]);
            EXPECT_EQ(row(i).Unit, QStringLiteral("mils"));
            // Value memories take the header date for every row, formatted by the active locale.
            EXPECT_EQ(row(i).DateText, date);
            EXPECT_EQ(row(i).Timestamp, QDateTime(QDate(2024, 7, 15), QTime(12, 30, 10)));
        }
        EXPECT_TRUE(row(4).isEmpty());
        EXPECT_DOUBLE_EQ(store.LastValue, 1.0);
        EXPECT_EQ(store.LastUnit, QStringLiteral("mils"));
    }
}

TEST_F(DumpTest, SeriesRecordsFlagsTypesDatesAndNumbers)
{
    for (bool german : {true, false}) {
        LocaleScope locale(german ? German() : English());
        id.currentUnit = QString::fromUtf8("µm");
        const DateBytes jan2 = {5, 4, 3, 2, 1, 25}; // 02.01.2025 03:04:05
        const QString dump = Header({"Series"}) + Record(0x00, 12.34f, 1) // FE
            + Record(0x80, 99.0f, 2)                                       // bit 7: skipped, no gap
            + Record(0x01, 150.4f, 3, jan2)                                // NF
            + Record(0x0B, 20.0f, 100000)                                  // keeps NF; number above 32767
            + Record(0x72, 30.0f, 5);                                      // bits 6..4 ignored: DFE
        const DumpResult r = decode(dump, "m1");
        // Five records, one skipped by its flag, so four rows. Numbers come from the records, so
        // row 2 holds record 3.
        EXPECT_EQ(r.rowsAdded, 4);
        EXPECT_EQ(r.recordsSkipped, 1);
        EXPECT_EQ(r.header.seriesName, QStringLiteral("Series"));
        struct Expect {
            qint32 number;
            double value;
            const char* type;
        };
        // Rounding follows the type in µm: FE 12.34 shows as 12.3 and NF 150.4 as 150.
        const Expect rows[] = {{1, 12.3, "FE"}, {3, 150, "NF"}, {100000, 20.0, "NF"}, {5, 30.0, "DFE"}};
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(row(i).Number, rows[i - 1].number) << i;
            EXPECT_DOUBLE_EQ(row(i).Value, rows[i - 1].value) << i;
            EXPECT_EQ(row(i).TypeCode, QString::fromLatin1(rows[i - 1].type)) << i;
            EXPECT_EQ(row(i).Unit, QString::fromUtf8("µm"));
            EXPECT_TRUE(row(i).MismatchMark.isEmpty());
        }
        EXPECT_EQ(row(2).Timestamp, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
        EXPECT_EQ(row(2).TimeText, QStringLiteral("03:04:05"));
        EXPECT_EQ(row(2).DateText, german ? QStringLiteral("02.01.2025") : QStringLiteral("1/2/2025"));
        // Records without their own date get the header date.
        EXPECT_EQ(row(1).DateText, german ? QStringLiteral("15.07.2024") : QStringLiteral("7/15/2024"));
        EXPECT_EQ(store.RowCounter, 5);
    }
}

TEST_F(DumpTest, FlagTypeTableAndKeptTypes)
{
    const char* codes[] = {"FE", "NF", "DFE", "DNF", "DC", "AC", "PDC", "PAC",
                           "PM", "PFP", "FC", "", "FLX", "FLN", "FLM", "FLD"};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(FlagTypeTable()[i].typeCode, QString::fromLatin1(codes[i]));
        // Only entry 11, the empty code, keeps the previous record's type, which is why flag 0x0B
        // repeats NF above.
        EXPECT_EQ(FlagTypeTable()[i].keepPrevious, i == 11);
    }
    // A first record of "1011" has no type; flag 4 "0" stores none at all.
    id.currentUnit = QString::fromUtf8("µm");
    decode(Header({}) + Record(0x0B, 1.0f, 1) + Record(0x03, 2.0f, 2), "m");
    EXPECT_EQ(row(1).TypeCode, QString());
    EXPECT_EQ(row(2).TypeCode, QStringLiteral("DNF"));
    // After this profile change, the same 0x03 record no longer stores DNF.
    id.profile = "5LE0+-2";
    decode(Header({}) + Record(0x03, 2.0f, 2), "m");
    EXPECT_EQ(row(1).TypeCode, QString());
}

TEST_F(DumpTest, FluxRecordsUnitsMismatchAndConversion)
{
    // Not a flux meter: an FLX record carries its own unit.
    id.currentUnit = QString::fromUtf8("µm");
    // On a thickness gauge in µm, the FLX record (flag 0x0C) is stored in mVs regardless of the
    // current unit.
    decode(Header({}) + Record(0x0C, 1.5f, 1), "m");
    EXPECT_EQ(row(1).TypeCode, QStringLiteral("FLX"));
    EXPECT_EQ(row(1).Unit, QStringLiteral("mVs"));

    id = Identity(DeviceModel::FluxmeterA);
    id.profile = "5LE2--3"; // show the type codes
    id.currentUnit = QString::fromUtf8("µVs");
    // FLX in mVs, converted to µVs; "1011" keeps FLX and converts alike; "µVs" expects no type.
    const DumpResult r = decode(Header({}) + Record(0x0C, 1.5f, 1) + Record(0x0B, 2.25f, 2), "m");
    EXPECT_EQ(r.rowsAdded, 2);
    EXPECT_DOUBLE_EQ(row(1).Value, 1500.0);
    EXPECT_DOUBLE_EQ(row(2).Value, 2250.0);
    EXPECT_EQ(row(2).TypeCode, QStringLiteral("FLX"));
    EXPECT_EQ(row(1).Unit, QString::fromUtf8("µVs"));
    // The decoder leaves fluxUnit empty after decoding.
    EXPECT_TRUE(id.fluxUnit.isEmpty());

    // Set to mVs, an FLD record does not fit: marked and zeroed.
    id.currentUnit = "mVs";
    // 0x0F is FLD. It is flagged with "X" and its value is zeroed, while the FLX record that fits
    // keeps 3.0.
    decode(Header({}) + Record(0x0F, 3.0f, 1) + Record(0x0C, 3.0f, 2), "m");
    EXPECT_EQ(row(1).MismatchMark, QStringLiteral("X"));
    EXPECT_DOUBLE_EQ(row(1).Value, 0.0);
    EXPECT_EQ(row(1).Unit, QStringLiteral("mVs"));
    EXPECT_TRUE(row(2).MismatchMark.isEmpty());
    EXPECT_DOUBLE_EQ(row(2).Value, 3.0);

    struct Case {
        const char* unit;
        quint8 fits;
        quint8 differs;
    };
    // Each case pairs a current unit with a flag that fits it and one that does not. For example
    // "A" accepts FLM (0x0E) but marks FLX (0x0C).
    const Case cases[] = {
        {"µVs/n", 0x0D, 0x0C}, {"mWb/n", 0x0D, 0x0E}, {"mWb·cm", 0x0E, 0x0D},
        {"A·m²", 0x0E, 0x0F},  {"A", 0x0E, 0x0C},     {"A/cm", 0x0F, 0x0E},
    };
    for (const auto& c : cases) {
        id.currentUnit = QString::fromUtf8(c.unit);
        decode(Header({}) + Record(c.fits, 1.0f, 1) + Record(c.differs, 1.0f, 2), "m");
        EXPECT_TRUE(row(1).MismatchMark.isEmpty()) << c.unit;
        EXPECT_EQ(row(2).MismatchMark, QStringLiteral("X")) << c.unit;
        // A mismatched row still shows the current unit.
        EXPECT_EQ(row(2).Unit, QString::fromUtf8(c.unit));
    }
}

TEST_F(DumpTest, FluxValueMemoryConvertsEveryItem)
{
    // The source unit is taken once per memory; FluxUnit consumed by the first
    // conversion must not leave the other items unconverted.
    id = Identity(DeviceModel::FluxmeterA);
    id.currentUnit = QString::fromUtf8("µVs");
    id.fluxUnit = "mVs";
    decode(Header({}) + HexSingle(1.0f) + HexSingle(2.0f) + HexSingle(3.0f), "s");
    for (int i = 1; i <= 3; ++i)
        EXPECT_DOUBLE_EQ(row(i).Value, 1000.0 * i) << i;
    EXPECT_TRUE(id.fluxUnit.isEmpty());
}

TEST_F(DumpTest, InstrumentThatConvertsIsNotConvertedAgain)
{
    id.currentUnit = "mils";
    id.unitsConvertedByDevice = true;
    decode(Header({}) + Record(0x00, 3.937f, 1), "m");
    EXPECT_DOUBLE_EQ(row(1).Value, 3.94);
    decode(Header({}) + HexSingle(3.937f), "s");
    EXPECT_DOUBLE_EQ(row(1).Value, 3.94);
}

TEST_F(DumpTest, TraceValuesAndStatistics)
{
    id.currentUnit = "mils";
    HeaderFields h;
    h.samples = 3;
    h.min = 254.0f;
    h.max = 508.0f;
    h.mean = 100.0f;
    h.stddev = 12.7f;
    h.pulse = 1.23456f;
    // Four samples follow a header announcing three, so the last is counted as dropped.
    const QString dump = Header(h) + HexSingle(25.4f) + HexSingle(50.8f) + HexSingle(76.2f) + HexSingle(1.0f);
    const DumpResult r = decode(dump, "t1");
    EXPECT_EQ(r.kind, MemoryKind::Trace);
    EXPECT_EQ(r.rowsAdded, 0);
    EXPECT_EQ(r.traceSamples, 3);
    EXPECT_EQ(r.itemsDropped, 1); // past the header's sample count
    ASSERT_EQ(store.TraceValues.size(), 4);
    EXPECT_NEAR(store.TraceValues[1], 1.0, 1e-6);
    EXPECT_NEAR(store.TraceValues[2], 2.0, 1e-6);
    EXPECT_NEAR(store.TraceValues[3], 3.0, 1e-6);
    // Header statistics are converted too: 254 / 25.4 = 10, 508 / 25.4 = 20, 100 / 25.4 ≈ 3.937 →
    // 3.94 and 12.7 / 25.4 = 0.5.
    EXPECT_DOUBLE_EQ(r.header.traceMin, 10.0);
    EXPECT_DOUBLE_EQ(r.header.traceMax, 20.0);
    EXPECT_DOUBLE_EQ(r.header.traceMean, 3.94);
    EXPECT_DOUBLE_EQ(r.header.traceStdDev, 0.5);
    // The pulse time is only rounded, 1.23456 → 1.23, not unit-converted.
    EXPECT_DOUBLE_EQ(r.header.pulseTimeMs, 1.23);
    // Trace memories fill TraceValues and add no table rows.
    EXPECT_TRUE(row(1).isEmpty());
}

TEST_F(DumpTest, NoRowBeyondFiveThousand)
{
    id.currentUnit = QString::fromUtf8("µm");
    QString dump = Header({});
    for (int i = 1; i <= 5003; ++i)
        dump += Record(0x00, 10.0f, i);
    const DumpResult r = decode(dump, "m");
    // The memory table stops at 5000 rows; records 5001 to 5003 are counted as dropped.
    EXPECT_EQ(r.rowsAdded, 5000);
    EXPECT_EQ(r.itemsDropped, 3);
    EXPECT_EQ(row(5000).Number, 5000);
    EXPECT_EQ(store.RowCounter, 5001);
    EXPECT_TRUE(store.row(MeasurementStore::MemoryTable, 5001).isEmpty());
    // No row beyond the cap is created, so the counted rows and RowCounter (5001) agree.
    EXPECT_EQ(store.countRows(MeasurementStore::MemoryTable), 5000);

    QString values = Header({});
    for (int i = 0; i < 5002; ++i)
        values += HexSingle(1.0f);
    // Value memories share the same cap: 5002 items drop 2.
    EXPECT_EQ(decode(values, "s").itemsDropped, 2);
}

TEST_F(DumpTest, EmptyMemoryLeavesTheStoreAlone)
{
    id.currentUnit = QString::fromUtf8("µm");
    // One row is stored first so the empty cases can show it survives untouched.
    decode(Header({}) + Record(0x00, 10.0f, 1), "m");
    // Switching TableIndex lets the test see that an empty memory does not reset it to the memory
    // table.
    store.TableIndex = MeasurementStore::OnlineTable;
    struct Case {
        QString buffer;
        const char* memory;
        bool malformed;
    };
    // Every case yields an empty memory. Only a buffer with cut data is also malformed; a bare
    // header and an empty buffer are not.
    const Case cases[] = {
        {Header({}), "m", false},
        {Header({}) + Record(0x00, 1.0f, 1).left(30), "m", true}, // fewer than 32 item digits
        {Header({}) + "0000", "s", true},
        {QString(), "m", false},
        {Header({}).left(100), "m", true}, // a header cut short
    };
    for (const auto& c : cases) {
        const DumpResult r = decode(c.buffer, c.memory);
        EXPECT_TRUE(r.memoryEmpty) << c.buffer.size();
        EXPECT_EQ(r.malformed, c.malformed) << c.buffer.size();
        EXPECT_EQ(r.rowsAdded, 0);
    }
    // Row 1 from the first decode and the chosen table both remain.
    EXPECT_EQ(row(1).Number, 1);
    EXPECT_EQ(store.TableIndex, MeasurementStore::OnlineTable);
    // One value item is not empty.
    EXPECT_EQ(decode(Header({}) + HexSingle(5.0f), "s").rowsAdded, 1);
}

TEST_F(DumpTest, MalformedDumpsDecodeWhatIsSound)
{
    id.currentUnit = QString::fromUtf8("µm");
    QString badItem = Record(0x00, 2.0f, 2);
    // A non-hex character inside the second record makes that record invalid; the records around
    // it still decode.
    badItem[20] = QLatin1Char('g');
    {
        const DumpResult r = decode(Header({}) + Record(0x00, 1.0f, 1) + badItem + Record(0x00, 3.0f, 3), "m");
        EXPECT_TRUE(r.malformed);
        EXPECT_FALSE(r.problem.isEmpty());
        EXPECT_EQ(r.itemsInvalid, 1);
        EXPECT_EQ(r.rowsAdded, 2);
        // Row 2 holds record 3 because the invalid item adds no row.
        EXPECT_EQ(row(2).Number, 3);
    }
    {
        // 17 characters make the buffer length odd and the last item short; both are named in
        // problem, and the sound first record is kept.
        const DumpResult r = decode(Header({}) + Record(0x00, 1.0f, 1) + Record(0x00, 1.0f, 2).left(17), "m");
        EXPECT_TRUE(r.malformed); // odd length and a short last item
        EXPECT_TRUE(r.problem.contains("odd"));
        EXPECT_TRUE(r.problem.contains("short"));
        EXPECT_EQ(r.rowsAdded, 1);
    }
    {
        // NaN and infinity are no readings that can be shown: stored as 0, counted.
        const DumpResult r = decode(Header({}) + "0000C07F" + "0000807F" + HexSingle(4.0f), "s");
        EXPECT_EQ(r.invalidValues, 2);
        EXPECT_DOUBLE_EQ(row(1).Value, 0.0);
        // Only the two bad items are zeroed; row 3 keeps its 4.0.
        EXPECT_DOUBLE_EQ(row(3).Value, 4.0);
    }
    {
        // A record date that is no date: the row stays, the texts are blank.
        const DumpResult r = decode(Header({}) + Record(0x00, 1.0f, 1, {99, 99, 99, 99, 99, 99}), "m");
        EXPECT_EQ(r.rowsAdded, 1);
        EXPECT_FALSE(row(1).Timestamp.isValid());
        // The date and time texts become a single space, not empty strings.
        EXPECT_EQ(row(1).DateText, QStringLiteral(" "));
        EXPECT_EQ(row(1).TimeText, QStringLiteral(" "));
    }
    {
        // Lower-case hex is fine; a trace header with a negative count keeps nothing.
        HeaderFields h;
        h.samples = -5;
        const DumpResult r = decode((Header(h) + HexSingle(1.0f)).toLower(), "t");
        EXPECT_FALSE(r.malformed);
        // A negative sample count keeps no samples, yet the test expects TraceValues to have size
        // 1.
        EXPECT_EQ(r.traceSamples, 0);
        EXPECT_EQ(store.TraceValues.size(), 1);
    }
}

TEST_F(DumpTest, TimestampsAreLocalTimeAcrossDaylightSaving)
{
    // Readings are wall-clock times of the PC's zone; the decoder's offset
    // memo must give the same instants as local time, also on change days.
    const QByteArray oldTz = qgetenv("TZ");
    // Berlin has both DST changes in 2024, on 31 March and 27 October.
    qputenv("TZ", "Europe/Berlin");
    id.currentUnit = QString::fromUtf8("µm");
    const DateBytes dates[] = {
        {10, 30, 12, 15, 7, 24}, {10, 30, 12, 15, 1, 24}, // summer, winter
        {0, 30, 1, 31, 3, 24},   {0, 30, 2, 31, 3, 24},   {0, 30, 3, 31, 3, 24}, // spring forward, 02:30 does not exist
        {0, 30, 1, 27, 10, 24},  {0, 30, 2, 27, 10, 24},  {0, 30, 3, 27, 10, 24}, // fall back, 02:30 twice
        {59, 59, 23, 31, 12, 99},
    };
    QString dump = Header({});
    for (const auto& d : dates)
        dump += Record(0x00, 1.0f, 1, d);
    decode(dump, "m");
    for (int i = 1; i <= int(std::size(dates)); ++i) {
        const auto& d = dates[i - 1];
        // For example, {0, 30, 2, 31, 3, 24} becomes 31.03.2024 02:30:00.
        const QDate date(2000 + d[5], d[4], d[3]);
        const QTime time(d[2], d[1], d[0]);
        const QDateTime local(date, time);
        // Every row keeps its wall-clock date and time, even the nonexistent 02:30.
        ASSERT_TRUE(row(i).Timestamp.isValid()) << i;
        EXPECT_EQ(row(i).Timestamp.date(), date) << i;
        EXPECT_EQ(row(i).Timestamp.time(), time) << i;
        EXPECT_EQ(row(i).TimeText, time.toString("HH:mm:ss")) << i;
        // QDateTime is invalid only for the spring-forward gap. Elsewhere, including the doubled
        // 02:30 in October, the decoder must give the same instant as plain local construction.
        if (local.isValid()) {
            EXPECT_EQ(row(i).Timestamp, local) << i;
            EXPECT_EQ(row(i).Timestamp.toMSecsSinceEpoch(), local.toMSecsSinceEpoch()) << i;
        } else {
            // 02:30 on the spring-forward day: winter time, an hour after 01:30.
            EXPECT_EQ(row(i - 1).Timestamp.secsTo(row(i).Timestamp), 3600) << i;
        }
    }
    // LocalDateTime puts the gap time at the winter offset of UTC+1, matching the 3600-second step
    // above.
    EXPECT_EQ(LocalDateTime(QDate(2024, 3, 31), QTime(2, 30)).offsetFromUtc(), 3600);
    // TZ is restored or removed depending on whether it was set before the test.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
}
