#include "model/Units.h"

#include "app/EventLog.h"
#include "model/Diagnostics.h"

#include <QLocale>

#include <cmath>

namespace oxel {

namespace {

// Canonical spellings: U+00B5 micro, U+00B7 middle dot, U+00B2 superscript two.
#define MU "\u00B5"
#define DOT "\u00B7"

struct Spelling {
    QStringView input;
    QStringView result;
};

// Exact, case-sensitive spellings. The "\u00CE\u00BC" and "\u00C2\u00B7" forms
// are the UTF-8 bytes of the Greek mu and the middle dot read one byte per
// character, as instrument bytes arrive through DecodeDeviceBytes.
constexpr Spelling kSpellings[] = {
    {u"ur", u"" MU "r"},
    {u"uT", u"" MU "T"},
    {u"ym", u"" MU "m"},
    {u"mu", u"" MU "m"},
    {u"uVs", u"" MU "Vs"},
    {u"uVsm", u"" MU "Vs" DOT "cm"},
    {u"uVsn", u"" MU "Vs/n"},
    {u"\u00CE\u00BCm", u"" MU "m"},
    {u"\u00CE\u00BCr", u"" MU "r"},
    {u"\u00CE\u00BCVs", u"" MU "Vs"},
    {u"\u00CE\u00BCVs\u00C2\u00B7cm", u"" MU "Vs" DOT "cm"},
    {u"\u00CE\u00BCVs/n", u"" MU "Vs/n"},
    {u"\u00CE\u00BCWb/n", u"" MU "Wb/n"},
    {u"\u00CE\u00BCWb/cm", u"" MU "Wb" DOT "cm"},
    {u"\u00CE\u00BCWb\u00C2\u00B7cm", u"" MU "Wb" DOT "cm"},
    {u"mVs\u00C2\u00B7cm", u"mVs" DOT "cm"},
    {u"mVs cm", u"mVs" DOT "cm"},
    {u"mWb cm", u"mWb" DOT "cm"},
    {u"mWb\u00C2\u00B7cm", u"mWb" DOT "cm"},
    {u"uWb cm", u"" MU "Wb" DOT "cm"},
    {u"\u00CE\u00BCT", u"" MU "T"},
    {u"A" DOT "m2", u"A" DOT "m\u00B2"},
};

struct Factor {
    QStringView source;
    QStringView target;
    double factor;
};

// Factors from a family's base unit to the unit the instrument is set to.
// Fractions written 1/n in the product documentation stay divisions.
// "A.m2" and "A.m\u00B2" are one unit in two spellings; NormaliseUnit turns the
// first into the second, so both are accepted as source and as target.
constexpr Factor kFactors[] = {
    {u"G", u"A/cm", 0.795775},
    {u"G", u"kA/m", 0.0795775},
    {u"G", u"A/m", 79.5775},
    {u"G", u"mT", 0.1},
    {u"G", u"T", 0.0001},
    {u"G", u"kG", 0.001},
    {u"G", u"G", 1},

    {u"kG", u"A/cm", 795.775},
    {u"kG", u"kA/m", 79.5775},
    {u"kG", u"A/m", 79577.5},
    {u"kG", u"mT", 100},
    {u"kG", u"T", 0.1},
    {u"kG", u"Oe", 1000},
    {u"kG", u"G", 1000},

    {u"A/cm", u"Oe", 1.25664},
    {u"A/cm", u"G", 1.25664},
    {u"A/cm", u"kA/m", 0.1},
    {u"A/cm", u"A/m", 100},
    {u"A/cm", u"mT", 0.1256634},
    {u"A/cm", u"T", 0.00012566374},
    {u"A/cm", u"kG", 0.00125664},

    {u"A/m", u"Oe", 0.0125664},
    {u"A/m", u"G", 0.0125664},
    {u"A/m", u"kA/m", 0.001},
    {u"A/m", u"A/cm", 0.01},
    {u"A/m", u"mT", 0.001256634},
    {u"A/m", u"T", 1.25664e-6},
    {u"A/m", u"kG", 1.25664e-5},

    {u"kA/m", u"Oe", 12.56634},
    {u"kA/m", u"G", 12.56634},
    {u"kA/m", u"A/cm", 10},
    {u"kA/m", u"A/m", 1000},
    {u"kA/m", u"mT", 1.25664},
    {u"kA/m", u"T", 0.00125664},
    {u"kA/m", u"kG", 0.01256634},

    {u"mT", u"Oe", 10},
    {u"mT", u"G", 10},
    {u"mT", u"A/m", 795.775},
    {u"mT", u"kA/m", 0.795775},
    {u"mT", u"A/cm", 7.95775},
    {u"mT", u"T", 0.001},
    {u"mT", u"kG", 0.01},
    {u"mT", u"" MU "T", 1000},
    {u"mT", u"mG", 10000},

    {u"" MU "T", u"mT", 1.0 / 1000},
    {u"" MU "T", u"G", 1.0 / 100},
    {u"" MU "T", u"mG", 10},

    {u"mils", u"" MU "m", 25.4},
    {u"inch", u"mm", 25.4},
    {u"" MU "m", u"mils", 1.0 / 25.4},
    {u"mm", u"inch", 1.0 / 25.4},

    {u"" MU "Vs", u"mVs", 1.0 / 1000},
    {u"" MU "Vs", u"mWb", 1.0 / 1000},
    {u"" MU "Vs/n", u"mWb/n", 1.0 / 1000},
    {u"" MU "Vs/n", u"mVs/n", 1.0 / 1000},
    {u"" MU "Vs" DOT "cm", u"mWb" DOT "cm", 1.0 / 1000},
    {u"" MU "Vs" DOT "cm", u"mVs" DOT "cm", 1.0 / 1000},
    {u"" MU "Vs" DOT "cm", u"A" DOT "m2", 1.0 / 125.6},
    {u"" MU "Vs" DOT "cm", u"A" DOT "m\u00B2", 1.0 / 125.6},

    {u"mVs", u"" MU "Wb", 1000},
    {u"mVs", u"" MU "Vs", 1000},
    {u"mVs/n", u"" MU "Wb/n", 1000},
    {u"mVs/n", u"" MU "Vs/n", 1000},
    {u"mVs" DOT "cm", u"" MU "Wb" DOT "cm", 1000},
    {u"mVs" DOT "cm", u"" MU "Vs" DOT "cm", 1000},
    {u"mVs" DOT "cm", u"A" DOT "m2", 1.0 / 0.1256},
    {u"mVs" DOT "cm", u"A" DOT "m\u00B2", 1.0 / 0.1256},

    {u"A" DOT "m2", u"" MU "Wb" DOT "cm", 125.6},
    {u"A" DOT "m2", u"" MU "Vs" DOT "cm", 125.6},
    {u"A" DOT "m2", u"mWb" DOT "cm", 0.1256},
    {u"A" DOT "m2", u"mVs" DOT "cm", 0.1256},
    {u"A" DOT "m\u00B2", u"" MU "Wb" DOT "cm", 125.6},
    {u"A" DOT "m\u00B2", u"" MU "Vs" DOT "cm", 125.6},
    {u"A" DOT "m\u00B2", u"mWb" DOT "cm", 0.1256},
    {u"A" DOT "m\u00B2", u"mVs" DOT "cm", 0.1256},
};


} // namespace

QString NormaliseUnit(const QString& unit, const DeviceIdentity& id)
{
    QString result = unit;
    const bool probeKind1 = id.probeKind.startsWith(QLatin1Char('1'));
    const bool metric = unit == QLatin1String("metric");
    const bool imperial = unit == QLatin1String("imperial");
    if (metric && probeKind1)
        result = QStringLiteral(MU "m");
    if (imperial && probeKind1)
        result = QStringLiteral("mils");
    if (id.family == DeviceFamily::ThickLayerGauge || id.probeTypeCode == QLatin1String("112")) {
        if (metric)
            result = QStringLiteral("mm");
        if (imperial)
            result = QStringLiteral("inch");
    }
    // Byte B5 of the instrument's code page is the micro sign itself.
    if (!unit.isEmpty() && unit.at(0) == QChar(0x00B5))
        result = QChar(0x00B5) + unit.mid(1);
    for (const Spelling& s : kSpellings) {
        if (unit.size() == s.input.size() && unit == s.input) {
            result = s.result.toString();
            break;
        }
    }
    return result;
}

QString BaseUnit(const DeviceIdentity& id, bool onlineTableInUse)
{
    switch (id.family) {
    case DeviceFamily::ThicknessGauge:
        return id.probeTypeCode == QLatin1String("112") ? QStringLiteral("mm") : QStringLiteral(MU "m");
    case DeviceFamily::ThickLayerGauge:
        return QStringLiteral("mm");
    case DeviceFamily::Fieldmeter:
        if (id.model == DeviceModel::FieldmeterC)
            return onlineTableInUse ? QStringLiteral(MU "T") : QStringLiteral("mT");
        return QStringLiteral("A/cm");
    case DeviceFamily::Fluxmeter:
        return id.fluxUnit;
    case DeviceFamily::PermeabilityMeter:
        return QStringLiteral(MU "r");
    case DeviceFamily::FerriteMeter:
        return QStringLiteral("FN");
    case DeviceFamily::None:
        break;
    }
    return {};
}

namespace {

double Factor(QStringView s, QStringView t)
{
    for (const auto& f : kFactors)
        if (f.source.size() == s.size() && f.target.size() == t.size() && f.source == s && f.target == t)
            return f.factor;
    return 1.0;
}

} // namespace

double UnitFactor(const QString& source, const QString& target)
{
    return Factor(QStringView(source).trimmed(), QStringView(target).trimmed());
}

bool ConversionApplies(const QString& source, const QString& target)
{
    return !source.isEmpty() && QStringView(source).trimmed() != QStringView(target).trimmed();
}

double ConvertBetween(double value, const QString& source, const QString& target)
{
    if (!ConversionApplies(source, target))
        return value;
    const QStringView s = QStringView(source).trimmed();
    const QStringView t = QStringView(target).trimmed();
    if (s == u"FN" && t == u"Fe%")
        return value <= 120.0 ? value * (1.07 - 0.0031 * value) : value * (0.58 + 0.00094 * value);
    if (s == u"Fe%" && t == u"FN") {
        // The inverse of Fe% = FN * (1.07 - 0.0031 * FN) (its lower root). That
        // parabola peaks at Fe% = 1.1449 / 0.0124 (about 92.33) for FN =
        // 1.07 / 0.0062 (about 172.58); above the peak the root has no real
        // value. Clamping the radicand at 0 gives that peak: the result stays
        // finite, meets the formula at the limit and never falls as Fe% rises,
        // so one reading out of range does not stop the decoding of a memory.
        const double radicand = 1.1449 - 0.0124 * value;
        return (1.07 - std::sqrt(radicand > 0.0 ? radicand : 0.0)) / 0.0062;
    }
    return Factor(s, t) * value;
}

QString ConvertDiagnosticText(const QString& source, const QString& target, double value)
{
    return QStringLiteral("Um From ") + source + QStringLiteral("To ") + target + QStringLiteral(" Wert ")
        + QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

double UnitConvert(double value, const QString& target, DeviceIdentity& id, bool onlineTableInUse,
                   const EventLog* log)
{
    if (log)
        log->WriteLog(QStringLiteral("Umrechnen Wert"));
    const QString source = BaseUnit(id, onlineTableInUse);
    if (id.diagnostics && id.diagnostics->show)
        id.diagnostics->show(ConvertDiagnosticText(source, target, value));
    if (!ConversionApplies(source, target))
        return value;
    const double result = ConvertBetween(value, source, target);
    id.fluxUnit.clear();
    return result;
}

} // namespace oxel
