/*
 * Checks reading and writing of .mes report files: opening hand-written and foreign layouts, the
 * 5000-row limit, folder and name rules, failed saves, save-then-open round trips, malformed
 * lines, dates that can't be read, and paths that aren't measurement files. OpenMesFile fills the
 * store through the table model, which also updates the statistics and the source caption.
 * SaveMesFile writes from the ReportInputs that share the same store, statistics and identity.
 * ParseMesText is called directly where the parsed rows must be seen before they reach the table.
 * A German default locale is set for each test and reset to C afterwards.
 */
#include "TempEnv.h"

#include "app/AppInfo.h"
#include "app/DateText.h"
#include "app/TextCodec.h"
#include "app/Texts.h"
#include "files/MesFile.h"
#include "model/Format.h"
#include "table/MeasurementTableModel.h"

#include <QDir>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace oxel;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// In profile "4LE2+-2" the character at index 5 is '-', which selects the layout with a date and
// time stamp on each row (see RoundTripCase).
DeviceIdentity thickness()
{
    DeviceIdentity id;
    id.model = DeviceModel::ThicknessB;
    id.family = DeviceFamily::ThicknessGauge;
    id.profile = QStringLiteral("4LE2+-2");
    id.deviceSerialNumber = QStringLiteral("SN123");
    return id;
}

// Statistics, the model and ReportInputs hold the members declared above them, so they are
// declared after those members and built after them.
struct MesTest : ::testing::Test {
    TempEnv env;
    DeviceIdentity id = thickness();
    Texts texts;
    Limits limits;
    ProjectData project;
    MeasurementStore store;
    Statistics stats{limits, id, texts};
    SourceCaptions captions;
    MeasurementTableModel model{store, id, texts, limits, stats, captions};
    ReportInputs in{store, stats, id, texts, limits, project};

    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The test file is encoded as Windows-1252, the same encoding a saved file uses, so µ lands on
    // disk as one byte.
    QString writeFile(const QString& name, const QString& text)
    {
        const QString path = env.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeWindows1252(text));
        return path;
    }
};

} // namespace

// Lines starting with '#', summary lines such as "Anzahl" and "Minimum", a line without a colon
// and blank lines all give no row; only the three stamped data lines count.
TEST_F(MesTest, HandWrittenFileInTheDescribedLayoutOpens)
{
    const QString text = QStringLiteral("#  15.07.2024 09:05") + CRLF + QStringLiteral("#  Kunde Kunde A") + CRLF + CRLF
        + QStringLiteral("Anzahl                 3") + CRLF + QStringLiteral("Minimum             10,0    µm") + CRLF + CRLF
        + QStringLiteral("15.07.2024 12:30:10        1        10,0 µm    FE") + CRLF
        + QStringLiteral("15.07.2024 12:30:11        2        12,5 mils DNF") + CRLF
        + QStringLiteral("this line has no colon") + CRLF + CRLF
        + QStringLiteral("15.07.2024 12:30:12        3      14,1234 µm   NF") + CRLF + CRLF;
    const QString path = writeFile(QStringLiteral("probe.mes"), text);
    const MesOpenResult res = OpenMesFile(path, model);
    ASSERT_TRUE(res.opened) << res.error.toStdString();
    EXPECT_EQ(res.rowsRead, 3);
    EXPECT_FALSE(res.truncated);

    struct Row {
        int number;
        double value;
        const char16_t* unit;
        const char* type;
        const char* time;
    };
    // 14,1234 is read as 14.123, because values keep three decimals.
    const Row rows[] = {{1, 10.0, u"µm", "FE", "12:30:10"}, {2, 12.5, u"mils", "DNF", "12:30:11"},
                        {3, 14.123, u"µm", "NF", "12:30:12"}};
    for (int i = 0; i < 3; ++i) {
        const MeasurementRow& r = store.row(i + 1);
        EXPECT_EQ(r.Number, rows[i].number);
        EXPECT_DOUBLE_EQ(r.Value, rows[i].value);
        EXPECT_EQ(r.Unit, QString::fromUtf16(rows[i].unit));
        EXPECT_EQ(r.TypeCode, QLatin1String(rows[i].type));
        EXPECT_EQ(r.TimeText, QLatin1String(rows[i].time));
        EXPECT_EQ(r.DateText, QStringLiteral("15.07.2024"));
        EXPECT_EQ(r.Timestamp, QDateTime(QDate(2024, 7, 15), QTime::fromString(QLatin1String(rows[i].time))));
    }
    // The caption is the file name followed by the row count in brackets.
    EXPECT_EQ(captions.OptFECaption, QStringLiteral("probe.mes (3)"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(stats.StatCount, 3);
    // The units differ because row 2 is in mils and the others are in µm.
    EXPECT_TRUE(stats.UnitsDiffer);
}

TEST_F(MesTest, TimeOfDayLayoutWithDateLineAndNoInstrument)
{
    // With an empty identity, a date standing alone on a line is applied to the time-only rows
    // that follow it.
    id = DeviceIdentity();
    const QString text = QStringLiteral("15.07.2024") + CRLF + QStringLiteral("12:30:10      1       10,0 µm   FE") + CRLF
        + QStringLiteral("12:30:11      2       12,5 µm   FE");
    const QString path = writeFile(QStringLiteral("t.mes"), text);
    const MesOpenResult res = OpenMesFile(path, model);
    EXPECT_EQ(res.rowsRead, 2); // the last line counts even without a line end
    EXPECT_EQ(store.row(1).DateText, QStringLiteral("15.07.2024"));
    EXPECT_EQ(store.row(1).TimeText, QStringLiteral("12:30:10"));
    EXPECT_EQ(store.row(2).TimeText, QStringLiteral("12:30:11"));
    EXPECT_EQ(store.row(2).Unit, QStringLiteral("µm"));
    EXPECT_EQ(store.row(2).TypeCode, QStringLiteral("FE"));
    EXPECT_DOUBLE_EQ(store.row(2).Value, 12.5);
}

TEST_F(MesTest, FilesWithoutDataLeaveTheTableEmpty)
{
    // Summary lines, comment lines that contain a colon and blank lines give no rows. A row set up
    // before each open is gone afterwards, so an opened file replaces the table even when it holds
    // no data.
    const char* texts[] = {"", "Anzahl 3\r\nMinimum 10\r\n", "# 1:2\r\n\r\n", "\r\n\r\n"};
    for (const char* t : texts) {
        store.row(1).Number = 9;
        store.row(1).Value = 9;
        const MesOpenResult res = OpenMesFile(writeFile(QStringLiteral("e.mes"), QString::fromLatin1(t)), model);
        EXPECT_TRUE(res.opened);
        EXPECT_EQ(res.rowsRead, 0);
        EXPECT_EQ(store.countRows(), 0);
    }
}

TEST_F(MesTest, CancelAndUnreadableFileLeaveTheTable)
{
    store.row(1).Number = 1;
    store.row(1).Value = 5;
    // An empty or blank path counts as a cancel, and a missing file gives an error; in both cases
    // the table keeps its one row.
    EXPECT_TRUE(OpenMesFile(QString(), model).cancelled);
    EXPECT_TRUE(OpenMesFile(QStringLiteral(" "), model).cancelled);
    const MesOpenResult res = OpenMesFile(env.path() + QStringLiteral("/missing.mes"), model);
    EXPECT_FALSE(res.opened);
    EXPECT_FALSE(res.error.isEmpty());
    EXPECT_EQ(store.countRows(), 1);
}

TEST_F(MesTest, MoreThan5000LinesKeepsTheFirst5000)
{
    QString text;
    for (int i = 1; i <= 5003; ++i)
        text += QStringLiteral("12:30:10      %1       10,1234 µm   FE").arg(i, 5) + CRLF;
    const MesOpenResult res = OpenMesFile(writeFile(QStringLiteral("big.mes"), text), model);
    EXPECT_EQ(res.rowsRead, 5000);
    EXPECT_TRUE(res.truncated);
    EXPECT_EQ(res.linesDropped, 3);
    EXPECT_EQ(res.message, QStringLiteral("Maximale Werteanzahl überschritten 5000"));
    texts.setLanguage(1);
    EXPECT_EQ(OpenMesFile(writeFile(QStringLiteral("big.mes"), text), model).message,
              QStringLiteral("Maximal number of data exceeded 5000"));
    EXPECT_EQ(store.row(5000).Number, 5000);
    EXPECT_DOUBLE_EQ(store.row(5000).Value, 10.123); // four decimals are cut to three
    EXPECT_EQ(stats.StatCount, 5000);
}

TEST_F(MesTest, SaveNamesAndFolders)
{
    const QString folder = MesFolder(id);
    // The folder is the serial number under MessDataPath/mes, and MesFolder creates it.
    EXPECT_EQ(folder, MessDataPath() + QStringLiteral("/mes/SN123"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(MesFilePath(QStringLiteral("messung"), folder), folder + QStringLiteral("/messung.mes"));
    // As with CSV, the extension test is case-sensitive: "a.MES" gets ".mes" added, and a blank
    // name gives an empty path.
    EXPECT_EQ(MesFilePath(QStringLiteral("a.MES"), folder), folder + QStringLiteral("/a.MES.mes"));
    EXPECT_EQ(MesFilePath(QStringLiteral("b.mes"), folder), folder + QStringLiteral("/b.mes"));
    EXPECT_TRUE(MesFilePath(QStringLiteral(" "), folder).isEmpty());
    EXPECT_TRUE(SaveMesFile(QString(), in).cancelled);

    DeviceIdentity none;
    EXPECT_EQ(MesFolder(none), MessDataPath() + QStringLiteral("/mes"));
    DeviceIdentity hostile;
    hostile.deviceSerialNumber = QStringLiteral("../../etc");
    // A serial made of parent-folder steps still becomes a single folder name directly under /mes
    // that cleanPath leaves unchanged, so the folder stays inside the data path.
    const QString inside = MesFolder(hostile);
    EXPECT_TRUE(inside.startsWith(MessDataPath() + QStringLiteral("/mes/")));
    EXPECT_FALSE(inside.mid((MessDataPath() + QStringLiteral("/mes/")).size()).contains(QLatin1Char('/')));
    EXPECT_EQ(QDir::cleanPath(inside), inside);

    store.row(1).Number = 1;
    store.row(1).Value = 10;
    store.row(1).Unit = QStringLiteral("µm");
    const MesSaveResult saved = SaveMesFile(QStringLiteral("messung"), in);
    ASSERT_TRUE(saved.written) << saved.error.toStdString();
    EXPECT_EQ(saved.path, folder + QStringLiteral("/messung.mes"));
    QFile f(saved.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // A saved file ends with a blank line, and µ is written as byte 0xB5.
    EXPECT_TRUE(bytes.endsWith("\r\n\r\n"));
    EXPECT_TRUE(bytes.contains("\xB5m")); // Windows-1252
}

TEST_F(MesTest, FailedSaveIsReported)
{
    // The target's parent is a plain file, so no file can be created under it; the save reports a
    // non-empty error instead of failing silently.
    const QString blocker = writeFile(QStringLiteral("plainfile"), QStringLiteral("x"));
    const MesSaveResult res = SaveMesFile(blocker + QStringLiteral("/inside.mes"), in);
    EXPECT_FALSE(res.written);
    EXPECT_FALSE(res.error.isEmpty());
}

namespace {

struct RoundTripCase {
    QLocale locale;
    QString profile; // flag 6 "-": time-stamp layout
    DeviceModel model;
};

} // namespace

TEST_F(MesTest, SaveThenOpenGivesBackEveryRow)
{
    // Two locales times three setups: thickness rows with stamps, thickness rows with time of day
    // only (space at index 5), and fluxmeter rows without type codes.
    const RoundTripCase cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("4LE2+-2"), DeviceModel::ThicknessB},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("4LE2+-2"), DeviceModel::ThicknessB},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("4LE2+ 2"), DeviceModel::ThicknessB},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("4LE2+ 2"), DeviceModel::ThicknessB},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("5LE0--3"), DeviceModel::FluxmeterA},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("5LE0--3"), DeviceModel::FluxmeterA},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE((c.locale.name() + QLatin1Char(' ') + c.profile).toStdString());
        QLocale::setDefault(c.locale);
        id.profile = c.profile;
        id.model = c.model;
        const bool flux = c.model == DeviceModel::FluxmeterA;
        const bool stamp = c.profile.mid(5, 1) == QLatin1String("-");
        struct In {
            int number;
            double value;
            QString unit;
            QString type;
        };
        // The thickness rows cover a seven-digit number, a negative value with four decimals, and
        // value 0 with number 5, which still counts as a row because only a zero number together
        // with a zero value ends the data.
        const QVector<In> rows = flux
            ? QVector<In>{{1, 12.345, QStringLiteral("µVs/n"), {}}, {2, 250.5, QStringLiteral("mVs"), {}},
                          {3, -1.5, QStringLiteral("A/cm"), {}}}
            : QVector<In>{{1, 12.3, QStringLiteral("µm"), QStringLiteral("FE")},
                          {2, 150, QStringLiteral("µm"), QStringLiteral("DNF")},
                          {3, 1.25, QStringLiteral("mils"), QStringLiteral("DFE")},
                          {1234567, -12345.6789, QStringLiteral("xx"), QStringLiteral("NF")},
                          {5, 0, QStringLiteral("µm"), QString()}};
        store.ClearTable();
        for (int i = 0; i < rows.size(); ++i) {
            MeasurementRow& r = store.row(i + 1);
            r.Number = rows[i].number;
            r.Value = rows[i].value;
            r.Unit = rows[i].unit;
            r.TypeCode = rows[i].type;
            // Years 1999 to 2003 at 23:59:10 plus i, so the read-back stamp shows whether the
            // century is kept.
            r.Timestamp = QDateTime(QDate(1999 + i, 12, 31), QTime(23, 59, 10 + i));
            r.DateText = ShortDateText(r.Timestamp.date());
            r.TimeText = LongTimeText(r.Timestamp.time());
        }
        // A copy is taken now because the store is cleared before the file is read back.
        const QVector<MeasurementRow> before = [&] {
            QVector<MeasurementRow> v;
            for (int i = 1; i <= rows.size(); ++i)
                v << store.row(i);
            return v;
        }();
        model.Reset_Statistic();
        model.FillMSFlexOne();
        const MesSaveResult saved = SaveMesFile(QStringLiteral("round"), in);
        ASSERT_TRUE(saved.written) << saved.error.toStdString();

        store.ClearTable();
        const MesOpenResult opened = OpenMesFile(saved.path, model);
        ASSERT_EQ(opened.rowsRead, rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const MeasurementRow& a = before[i];
            const MeasurementRow& b = store.row(i + 1);
            SCOPED_TRACE(i);
            EXPECT_EQ(b.Number, a.Number);
            // Values come back rounded to three decimals, so -12345.6789 returns as -12345.679.
            EXPECT_DOUBLE_EQ(b.Value, RoundTo(a.Value, 3));
            EXPECT_EQ(b.Unit, a.Unit);
            EXPECT_EQ(b.TypeCode, a.TypeCode);
            EXPECT_EQ(b.TimeText, a.TimeText);
            // Only the stamped layout writes dates, so the date and full timestamp are compared
            // only for that layout.
            if (stamp) {
                EXPECT_EQ(b.DateText, a.DateText);
                EXPECT_EQ(b.Timestamp, a.Timestamp); // four-digit years keep the century
            }
        }
    }
}

TEST_F(MesTest, MalformedLinesNeverStopTheImport)
{
    // Bad cases: lines that are only a colon or a colon and spaces, a row number that doesn't fit,
    // nan and inf values, an impossible date, a 20000-colon line and a heavily padded line. The
    // last line is a good row, so it shows the import went on past all of them.
    const QStringList bad = {
        QStringLiteral("1:"),
        QStringLiteral("1:   "),
        QStringLiteral("1:   x"),
        QStringLiteral("12:00:00   99999999999   5,0 µm   FE"), // number too large: kept cleared
        QStringLiteral("12:00:00   7   nan µm   FE"),           // no number: value cleared
        QStringLiteral("12:00:00   8   inf"),
        QStringLiteral("99.99.9999 99:99:99      9        1,5 µm    FE"), // no date: stamp cleared
        QString(20000, QLatin1Char(':')),
        QStringLiteral("0:") + QString(5000, QLatin1Char(' ')),
        QStringLiteral("12:00:01      10       2,5 µm   FE"),
    };
    const MesOpenResult res = OpenMesFile(writeFile(QStringLiteral("bad.mes"), bad.join(CRLF)), model);
    ASSERT_TRUE(res.opened);
    // The text is parsed directly, so rows with a cleared number can be looked at before they
    // reach the table.
    const MesParseResult parsed = ParseMesText(bad.join(CRLF), id);
    ASSERT_GE(parsed.rows.size(), 4);
    EXPECT_EQ(parsed.rows.last().Number, 10);
    EXPECT_DOUBLE_EQ(parsed.rows.last().Value, 2.5);
    bool sawCleared = false, sawNoStamp = false;
    for (const MeasurementRow& r : parsed.rows) {
        // The row with the too-large number is kept with number 0 and its value 5.0.
        sawCleared = sawCleared || (r.Number == 0 && r.Value == 5.0);
        if (r.Number == 9) {
            sawNoStamp = true;
            EXPECT_FALSE(r.Timestamp.isValid());
            EXPECT_DOUBLE_EQ(r.Value, 1.5);
        }
        // nan and inf are never stored as values.
        EXPECT_TRUE(std::isfinite(r.Value));
    }
    EXPECT_TRUE(sawCleared);
    EXPECT_TRUE(sawNoStamp);
}

TEST_F(MesTest, ValueMemoryRowsWithDateTimeTextRoundTrip)
{
    // Value memories carry the memory's date and time in DateText only.
    for (int i = 1; i <= 3; ++i) {
        MeasurementRow& r = store.row(i);
        r.Number = i;
        r.Value = 10 + i;
        r.Unit = QStringLiteral("µm");
        r.DateText = QStringLiteral("15.07.2024 12:30:10");
        r.TimeText = QStringLiteral(" ");
        r.Timestamp = QDateTime(QDate(2001, 1, 1), QTime(1, 1, 1)); // stale from an earlier table
    }
    const QString line = ReportValueRow(store.row(1), true, id);
    // With stamps on, the report line starts with DateText as it stands, not with the stale
    // Timestamp.
    EXPECT_TRUE(line.startsWith(QStringLiteral("15.07.2024 12:30:10   ")));
    const MesSaveResult saved = SaveMesFile(QStringLiteral("werte"), in);
    ASSERT_TRUE(saved.written);
    store.ClearTable();
    ASSERT_EQ(OpenMesFile(saved.path, model).rowsRead, 3);
    EXPECT_EQ(store.row(3).Number, 3);
    EXPECT_DOUBLE_EQ(store.row(3).Value, 13);
    // On reading back, the stamp is taken from the written text, so the stale 2001 value is
    // replaced by 15 July 2024.
    EXPECT_EQ(store.row(3).Timestamp, QDateTime(QDate(2024, 7, 15), QTime(12, 30, 10)));
}

// Files written on other machines: every layout reads under the German locale,
// and a file's own unambiguous dates settle the order of its ambiguous ones.
TEST_F(MesTest, DatesOfFilesFromOtherMachines)
{
    struct Case {
        const char* name;
        const char* first;  // time stamps of the two rows
        const char* second;
        QDateTime expectFirst;
        QDateTime expectSecond;
    };
    const QDateTime jul15(QDate(2024, 7, 15), QTime(12, 30, 10));
    const QDateTime jul15pm(QDate(2024, 7, 15), QTime(13, 0, 0));
    // The layouts are month-first with AM/PM, C with a month name, day-first with slashes, ISO
    // with a space or a 'T', and a two-digit year read as 2024.
    const Case cases[] = {
        {"en_US", "7/15/2024 12:30:10 PM", "7/15/2024 1:00:00 PM", jul15, jul15pm},
        {"C", "15 Jul 2024 12:30:10", "15 Jul 2024 13:00:00", jul15, jul15pm},
        {"en_GB", "15/07/2024 12:30:10", "15/07/2024 13:00:00", jul15, jul15pm},
        {"ISO", "2024-07-15 12:30:10", "2024-07-15T13:00:00", jul15, jul15pm},
        {"two-digit year", "15.07.24 12:30:10", "15.07.24 13:00:00", jul15, jul15pm},
        // The second row alone would read as 5 July under German; the file is month first.
        {"en_US ambiguous", "7/15/2024 12:30:10 PM", "5/7/2024 1:00:00 PM", jul15,
         QDateTime(QDate(2024, 5, 7), QTime(13, 0))},
    };
    for (const Case& c : cases) {
        // leftJustified(22) pads each stamp to 22 characters, so the number and value columns line
        // up whatever the date layout.
        const QString text = QStringLiteral("Anzahl 2") + CRLF + QString::fromUtf8(c.first).leftJustified(22)
            + QStringLiteral("   1        10,0 µm    FE") + CRLF + QString::fromUtf8(c.second).leftJustified(22)
            + QStringLiteral("   2        12,0 µm    FE") + CRLF + CRLF;
        const MesOpenResult res = OpenMesFile(writeFile(QStringLiteral("other.mes"), text), model);
        ASSERT_TRUE(res.opened) << c.name;
        EXPECT_EQ(res.rowsRead, 2) << c.name;
        // Every layout is read, so no date is counted as unread and no message is given.
        EXPECT_EQ(res.datesNotRead, 0) << c.name;
        EXPECT_TRUE(res.message.isEmpty()) << c.name << res.message.toStdString();
        EXPECT_EQ(store.row(1).Timestamp, c.expectFirst) << c.name;
        EXPECT_EQ(store.row(2).Timestamp, c.expectSecond) << c.name;
        EXPECT_EQ(store.row(1).DateText, ShortDateText(c.expectFirst.date())) << c.name;
        EXPECT_EQ(store.row(2).Value, 12.0) << c.name;
    }
}

// A date that no layout fits: the row keeps its number, value and unit, the
// user is told, and saving again writes the date as it stood.
TEST_F(MesTest, UnreadDatesAreCountedAndWrittenBackAsTheyWere)
{
    // 32.13.2024 has no valid day or month in any layout, so only row 1's date goes unread.
    const QString text = QStringLiteral("Anzahl 2") + CRLF
        + QStringLiteral("32.13.2024 12:30:10      1        10,0 µm    FE") + CRLF
        + QStringLiteral("15.07.2024 12:30:11      2        12,0 µm    FE") + CRLF + CRLF;
    const MesOpenResult res = OpenMesFile(writeFile(QStringLiteral("odd.mes"), text), model);
    ASSERT_TRUE(res.opened);
    EXPECT_EQ(res.rowsRead, 2);
    EXPECT_EQ(res.datesNotRead, 1);
    EXPECT_TRUE(res.message.contains(QStringLiteral("1 von 2 Datumsangaben"))) << res.message.toStdString();
    EXPECT_EQ(store.row(1).Number, 1);
    EXPECT_DOUBLE_EQ(store.row(1).Value, 10.0);
    EXPECT_EQ(store.row(1).Unit, QStringLiteral("µm"));
    EXPECT_EQ(store.row(1).TypeCode, QStringLiteral("FE"));

    // The save is given a full path inside the test folder, and the result path is what is read
    // back.
    const MesSaveResult saved = SaveMesFile(env.path() + QStringLiteral("/again.mes"), in);
    ASSERT_TRUE(saved.written) << saved.error.toStdString();
    QString again;
    ASSERT_TRUE(ReadTextFile(saved.path, &again));
    EXPECT_TRUE(again.contains(QStringLiteral("32.13.2024 12:30:10"))) << again.toStdString();
    EXPECT_TRUE(again.contains(QStringLiteral("15.07.2024 12:30:11"))) << again.toStdString();
    const MesOpenResult reopened = OpenMesFile(saved.path, model);
    EXPECT_EQ(reopened.rowsRead, 2);
    EXPECT_EQ(reopened.datesNotRead, 1);
    // Reopening counts the same unread date again, and DateText keeps the whole original stamp,
    // time included.
    EXPECT_EQ(store.row(1).DateText, QStringLiteral("32.13.2024 12:30:10"));
}

// A FIFO would block the open for ever and /dev/zero would fill the memory;
// a UTF-16 file gives no rows and says so.
TEST_F(MesTest, FilesThatAreNoMeasurementFiles)
{
    store.row(1).Number = 1;
    const QString fifo = env.path() + QStringLiteral("/pipe.mes");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = env.path() + QStringLiteral("/zero.mes");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // Both paths are refused before any reading, with an error saying the path is not a regular
    // file, and the table keeps its row.
    for (const QString& path : {fifo, zero}) {
        const MesOpenResult res = OpenMesFile(path, model);
        EXPECT_FALSE(res.opened);
        EXPECT_TRUE(res.error.contains(QStringLiteral("keine gewöhnliche Datei"))) << res.error.toStdString();
        EXPECT_EQ(store.countRows(), 1); // the table is unchanged
    }

    const QString text = QStringLiteral("15.07.2024 12:30:10      1        10,0 µm    FE\r\n");
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : text)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const QString path = env.path() + QStringLiteral("/utf16.mes");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(utf16);
    f.close();
    const MesOpenResult res = OpenMesFile(path, model);
    // The file opens, but none of its lines reads as a row, and the message says there were no
    // readable lines.
    EXPECT_TRUE(res.opened);
    EXPECT_EQ(res.rowsRead, 0);
    EXPECT_TRUE(res.message.contains(QStringLiteral("keine lesbaren Zeilen"))) << res.message.toStdString();
}
