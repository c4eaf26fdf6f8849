/*
 * Checks the CSV export: the text BuildCsvText makes from a table, the per-line count check, the
 * folder and file name rules, a written file, and that the file's bytes match the text encoded as
 * Windows-1252. The fixture fills seven rows under a German default locale. BuildCsvText,
 * CsvFileBytes and CSVSpeichern all take the same store, identity, texts and options, so each test
 * changes only the options, the source line or single rows. The locale is reset to C afterwards,
 * so the comma decimals don't carry into later tests.
 */
#include "TempEnv.h"

#include "app/AppInfo.h"
#include "app/TextCodec.h"
#include "app/Texts.h"
#include "files/CsvExport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace oxel;

namespace {

// Each output line ends in CRLF, so splitting on it gives one piece per line, plus an empty piece
// for each CRLF at the very end.
const QString CRLF = QStringLiteral("\r\n");

struct CsvTest : ::testing::Test {
    TempEnv env;
    DeviceIdentity id;
    Texts texts;
    MeasurementStore store;

    void SetUp() override
    {
        // The German locale is why every value shows a decimal comma, as in 11,0, even after the
        // texts are switched to English.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        id.model = DeviceModel::ThicknessB;
        id.family = DeviceFamily::ThicknessGauge;
        id.profile = QStringLiteral("4LE2+-2");
        id.deviceSerialNumber = QStringLiteral("SN123");
        // Rows 1 to 7 get values 11 to 17 and times 12:30:01 to 12:30:07, so each data line's
        // leading time shows which row opens it.
        for (int i = 1; i <= 7; ++i) {
            MeasurementRow& r = store.row(i);
            r.Number = i;
            r.Value = 10 + i;
            r.Unit = QStringLiteral("µm");
            r.DateText = QStringLiteral("15.07.2024");
            r.TimeText = QStringLiteral("12:30:0%1").arg(i);
        }
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(CsvTest, GermanExampleThreePerLineWithMinimumAndMean)
{
    CsvOptions o;
    o.valuesPerLine = 3;
    o.minimum = true;
    o.mean = true;
    const QString text = BuildCsvText(store, id, texts, o, QStringLiteral("Speicher M1 (7) (Serie)"));
    const QStringList lines = text.split(CRLF);
    // Three values per line over seven rows gives lines for rows 1 to 3, 4 to 6 and 7 alone; the
    // closing CRLF pair leaves two empty pieces.
    ASSERT_EQ(lines.size(), 7); // source, heading, three data lines, then the extra line end
    EXPECT_EQ(lines[0], QStringLiteral("Speicher M1 (7) (Serie)"));
    EXPECT_EQ(lines[1], QStringLiteral("Datum/Uhrzeit;Messwert1;Messwert2;Messwert3;Mininum;Mittelwert;"));
    EXPECT_EQ(lines[2], QStringLiteral(" 15.07.2024 12:30:01;       11,0;       12,0;       13,0;       11,0;       12,0;"));
    EXPECT_EQ(lines[3], QStringLiteral(" 15.07.2024 12:30:04;       14,0;       15,0;       16,0;       14,0;       15,0;"));
    // Row 7 fills one of the three value cells, so two empty cells follow, and the minimum and
    // mean are over 17 alone.
    EXPECT_EQ(lines[4], QStringLiteral(" 15.07.2024 12:30:07;       17,0;;;       17,0;       17,0;"));
    EXPECT_TRUE(lines[5].isEmpty());
    EXPECT_TRUE(text.endsWith(CRLF + CRLF));
}

TEST_F(CsvTest, EnglishHeadingKeepsMininum)
{
    texts.setLanguage(1);
    CsvOptions o;
    o.valuesPerLine = 2;
    o.minimum = o.maximum = o.mean = true;
    const QStringList lines = BuildCsvText(store, id, texts, o, QStringLiteral("Online (7)")).split(CRLF);
    EXPECT_EQ(lines[1], QStringLiteral("Date/Time;Value1;Value2;Mininum;Maximum;Average;"));
    // With two per line, piece 5 is the fourth data line, which holds row 7 alone and one empty
    // cell.
    EXPECT_EQ(lines[5], QStringLiteral(" 15.07.2024 12:30:07;       17,0;;       17,0;       17,0;       17,0;"));
}

TEST_F(CsvTest, DataEndAtValueZeroWithoutNumber)
{
    store.row(3).Number = 0;
    store.row(3).Value = 0;
    CsvOptions o;
    o.valuesPerLine = 5;
    const QStringList lines = BuildCsvText(store, id, texts, o, QString()).split(CRLF);
    // A row with number 0 and value 0 ends the data, so rows 4 to 7 are never written even though
    // they hold values; the three missing cells stay empty.
    EXPECT_EQ(lines[2], QStringLiteral(" 15.07.2024 12:30:01;       11,0;       12,0;;;;"));
    EXPECT_TRUE(lines[3].isEmpty());
}

TEST_F(CsvTest, CountValidation)
{
    struct Case {
        const char* text;
        bool ok;
        int count;
    };
    // Counts from 1 to 19 are accepted; a German decimal such as 2,5 gives count 2, and 0,5 does
    // not give a count in range.
    const Case cases[] = {{"3", true, 3}, {"19", true, 19}, {"1", true, 1}, {"20", false, 0}, {"0", false, 0},
                          {"-1", false, 0}, {"abc", false, 0}, {"", false, 0}, {"0,5", false, 0}, {"2,5", true, 2}};
    for (const Case& c : cases) {
        const CsvCountCheck r = ValidateCsvCount(QString::fromLatin1(c.text), texts);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.count, c.count) << c.text;
        EXPECT_EQ(r.message, c.ok ? QString() : QStringLiteral("ungültige Eingabe\n")) << c.text;
    }
    texts.setLanguage(1);
    EXPECT_EQ(ValidateCsvCount(QStringLiteral("20"), texts).message, QStringLiteral("Invalid input\n"));
}

TEST_F(CsvTest, FileNameFolderAndAtomicWrite)
{
    const QString folder = CsvFolder(id);
    EXPECT_EQ(folder, MessDataPath() + QStringLiteral("/SN123"));
    // ".csv" is added unless the name already ends in lower-case ".csv", so "werte.CSV" gets a
    // second extension.
    EXPECT_EQ(CsvFilePath(QStringLiteral("werte.CSV"), folder), folder + QStringLiteral("/werte.CSV.csv"));
    EXPECT_EQ(CsvFilePath(QStringLiteral("werte.csv"), folder), folder + QStringLiteral("/werte.csv"));
    CsvOptions o;
    o.valuesPerLine = 3;
    // A blank name cancels the save before anything is written.
    EXPECT_TRUE(CSVSpeichern(QStringLiteral(" "), store, id, texts, o, QString()).cancelled);
    const CsvSaveResult res = CSVSpeichern(QStringLiteral("werte"), store, id, texts, o, QStringLiteral("Online (7)"));
    ASSERT_TRUE(res.written) << res.error.toStdString();
    EXPECT_EQ(res.path, folder + QStringLiteral("/werte.csv"));
    QFile f(res.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("Online (7)\r\nDatum/Uhrzeit;Messwert1;"));
}

// The file's lines pass through small blocks on their way into its bytes: a
// full table crosses many block edges, and characters outside Latin-1 (a unit
// in Greek, a date in another script) may stand at any of them.
TEST_F(CsvTest, FileBytesAreTheTextEncodedForEveryTableLength)
{
    for (const int rows : {0, 1, 90, MeasurementStore::MaxRows}) {
        store.ClearTable();
        for (int i = 1; i <= rows; ++i) {
            MeasurementRow& r = store.row(i);
            r.Number = i;
            r.Value = 40 + (i * 37) % 900 * 0.25;
            // Every seventh unit uses the Greek letter mu instead of the micro sign, which is
            // outside Latin-1.
            r.Unit = i % 7 == 0 ? QStringLiteral("μm") : QStringLiteral("µm");
            r.DateText = i % 13 == 0 ? QStringLiteral("١٥.٠٧.٢٠٢٤") : QStringLiteral("15.07.2024");
            r.TimeText = QStringLiteral("12:30:0%1").arg(i % 10);
        }
        for (const int perLine : {1, 7, 19}) {
            CsvOptions o;
            o.valuesPerLine = perLine;
            // One value per line gets no extra columns; 7 and 19 add minimum, maximum and mean.
            o.minimum = o.maximum = o.mean = perLine != 1;
            const QString source = QStringLiteral("Speicher M1 (%1) (Serie)").arg(rows);
            EXPECT_EQ(CsvFileBytes(store, id, texts, o, source), EncodeWindows1252(BuildCsvText(store, id, texts, o, source)))
                << rows << " rows, " << perLine << " per line";
        }
    }
}
