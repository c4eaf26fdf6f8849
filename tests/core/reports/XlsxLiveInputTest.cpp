// The workbook's inputs gathered from the live objects: report header with
// its source line, profile flags, rows up to the first empty one, and the
// second material block with the toggle left switched.
#include "reports/XlsxLiveInput.h"

#include "app/Texts.h"
#include "model/Decode.h"
#include "table/SourceCaptions.h"
#include "table/Statistics.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace oxel;

namespace {

// Fixture that owns every object WorkbookLiveInputs is built from. Members are initialised in
// declaration order, so stats is constructed last and receives limits, id and texts that already
// exist.
struct Live {
    Live()
    {
        id.family = DeviceFamily::ThicknessGauge;
        id.model = DeviceModel::ThicknessA;
        // With this profile, flag 4 is '2' and flag 7 is '2'. The first test therefore expects two
        // decimals and a type-code column.
        id.profile = QStringLiteral("4LE2+-2");
        id.currentUnit = QStringLiteral("mT");
        // The report header begins with this caption: the first test expects "Speicher Serie 1 (4)
        // (Serie 1)".
        captions.OptFECaption = QStringLiteral("Serie 1 (4)");
        captions.OptOnlineCaption = QStringLiteral("Online (0)");
    }
    // Stores one reading in the row that store.row(0, number) returns and feeds the same value to
    // stats. This keeps the rows and the live statistics in agreement, which the tests rely on
    // when they compare the workbook's figures against stats.
    void add(int number, double value, const char* type)
    {
        MeasurementRow& r = store.row(0, number);
        r.Number = number;
        r.Value = value;
        r.Unit = QStringLiteral("\u00b5m");
        r.TypeCode = QString::fromLatin1(type);
        stats.UpdateStatistics(value, r.Unit, r.TypeCode);
    }
    WorkbookLiveInputs inputs()
    {
        // Built from the members as they are when called, so tests set limits, rows and the
        // profile first. The trailing nullptr leaves the trace header unset; the trace test
        // supplies one afterwards.
        return WorkbookLiveInputs{store, stats, id, texts, limits, project, captions, true,
                                  QStringLiteral("M1 Serie 1"), QStringLiteral("Serie 1"),
                                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
                                  nullptr};
    }

    Texts texts;
    DeviceIdentity id;
    Limits limits;
    ProjectData project;
    SourceCaptions captions;
    MeasurementStore store;
    Statistics stats{limits, id, texts};
};

} // namespace

TEST(XlsxLiveInput, GathersReportRowsAndFlags)
{
    Live live;
    // Limits are set before inputs() is called. The workbook must carry MinLimit 5.0 and
    // TargetValue 12.0 unchanged.
    live.limits.MinLimit = 5.0;
    live.limits.TargetValue = 12.0;
    // Readings 10, 12 and 14 give count 3 and mean (10+12+14)/3 = 12, which the expectations below
    // check.
    live.add(1, 10.0, "");
    live.add(2, 12.0, "");
    live.add(3, 14.0, "");
    WorkbookLiveInputs in = live.inputs();
    const WorkbookInput w = WorkbookInputFromLive(in, true);
    // The header line is "Speicher", the source caption, then the memory title in parentheses,
    // ended by CR LF.
    EXPECT_TRUE(w.reportText.startsWith(QStringLiteral("Speicher Serie 1 (4) (Serie 1)\r\n")));
    EXPECT_EQ(w.decimals, 2);
    EXPECT_FALSE(w.noTypeCodes);
    EXPECT_EQ(w.rows.size(), 3u);
    ASSERT_EQ(w.statistics.size(), 1u);
    EXPECT_EQ(w.statistics[0].count, 3);
    EXPECT_DOUBLE_EQ(w.statistics[0].mean, 12.0);
    EXPECT_EQ(w.minLimit, 5.0);
    EXPECT_EQ(w.targetValue, 12.0);
    // The chart title is the first line of the live statistics text.
    EXPECT_EQ(w.chartTitle, live.stats.Lines().value(0));
    EXPECT_TRUE(w.withChart);
    // No trace is expected, because inputs() passes no trace header.
    EXPECT_FALSE(w.trace.has_value());
}

TEST(XlsxLiveInput, SecondMaterialIsRecountedAndToggleStaysSwitched)
{
    Live live;
    // Mixing FE and NFE type codes is what makes the material toggle visible. FE gives a mean of
    // 11 and NFE a mean of 55, so the two blocks must differ.
    live.add(1, 10.0, "FE");
    live.add(2, 50.0, "NFE");
    live.add(3, 12.0, "FE");
    live.add(4, 60.0, "NFE");
    ASSERT_TRUE(live.stats.MaterialButtonVisible);
    // Taken before the export, which switches the selection to count the second material.
    const QString before = live.stats.MaterialSelection;
    // Snapshot of the statistics for the material selected before the export; the first block must
    // equal it.
    const WorkbookStatistics first = WorkbookStatisticsFrom(live.stats);

    WorkbookLiveInputs in = live.inputs();
    const WorkbookInput w = WorkbookInputFromLive(in, false);
    ASSERT_EQ(w.statistics.size(), 2u);
    // The workbook keeps the caption from before the switch, while the live selection is left
    // switched afterwards.
    EXPECT_EQ(w.materialToggleCaption, before);
    EXPECT_NE(live.stats.MaterialSelection, before);
    EXPECT_EQ(w.statistics[0].count, first.count);
    EXPECT_DOUBLE_EQ(w.statistics[0].mean, first.mean);
    // The second block must match the live statistics after the switch, that is, the other
    // material.
    EXPECT_EQ(w.statistics[1].count, live.stats.StatCount);
    EXPECT_DOUBLE_EQ(w.statistics[1].mean, live.stats.StatMeanAbs);
    EXPECT_NE(w.statistics[1].mean, w.statistics[0].mean);
}

TEST(XlsxLiveInput, TraceMemoryTakesHeaderAndSamples)
{
    Live live;
    // There are four stored samples, but the expected point count is 3.
    live.store.TraceValues = {0.0, 1.0, 2.0, 3.0};
    MemoryHeader header;
    header.sampleCount = 10; // more than stored: bounded by the samples
    header.sampleIntervalMs = 250;
    header.pulseTimeMs = 0.75;
    header.traceMin = 1.0;
    header.traceMax = 3.0;
    WorkbookLiveInputs in = live.inputs();
    // An entry starting with a lowercase 't', the form IsTraceMemoryEntry accepts.
    in.memoryEntryText = QStringLiteral("t1 Puls");
    // Supplying a header is what makes w.trace present, unlike the first test.
    in.traceHeader = &header;
    const WorkbookInput w = WorkbookInputFromLive(in, true);
    ASSERT_TRUE(w.trace.has_value());
    EXPECT_EQ(w.trace->pointCount, 3);
    // The trace unit comes from the identity's currentUnit, not from any row's unit.
    EXPECT_EQ(w.trace->unit, QStringLiteral("mT"));
    EXPECT_EQ(w.trace->samplingInterval, 250.0);
    EXPECT_EQ(w.trace->pulseTime, 0.75);
}

// Decimals and the type-code column come from the identity's typed flags:
// flag 7 a digit or 0, flag 4 "0" alone means no type codes.
TEST(XlsxLiveInput, ProfileFlagsAsTypedValues)
{
    // Flag 7 sets the decimals: "5LE0--3" gives 3. Flag 4 equal to "0" removes the type-code
    // column.
    struct Case { const char* profile; int decimals; bool noTypeCodes; };
    const Case cases[] = {
        {"4LE2+-2", 2, false}, {"5LE0--3", 3, true}, {"5LE2+-1", 1, false},
        {"5LE---3", 3, false},  // neither "0" nor "2": the column stays
        {"5LE2--", 0, false},   // too short: no decimals
        {"5LE2--x", 0, false},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case, so rows and statistics do not pile up across profiles.
        Live live;
        live.id.profile = QLatin1String(c.profile);
        live.add(1, 10.0, "");
        WorkbookLiveInputs in = live.inputs();
        const WorkbookInput w = WorkbookInputFromLive(in, false);
        EXPECT_EQ(w.decimals, c.decimals) << c.profile;
        EXPECT_EQ(w.noTypeCodes, c.noTypeCodes) << c.profile;
    }
}
