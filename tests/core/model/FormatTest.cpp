/*
 * Tests the number-formatting helpers: RoundTo's half-to-even rounding, the padding helpers
 * Ausrichten and AusrichtenL, GetDecimalsInt, FormatValue's choice of decimals by model, profile,
 * probe type code and unit, and FormatFixed's text. CheckCases drives FormatValue from tables and
 * checks the decimals chosen, the rounded value, and that the text is right-aligned to at least 11
 * characters. FormatValueLocale repeats the text tests under German and English, holding the
 * locale through its LocaleScope member for the whole test.
 */
#include "model/Format.h"
#include "ModelTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace oxel;
using namespace oxel::test;

TEST(RoundTo, HalfToEvenOnDecimalHalves)
{
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    const Case cases[] = {
        {2.5, 0, 2},     {3.5, 0, 4},       {0.5, 0, 0},       {-2.5, 0, -2},    {-3.5, 0, -4},
        {0.125, 2, 0.12}, {0.375, 2, 0.38}, {2.675, 2, 2.68},  {2.665, 2, 2.66}, {1.005, 2, 1.0},
        {1.015, 2, 1.02}, {2.4999, 0, 2},   {2.5001, 0, 3},    {99.96, 1, 100.0}, {3.14159, 2, 3.14},
        {1.23456, 3, 1.235}, {9.996, 2, 10.0}, {12345.6789, 0, 12346}, {0.0005, 3, 0.0}, {0.0015, 3, 0.002},
        {1e300, 2, 1e300}, {-7.25, 1, -7.2}, {7.0, -3, 7.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundTo(c.value, c.decimals), c.expected) << c.value << " at " << c.decimals;

    // -0.04 rounds to zero with a positive sign, and NaN passes through.
    EXPECT_FALSE(std::signbit(RoundTo(-0.04, 1))); // no "-0.0"
    EXPECT_TRUE(std::isnan(RoundTo(std::nan(""), 2)));
    // The decimals may also be text: "2" means 2, and text that is no number ("-") means 0.
    EXPECT_DOUBLE_EQ(RoundTo(2.345, QStringLiteral("2")), 2.34);
    EXPECT_DOUBLE_EQ(RoundTo(2.6, QStringLiteral("-")), 3.0); // not a number: 0 decimals
}

TEST(TextAlignment, AusrichtenAndAusrichtenL)
{
    // Ausrichten pads on the left to the width and keeps longer text whole unless the fourth
    // argument is true, which keeps only the first characters; AusrichtenL trims, then pads on the
    // right or cuts to the width, and width 0 gives an empty string.
    EXPECT_EQ(Ausrichten(5, "ab"), QStringLiteral("   ab"));
    EXPECT_EQ(Ausrichten(5, "ab", QLatin1Char('0')), QStringLiteral("000ab"));
    EXPECT_EQ(Ausrichten(2, "abcd"), QStringLiteral("abcd"));
    EXPECT_EQ(Ausrichten(2, "abcd", QLatin1Char(' '), true), QStringLiteral("ab"));
    EXPECT_EQ(AusrichtenL(5, "  ab "), QStringLiteral("ab   "));
    EXPECT_EQ(AusrichtenL(2, "abcd"), QStringLiteral("ab"));
    EXPECT_EQ(AusrichtenL(0, "abcd"), QString());
}

TEST(GetDecimalsInt, FractionDigitsAsNumber)
{
    // The fraction digits come back as an integer with the sign dropped; 2.9996 and 7.0004 both
    // give 0, which agrees with rounding to three decimals before the digits are taken.
    const std::pair<double, int> cases[] = {
        {2.125, 125}, {2.5, 5}, {3.0, 0}, {0.05, 5}, {-2.25, 25}, {2.9996, 0}, {10.1, 1}, {7.0004, 0},
    };
    for (const auto& [v, expected] : cases)
        EXPECT_EQ(GetDecimalsInt(v), expected) << v;
}

namespace {

struct FormatCase {
    DeviceModel model;
    // nullptr keeps the profile from Identity(model).
    const char* profile;  // nullptr: the model's own
    const char* probeTypeCode;
    const char* unit;
    double value;
    int decimals;
    double rounded;
};

void CheckCases(const std::vector<FormatCase>& cases)
{
    for (const auto& c : cases) {
        DeviceIdentity id = Identity(c.model);
        if (c.profile)
            id.profile = c.profile;
        id.probeTypeCode = c.probeTypeCode;
        const FormatResult r = FormatValue(c.value, U(c.unit), id);
        const std::string what = modelName(c.model).toStdString() + " " + c.unit + " " + std::to_string(c.value);
        EXPECT_EQ(r.decimals, c.decimals) << what;
        EXPECT_DOUBLE_EQ(r.RoundedValue, c.rounded) << what;
        // The text is padded to 11 characters, or left unpadded when the trimmed number is already
        // longer.
        EXPECT_EQ(r.FormattedValue.size(), std::max<qsizetype>(11, r.FormattedValue.trimmed().size())) << what;
    }
}

} // namespace

TEST(FormatValue, NumericStatFluxmeterFieldmeterCThickLayer)
{
    // A unit made of digits gives the decimals directly ("2", " 0 "); "Stat" gives 2, or 3 with
    // probe 112 or on FluxmeterA. When rounding raises the magnitude (99.9996 at 3 gives 100.000)
    // the rule for the larger value applies, so 2 decimals are used. -1 means no rule matched and
    // the value is left unrounded.
    CheckCases({
        {DeviceModel::ThicknessA, nullptr, "", "2", 3.14159, 2, 3.14},
        {DeviceModel::ThicknessA, nullptr, "", " 0 ", 2.5, 0, 2},
        {DeviceModel::ThicknessA, nullptr, "", "3", 2.0005, 3, 2.0},
        {DeviceModel::ThicknessA, nullptr, "", "5", 3.1415926, 5, 3.14159},
        {DeviceModel::ThicknessA, nullptr, "", "Stat", 1.23456, 2, 1.23},
        {DeviceModel::ThicknessA, nullptr, "112", "Stat", 1.23456, 3, 1.235},
        {DeviceModel::FluxmeterA, nullptr, "", "Stat", 1.23456, 3, 1.235}, // flag 7 "3"
        {DeviceModel::FluxmeterA, nullptr, "", "mT", 99.9996, 2, 100.0},   // 3 -> 100.000 -> 2
        {DeviceModel::FluxmeterA, nullptr, "", "mT", 12345.6, 0, 12346},
        {DeviceModel::FluxmeterA, nullptr, "", "µVs", 12.34567, 3, 12.346},
        {DeviceModel::FluxmeterA, nullptr, "", "mVs·cm", 999.996, 1, 1000.0},
        {DeviceModel::FluxmeterA, nullptr, "", "A·m²", 150.555, 2, 150.56},
        {DeviceModel::FluxmeterA, nullptr, "", "µm", 1.23456, -1, 1.23456}, // outside the list: no rule
        {DeviceModel::FieldmeterC, nullptr, "", "µT", 999.996, 1, 1000.0},
        {DeviceModel::FieldmeterC, nullptr, "", "µT", 12.345, 2, 12.34}, // a decimal half: to even
        {DeviceModel::FieldmeterC, nullptr, "", "mG", 123.45, 1, 123.4},
        {DeviceModel::FieldmeterC, nullptr, "", "mG", 12345.6, -1, 12345.6},
        {DeviceModel::FieldmeterC, nullptr, "", "mT", 1.23456, 3, 1.235},
        {DeviceModel::FieldmeterC, nullptr, "", "G", 1.23456, 2, 1.23},
        {DeviceModel::FieldmeterC, nullptr, "", "A/m", 1.23456, 2, 1.23},
        {DeviceModel::FieldmeterC, nullptr, "", "Oe", 1.23456, -1, 1.23456},
        {DeviceModel::ThickLayerA, nullptr, "", "mm", 12.345, 1, 12.3},
        {DeviceModel::ThickLayerA, nullptr, "", "", 12.355, 1, 12.4},
    });
}

TEST(FormatValue, GeneralChecksByUnitProfileAndProbe)
{
    // Groups A to H follow the unit families named below. For A/cm the choice is made on the value
    // before rounding: 99.96 is below 100, so 1 decimal is chosen and the result is 100.0.
    CheckCases({
        // A: mT
        {DeviceModel::FieldmeterD, nullptr, "", "mT", 9.996, 1, 10.0}, // profile "4": 2 -> 10.00 -> 1
        {DeviceModel::FieldmeterD, nullptr, "", "mT", 1234.5, 0, 1234},
        {DeviceModel::FieldmeterB, nullptr, "", "mT", 99.994, 2, 99.99},
        {DeviceModel::FieldmeterB, nullptr, "", "mT", 99.996, 1, 100.0},
        {DeviceModel::FieldmeterB, nullptr, "202", "mT", 99.9996, 2, 100.0},
        {DeviceModel::FieldmeterB, nullptr, "202", "mT", 12345.67, 1, 12345.7},
        // B: A/cm, Oe, G
        {DeviceModel::FieldmeterD, nullptr, "", "A/cm", 99.96, 1, 100.0},  // if/else on the value before rounding
        {DeviceModel::FieldmeterD, nullptr, "", "Oe", 150.5, 0, 150},
        {DeviceModel::FieldmeterB, nullptr, "", "G", 999.96, 1, 1000.0},
        {DeviceModel::FieldmeterB, nullptr, "", "A/cm", 1000.5, 0, 1000},
        {DeviceModel::FieldmeterB, nullptr, "202", "A/cm", 999.996, 1, 1000.0},
        {DeviceModel::FieldmeterB, nullptr, "202", "A/cm", 12345.5, 0, 12346},
        // C: probe 112 on ThicknessA, then E for µm on the value C rounded
        {DeviceModel::ThicknessA, nullptr, "112", "mm", 1.2345, 2, 1.23},
        {DeviceModel::ThicknessA, nullptr, "112", "inch", 1.23456, 3, 1.235},
        {DeviceModel::ThicknessA, nullptr, "112", "µm", 12.3456, 1, 12.3},
        // D: kA/m
        {DeviceModel::FieldmeterD, nullptr, "", "kA/m", 9.994, 2, 9.99},
        {DeviceModel::FieldmeterD, nullptr, "", "kA/m", 10.05, 1, 10.0},
        {DeviceModel::FieldmeterB, nullptr, "", "kA/m", 99.9996, 3, 100.0},
        {DeviceModel::FieldmeterB, nullptr, "", "kA/m", 100.005, 2, 100.0},
        {DeviceModel::FieldmeterB, nullptr, "202", "kA/m", 999.996, 1, 1000.0},
        // E: µm, ym (signed)
        {DeviceModel::ThicknessA, nullptr, "", "µm", 99.96, 1, 100.0},
        {DeviceModel::ThicknessA, nullptr, "", "µm", 100, 0, 100},
        {DeviceModel::ThicknessA, nullptr, "", "µm", -150, 1, -150},
        {DeviceModel::ThicknessB, nullptr, "", "ym", 250.5, 0, 250},
        // F: mils
        {DeviceModel::ThicknessB, nullptr, "", "mils", 9.999, 2, 10.0},
        {DeviceModel::ThicknessB, nullptr, "", "mils", 12.345, 1, 12.3},
        {DeviceModel::ThicknessA, nullptr, "", "mils", 12.347, 2, 12.35},
        {DeviceModel::ThicknessA, nullptr, "", "mils", 123.45, 1, 123.4},
        // G: µr; H: FN, Fe%
        {DeviceModel::PermeabilityA, nullptr, "", "µr", 1.23456, 3, 1.235},
        {DeviceModel::PermeabilityA, nullptr, "", "µr", 12.3456, 2, 12.35},
        {DeviceModel::FerriteB, nullptr, "", "FN", 12.34, 1, 12.3},
        {DeviceModel::FerriteB, nullptr, "", "Fe%", 9.876, 2, 9.88},
        // nothing matches
        {DeviceModel::ThicknessA, nullptr, "", "xyz", 1.23456, -1, 1.23456},
        {DeviceModel::ThickLayerA, nullptr, "", "inch", 1.23456, -1, 1.23456},
    });
}

class FormatValueLocale : public ::testing::TestWithParam<bool> {
protected:
    // The decimal separator expected for the current parameter: "," for German, "." for English.
    QString sep() const { return GetParam() ? QStringLiteral(",") : QStringLiteral("."); }
    LocaleScope locale{GetParam() ? German() : English()};
};

TEST_P(FormatValueLocale, WorkedExamplesElevenCharactersRightAligned)
{
    const DeviceIdentity thick = Identity(DeviceModel::ThicknessA);
    DeviceIdentity level4 = Identity(DeviceModel::FieldmeterD);
    struct Case {
        double value;
        const char* unit;
        const DeviceIdentity* id;
        QString text;
    };
    // A value that rounds to zero is shown without a minus sign (-0.04 gives "0.0"), and a value
    // with no rule is written with its own decimals.
    const Case cases[] = {
        {99.96, "µm", &thick, "      100" + sep() + "0"},
        {100, "µm", &thick, "        100"},
        {-150, "µm", &thick, "     -150" + sep() + "0"},
        {3.14159, "2", &thick, "       3" + sep() + "14"},
        {9.996, "mT", &level4, "       10" + sep() + "0"},
        {1234567.0, "µm", &thick, "    1234567"},
        {123456789012.0, "µm", &thick, "123456789012"}, // longer than 11: kept whole
        {-0.04, "µm", &thick, "        0" + sep() + "0"},
        {1.23456, "xyz", &thick, "    1" + sep() + "23456"}, // no rule: the unrounded value
        {12345.5, "0", &thick, "      12346"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatValue(c.value, U(c.unit), *c.id).FormattedValue, c.text) << c.value << " " << c.unit;
    // FormatFixed never inserts a thousands separator, even under German.
    EXPECT_EQ(FormatFixed(1234.5, 2), "1234" + sep() + "50"); // no group separator
}

TEST_P(FormatValueLocale, NoRuleNeverShowsAnEarlierText)
{
    const DeviceIdentity thick = Identity(DeviceModel::ThicknessA);
    // Formats a value with a rule first, so the next call shows whether any of its text carries
    // over into a value that has no rule.
    EXPECT_EQ(FormatValue(55.55, U("µm"), thick).FormattedValue.trimmed(), "55" + sep() + "6");
    const FormatResult r = FormatValue(7.125, "xyz", thick);
    EXPECT_EQ(r.FormattedValue, "      7" + sep() + "125");
    EXPECT_EQ(r.RoundedValue, 7.125);
    EXPECT_EQ(r.decimals, -1);
}

// FormatFixed writes the digits of rounded values itself; whatever it is
// given, the text is QString::number's with the locale's separator.
TEST_P(FormatValueLocale, FormatFixedWritesWhatQStringNumberWrites)
{
    struct Case {
        double value;
        int decimals;
    };
    const Case cases[] = {
        {0.0, 2}, {-0.0, 2}, {-0.001, 2}, {-0.004, 0}, {0.125, 2}, {2.675, 2}, {1.005, 2}, {0.5, 0}, {1.5, 0},
        {-2.5, 0}, {0.37, 0}, {0.63, 0}, {-99.95, 1}, {100.0, 1}, {9.99999999, 3}, {123456789012.0, 0},
        {1125899906842623.0, 0}, {1125899906842624.0, 0}, {4503599627370497.0, 0}, {1e300, 2}, {1e-300, 15},
        {0.1, 15}, {-3.14159, 15}, {3.14159, 16}, {12.34, -1}, {7.0, 1}, {-150.0, 1},
        {std::nan(""), 2}, {HUGE_VAL, 2}, {-HUGE_VAL, 0},
    };
    for (const auto& c : cases) {
        // The expected text comes from QString::number with -0 turned into 0 and negative decimals
        // raised to 0, then "." swapped for the locale's separator. The cases cover signed zero,
        // halves, large integers, extreme magnitudes, NaN and both infinities.
        QString expected = QString::number(c.value == 0.0 ? 0.0 : c.value, 'f', qMax(0, c.decimals));
        expected.replace(QLatin1Char('.'), sep());
        EXPECT_EQ(FormatFixed(c.value, c.decimals), expected) << c.value << " at " << c.decimals;
    }
    // Values as the rules round them, over the magnitudes readings take.
    for (int d = 0; d <= 4; ++d)
        for (double v = -1234.5678; v < 1234.5678; v += 0.987654321) {
            // Sweeps about 2500 values per decimal count, from 0 to 4, through RoundTo and then
            // FormatFixed; ASSERT stops at the first mismatch rather than reporting thousands.
            QString expected = QString::number(RoundTo(v, d), 'f', d);
            expected.replace(QLatin1Char('.'), sep());
            ASSERT_EQ(FormatFixed(RoundTo(v, d), d), expected) << v << " at " << d;
        }
}

// The lambda names each instantiation after its locale so test output shows German and English
// rather than indices.
INSTANTIATE_TEST_SUITE_P(CommaAndPoint, FormatValueLocale, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "German" : "English"; });
