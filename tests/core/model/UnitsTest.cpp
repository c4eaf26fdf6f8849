/*
 * Tests the unit helpers in pipeline order. NormaliseUnit maps device spellings to one spelling,
 * and BaseUnit picks the unit an identity reports in. ConvertBetween applies fixed factors or the
 * ferrite formulas. UnitConvert combines them on a DeviceIdentity, consumes fluxUnit and writes to
 * an EventLog.
 */
#include "model/Units.h"

#include "app/EventLog.h"
#include "app/TextCodec.h"
#include "ModelTestSupport.h"
#include "TempEnv.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

using namespace oxel;
using namespace oxel::test;

TEST(NormaliseUnit, EverySpellingFromInstrumentBytes)
{
    // Inputs as the instrument's bytes; they arrive through DecodeDeviceBytes.
    struct Case {
        QByteArray bytes;
        const char* expected;
    };
    // Each case passes through DecodeDeviceBytes before NormaliseUnit, so decoding and normalising
    // are tested together.
    const Case cases[] = {
        {"ur", "µr"},
        {"uT", "µT"},
        {"ym", "µm"},
        {"mu", "µm"},
        {"uVs", "µVs"},
        {"uVsm", "µVs·cm"},
        {"uVsn", "µVs/n"},
        {"\xCE\xBCm", "µm"},
        {"\xCE\xBCr", "µr"},
        {"\xCE\xBCVs", "µVs"},
        {"\xCE\xBCVs\xC2\xB7" "cm", "µVs·cm"},
        {"\xCE\xBCVs/n", "µVs/n"},
        {"\xCE\xBCWb/n", "µWb/n"},
        {"\xCE\xBCWb/cm", "µWb·cm"},
        {"\xCE\xBCWb\xC2\xB7" "cm", "µWb·cm"},
        {"mVs\xC2\xB7" "cm", "mVs·cm"},
        {"mVs cm", "mVs·cm"},
        {"mWb cm", "mWb·cm"},
        {"mWb\xC2\xB7" "cm", "mWb·cm"},
        {"uWb cm", "µWb·cm"},
        {"\xCE\xBCT", "µT"},
        {"A\xB7m2", "A·m²"},
        {"\xB5m", "µm"},     // the single byte B5 is the micro sign
        {"\xB5Vs/n", "µVs/n"},
        {"mT", "mT"},        // canonical units pass through
        {"UT", "UT"},        // case-sensitive
        {"abc", "abc"},      // unknown units pass through
        {"", ""},
        {"metric", "metric"}, // no probe kind, no thick-layer gauge
    };
    const DeviceIdentity id = Identity(DeviceModel::FieldmeterA);
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseUnit(DecodeDeviceBytes(c.bytes), id), U(c.expected)) << c.bytes.toHex().toStdString();
}

TEST(NormaliseUnit, MetricAndImperialFollowProbeAndFamily)
{
    // The probe kind "1F" on a thickness gauge selects µm and mils.
    DeviceIdentity coating = Identity(DeviceModel::ThicknessA);
    coating.probeKind = "1F";
    EXPECT_EQ(NormaliseUnit("metric", coating), U("µm"));
    EXPECT_EQ(NormaliseUnit("imperial", coating), QStringLiteral("mils"));

    DeviceIdentity layer = Identity(DeviceModel::ThickLayerA);
    layer.probeKind = "1F"; // the family rule comes later and wins
    EXPECT_EQ(NormaliseUnit("metric", layer), QStringLiteral("mm"));
    EXPECT_EQ(NormaliseUnit("imperial", layer), QStringLiteral("inch"));

    // Probe type code "112" alone, with no probe kind, switches a thickness gauge to mm and inch.
    DeviceIdentity probe112 = Identity(DeviceModel::ThicknessA);
    probe112.probeTypeCode = "112";
    EXPECT_EQ(NormaliseUnit("metric", probe112), QStringLiteral("mm"));
    EXPECT_EQ(NormaliseUnit("imperial", probe112), QStringLiteral("inch"));

    // Any other probe kind leaves "metric" as it stands.
    DeviceIdentity probe2 = Identity(DeviceModel::ThicknessA);
    probe2.probeKind = "2F";
    EXPECT_EQ(NormaliseUnit("metric", probe2), QStringLiteral("metric"));
}

TEST(BaseUnit, ByFamily)
{
    DeviceIdentity thick = Identity(DeviceModel::ThicknessA);
    EXPECT_EQ(BaseUnit(thick, false), U("µm"));
    thick.probeTypeCode = "112";
    EXPECT_EQ(BaseUnit(thick, false), QStringLiteral("mm"));
    EXPECT_EQ(BaseUnit(Identity(DeviceModel::ThickLayerA), false), QStringLiteral("mm"));
    // The second argument is the online flag; for FieldmeterC it moves the base from mT to µT.
    EXPECT_EQ(BaseUnit(Identity(DeviceModel::FieldmeterA), true), QStringLiteral("A/cm"));
    EXPECT_EQ(BaseUnit(Identity(DeviceModel::FieldmeterC), true), U("µT"));
    EXPECT_EQ(BaseUnit(Identity(DeviceModel::FieldmeterC), false), QStringLiteral("mT"));
    EXPECT_EQ(BaseUnit(Identity(DeviceModel::PermeabilityA), false), U("µr"));
    EXPECT_EQ(BaseUnit(Identity(DeviceModel::FerriteB), false), QStringLiteral("FN"));
    DeviceIdentity flux = Identity(DeviceModel::FluxmeterA);
    // A fluxmeter has no fixed base: it is empty until fluxUnit is set and then equals fluxUnit.
    EXPECT_EQ(BaseUnit(flux, false), QString());
    flux.fluxUnit = "mVs";
    EXPECT_EQ(BaseUnit(flux, false), QStringLiteral("mVs"));
    EXPECT_EQ(BaseUnit(DeviceIdentity(), false), QString());
}

TEST(ConvertBetween, FactorsAndFormulas)
{
    struct Case {
        const char* source;
        const char* target;
        double value;
        double expected;
    };
    // Worked factors: mils to µm multiplies by 25.4, mT to kA/m divides by 1.25664, and µVs·cm to
    // A·m² divides by 125.6. FN to Fe% multiplies by 1.07 - 0.0031·FN up to 120 (50 FN gives 50 *
    // 0.915 = 45.75) and by 0.58 + 0.00094·FN at 130.
    const Case cases[] = {
        {"mils", "µm", 10, 254},
        {"µm", "mils", 254, 10},
        {"inch", "mm", 2, 50.8},
        {"mT", "kA/m", 1, 0.795775},
        {"kA/m", "mT", 1, 1.25664},
        {"mT", "µT", 2, 2000},
        {"µT", "mT", 2000, 2},
        {"µT", "G", 300, 3},
        {"G", "G", 5, 5},
        {"kG", "Oe", 2, 2000},
        {"A/cm", "Oe", 1, 1.25664},
        {"A/cm", "T", 1, 0.00012566374},
        {"A/m", "T", 1, 1.25664e-6},
        {"mVs", "µWb", 1.5, 1500},
        {"µVs·cm", "A·m2", 125.6, 1},
        {"µVs·cm", "A·m²", 125.6, 1},    // the normalised spelling converts too
        {"A·m²", "mVs·cm", 10, 1.256},
        {"mVs·cm", "A·m²", 0.1256, 1},
        {"mm", "µm", 3, 3},              // a pair that is not listed: factor 1
        {"FN", "Fe%", 50, 45.75},
        {"FN", "Fe%", 0, 0},
        {"FN", "Fe%", 120, 120 * (1.07 - 0.0031 * 120)},
        {"FN", "Fe%", 130, 130 * (0.58 + 0.00094 * 130)},
        {"Fe%", "FN", 45.75, 50},
        {"Fe%", "FN", 0, 0},
        {" µm ", "mils", 25.4, 1},       // blanks trimmed
    };
    // The tolerance is relative, 1e-9 of the expected value, with 1e-9 as the floor for small
    // results.
    for (const auto& c : cases)
        EXPECT_NEAR(ConvertBetween(c.value, U(c.source), U(c.target)), c.expected, 1e-9 * std::max(1.0, c.expected))
            << c.source << " -> " << c.target;
}

TEST(ConvertBetween, FerritePercentAboveTheFormulaRange)
{
    // Above 1.1449 / 0.0124 (about 92.33 Fe%) the square root has no real
    // value; the result is the formula's maximum 1.07 / 0.0062 FN.
    const double peak = 1.07 / 0.0062;
    // At the limit the root is zero and the result is the peak, about 172.58 FN; 3.4e38, close to
    // the float maximum, still gives the peak and not NaN.
    EXPECT_NEAR(ConvertBetween(1.1449 / 0.0124, "Fe%", "FN"), peak, 1e-6);
    for (double v : {92.34, 100.0, 1e6, 3.4e38})
        EXPECT_DOUBLE_EQ(ConvertBetween(v, "Fe%", "FN"), peak) << v;
    // Just below the limit the formula holds and stays below the peak.
    const double below = ConvertBetween(92.3, "Fe%", "FN");
    EXPECT_LT(below, peak);
    EXPECT_GT(below, 160.0);
    // A huge negative percentage makes the root's argument huge and positive; the result must
    // still be finite.
    EXPECT_TRUE(std::isfinite(ConvertBetween(-1e30, "Fe%", "FN")));
}

TEST(UnitConvert, LogsClearsFluxUnitOnlyWhenConverting)
{
    TempEnv env;
    const QString path = env.path() + "/log.txt";
    // Each of the three calls below that gets &log writes one line, whether it converts or not.
    EventLog log(path);

    DeviceIdentity flux = Identity(DeviceModel::FluxmeterA);
    flux.fluxUnit = "mVs";
    // fluxUnit is the source and the unit argument is the target, so 1.5 mVs becomes 1500 µVs; the
    // conversion then empties fluxUnit.
    EXPECT_DOUBLE_EQ(UnitConvert(1.5, U("µVs"), flux, false, &log), 1500.0);
    EXPECT_TRUE(flux.fluxUnit.isEmpty());
    // FluxUnit consumed: the next value has no source and stays as it is.
    EXPECT_DOUBLE_EQ(UnitConvert(1.5, U("µVs"), flux, false, &log), 1.5);

    flux.fluxUnit = "mVs";
    // The blanks around the target are trimmed, so it equals fluxUnit and neither the value nor
    // fluxUnit changes.
    EXPECT_DOUBLE_EQ(UnitConvert(7.0, QStringLiteral(" mVs "), flux, false, &log), 7.0);
    EXPECT_EQ(flux.fluxUnit, QStringLiteral("mVs")); // source equals target: kept

    DeviceIdentity fieldC = Identity(DeviceModel::FieldmeterC);
    // The base unit is the source: online it is µT, so 1000 µT gives 1 mT; offline the base is mT
    // and nothing changes.
    EXPECT_DOUBLE_EQ(UnitConvert(1000.0, "mT", fieldC, true), 1.0);  // Online: base µT
    EXPECT_DOUBLE_EQ(UnitConvert(1000.0, "mT", fieldC, false), 1000.0);

    DeviceIdentity none;
    // An identity with no family has no base unit, so the value passes through.
    EXPECT_DOUBLE_EQ(UnitConvert(3.0, "mils", none, false), 3.0);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Umrechnen Wert\r\nUmrechnen Wert\r\nUmrechnen Wert\r\n"));
}
