// The Excel export: layout decisions on the plan, and the written file read
// back by an independent reader (openpyxl) for the main kinds of table.
#include "reports/XlsxWorkbook.h"

#include "app/Texts.h"
#include "TempEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include <cmath>

using namespace oxel;

// Declared in Qt's namespace so that gtest finds it through argument-dependent lookup and prints
// QString values readably when an expectation fails.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

QString ExportsScript(const char* name)
{
    // From the source tree by an absolute path: __FILE__ is relative under ccache's base_dir.
    return QStringLiteral(OXEL_TEST_EXPORTS "/") + QString::fromLatin1(name);
}

// Runs the openpyxl dump of a workbook and returns its JSON.
QJsonObject ReadBack(const QString& path)
{
    // Runs the dump script under python3 with a 60-second limit. On timeout or a non-zero exit it
    // records a non-fatal failure and returns an empty object, so later lookups yield empty values
    // and fail their expectations instead of crashing.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {ExportsScript("dump_xlsx.py"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    // Output that is not valid JSON gives a null document, whose object() is empty.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Builds a data row with a fixed date. Seconds are number % 60, zero-padded to two digits, so
// number 1 gives "10:15:01", which the plan test expects, with a leading space, in column A.
MeasurementRow Row(int number, double value, const char* unit, const char* type = "")
{
    MeasurementRow r;
    r.Number = number;
    r.Value = value;
    r.Unit = QString::fromUtf8(unit);
    r.TypeCode = QString::fromUtf8(type);
    r.DateText = QStringLiteral("12.03.2024");
    r.TimeText = QStringLiteral("10:15:%1").arg(number % 60, 2, 10, QLatin1Char('0'));
    return r;
}

WorkbookStatistics Stats(int count, double mn, double mx, double mean, double sd, const char* unit = "\u00b5m")
{
    WorkbookStatistics s;
    s.count = count;
    s.minimum = mn;
    s.maximum = mx;
    s.mean = mean;
    s.stdDev = sd;
    s.unit = QString::fromUtf8(unit);
    // "Ja" is what the 80/20 row shows in the German tests.
    s.rule8020Result = QStringLiteral("Ja");
    return s;
}

// A memory table of three coating readings with a two-line project header.
WorkbookInput SimpleInput()
{
    WorkbookInput in;
    // Four CR LF-terminated lines give header rows 1 to 4, with row 4 empty, so the statistics
    // block starts at row 5.
    in.reportText = QStringLiteral("Speicher FE (Serie 1)\r\n#  12.03.2024 10:00\r\n#  Projekt  Halle 3\r\n\r\n");
    in.memoryEntryText = QStringLiteral("M1 Serie 1");
    in.memoryTitle = QStringLiteral("Serie 1");
    in.chartTitle = QStringLiteral("M1 Serie 1");
    in.decimals = 1;
    in.noTypeCodes = false;
    in.gridHeaders = {QStringLiteral("Datum/Uhrzeit"), QStringLiteral("Nr."), QStringLiteral("Messwert"),
                      QStringLiteral("Messeinheit")};
    in.statistics = {Stats(3, 10.0, 14.04, 12.0, 2.0)};
    // The type code " F " is trimmed to "F" in the Material column. With one decimal, 12.04 is
    // written as 12.0 and the maximum 14.04 as 14.0.
    in.rows = {Row(1, 10.0, "\u00b5m", " F "), Row(2, 12.04, "\u00b5m", "F"), Row(3, 14.04, "\u00b5m", "F")};
    in.withChart = true;
    return in;
}

// Returns an empty string for a missing cell or a cell holding a number, so a comparison fails
// visibly instead of dereferencing null.
QString Text(const PlannedCell* c)
{
    return c && std::holds_alternative<QString>(c->value) ? std::get<QString>(c->value) : QString();
}
// -12345 is a sentinel for a missing or text cell. It cannot be mistaken for the 12345 row number
// used in the edge-case test.
double Number(const PlannedCell* c)
{
    return c && std::holds_alternative<double>(c->value) ? std::get<double>(c->value) : -12345.0;
}

class XlsxWorkbook : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A German default locale and language 0 give the German labels ("Statistik",
        // "Messwerte"). TearDown resets the default locale to C so that later tests do not inherit
        // it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        texts.setLanguage(0);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Writes the input, reads it back and returns the dump.
    QJsonObject WriteAndRead(const WorkbookInput& in)
    {
        // Each test gets its own QTemporaryDir, so "book.xlsx" never collides between tests.
        const QString path = dir.path() + QStringLiteral("/book.xlsx");
        const ExportResult r = ExportWorkbook(in, texts, path);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.path, path);
        // Debugging aid: OXEL_TEST_KEEP=<folder> keeps a copy to look at.
        const QString keep = qEnvironmentVariable("OXEL_TEST_KEEP");
        if (!keep.isEmpty()) {
            const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
            // Removed first because QFile::copy does not overwrite an existing file, and a rerun
            // would otherwise keep the stale copy.
            QFile::remove(keep + QLatin1Char('/') + name + QStringLiteral(".xlsx"));
            QFile::copy(path, keep + QLatin1Char('/') + name + QStringLiteral(".xlsx"));
        }
        return ReadBack(path);
    }

    TempEnv env;
    QTemporaryDir dir;
    Texts texts;
};

QJsonObject Sheet(const QJsonObject& dump, const char* name)
{
    // Missing sheets or cells come back as empty objects, which is why tests can use isEmpty() to
    // assert that a cell is absent.
    return dump.value("worksheets").toObject().value(QString::fromUtf8(name)).toObject();
}
QJsonObject Cell(const QJsonObject& sheet, const char* address)
{
    return sheet.value("cells").toObject().value(QString::fromLatin1(address)).toObject();
}

} // namespace

TEST(XlsxCellAddress, ColumnLettersAndRows)
{
    // Columns use letters without a zero digit: 27 = AA, and 53 = 2×26+1 = BA, 702 = ZZ, 703 =
    // AAA, 16384 = XFD. A row or column of 0 yields an empty address.
    struct Case { int row, col; const char* address; };
    const Case cases[] = {
        {1, 1, "A1"}, {7, 26, "Z7"}, {12, 27, "AA12"}, {1, 52, "AZ1"}, {3, 53, "BA3"},
        {5000, 702, "ZZ5000"}, {1, 703, "AAA1"}, {1, 16384, "XFD1"}, {0, 1, ""}, {1, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellAddress(c.row, c.col), QString::fromLatin1(c.address)) << c.row << "," << c.col;
}

TEST(XlsxDecisions, ChartQuestionTraceAndMaterialLabels)
{
    EXPECT_TRUE(AskForWorkbookChart(false));
    EXPECT_FALSE(AskForWorkbookChart(true));
    // In these cases WorkbookWithChart is true only when the first argument is false and the
    // second is true.
    EXPECT_TRUE(WorkbookWithChart(false, true));
    EXPECT_FALSE(WorkbookWithChart(false, false));
    EXPECT_FALSE(WorkbookWithChart(true, true));

    EXPECT_TRUE(IsTraceMemoryEntry(QStringLiteral("t1 Trigger")));
    // Leading spaces are skipped, but only a lowercase 't' counts; "T1" is rejected.
    EXPECT_TRUE(IsTraceMemoryEntry(QStringLiteral(" t")));
    EXPECT_FALSE(IsTraceMemoryEntry(QStringLiteral("T1 Serie")));
    EXPECT_FALSE(IsTraceMemoryEntry(QStringLiteral("M1 test")));

    struct Case { bool visible; const char* caption; const char* first; const char* second; const char* after; };
    // A hidden toggle gives empty labels and one block. The caption "FE" labels the blocks "NFE"
    // then "FE" and leaves "NFE" afterwards. An unknown caption such as "XY" leaves the first
    // label empty but still gives "NF" and "FE".
    const Case cases[] = {
        {false, "FE", "", "", ""},
        {true, "FE", "NFE", "FE", "NFE"},
        {true, "NFE", "FE", "NF", "FE"},
        {true, "NF", "FE", "NF", "FE"},
        {true, "XY", "", "NF", "FE"},
    };
    for (const Case& c : cases) {
        const MaterialLabels m = WorkbookMaterialLabels(c.visible, QString::fromLatin1(c.caption));
        EXPECT_EQ(m.first, QString::fromLatin1(c.first)) << c.caption;
        EXPECT_EQ(m.second, QString::fromLatin1(c.second)) << c.caption;
        EXPECT_EQ(m.twoBlocks, c.visible);
        if (c.visible)
            EXPECT_EQ(m.captionAfter, QString::fromLatin1(c.after)) << c.caption;
    }
}

TEST_F(XlsxWorkbook, PlanOfSimpleTable)
{
    const WorkbookPlan plan = PlanWorkbook(SimpleInput(), texts);
    // Four header lines (source line, two project lines, empty line), then the block.
    EXPECT_EQ(Text(plan.cell(1, 1)), QStringLiteral("Speicher FE (Serie 1)"));
    EXPECT_EQ(Text(plan.cell(3, 1)), QStringLiteral("#  Projekt  Halle 3"));
    EXPECT_EQ(plan.cell(4, 1), nullptr);
    // Statistics rows: title 5, count 6, minimum 7, maximum 8, mean 9, standard deviation 10,
    // 80/20 11. With no limits, the grid header is three rows below, on 14, and data starts on 15.
    EXPECT_EQ(plan.statisticsRow, 5);
    EXPECT_EQ(Text(plan.cell(5, 1)), QStringLiteral("Statistik: M1 Serie 1 abs"));
    EXPECT_EQ(Number(plan.cell(6, 2)), 3.0);
    // The count keeps its integer format whatever the decimals are; DecimalsReadBack checks this
    // for 0 to 3.
    EXPECT_EQ(plan.cell(6, 2)->numberFormat, QStringLiteral("###0_______)"));
    EXPECT_EQ(Number(plan.cell(7, 2)), 10.0);
    EXPECT_EQ(Number(plan.cell(8, 2)), 14.0); // maximum rounded to 1 decimal, half-even
    EXPECT_EQ(plan.meanRow, 9);
    EXPECT_EQ(Text(plan.cell(10, 1)), QStringLiteral("Std.Abw."));
    EXPECT_EQ(Text(plan.cell(11, 1)), QStringLiteral("Regel 80/20 ok:"));
    EXPECT_EQ(Text(plan.cell(11, 2)), QStringLiteral("Ja"));
    // Decimals "1": no formats in the block, the value column gets one.
    EXPECT_TRUE(plan.cell(7, 2)->numberFormat.isEmpty());
    EXPECT_EQ(plan.firstDataRow, 15);
    EXPECT_EQ(Text(plan.cell(14, 5)), QStringLiteral("Material"));
    EXPECT_EQ(Text(plan.cell(15, 1)), QStringLiteral(" 12.03.2024 10:15:01"));
    EXPECT_EQ(Number(plan.cell(16, 3)), 12.0);
    EXPECT_EQ(plan.cell(16, 3)->numberFormat, QStringLiteral("###,##0.0_)"));
    EXPECT_EQ(Text(plan.cell(15, 5)), QStringLiteral("F"));
    // With no limits or target, the chart has only the readings line and the mean line.
    ASSERT_EQ(plan.series.size(), 2u); // readings and mean
    EXPECT_EQ(plan.series[1].name, QStringLiteral("Mittel"));
}

TEST_F(XlsxWorkbook, PlanEdgeCases)
{
    WorkbookInput in = SimpleInput();
    in.reportText = QStringLiteral("no line end");
    in.statistics = {Stats(2, 10.0, 12.0, 11.0, 1.4)};
    in.rows = {Row(12345, 10.0, "\u00b5m"), Row(2, 12.0, "a very long unit text"), Row(0, 0.0, "\u00b5m"),
               Row(4, 20.0, "\u00b5m")};
    in.targetValue = 11.5;
    in.statistics.front().mean = std::nan(""); // never a cell a spreadsheet cannot hold
    const WorkbookPlan plan = PlanWorkbook(in, texts);
    // Without a CR LF, the report text yields no header rows, so the block starts at row 1.
    EXPECT_EQ(plan.statisticsRow, 1); // no header lines without a CR LF
    EXPECT_EQ(Text(plan.cell(5, 1)), QStringLiteral("Mittel"));
    const PlannedCell* mean = plan.cell(5, 2);
    // A NaN mean may be either absent or an empty variant (index 0), but never a number cell.
    EXPECT_TRUE(mean == nullptr || mean->value.index() == 0); // NaN mean left empty
    // With only two readings there is no standard deviation row, so the 80/20 row moves up to 6
    // and the target to 7.
    EXPECT_EQ(Text(plan.cell(6, 1)), QStringLiteral("Regel 80/20 ok:")); // no std. dev. row for 2 readings
    EXPECT_EQ(Text(plan.cell(7, 1)), QStringLiteral("Sollwert    "));
    // Zero means no minimum-limit row was planned, since in.minLimit is never set here.
    EXPECT_EQ(plan.minLimitRow, 0);
    // Row(0, ...) has number 0 and ends the table, so row 4 after it is never written.
    EXPECT_EQ(plan.dataCount, 2); // the empty row ends the table
    EXPECT_EQ(Number(plan.cell(plan.firstDataRow, 2)), 12345.0);
    // The unit is cut to its first 10 characters.
    EXPECT_EQ(Text(plan.cell(plan.firstDataRow + 1, 4)), QStringLiteral("a very lon"));
    ASSERT_EQ(plan.series.size(), 3u); // readings, mean, target
    // The target line is the only series drawn as a double line.
    EXPECT_TRUE(plan.series[2].doubleLine);

    // No more than 5000 rows are written.
    WorkbookInput big = SimpleInput();
    big.rows.clear();
    // Row numbers equal i, so the 5000th written row carries number 5000, and rows 5001 to 5003
    // are dropped.
    for (int i = 1; i <= 5003; ++i)
        big.rows.push_back(Row(i, 10.0 + i % 5, "\u00b5m"));
    const WorkbookPlan bigPlan = PlanWorkbook(big, texts);
    EXPECT_EQ(bigPlan.dataCount, 5000);
    EXPECT_EQ(Number(bigPlan.cell(bigPlan.firstDataRow + 4999, 2)), 5000.0);
    EXPECT_EQ(bigPlan.cell(bigPlan.firstDataRow + 5000, 2), nullptr);
    EXPECT_EQ(bigPlan.series.front().lastRow, bigPlan.firstDataRow + 4999);

    // Decimals "0" and "3" on the block and the value column.
    struct Case { int dec; const char* block; const char* column; };
    // Row 3 holds the minimum here. Decimals 0 and 1 put no format on the block; the value column
    // gets a format from 1 decimal upward.
    const Case cases[] = {{0, "", ""}, {1, "", "###,##0.0_)"}, {2, "###,##0.00_)", "###,##0.00_)"},
                          {3, "###,##0.000_)", "###,##0.000_)"}};
    for (const Case& c : cases) {
        in.decimals = c.dec;
        const WorkbookPlan p = PlanWorkbook(in, texts);
        const PlannedCell* mn = p.cell(3, 2);
        ASSERT_NE(mn, nullptr);
        EXPECT_EQ(mn->numberFormat, QString::fromLatin1(c.block)) << c.dec;
        EXPECT_EQ(p.cell(p.firstDataRow, 3)->numberFormat, QString::fromLatin1(c.column)) << c.dec;
    }
}

TEST_F(XlsxWorkbook, SimpleTableReadsBack)
{
    const QJsonObject dump = WriteAndRead(SimpleInput());
    // The chart goes on its own chart sheet named "Chart", after the data sheet.
    EXPECT_EQ(dump.value("sheets").toArray(), QJsonArray({"Messwerte", "Chart"}));
    const QJsonObject ws = Sheet(dump, "Messwerte");
    EXPECT_EQ(Cell(ws, "A1").value("v").toString(), QStringLiteral("Speicher FE (Serie 1)"));
    EXPECT_EQ(Cell(ws, "A1").value("font").toString(), QStringLiteral("Lucida Console"));
    EXPECT_EQ(Cell(ws, "A1").value("size").toDouble(), 10.0);
    EXPECT_TRUE(Cell(ws, "A1").value("bold").toBool());
    EXPECT_EQ(Cell(ws, "A5").value("v").toString(), QStringLiteral("Statistik: M1 Serie 1 abs"));
    EXPECT_EQ(Cell(ws, "B6").value("v").toDouble(), 3.0);
    EXPECT_EQ(Cell(ws, "B6").value("fmt").toString(), QStringLiteral("###0_______)"));
    EXPECT_EQ(Cell(ws, "C7").value("v").toString(), QStringLiteral("\u00b5m"));
    EXPECT_EQ(Cell(ws, "B15").value("v").toDouble(), 1.0);
    EXPECT_EQ(Cell(ws, "C16").value("v").toDouble(), 12.0);
    EXPECT_EQ(Cell(ws, "C16").value("fmt").toString(), QStringLiteral("###,##0.0_)"));
    EXPECT_EQ(Cell(ws, "E14").value("v").toString(), QStringLiteral("Material"));
    const QJsonObject widths = ws.value("widths").toObject();
    // The file stores the width the spreadsheet shows plus its cell padding
    // (0.71 characters for the default font): 50 is stored as 50.71.
    EXPECT_NEAR(widths.value("A").toDouble(), 50.71, 0.01);
    EXPECT_NEAR(widths.value("C").toDouble(), 17.71, 0.01);
    EXPECT_NEAR(widths.value("D").toDouble(), 15.71, 0.01);
    // The mean line is a helper column of formulas on the mean cell.
    EXPECT_EQ(Cell(ws, "G15").value("v").toString(), QStringLiteral("=$B$9"));
    EXPECT_EQ(Cell(ws, "G17").value("cached").toDouble(), 12.0);
    EXPECT_EQ(ws.value("hidden").toArray(), QJsonArray({"G"}));

    const QJsonArray charts =
        dump.value("chartsheets").toObject().value("Chart").toObject().value("charts").toArray();
    ASSERT_EQ(charts.size(), 1);
    const QJsonObject chart = charts.at(0).toObject();
    EXPECT_EQ(chart.value("type").toString(), QStringLiteral("scatterChart"));
    EXPECT_EQ(chart.value("title").toString(), QStringLiteral("M1 Serie 1"));
    EXPECT_EQ(chart.value("x_title").toString(), QStringLiteral("Anzahl"));
    EXPECT_EQ(chart.value("y_title").toString(), QStringLiteral("Messwerte"));
    EXPECT_EQ(chart.value("legend").toString(), QStringLiteral("b"));
    const QJsonObject raw = dump.value("raw_charts").toArray().at(0).toObject();
    EXPECT_EQ(raw.value("plot_fill").toString(), QStringLiteral("F0F0F0"));
    EXPECT_EQ(raw.value("plot_visible_only").toString(), QStringLiteral("0"));
    EXPECT_TRUE(raw.value("area_no_fill").toBool());
    const QJsonArray series = chart.value("series").toArray();
    ASSERT_EQ(series.size(), 2);
    // The x values are the row numbers in column B and the y values the readings in C, for data
    // rows 15 to 17.
    EXPECT_EQ(series.at(0).toObject().value("x").toString(), QStringLiteral("Messwerte!$B$15:$B$17"));
    EXPECT_EQ(series.at(0).toObject().value("y").toString(), QStringLiteral("Messwerte!$C$15:$C$17"));
    EXPECT_EQ(series.at(0).toObject().value("colour").toString(), QStringLiteral("000000"));
    EXPECT_EQ(series.at(0).toObject().value("marker").toString(), QStringLiteral("none"));
    EXPECT_EQ(series.at(1).toObject().value("name").toString(), QStringLiteral("Mittel"));
    EXPECT_EQ(series.at(1).toObject().value("y").toString(), QStringLiteral("Messwerte!$G$15:$G$17"));
    EXPECT_EQ(series.at(1).toObject().value("colour").toString(), QStringLiteral("0000CD"));
    EXPECT_EQ(series.at(1).toObject().value("dash").toString(), QStringLiteral("sysDot"));
}

TEST_F(XlsxWorkbook, LimitsAndTargetInEnglish)
{
    texts.setLanguage(1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    WorkbookInput in = SimpleInput();
    in.decimals = 2;
    // Dropping type codes removes the Material header below, and the limits and target add rows 12
    // to 14.
    in.noTypeCodes = true;
    in.minLimit = 9.5;
    in.maxLimit = 15.125;
    in.targetValue = 12.0;
    const QJsonObject dump = WriteAndRead(in);
    EXPECT_EQ(dump.value("sheets").toArray(), QJsonArray({"Data", "Chart"}));
    const QJsonObject ws = Sheet(dump, "Data");
    EXPECT_EQ(Cell(ws, "A5").value("v").toString(), QStringLiteral("Statistics: M1 Serie 1 abs"));
    EXPECT_EQ(Cell(ws, "A12").value("v").toString(), QStringLiteral("Min Limit"));
    EXPECT_EQ(Cell(ws, "B12").value("v").toDouble(), 9.5);
    EXPECT_EQ(Cell(ws, "A13").value("v").toString(), QStringLiteral("Max Limit"));
    // 15.125 is exact in binary, so half-even rounding to 2 decimals gives 15.12, not 15.13.
    EXPECT_EQ(Cell(ws, "B13").value("v").toDouble(), 15.12); // 2 decimals, half-even
    EXPECT_EQ(Cell(ws, "A14").value("v").toString(), QStringLiteral("Target value"));
    EXPECT_EQ(Cell(ws, "C14").value("v").toString(), QStringLiteral("\u00b5m"));
    // With two decimals, every figure in the block gets the two-decimal format: minimum through
    // standard deviation, the limits and the target.
    for (const char* a : {"B7", "B8", "B9", "B10", "B12", "B13", "B14"})
        EXPECT_EQ(Cell(ws, a).value("fmt").toString(), QStringLiteral("###,##0.00_)")) << a;
    EXPECT_TRUE(Cell(ws, "E17").isEmpty()); // no "Material" header without type codes
    EXPECT_EQ(Cell(ws, "C18").value("fmt").toString(), QStringLiteral("###,##0.00_)"));

    const QJsonObject chart = dump.value("chartsheets").toObject().value("Chart").toObject().value("charts")
                                  .toArray().at(0).toObject();
    EXPECT_EQ(chart.value("x_title").toString(), QStringLiteral("Count"));
    const QJsonArray series = chart.value("series").toArray();
    ASSERT_EQ(series.size(), 5);
    struct Expect { const char* name; const char* colour; const char* dash; const char* ref; };
    // The series order is readings, average, maximum, minimum, target. Each line is a hidden
    // helper column (G to J) whose row-18 cell refers to its statistics cell.
    const Expect expect[] = {{"Average", "0000CD", "sysDot", "=$B$9"},
                             {"Maximum", "00B050", "dash", "=$B$13"},
                             {"Minimum", "00B050", "dash", "=$B$12"},
                             {"Target value", "EE2C2C", "solid", "=$B$14"}};
    const char* cols[] = {"G", "H", "I", "J"};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject s = series.at(i + 1).toObject();
        EXPECT_EQ(s.value("name").toString(), QString::fromLatin1(expect[i].name));
        EXPECT_EQ(s.value("colour").toString(), QString::fromLatin1(expect[i].colour));
        EXPECT_EQ(s.value("dash").toString(), QString::fromLatin1(expect[i].dash));
        EXPECT_EQ(s.value("marker").toString(), QStringLiteral("none"));
        EXPECT_EQ(s.value("x").toString(), QStringLiteral("Data!$B$18:$B$20"));
        const QString helper = QString::fromLatin1(cols[i]) + QStringLiteral("18");
        EXPECT_EQ(Cell(ws, helper.toLatin1().constData()).value("v").toString(), QString::fromLatin1(expect[i].ref));
    }
    // Series 4 is the target, drawn as a double line.
    EXPECT_EQ(series.at(4).toObject().value("compound").toString(), QStringLiteral("dbl"));
    // Cached points of the lines hold the values, for viewers that do not recalculate.
    EXPECT_EQ(series.at(2).toObject().value("y_cache").toArray(), QJsonArray({15.12, 15.12, 15.12}));
    EXPECT_EQ(series.at(0).toObject().value("y_cache").toArray(), QJsonArray({10.0, 12.0, 14.0}));
    EXPECT_EQ(Cell(ws, "H19").value("cached").toDouble(), 15.12);
}

TEST_F(XlsxWorkbook, MixedUnitsHaveNoChart)
{
    WorkbookInput in = SimpleInput();
    in.decimals = 2;
    in.statistics.front().unitsDiffer = true;
    // WorkbookWithChart(true, true) is false, so only the data sheet is written.
    in.withChart = WorkbookWithChart(true, true);
    in.rows[1].Unit = QStringLiteral("mils");
    const QJsonObject dump = WriteAndRead(in);
    EXPECT_EQ(dump.value("sheets").toArray(), QJsonArray({"Messwerte"}));
    const QJsonObject ws = Sheet(dump, "Messwerte");
    // Differing units replace the figures with a three-line message, leaving column B empty.
    EXPECT_EQ(Cell(ws, "A6").value("v").toString(), QStringLiteral(" Statistik nicht m\u00f6glich,"));
    EXPECT_EQ(Cell(ws, "A7").value("v").toString(), QStringLiteral(" da verschiedene"));
    EXPECT_EQ(Cell(ws, "A8").value("v").toString(), QStringLiteral(" Messeinheiten "));
    EXPECT_TRUE(Cell(ws, "B6").isEmpty()); // no formats in a block without statistics
    EXPECT_TRUE(Cell(ws, "B7").isEmpty());
    EXPECT_EQ(Cell(ws, "A13").value("v").toString(), QStringLiteral("Datum/Uhrzeit")); // rows 1,1,3 then 2
    EXPECT_EQ(Cell(ws, "D15").value("v").toString(), QStringLiteral("mils"));
    // With no chart, no helper columns are hidden.
    EXPECT_TRUE(ws.value("hidden").toArray().isEmpty());
}

TEST_F(XlsxWorkbook, TwoMaterialsChartFollowsSecondBlock)
{
    WorkbookInput in = SimpleInput();
    in.materialToggleVisible = true;
    in.materialToggleCaption = QStringLiteral("FE");
    in.statistics = {Stats(3, 10.0, 14.0, 12.0, 2.0), Stats(2, 50.0, 60.0, 55.0, 7.1)};
    in.minLimit = 5.0;
    in.maxLimit = 70.0;
    const WorkbookPlan plan = PlanWorkbook(in, texts);
    // For caption "FE", the blocks are labelled "NFE" then "FE", and "NFE" is left as the caption
    // afterwards.
    EXPECT_EQ(plan.materialCaptionAfter, QStringLiteral("NFE"));
    const QJsonObject dump = WriteAndRead(in);
    const QJsonObject ws = Sheet(dump, "Messwerte");
    EXPECT_EQ(Cell(ws, "A5").value("v").toString(), QStringLiteral("NFE Statistik: M1 Serie 1 abs"));
    // First block: title, count, min, max, mean, sd, 80/20, min limit, max limit = rows 5..13.
    EXPECT_EQ(Cell(ws, "A14").value("v").toString(), QStringLiteral("FE Statistik:abs"));
    EXPECT_EQ(Cell(ws, "B15").value("v").toDouble(), 2.0);
    EXPECT_EQ(Cell(ws, "B18").value("v").toDouble(), 55.0); // mean of the second block
    EXPECT_EQ(Cell(ws, "A19").value("v").toString(), QStringLiteral("Regel 80/20 ok:"));
    const int first = plan.firstDataRow;
    const QString mean = QStringLiteral("G") + QString::number(first);
    // The mean line refers to B18, the second block's mean, not the first block's mean in B9.
    EXPECT_EQ(Cell(ws, mean.toLatin1().constData()).value("v").toString(), QStringLiteral("=$B$18"));
    const QString maxLine = QStringLiteral("H") + QString::number(first);
    EXPECT_EQ(Cell(ws, maxLine.toLatin1().constData()).value("v").toString(),
              QStringLiteral("=$B$") + QString::number(plan.maxLimitRow));
    // The limit rows come after the second block, whose 80/20 row is 19.
    EXPECT_GT(plan.maxLimitRow, 19);
    // Readings, mean, maximum and minimum make four series; no target is set.
    EXPECT_EQ(dump.value("chartsheets").toObject().value("Chart").toObject().value("charts").toArray().at(0)
                  .toObject().value("series").toArray().size(), 4);
}

TEST_F(XlsxWorkbook, TraceMemoryWritesTimeColumn)
{
    WorkbookInput in = SimpleInput();
    in.reportText = QStringLiteral("Speicher FE (Puls)\r\nTriggert1 Puls\r\n");
    in.memoryEntryText = QStringLiteral("t1 Puls");
    in.memoryTitle = QStringLiteral("Puls");
    in.decimals = 2;
    in.rows.clear();
    WorkbookTrace trace;
    // Five values for four points: the first data row shows values[1], 1.234 rounded to 1.23, and
    // rows 14 to 17 hold points 1 to 4.
    trace.pointCount = 4;
    trace.samplingInterval = 500.0;
    trace.values = {0.0, 1.234, 2.5, 3.125, 2.0};
    trace.unit = QStringLiteral("mT");
    trace.pulseTime = 1.25;
    trace.minimum = 1.234;
    trace.maximum = 3.125;
    in.trace = trace;
    in.targetValue = 2.0;
    const QJsonObject dump = WriteAndRead(in);
    const QJsonObject ws = Sheet(dump, "Messwerte");
    // Two report lines give the block title on row 3, so the point count is on B4, the minimum on
    // 5 and the maximum on 6.
    EXPECT_EQ(Cell(ws, "B4").value("v").toDouble(), 4.0);       // point count
    EXPECT_EQ(Cell(ws, "B6").value("v").toDouble(), 3.12);      // maximum, 2 decimals half-even
    EXPECT_EQ(Cell(ws, "A7").value("v").toString(), QStringLiteral("Impulszeit"));
    EXPECT_EQ(Cell(ws, "C7").value("v").toString(), QStringLiteral("ms"));
    EXPECT_EQ(Cell(ws, "A9").value("v").toString(), QStringLiteral("Regel 80/20 ok:")); // pulse advances by 2
    EXPECT_EQ(Cell(ws, "A10").value("v").toString(), QStringLiteral("Sollwert    "));
    // Point 1 at interval 500 reads 0.5, and point 4 reads 2.0 on row 17.
    EXPECT_EQ(Cell(ws, "B14").value("v").toDouble(), 0.5);      // time of point 1 in ms
    EXPECT_EQ(Cell(ws, "C14").value("v").toDouble(), 1.23);
    EXPECT_EQ(Cell(ws, "D14").value("v").toString(), QStringLiteral("mT"));
    EXPECT_EQ(Cell(ws, "B17").value("v").toDouble(), 2.0);
    const QJsonObject chart = dump.value("chartsheets").toObject().value("Chart").toObject().value("charts")
                                  .toArray().at(0).toObject();
    EXPECT_EQ(chart.value("title").toString(), QStringLiteral("Chart Trigger t1 Puls (Puls)"));
    EXPECT_EQ(chart.value("x_title").toString(), QStringLiteral("Dauer in ms"));
    const QJsonArray series = chart.value("series").toArray();
    // A trace chart gets no mean line, only the readings and the target.
    ASSERT_EQ(series.size(), 2); // readings and target, no mean line
    EXPECT_EQ(series.at(1).toObject().value("name").toString(), QStringLiteral("Sollwert    "));
    EXPECT_EQ(series.at(1).toObject().value("x").toString(), QStringLiteral("Messwerte!$B$14:$B$17"));
}

TEST_F(XlsxWorkbook, DecimalsReadBack)
{
    struct Case { int dec; const char* column; double value; };
    const Case cases[] = {{0, "General", 12.0}, {1, "###,##0.0_)", 12.0}, {2, "###,##0.00_)", 12.0},
                          {3, "###,##0.000_)", 12.0}};
    for (const Case& c : cases) {
        WorkbookInput in = SimpleInput();
        in.decimals = c.dec;
        in.withChart = false;
        const QJsonObject dump = WriteAndRead(in);
        // Leaving withChart false drops the chart sheet.
        EXPECT_EQ(dump.value("sheets").toArray(), QJsonArray({"Messwerte"})) << c.dec;
        const QJsonObject ws = Sheet(dump, "Messwerte");
        // With decimals 0, no format is written and the reader reports the default "General".
        EXPECT_EQ(Cell(ws, "C16").value("fmt").toString(), QString::fromLatin1(c.column)) << c.dec;
        EXPECT_EQ(Cell(ws, "C16").value("v").toDouble(), c.value) << c.dec;
        EXPECT_EQ(Cell(ws, "B6").value("fmt").toString(), QStringLiteral("###0_______)")) << c.dec;
    }
}

TEST_F(XlsxWorkbook, FailureNamesTheFaultAndKeepsOldFile)
{
    // The target folder does not exist, so the export fails with a message; the log line repeats
    // it after "Open Excel:".
    const ExportResult bad = ExportWorkbook(SimpleInput(), texts, dir.path() + QStringLiteral("/missing/book.xlsx"));
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.isEmpty());
    EXPECT_EQ(bad.logLine, QStringLiteral("Open Excel:") + bad.error);

    // An existing file survives a failed write untouched, and no scratch file is left.
    const QString path = dir.path() + QStringLiteral("/keep.xlsx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // The writer receives a scratch path; any non-empty string it returns is treated as the error.
    const QString error = WriteFileAtomically(path, [](const QString& scratch) {
        QFile part(scratch);
        if (part.open(QIODevice::WriteOnly))
            part.write("half");
        return QStringLiteral("disk full");
    });
    EXPECT_EQ(error, QStringLiteral("disk full"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    f.close();
    // Only keep.xlsx remains in the folder, so the half-written scratch file was removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The temporary route lands under the measurement folder.
    const ExportResult temp = ExportWorkbook(SimpleInput(), texts);
    ASSERT_TRUE(temp.ok) << temp.error.toStdString();
    EXPECT_TRUE(temp.path.startsWith(env.dataHome() + QStringLiteral("/Oxel Connect/")));
    EXPECT_TRUE(temp.path.endsWith(QStringLiteral(".xlsx")));
    EXPECT_GT(QFileInfo(temp.path).size(), 1000);
}

// The program runs with the user's C locale (the application object sets it
// from the environment); a German LC_NUMERIC must not put "12,04" into the
// file's number cells, which no spreadsheet reads as a number.
TEST_F(XlsxWorkbook, NumbersStayNumbersUnderAGermanCLocale)
{
    // The current setting is saved and restored, and the test is skipped when neither German
    // locale name is available.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale installed";
    char probe[16];
    // The probe shows whether printf now writes a decimal comma.
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    WorkbookInput in = SimpleInput();
    in.rows[1].Value = 12.5;
    const QJsonObject dump = WriteAndRead(in);
    // Restored before the asserts, because a failing ASSERT returns early and would otherwise
    // leave the German locale active for later tests.
    std::setlocale(LC_NUMERIC, before.c_str());
    ASSERT_STREQ(probe, "1,50") << "the German locale did not take effect";
    const QJsonObject ws = Sheet(dump, "Messwerte");
    EXPECT_EQ(Cell(ws, "C16").value("v").toDouble(), 12.5);
    EXPECT_EQ(Cell(ws, "B6").value("v").toDouble(), 3.0);
}
