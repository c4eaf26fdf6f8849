/*
 * Checks the statistics list, the limit checks, cell colouring, the limits caption, limit input
 * validation, the 80/20 info text and trace statistics. The fixture tests fill rows and refill the
 * model; the statistics they read are those the refill computes. The free functions are called
 * directly with their own Texts. QLocale::setDefault is process-wide, so the tests that switch to
 * German reset it to C at their end; number formats depend on it.
 */
#include "TableFixture.h"

#include "model/Decode.h"

using namespace oxel;
using oxel::test::TableContext;

namespace {

// Labels occupy 13 left-justified characters in every statistics line.
QString pad13(const QString& s) { return s.leftJustified(13); }

} // namespace

using StatisticsTest = TableContext;

// With 10, 12 and 14 the mean is 12 and the sample deviation is sqrt((4 + 0 + 4) / 2) = 2.
TEST_F(StatisticsTest, ThreeReadingsGiveMeanAndSampleDeviationGerman)
{
    captions.MemorySourceName = QStringLiteral("Serie 1");
    fill({10, 12, 14});
    refill();
    EXPECT_EQ(stats.StatCount, 3);
    EXPECT_DOUBLE_EQ(stats.StatMean, 12);
    EXPECT_DOUBLE_EQ(stats.StatStdDevAbs, 2);
    // The list is the source name, an empty line, then count, minimum, maximum, mean and
    // deviation.
    const QStringList expected = {
        QStringLiteral("Serie 1"),
        QString(),
        pad13(QStringLiteral("Anzahl")) + QStringLiteral("          3"),
        pad13(QStringLiteral("Minimum")) + QStringLiteral("       10,0") + QStringLiteral("    µm"),
        pad13(QStringLiteral("Maximum")) + QStringLiteral("       14,0") + QStringLiteral("    µm"),
        // Decimal separators line up with the minimum's; units start in one column.
        pad13(QStringLiteral("Mittel")) + QStringLiteral("       12,00") + QStringLiteral("   µm"),
        pad13(QStringLiteral("Std.Abw.")) + QStringLiteral("        2,00") + QStringLiteral("   µm"),
    };
    EXPECT_EQ(stats.Lines(), expected);
}

TEST_F(StatisticsTest, EnglishLabelsAndPointSeparator)
{
    // English labels with the US locale use the point separator, and the online table heads the
    // list with "Online".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    texts.setLanguage(1);
    store.TableIndex = MeasurementStore::OnlineTable;
    fill({10, 12, 14});
    refill();
    ASSERT_EQ(stats.Lines().size(), 7);
    EXPECT_EQ(stats.Lines()[0], QStringLiteral("Online"));
    EXPECT_EQ(stats.Lines()[2], pad13(QStringLiteral("Count")) + QStringLiteral("          3"));
    EXPECT_EQ(stats.Lines()[3], pad13(QStringLiteral("Minimum")) + QStringLiteral("       10.0    µm"));
    EXPECT_EQ(stats.Lines()[5], pad13(QStringLiteral("Average")) + QStringLiteral("       12.00   µm"));
    EXPECT_EQ(stats.Lines()[6], pad13(QStringLiteral("Std.Dev")) + QStringLiteral("        2.00   µm"));
}

// A single reading yields five lines: no mean or deviation line follows the maximum.
TEST_F(StatisticsTest, OneReadingHasNoMeanOrDeviation)
{
    fill({10});
    refill();
    ASSERT_EQ(stats.Lines().size(), 5);
    EXPECT_TRUE(stats.Lines()[4].startsWith(QStringLiteral("Maximum")));
}

// When units differ, three message lines replace the figures, and their language follows texts at
// refill time.
TEST_F(StatisticsTest, MixedUnitsShowNotPossibleLines)
{
    put(1, 1, 10, QStringLiteral("µm"));
    put(2, 2, 1.5, QStringLiteral("mils"));
    refill();
    EXPECT_TRUE(stats.UnitsDiffer);
    EXPECT_EQ(stats.Lines().mid(2), (QStringList{QStringLiteral(" Statistik nicht möglich,"),
                                                 QStringLiteral(" da verschiedene"),
                                                 QStringLiteral(" Messeinheiten ")}));
    texts.setLanguage(1);
    refill();
    EXPECT_EQ(stats.Lines().mid(2), (QStringList{QStringLiteral(" Statistics not possible"),
                                                 QStringLiteral(" cause of different"),
                                                 QStringLiteral(" measurement units")}));
}

// The fixture profile averages absolute values, so -10 and 10 give 10. With "5LE2--2" the signed
// mean is 0, while StatMeanAbs stays 10.
TEST_F(StatisticsTest, AbsoluteValuesOnlyWithPlusProfile)
{
    fill({-10, 10});
    refill();
    EXPECT_DOUBLE_EQ(stats.StatMean, 10); // flag 5 "+"
    id.profile = QStringLiteral("5LE2--2");
    refill();
    EXPECT_DOUBLE_EQ(stats.StatMean, 0);
    EXPECT_DOUBLE_EQ(stats.StatMeanAbs, 10);
}

TEST_F(StatisticsTest, Rule8020WorkedExampleGerman)
{
    limits.Rule8020Enabled = true;
    limits.TargetValue = 100;
    limits.MaxLimit = 200;
    // With the rule on and target 100, CheckLimits raises the minimum from 0 to 80 % of the
    // target, 80, and reports this once.
    const CheckLimitsResult check = CheckLimits(limits, texts);
    ASSERT_EQ(check.messages.size(), 1);
    EXPECT_EQ(check.messages[0], QStringLiteral("Min Limit  an 80/20 Regel angepasst von 0 nach 80"));
    EXPECT_DOUBLE_EQ(limits.MinLimit, 80);
    EXPECT_EQ(limits.MinLimitText, QStringLiteral("80"));

    // The band runs from 80 up to below 100, so 85 and 90 fall in it. That is 2 of 5 = 40 %, above
    // 20 %, so the result is "Nein " and the last line gives the percentage.
    fill({85, 90, 100, 110, 120});
    refill();
    EXPECT_EQ(stats.Count8020, 2);
    EXPECT_DOUBLE_EQ(stats.Percent8020, 40);
    EXPECT_TRUE(stats.Rule20Violated);
    EXPECT_EQ(stats.Rule8020Result, QStringLiteral("Nein "));
    EXPECT_EQ(stats.Lines().last(), QStringLiteral("Daten Nein  40 %"));
}

TEST_F(StatisticsTest, Rule8020BandBoundaries)
{
    limits.Rule8020Enabled = true;
    limits.TargetValue = 100;
    limits.MinLimit = 80;
    limits.MaxLimit = 200;
    struct Case {
        std::initializer_list<double> values;
        int inBand;
        bool violated20;
        QString result;
    };
    // The band includes the minimum 80 and excludes the target, so 99.9 counts and 100 does not.
    // Exactly 20 % (1 of 5) passes. A value below the minimum or above the maximum fails with none
    // in the band. The last case fails with 2 of 10 = 20 % because its mean, (8 * 100 + 2 * 90) /
    // 10 = 98, is below the target.
    const Case cases[] = {
        {{80, 100, 110, 120, 130}, 1, false, QStringLiteral("Ja")},   // exactly 20 % passes; 80 is in the band
        {{99.9, 100, 110, 120, 130}, 1, false, QStringLiteral("Ja")}, // 100 (= target) is not in the band
        {{80, 90, 110, 120, 130}, 2, true, QStringLiteral("Nein ")},
        {{79, 100, 110, 120, 130}, 0, false, QStringLiteral("Nein ")}, // below the minimum
        {{100, 100, 100, 201, 100}, 0, false, QStringLiteral("Nein ")}, // above the maximum
        {{100, 100, 90, 90, 100, 100, 100, 100, 100, 100}, 2, false, QStringLiteral("Nein ")}, // mean 98 below target
    };
    for (const Case& c : cases) {
        store.ClearTable();
        fill(c.values);
        refill();
        // The joined list is shown with any failing case.
        SCOPED_TRACE(stats.Lines().join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(stats.Count8020, c.inBand);
        EXPECT_EQ(stats.Rule20Violated, c.violated20);
        EXPECT_EQ(stats.Rule8020Result, c.result);
    }
    texts.setLanguage(1);
    store.ClearTable();
    fill({80, 100, 110, 120, 130});
    refill();
    EXPECT_EQ(stats.Lines().last(), QStringLiteral("Data Yes 20 %"));
}

// The refill and a Statistics fed row by row must produce the same list.
TEST_F(StatisticsTest, BatchFillGivesTheRowByRowList)
{
    // Mixed material, signs and a mismatch row: the list rendered once equals
    // the list after counting row by row.
    id = test::ThicknessA();
    limits.Rule8020Enabled = true;
    limits.TargetValue = 50;
    limits.MinLimit = 40;
    limits.MaxLimit = 90;
    const char* types[] = {"FE", "NFE", "FE", "NF", "DFE", "NFE", ""};
    // Example values: i = 1 gives 30 + 7 + 0.1 = 37.1, and i = 7 gets the empty type code. Row 17
    // carries the mismatch mark.
    for (int i = 1; i <= 40; ++i)
        put(i, i, 30 + (i * 7) % 50 + 0.1 * (i % 3), QStringLiteral("µm"), QString::fromLatin1(types[i % 7]),
            i == 17 ? QStringLiteral("X") : QString());
    captions.MemorySourceName = QStringLiteral("M1");
    refill();
    const QStringList batch = stats.Lines();

    Statistics single(limits, id, texts);
    single.ListHead = QStringLiteral("M1");
    for (int i = 1; i <= 40; ++i) {
        const MeasurementRow& r = store.row(i);
        // Mismatch rows are skipped here, matching how the refill leaves them out.
        if (r.MismatchMark != QLatin1String("X"))
            single.UpdateStatistics(r.Value, r.Unit, r.TypeCode);
    }
    EXPECT_EQ(batch, single.Lines());
    EXPECT_EQ(stats.StatCount, single.StatCount);
}

TEST_F(StatisticsTest, MaterialSelectionLeavesOneMaterialOut)
{
    id = test::ThicknessA();
    put(1, 1, 10, QStringLiteral("µm"), QStringLiteral("FE"));
    put(2, 2, 50, QStringLiteral("µm"), QStringLiteral("NFE"));
    put(3, 3, 12, QStringLiteral("µm"), QStringLiteral("FE"));
    put(4, 4, 52, QStringLiteral("µm"), QStringLiteral("NFE"));
    refill();
    // Mixed FE and NFE readings show the material button with FE as the selection. In this state
    // the statistics count the two NFE readings and name them in the list.
    EXPECT_TRUE(stats.MaterialButtonVisible);
    EXPECT_EQ(stats.MaterialSelection, QStringLiteral("FE"));
    EXPECT_EQ(stats.MaterialText, QStringLiteral("NFE"));

    RecountStatistics(stats, store);
    EXPECT_EQ(stats.StatCount, 2); // the two NFE readings
    EXPECT_EQ(stats.Lines()[2], QStringLiteral("Statistik: NFE"));

    // Switching to NF counts the FE readings 10 and 12, so the mean is 11.
    cmdMaterial_Click(stats, store); // FE -> NF on a file-scheme instrument
    EXPECT_EQ(stats.MaterialSelection, QStringLiteral("NF"));
    EXPECT_EQ(stats.StatCount, 2);
    EXPECT_DOUBLE_EQ(stats.StatMean, 11);
    EXPECT_EQ(stats.Lines()[2], QStringLiteral("Statistik: FE"));

    // Storage-scheme instruments switch from FE to NFE.
    id.profile = QStringLiteral("4LE2+-2");
    stats.MaterialSelection = QStringLiteral("FE");
    stats.SwitchMaterial();
    EXPECT_EQ(stats.MaterialSelection, QStringLiteral("NFE"));

    // A reset hides the button; value memories never show it.
    refill();
    // Once reset or disallowed, the button stays hidden and the recount includes all four
    // readings.
    stats.Reset_Statistic();
    EXPECT_FALSE(stats.MaterialButtonVisible);
    stats.MaterialAllowed = false;
    RecountStatistics(stats, store);
    EXPECT_FALSE(stats.MaterialButtonVisible);
    EXPECT_EQ(stats.StatCount, 4);
}

TEST(ColourCellTest, LimitColours)
{
    const QColor none;
    const QColor red(239, 162, 162), green(158, 232, 155), orange(242, 180, 123);
    struct Case {
        double min, max, target;
        bool rule;
        double value;
        QColor expected;
    };
    // With no limits, no background is set. With maximum 0, both values with minimum 5 are red.
    // Limits compare the absolute value, so -20 is green in 10 to 50 when the last argument is
    // true. With the rule on, 80 and 85 are orange and 100 green; 90 is orange with only a target.
    // No case sets a foreground.
    const Case cases[] = {
        {0, 0, 0, false, 50, none},     // no limits: background unchanged
        {5, 0, 0, false, 3, red},       // max 0: every reading above 0 is red
        {5, 0, 0, false, 10, red},
        {10, 50, 0, false, 10, green},
        {10, 50, 0, false, 50, green},
        {10, 50, 0, false, 50.1, red},
        {10, 50, 0, false, 9.9, red},
        {10, 50, 0, false, 0, red},
        {10, 50, 0, false, -20, green}, // absolute value
        {80, 200, 100, true, 85, orange},
        {80, 200, 100, true, 80, orange},
        {80, 200, 100, true, 100, green},
        {0, 0, 100, true, 90, orange},  // band colour even without limits
    };
    for (const Case& c : cases) {
        Limits l;
        l.MinLimit = c.min;
        l.MaxLimit = c.max;
        l.TargetValue = c.target;
        l.Rule8020Enabled = c.rule;
        const CellColours got = ColourCell(c.value, QString(), l, true);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(got.background.value_or(QColor()), c.expected);
        EXPECT_FALSE(got.foreground.has_value());
    }
    Limits l;
    // A mismatch mark gives the grey foreground; with the last argument false, -20 is taken as is
    // and is red.
    EXPECT_EQ(ColourCell(0, QStringLiteral("X"), l, true).foreground.value_or(QColor()), QColor(204, 204, 204));
    l.MinLimit = 10;
    l.MaxLimit = 50;
    EXPECT_EQ(ColourCell(-20, QString(), l, false).background.value_or(QColor()), red);
}

TEST(CheckLimitsTest, Messages)
{
    Texts texts;
    struct Case {
        double min, max, target;
        bool rule;
        int language;
        QStringList messages;
    };
    // The rule needs a target. A minimum below 80 % of the target is raised. A target outside
    // minimum and maximum, or a minimum above the maximum, gives a message, and both can appear,
    // target first. A maximum of 0 bounds nothing.
    const Case cases[] = {
        {0, 0, 0, true, 0, {QStringLiteral("Eingabe Sollwert bei 80/20 Regel erforderlich")}},
        {0, 0, 0, true, 1, {QStringLiteral("Please enter targe value when using 80/20 rule ")}},
        {80, 120, 100, true, 0, {}},
        {10, 120, 100, true, 1, {QStringLiteral("Min limit changed due to 80/20 rule from 10 to 80")}},
        {40, 50, 30, false, 0, {QStringLiteral("Sollwert muss zwischen Minimum und Maximum liegen!")}},
        {10, 20, 30, false, 1, {QStringLiteral("Target value should be within Minimum and Maximum!")}},
        {10, 0, 30, false, 0, {}}, // an unset maximum bounds nothing
        {50, 40, 0, false, 0, {QStringLiteral("Minimum größer als Maximum!")}},
        {50, 40, 0, false, 1, {QStringLiteral("Minimum higher than maximum!")}},
        {50, 40, 45, false, 0,
         {QStringLiteral("Sollwert muss zwischen Minimum und Maximum liegen!"), QStringLiteral("Minimum größer als Maximum!")}},
    };
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case& c : cases) {
        texts.setLanguage(c.language);
        Limits l;
        l.MinLimit = c.min;
        l.MaxLimit = c.max;
        l.TargetValue = c.target;
        l.Rule8020Enabled = c.rule;
        EXPECT_EQ(CheckLimits(l, texts).messages, c.messages) << c.min << " " << c.max << " " << c.target;
    }
    // Repeated checks on one Limits raise the minimum to 80 % of each target: 12.5 gives 10, 15
    // gives 12, and 20.5 gives 16.4, written "16,4" under the German locale.
    Limits l;
    l.Rule8020Enabled = true;
    l.TargetValue = 12.5;
    texts.setLanguage(0);
    EXPECT_EQ(CheckLimits(l, texts).messages.value(0), QStringLiteral("Min Limit  an 80/20 Regel angepasst von 0 nach 10"));
    l.TargetValue = 15;
    EXPECT_EQ(CheckLimits(l, texts).messages.value(0), QStringLiteral("Min Limit  an 80/20 Regel angepasst von 10 nach 12"));
    EXPECT_EQ(l.MinLimitText, QStringLiteral("12"));
    l.TargetValue = 20.5;
    CheckLimits(l, texts);
    EXPECT_EQ(l.MinLimitText, QStringLiteral("16,4"));
    QLocale::setDefault(QLocale::c());
}

// All zero limits show the word caption. Otherwise three lines give maximum, minimum and target
// right-aligned in 7 characters after ">", "<" and "=".
TEST(LimitsCaptionTest, ThreePatterns)
{
    Texts texts;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Limits l;
    EXPECT_EQ(LimitsButtonCaption(l, DeviceModel::ThicknessB, texts), QStringLiteral("Grenzwerte"));
    texts.setLanguage(1);
    EXPECT_EQ(LimitsButtonCaption(l, DeviceModel::ThicknessB, texts), QStringLiteral("Limits"));
    l.MinLimit = 10;
    l.MaxLimit = 50;
    l.TargetValue = 30;
    EXPECT_EQ(LimitsButtonCaption(l, DeviceModel::ThicknessB, texts), QStringLiteral(">     50\n<     10\n=     30"));
    l.MinLimit = 12.5;
    // Once one value has a fraction, all three get one decimal; PermeabilityA shows three.
    EXPECT_EQ(LimitsButtonCaption(l, DeviceModel::ThicknessB, texts), QStringLiteral(">   50,0\n<   12,5\n=   30,0"));
    EXPECT_EQ(LimitsButtonCaption(l, DeviceModel::PermeabilityA, texts), QStringLiteral("> 50,000\n< 12,500\n= 30,000"));
    Limits onlyTarget;
    onlyTarget.TargetValue = 7;
    EXPECT_EQ(LimitsButtonCaption(onlyTarget, DeviceModel::ThicknessB, texts), QStringLiteral(">      0\n<      0\n=      7"));
    QLocale::setDefault(QLocale::c());
}

TEST(LimitInputTest, FieldValidation)
{
    Texts texts;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Empty input is accepted as "0". Non-numeric input is rejected. A negative number is accepted
    // without its sign but with a message. "12,5" parses under the German locale.
    LimitInput in = ValidateLimitInput(QString(), texts);
    EXPECT_TRUE(in.accepted);
    EXPECT_EQ(in.text, QStringLiteral("0"));
    EXPECT_TRUE(in.message.isEmpty());

    in = ValidateLimitInput(QStringLiteral("abc"), texts);
    EXPECT_FALSE(in.accepted);
    EXPECT_EQ(in.message, QStringLiteral("Eingabe muss numerisch sein!"));

    in = ValidateLimitInput(QStringLiteral("-5"), texts);
    EXPECT_TRUE(in.accepted);
    EXPECT_EQ(in.message, QStringLiteral("Nur positive Werte erlaubt"));
    EXPECT_EQ(in.text, QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(in.value, 5);

    in = ValidateLimitInput(QStringLiteral("12,5"), texts);
    EXPECT_TRUE(in.accepted);
    EXPECT_DOUBLE_EQ(in.value, 12.5);

    texts.setLanguage(1);
    EXPECT_EQ(ValidateLimitInput(QStringLiteral("x"), texts).message, QStringLiteral("Numeric field required!"));
    EXPECT_EQ(ValidateLimitInput(QStringLiteral("-1"), texts).message, QStringLiteral("Only positive digits allowed"));
    QLocale::setDefault(QLocale::c());
}

TEST(Rule8020InfoTest, LinesWithEmptyLineBeforeTheLast)
{
    // Splitting on CRLF gives seven lines, the sixth of them empty.
    const QStringList de = Rule8020InfoText(0).split(QStringLiteral("\r\n"));
    ASSERT_EQ(de.size(), 7);
    EXPECT_EQ(de[0], QStringLiteral("Die 80/20 Regel nach ISO 19840 :"));
    EXPECT_TRUE(de[5].isEmpty());
    EXPECT_EQ(de[6], QStringLiteral("Kennzeichnung in Tabelle:  Wert ok = grün, Wert höher Max oder unter Min = red, Wert zwischen 80 and 100% = orange"));
    const QStringList en = Rule8020InfoText(1).split(QStringLiteral("\r\n"));
    ASSERT_EQ(en.size(), 7);
    EXPECT_EQ(en[2], QStringLiteral("2) Each value has to be minimun 80% of the Target Value, Min Limit = 80% of target Limit"));
}

TEST(TraceStatisticsTest, HeaderValuesWithTwoDecimals)
{
    Texts texts;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MemoryHeader h;
    h.seriesName = QStringLiteral("Puls");
    h.sampleCount = 120;
    h.traceMin = 1.234;
    h.traceMax = 12.5;
    h.traceMean = 5.005;
    h.traceStdDev = 0.5;
    h.pulseTimeMs = 3.25;
    // The head joins the name and series name. Labels take 14 characters and values two decimals
    // in 10, then the unit; pulse time is in ms.
    const QStringList l = TraceStatisticsLines(QStringLiteral("t1"), h, QStringLiteral("mT"), texts);
    const QStringList expected = {
        QStringLiteral("t1 (Puls)"),
        QString(),
        QStringLiteral("Anzahl        ") + QStringLiteral("       120"),
        QStringLiteral("Minimum       ") + QStringLiteral("      1,23 mT"),
        QStringLiteral("Maximum       ") + QStringLiteral("     12,50 mT"),
        QStringLiteral("Mittel        ") + QStringLiteral("      5,00 mT"),
        QStringLiteral("Std.Abw.      ") + QStringLiteral("      0,50 mT"),
        QStringLiteral("Impulszeit    ") + QStringLiteral("      3,25 ms"),
    };
    EXPECT_EQ(l, expected);
    texts.setLanguage(1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TraceStatisticsLines(QStringLiteral("t1"), h, QStringLiteral("mT"), texts)[7],
              QStringLiteral("pulse time    ") + QStringLiteral("      3.25 ms"));
    QLocale::setDefault(QLocale::c());
}
