// The journal of live readings: what is appended comes back exactly, a torn
// last line and damaged or hostile contents cost only their own lines.
#include "TempEnv.h"

#include "app/AppInfo.h"
#include "files/LiveJournal.h"
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace oxel;

namespace {

constexpr int Online = MeasurementStore::OnlineTable;

MeasurementRow Reading(int n)
{
    MeasurementRow r;
    r.Number = n;
    r.Value = 100.0 / 3.0 + n; // no short decimal form: the value must come back bit for bit
    r.Unit = n % 2 ? QStringLiteral("\u00b5m") : QStringLiteral("\u00b5Vs\u00b7cm");
    r.TypeCode = n % 2 ? QStringLiteral("DFE") : QStringLiteral("DNF");
    r.MismatchMark = n == 3 ? QStringLiteral("X") : QString();
    r.Timestamp = QDateTime(QDate(2024, 7, 15), QTime(12, 30, n % 60, 123));
    r.DateText = QStringLiteral("15.07.2024");
    r.TimeText = QStringLiteral("12:30:%1").arg(n % 60, 2, 10, QLatin1Char('0'));
    if (n == 2) // texts at their longest, in characters of three UTF-8 bytes
        r.DateText = r.TimeText = r.Unit = r.TypeCode = r.MismatchMark = QString(64, QChar(0x20ac));
    return r;
}

DeviceIdentity Gauge()
{
    DeviceIdentity id;
    id.model = DeviceModel::ThicknessA;
    id.family = DeviceFamily::ThicknessGauge;
    id.profile = QStringLiteral("5LE2+-2");
    id.unitsConvertedByDevice = true;
    id.deviceSerialNumber = QStringLiteral("D0CF5E100001/\t%");
    id.deviceName = QStringLiteral("Oxcoat 1234");
    id.currentUnit = QStringLiteral("\u00b5m");
    id.deviceFirmwareVersion = QStringLiteral("835");
    return id;
}

// A live reading entering the Online table, as the session enters it.
void Take(MeasurementStore& store, LiveJournal& journal, const DeviceIdentity& id = Gauge())
{
    const int row = store.OnlineCounter++;
    store.row(Online, row) = Reading(row);
    ASSERT_TRUE(journal.append(store, id, row)) << journal.error().toStdString();
}

void ExpectSameRow(const MeasurementRow& a, const MeasurementRow& b, int row)
{
    EXPECT_EQ(a.Number, b.Number) << row;
    EXPECT_EQ(a.Value, b.Value) << row;
    EXPECT_EQ(a.Unit, b.Unit) << row;
    EXPECT_EQ(a.TypeCode, b.TypeCode) << row;
    EXPECT_EQ(a.MismatchMark, b.MismatchMark) << row;
    EXPECT_EQ(a.Timestamp, b.Timestamp) << row;
    EXPECT_EQ(a.DateText, b.DateText) << row;
    EXPECT_EQ(a.TimeText, b.TimeText) << row;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A journal line with a correct checksum around any fields.
QByteArray SignedLine(const QByteArray& body)
{
    return body + '\t' + QByteArray::number(qChecksum(body), 16) + "\r\n";
}

struct LiveJournalTest : ::testing::Test {
    TempEnv env;
    MeasurementStore store;
    LiveJournal journal;
    void SetUp() override { store.TableIndex = Online; }
};

TEST_F(LiveJournalTest, RowsComeBackExactlyAfterAKill)
{
    EXPECT_EQ(QFileInfo(journal.path()).absolutePath(), QDir(MessDataPath()).absolutePath());
    EXPECT_EQ(journal.leftoverRows(), 0);
    for (int i = 0; i < 3; ++i)
        Take(store, journal);
    // A pair enters two rows under one report.
    store.row(Online, 4) = Reading(4);
    store.row(Online, 5) = Reading(5);
    store.OnlineCounter = 6;
    ASSERT_TRUE(journal.append(store, Gauge(), 5));

    // The next run finds the journal of this one.
    LiveJournal next;
    ASSERT_EQ(next.leftoverRows(), 5);
    MeasurementStore restored;
    restored.row(Online, 7) = Reading(70); // rows of before go
    DeviceIdentity id;
    id.deviceFirmwareVersion = QStringLiteral("keep");
    ASSERT_EQ(next.restore(restored, id), 5);
    // The instrument the rows came from, for showing and saving them as they were.
    const DeviceIdentity gauge = Gauge();
    EXPECT_EQ(id.model, gauge.model);
    EXPECT_EQ(id.family, gauge.family);
    EXPECT_EQ(id.profile, gauge.profile);
    EXPECT_TRUE(id.unitsConvertedByDevice);
    EXPECT_EQ(id.deviceSerialNumber, gauge.deviceSerialNumber);
    EXPECT_EQ(id.deviceName, gauge.deviceName);
    EXPECT_EQ(id.currentUnit, gauge.currentUnit);
    EXPECT_EQ(id.deviceFirmwareVersion, QStringLiteral("keep"));
    EXPECT_EQ(restored.countRows(Online), 5);
    EXPECT_EQ(restored.row(Online, 7).Number, 0);
    EXPECT_EQ(restored.OnlineCounter, 6);
    for (int r = 1; r <= 5; ++r)
        ExpectSameRow(restored.row(Online, r), Reading(r), r);

    // Readings after the restore follow in the same journal.
    Take(restored, next, id);
    EXPECT_EQ(LiveJournal().leftoverRows(), 6);
}

TEST_F(LiveJournalTest, TornLastLineCostsOnlyThatLine)
{
    for (int i = 0; i < 3; ++i)
        Take(store, journal);
    const QByteArray whole = ReadAll(journal.path());
    for (int cut : {1, 2, 10, 30}) {
        WriteAll(journal.path(), whole.left(whole.size() - cut));
        LiveJournal next;
        EXPECT_EQ(next.leftoverRows(), 2) << cut;
    }
    LiveJournal next;
    MeasurementStore restored;
    DeviceIdentity id;
    ASSERT_EQ(next.restore(restored, id), 2);
    ExpectSameRow(restored.row(Online, 2), Reading(2), 2);
    // The torn line is gone from the journal: the next reading is not glued to it.
    Take(restored, next);
    EXPECT_EQ(LiveJournal().leftoverRows(), 3);
    EXPECT_EQ(ReadAll(next.path()).count("\r\n"), 2 + 3); // header, instrument, three rows
}

TEST_F(LiveJournalTest, JournalFollowsTheTable)
{
    for (int i = 0; i < 4; ++i)
        Take(store, journal);
    // Saved or cleared on purpose: the journal goes.
    journal.close();
    EXPECT_FALSE(QFile::exists(journal.path()));
    EXPECT_EQ(journal.leftoverRows(), 0);
    // A reading after a save: the journal holds the whole table again.
    Take(store, journal);
    EXPECT_EQ(journal.leftoverRows(), 5);
    // The table emptied without the journal being told (a new session):
    // the next reading starts the journal anew.
    store.ClearTable(Online);
    store.OnlineCounter = 1;
    Take(store, journal);
    EXPECT_EQ(journal.leftoverRows(), 1);
    // A journal removed behind the program's back is written anew.
    QFile::remove(journal.path());
    Take(store, journal);
    EXPECT_EQ(journal.leftoverRows(), 2);
}

TEST_F(LiveJournalTest, HostileContentsCostOnlyTheirLines)
{
    QDir().mkpath(MessDataPath());
    const QByteArray header = "OxelConnect Online journal 1\r\n";
    const QByteArray good = SignedLine("7\t12.5\t%C2%B5m\tFE\t\t-\t15.07.2024\t12%3A30%3A10");
    const QByteArray good2 = SignedLine("8\t-3.25e2\tmm\t\t\t1721046610000\t15.07.2024\t12%3A30%3A10");
    const struct {
        const char* name;
        QByteArray content;
        int rows;
    } cases[] = {
        {"empty file", "", 0},
        {"no header", good + good2, 0},
        {"other header", "OxelConnect Online journal 2\r\n" + good, 0},
        {"binary", QByteArray(5000, '\xff'), 0},
        {"good", header + good + good2, 2},
        {"line ends LF only", header + QByteArray(good).replace("\r\n", "\n"), 1},
        {"checksum wrong", header + QByteArray(good).replace("12.5", "12.6") + good2, 1},
        {"no checksum", header + "7\t12.5\tym\tFE\t\t-\td\tt\r\n" + good2, 1},
        {"fields missing", header + SignedLine("7\t12.5\tym") + good2, 1},
        {"fields extra", header + SignedLine("7\t12.5\tym\tFE\t\t-\td\tt\tx") + good2, 1},
        {"number no number", header + SignedLine("x\t12.5\tym\tFE\t\t-\td\tt") + good2, 1},
        {"number too large", header + SignedLine("99999999999\t12.5\tym\tFE\t\t-\td\tt") + good2, 1},
        {"value nan", header + SignedLine("7\tnan\tym\tFE\t\t-\td\tt") + good2, 1},
        {"value inf", header + SignedLine("7\t1e999\tym\tFE\t\t-\td\tt") + good2, 1},
        {"empty row", header + SignedLine("0\t0\tym\tFE\t\t-\td\tt") + good2, 1},
        {"time out of range", header + SignedLine("7\t1\tym\tFE\t\t9223372036854775807\td\tt") + good2, 1},
        {"unit too long", header + SignedLine("7\t1\t" + QByteArray(100, 'u') + "\tFE\t\t-\td\tt") + good2, 1},
        {"line too long", header + SignedLine("7\t1\tym\tFE\t\t-\td\t" + QByteArray(5000, 't')) + good2, 1},
        {"bad percent escapes", header + SignedLine("7\t1\t%zz%\tFE\t\t-\td\tt") + good2, 2},
        {"no line end at all", header + good.trimmed(), 0},
        {"instrument line damaged", header + "I\tThicknessA\tx\r\n" + good, 1},
        {"instrument line only", header + SignedLine("I\tThicknessA\t\t5LE2%2B-2\t1\tS\tN\tmm"), 0},
    };
    for (const auto& c : cases) {
        WriteAll(journal.path(), c.content);
        EXPECT_EQ(journal.leftoverRows(), c.rows) << c.name;
        MeasurementStore s;
        DeviceIdentity id;
        EXPECT_EQ(journal.restore(s, id), c.rows) << c.name;
        EXPECT_EQ(s.countRows(Online), c.rows) << c.name;
    }
    WriteAll(journal.path(), header + good + good2);
    MeasurementStore s;
    DeviceIdentity id;
    ASSERT_EQ(journal.restore(s, id), 2);
    EXPECT_EQ(s.row(Online, 1).Unit, QStringLiteral("\u00b5m"));
    EXPECT_EQ(s.row(Online, 1).TimeText, QStringLiteral("12:30:10"));
    EXPECT_FALSE(s.row(Online, 1).Timestamp.isValid());
    EXPECT_EQ(s.row(Online, 2).Value, -325.0);
    EXPECT_EQ(s.row(Online, 2).Timestamp.toMSecsSinceEpoch(), 1721046610000LL);
}

TEST_F(LiveJournalTest, SizeAndRowsAreBounded)
{
    QDir().mkpath(MessDataPath());
    QByteArray text = "OxelConnect Online journal 1\r\n";
    const QByteArray line = SignedLine("7\t12.5\tym\tFE\t\t-\td\tt");
    while (text.size() < LiveJournal::MaxFileBytes + 100000)
        text += line;
    WriteAll(journal.path(), text);
    EXPECT_EQ(journal.leftoverRows(), MeasurementStore::MaxRows);
    MeasurementStore s;
    DeviceIdentity id;
    EXPECT_EQ(journal.restore(s, id), MeasurementStore::MaxRows);
    EXPECT_EQ(s.OnlineCounter, MeasurementStore::MaxRows + 1);
}

TEST_F(LiveJournalTest, NotARegularFileIsNeverRead)
{
    QDir().mkpath(MessDataPath());
    // A FIFO would block a reader for ever; a link to a device never ends.
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal.path()).constData(), 0600), 0);
    EXPECT_EQ(journal.leftoverRows(), 0);
    QFile::remove(journal.path());
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), journal.path()));
    EXPECT_EQ(journal.leftoverRows(), 0);
    MeasurementStore s;
    DeviceIdentity id;
    EXPECT_EQ(journal.restore(s, id), 0);
    QFile::remove(journal.path());
    ASSERT_TRUE(QDir().mkpath(journal.path()));
    EXPECT_EQ(journal.leftoverRows(), 0);
    journal.close(); // leaves a folder alone
    EXPECT_TRUE(QFileInfo(journal.path()).isDir());
}

} // namespace

// "The Online table holds unsaved readings" is the journal's own state: set by
// a reading (even when the file cannot be written, so the question before
// emptying the table still comes) and by a restore, ended by close().
TEST_F(LiveJournalTest, UnsavedFollowsReadingsRestoreAndClose)
{
    EXPECT_FALSE(journal.unsaved());
    EXPECT_TRUE(journal.append(store, Gauge(), 0)); // no row: nothing unsaved
    EXPECT_FALSE(journal.unsaved());
    Take(store, journal);
    EXPECT_TRUE(journal.unsaved());
    journal.close();
    EXPECT_FALSE(journal.unsaved());

    // A file where the journal's folder should be: nothing can be written.
    const QString blocker = env.path() + QStringLiteral("/blocker");
    WriteAll(blocker, "x");
    LiveJournal broken(blocker);
    store.row(Online, 1) = Reading(1);
    EXPECT_FALSE(broken.append(store, Gauge(), 1));
    EXPECT_EQ(broken.rows(), 0);
    EXPECT_TRUE(broken.unsaved());
    broken.close();
    EXPECT_FALSE(broken.unsaved());

    // Restored readings are unsaved readings too.
    Take(store, journal);
    LiveJournal next;
    EXPECT_FALSE(next.unsaved());
    MeasurementStore restored;
    DeviceIdentity id;
    ASSERT_GT(next.restore(restored, id), 0);
    EXPECT_TRUE(next.unsaved());
}
