/*
 * Maps device models and families to their names and back through two fixed tables, and reads the
 * instrument profile's flags by meaning. The name functions scan a table for the enum value, and
 * the from-name functions scan for an exact text match. Each falls back to an empty text or None
 * when nothing matches. protocolLevel is derived from memoryScheme, so the level always follows
 * flag 1.
 */
#include "model/DeviceIdentity.h"

#include <array>
#include <utility>

namespace oxel {

namespace {
// Each model appears exactly once, so lookups in both directions have one answer. None has no
// entry, so modelName(None) is empty.
const std::array<std::pair<DeviceModel, const char*>, 11> kModels = {{
    {DeviceModel::ThicknessA, "ThicknessA"},
    {DeviceModel::ThicknessB, "ThicknessB"},
    {DeviceModel::ThickLayerA, "ThickLayerA"},
    {DeviceModel::FerriteA, "FerriteA"},
    {DeviceModel::FerriteB, "FerriteB"},
    {DeviceModel::PermeabilityA, "PermeabilityA"},
    {DeviceModel::FieldmeterA, "FieldmeterA"},
    {DeviceModel::FieldmeterB, "FieldmeterB"},
    {DeviceModel::FieldmeterC, "FieldmeterC"},
    {DeviceModel::FieldmeterD, "FieldmeterD"},
    {DeviceModel::FluxmeterA, "FluxmeterA"},
}};
const std::array<std::pair<DeviceFamily, const char*>, 6> kFamilies = {{
    {DeviceFamily::ThicknessGauge, "ThicknessGauge"},
    {DeviceFamily::ThickLayerGauge, "ThickLayerGauge"},
    {DeviceFamily::FerriteMeter, "FerriteMeter"},
    {DeviceFamily::PermeabilityMeter, "PermeabilityMeter"},
    {DeviceFamily::Fieldmeter, "Fieldmeter"},
    {DeviceFamily::Fluxmeter, "Fluxmeter"},
}};
} // namespace

QString modelName(DeviceModel model)
{
    for (const auto& [m, name] : kModels)
        if (m == model)
            return QString::fromLatin1(name);
    return {};
}

QString familyName(DeviceFamily family)
{
    for (const auto& [f, name] : kFamilies)
        if (f == family)
            return QString::fromLatin1(name);
    return {};
}

// Whole-text, case-sensitive and untrimmed comparison: " ThicknessA" or "thicknessa" gives None.
DeviceModel modelFromName(const QString& name)
{
    for (const auto& [m, n] : kModels)
        if (name == QLatin1String(n))
            return m;
    return DeviceModel::None;
}

DeviceFamily familyFromName(const QString& name)
{
    for (const auto& [f, n] : kFamilies)
        if (name == QLatin1String(n))
            return f;
    return DeviceFamily::None;
}

MemoryScheme DeviceIdentity::memoryScheme() const
{
    // The flag is trimmed, so " 4" still counts as Storage. An empty profile gives an empty text
    // and Unknown.
    const QString f = flag(1).trimmed();
    if (f == QLatin1String("4"))
        return MemoryScheme::Storage;
    if (f == QLatin1String("5"))
        return MemoryScheme::File;
    if (f == QLatin1String("X"))
        return MemoryScheme::None;
    return MemoryScheme::Unknown;
}

// For example, a profile starting "5" gives File and then 5. Unknown and None both give 0.
int DeviceIdentity::protocolLevel() const
{
    switch (memoryScheme()) {
    case MemoryScheme::Storage: return 4;
    case MemoryScheme::File: return 5;
    default: return 0;
    }
}

int DeviceIdentity::decimals() const
{
    // '0'..'9' only: another script's digit is no count of decimals.
    const QChar c = flagChar(7);
    // For example, flag 7 '3' gives 3. A missing flag (QChar()) or a letter gives 0.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.digitValue() : 0;
}

} // namespace oxel

