/*
 * Tests the report text built from a measurement table: value rows in the date and time layouts,
 * the project block, statistics and limit lines, the value list, and the bytes written to a .mes
 * file. The fixture passes its identity, texts, limits, project, store and statistics into one
 * ReportInputs, in, and tests change those members before building from in. SetUp sets a German
 * locale and a thickness gauge. put fills a row, and count recomputes the statistics, which a test
 * must call before building a report that should show them.
 */
#include "app/TextCodec.h"
#include "app/Texts.h"
#include "reports/ReportText.h"
#include "table/SourceCaptions.h"
#include "table/Statistics.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace oxel;

// Lets gtest print QString values in failure messages as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString CRLF = QStringLiteral("\r\n");

struct ReportTextTest : ::testing::Test {
    DeviceIdentity id;
    Texts texts;
    Limits limits;
    ProjectData project;
    MeasurementStore store;
    // Members are initialised in declaration order, so stats must follow limits, id and texts, and
    // in must follow every member it takes.
    Statistics stats{limits, id, texts};
    ReportInputs in{store, stats, id, texts, limits, project};

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        id.model = DeviceModel::ThicknessB;
        id.family = DeviceFamily::ThicknessGauge;
        id.profile = QStringLiteral("4LE2+-2");
        stats.ListHead = QStringLiteral("M1");
    }
    // This restores the C locale, not the locale in effect before SetUp.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void put(int row, int number, double value, const QString& unit = QStringLiteral("µm"),
             const QString& type = QStringLiteral("FE"))
    {
        MeasurementRow& r = store.row(row);
        r.Number = number;
        r.Value = value;
        r.Unit = unit;
        r.TypeCode = type;
        r.DateText = QStringLiteral("15.07.2024");
        // The seconds follow the row's last digit: row 1 gets 12:30:11, row 12 gets 12:30:12.
        r.TimeText = QStringLiteral("12:30:1") + QString::number(row % 10);
        r.Timestamp = QDateTime(QDate(2024, 7, 15), QTime(12, 30, 10 + row % 10));
    }
    void count()
    {
        RecountStatistics(stats, store);
    }
};

} // namespace

TEST_F(ReportTextTest, ValueRowsInBothLayouts)
{
    put(1, 1, 12.3);
    // true selects the date layout, with date and time before the number; false shows the time
    // only. The number is right-aligned to 5 characters and the value to 12 with a decimal comma,
    // then come the unit and the type code.
    EXPECT_EQ(ReportValueRow(store.row(1), true, id),
              QStringLiteral("15.07.2024 12:30:11     ") + QStringLiteral("    1") + QStringLiteral("        12,3")
                  + QStringLiteral(" µm    FE"));
    EXPECT_EQ(ReportValueRow(store.row(1), false, id),
              QStringLiteral("12:30:11      ") + QStringLiteral("    1") + QStringLiteral("        12,3")
                  + QStringLiteral(" µm   FE"));

    // Units are cut to the unit width; long numbers stay whole and keep a gap
    // of three blanks before them.
    put(2, 1234567, 1.5, QStringLiteral("µVs·cm"), QString());
    id.model = DeviceModel::FluxmeterA;
    // With the fluxmeter model the value shows three decimals (1.5 gives 1,500), and the unit is
    // cut to 4 characters in the time layout and 5 in the date layout.
    EXPECT_EQ(ReportValueRow(store.row(2), false, id),
              QStringLiteral("12:30:12      1234567") + QStringLiteral("       1,500") + QStringLiteral(" µVs· "));
    EXPECT_EQ(ReportValueRow(store.row(2), true, id),
              QStringLiteral("15.07.2024 12:30:12     1234567") + QStringLiteral("       1,500")
                  + QStringLiteral(" µVs·c "));

    // English dates are shorter: the fill keeps the number column.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    id.model = DeviceModel::ThicknessB;
    // A copy, so the store's row keeps its German date.
    MeasurementRow r = store.row(1);
    r.DateText = QStringLiteral("7/15/2024");
    // The English date is one character shorter, so the fill after the time grows from five blanks
    // to six, and the value takes a decimal point.
    EXPECT_EQ(ReportValueRow(r, true, id),
              QStringLiteral("7/15/2024 12:30:11      ") + QStringLiteral("    1") + QStringLiteral("        12.3")
                  + QStringLiteral(" µm    FE"));
}

TEST_F(ReportTextTest, FullReportWithProjectStatisticsLimitsAndValues)
{
    project.Fields[1] = QStringLiteral("Kunde A");
    project.Fields[2] = QStringLiteral(" "); // a single blank counts as empty
    project.Fields[4] = QStringLiteral("Los 7");
    project.LabelCaptions[1] = QStringLiteral("Kunde");
    project.LabelCaptions[4] = QStringLiteral("Auftrag");
    project.Date = QDate(2024, 7, 15);
    project.Time = QStringLiteral("9:05");
    limits.MinLimit = 10;
    limits.MaxLimit = 50;
    limits.MinLimitText = QStringLiteral("10");
    limits.MaxLimitText = QStringLiteral("50");
    put(1, 1, 10);
    put(2, 2, 12);
    put(3, 3, 14);
    put(5, 5, 99); // after an empty row: not in the report
    count();

    QString expected;
    // The hour is padded to two digits (9:05 gives 09:05), each filled field follows on its own
    // line after its caption, and a blank line ends the block.
    expected += QStringLiteral("#  15.07.2024 09:05") + CRLF;
    expected += QStringLiteral("#  Kunde Kunde A") + CRLF;
    expected += QStringLiteral("#  Auftrag Los 7") + CRLF;
    expected += CRLF;
    // The statistics lines are printed from index 2 on; the first two are left out.
    for (int i = 2; i < stats.Lines().size(); ++i)
        expected += stats.Lines()[i] + CRLF;
    expected += CRLF; // the read past the last list entry
    // Each limit value is right-aligned to 8 characters after a 17-character label, followed by
    // the unit.
    expected += QStringLiteral("Min Limit        ") + QStringLiteral("      10 µm") + CRLF;
    expected += QStringLiteral("Max Limit        ") + QStringLiteral("      50 µm") + CRLF;
    expected += CRLF;
    for (int i = 1; i <= 3; ++i)
        expected += ReportValueRow(store.row(i), true, id) + CRLF;
    EXPECT_EQ(BuildReportText(QLatin1Char('A'), in), expected);
    EXPECT_TRUE(stats.Lines()[2].startsWith(QStringLiteral("Anzahl")));

    // Mode "P": the project block only.
    EXPECT_EQ(BuildReportText(QLatin1Char('P'), in),
              QStringLiteral("#  15.07.2024 09:05") + CRLF + QStringLiteral("#  Kunde Kunde A") + CRLF
                  + QStringLiteral("#  Auftrag Los 7") + CRLF + CRLF);
    // With no project fields, mode P produces nothing, not even the date line.
    project.Fields = {};
    EXPECT_TRUE(BuildReportText(QLatin1Char('P'), in).isEmpty());
}

TEST_F(ReportTextTest, LimitLines)
{
    Limits l;
    // Default limits give no lines, and a target value alone gives only the target line.
    EXPECT_TRUE(ReportLimitLines(l, QStringLiteral("µm"), texts).isEmpty());
    l.TargetValue = 30;
    EXPECT_EQ(ReportLimitLines(l, QStringLiteral("µm"), texts),
              QStringList{QStringLiteral("Sollwert         ") + QStringLiteral("      30 µm")});
    // Language 1 switches to English captions, and TargetText is printed as it stands in place of
    // the number.
    texts.setLanguage(1);
    l.TargetText = QStringLiteral("30,5");
    EXPECT_EQ(ReportLimitLines(l, QStringLiteral("mils"), texts),
              QStringList{QStringLiteral("Target value     ") + QStringLiteral("    30,5 mils")});
    // Setting a maximum brings in the unset minimum, shown as 0, for three lines in all.
    l.MaxLimit = 40;
    const QStringList lines = ReportLimitLines(l, QStringLiteral("mils"), texts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Min Limit        ") + QStringLiteral("       0 mils"));
    EXPECT_EQ(lines[1], QStringLiteral("Max Limit        ") + QStringLiteral("      40 mils"));
}

TEST_F(ReportTextTest, TableEndsAtValueZeroAndNumberZero)
{
    put(1, 1, 10);
    // Row 2, with number 0 and value 0, ends the table, so row 3 is left out even though it is
    // filled.
    put(2, 0, 0);
    put(3, 3, 14);
    const QString report = BuildReportText(QLatin1Char('A'), in);
    EXPECT_TRUE(report.contains(ReportValueRow(store.row(1), true, id)));
    EXPECT_FALSE(report.contains(QStringLiteral("12:30:13")));
    // A reading of value 0 with a number is still a row.
    put(2, 2, 0);
    EXPECT_TRUE(BuildReportText(QLatin1Char('A'), in).contains(QStringLiteral("12:30:13")));
}

TEST_F(ReportTextTest, TraceMemoryHasTriggerLineAndStatisticsOnly)
{
    put(1, 1, 10);
    // Only lines from index 2 on reach the report.
    stats.SetLines({QStringLiteral("t1 (Puls)"), QString(), QStringLiteral("Anzahl        100")});
    in.memoryEntryText = QStringLiteral("t1 Puls ");
    in.memoryTitle = QStringLiteral("Messung");
    project.Fields[1] = QStringLiteral("Kunde A");
    // The first line joins "Trigger", the entry text and the title with no blanks added; the
    // project block and the value rows are left out, and mode P gives the same text.
    const QString expected = QStringLiteral("Triggert1 Puls Messung") + CRLF + QStringLiteral("Anzahl        100") + CRLF + CRLF;
    EXPECT_EQ(BuildReportText(QLatin1Char('A'), in), expected);
    EXPECT_EQ(BuildReportText(QLatin1Char('P'), in), expected);
    in.memoryEntryText = QStringLiteral("m1 Serie"); // no "t" in the first two characters
    EXPECT_TRUE(BuildReportText(QLatin1Char('A'), in).startsWith(QStringLiteral("#  ")));
}

TEST_F(ReportTextTest, SecondMaterialBlockSwitchesTheToggle)
{
    // With FE and NFE rows in one table, the statistics offer a material toggle for this gauge.
    id.model = DeviceModel::ThicknessA;
    id.profile = QStringLiteral("5LE2+-2");
    put(1, 1, 10, QStringLiteral("µm"), QStringLiteral("FE"));
    put(2, 2, 50, QStringLiteral("µm"), QStringLiteral("NFE"));
    put(3, 3, 12, QStringLiteral("µm"), QStringLiteral("FE"));
    put(4, 4, 52, QStringLiteral("µm"), QStringLiteral("NFE"));
    count();
    ASSERT_TRUE(stats.MaterialButtonVisible);
    ASSERT_EQ(stats.MaterialSelection, QStringLiteral("FE"));
    // The NFE block comes before the FE block, each with its own Anzahl line, and afterwards the
    // selection stays at NF.
    const QString report = BuildReportText(QLatin1Char('A'), in);
    EXPECT_EQ(stats.MaterialSelection, QStringLiteral("NF")); // stays switched
    const int first = report.indexOf(QStringLiteral("Statistik: NFE"));
    const int second = report.indexOf(QStringLiteral("Statistik: FE"));
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(report.count(QStringLiteral("Anzahl")), 2);
}

TEST_F(ReportTextTest, SourceLineAndClipboardText)
{
    SourceCaptions c;
    c.OptFECaption = QStringLiteral("M1 (3)");
    c.OptOnlineCaption = QStringLiteral("Online (2)");
    // The memory line is the word for memory, the FE caption and the title in parentheses, ended
    // by CRLF; the online line is the online caption alone.
    EXPECT_EQ(ReportSourceLine(true, c, QStringLiteral("Serie"), texts), QStringLiteral("Speicher M1 (3) (Serie)") + CRLF);
    texts.setLanguage(1);
    EXPECT_EQ(ReportSourceLine(true, c, QStringLiteral("Serie"), texts), QStringLiteral("Memory M1 (3) (Serie)") + CRLF);
    EXPECT_EQ(ReportSourceLine(false, c, QString(), texts), QStringLiteral("Online (2)") + CRLF);
    put(1, 1, 10);
    in.memoryTitle = QStringLiteral("Serie");
    // The clipboard text is the source line followed by the full mode A report.
    const QString clip = ClipboardText(true, c, in);
    EXPECT_TRUE(clip.startsWith(QStringLiteral("Memory M1 (3) (Serie)") + CRLF));
    EXPECT_TRUE(clip.endsWith(BuildReportText(QLatin1Char('A'), in)));
}

// With no instrument identified (a file opened on its own) the profile is
// empty; rows that carry their date keep it in the report, so a file opened
// and saved again does not lose its dates. A known profile decides alone.
TEST_F(ReportTextTest, RowsKeepTheirDatesWithoutAProfile)
{
    put(1, 1, 10);
    put(2, 2, 12);
    struct Case { const char* profile; bool dates; };
    const Case cases[] = {{"", true}, {"4LE2+-2", true}, {"4LE2++2", false}};
    for (const Case& c : cases) {
        id.profile = QString::fromLatin1(c.profile);
        // Here the date layout is chosen for an empty profile whose rows carry dates and for
        // "4LE2+-2", but not for "4LE2++2", even though its rows carry dates.
        EXPECT_EQ(ReportDateLayout(id, store, store.TableIndex), c.dates) << c.profile;
        EXPECT_EQ(BuildReportText(QLatin1Char('A'), in).contains(QStringLiteral("15.07.2024 12:30:11")), c.dates)
            << c.profile;
    }
    // A row without a date (time-of-day rows): the time layout stays.
    id.profile.clear();
    // A single blank counts as no date.
    store.row(2).DateText = QStringLiteral(" ");
    EXPECT_FALSE(ReportDateLayout(id, store, store.TableIndex));
}

// The .mes writer passes its rows through small blocks on their way into
// the file's bytes: a full table crosses many block edges, and characters
// outside Latin-1 (a unit in Greek, a type code the code page lacks) may
// stand at any of them.
TEST_F(ReportTextTest, FileBytesAreTheReportTextEncodedForEveryTableLength)
{
    for (const int rows : {0, 1, 90, MeasurementStore::MaxRows}) {
        store.ClearTable();
        // Values follow 40 + (i*37) % 900 * 0.25, so row 1 gets 49.25. Every seventh unit uses the
        // Greek letter mu in place of the micro sign, and every eleventh type code holds a euro
        // sign.
        for (int i = 1; i <= rows; ++i)
            put(i, i, 40 + (i * 37) % 900 * 0.25, i % 7 == 0 ? QStringLiteral("μm") : QStringLiteral("µm"),
                i % 11 == 0 ? QStringLiteral("F€") : QStringLiteral("FE"));
        count();
        for (const QChar mode : {QLatin1Char('A'), QLatin1Char('P')}) {
            // Building a report can change the statistics (as the material toggle shows), so the
            // expected text is built from a copy taken from the same starting state as the
            // statistics ReportFileBytes reads.
            Statistics shownStats = stats;
            ReportInputs shown{store, shownStats, id, texts, limits, project};
            EXPECT_EQ(ReportFileBytes(mode, in), EncodeWindows1252(BuildReportText(mode, shown)))
                << rows << " rows, mode " << mode.toLatin1();
        }
    }
}
