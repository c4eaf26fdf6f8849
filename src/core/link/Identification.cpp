/*
 * Identifies an instrument model by testing its device name against a table of rules built on
 * ProductData tokens. From the model it then derives a profile text, the picture and branding to
 * show, the probe line and a battery glyph. IdentifyDevice tests every rule, and later matches
 * overwrite earlier ones. Colour and branding are overwritten only by rules that set them.
 * ChooseProductView takes the model, frame flag and rule branding as arguments that mirror the
 * IdentificationResult fields.
 */
#include "link/Identification.h"

#include "app/AppInfo.h"

#include <QDir>

#include <functional>

namespace oxel {

namespace {
struct Rule {
    std::function<bool(const QString&, const ProductData&)> when;
    DeviceModel model;
    DeviceFamily family;
    bool frmPic;
    // If no colour is given, the colour from an earlier matching rule is kept.
    std::optional<QColor> colour;
    const char* branding; // nullptr: no branding row
};

// These build the predicates: one token, two tokens together, or either of two tokens, each
// checked through ProductData::hasToken against the device name.
auto Has(int n)
{
    return [n](const QString& name, const ProductData& d) { return d.hasToken(name, n); };
}
auto Both(int a, int b)
{
    return [a, b](const QString& name, const ProductData& d) { return d.hasToken(name, a) && d.hasToken(name, b); };
}
auto Either(int a, int b)
{
    return [a, b](const QString& name, const ProductData& d) { return d.hasToken(name, a) || d.hasToken(name, b); };
}

const QColor Blue(32, 157, 188);
const QColor Yellow(234, 240, 67);
const QColor Red(214, 61, 61);

const std::vector<Rule>& Rules()
{
    using M = DeviceModel;
    using F = DeviceFamily;
    // The table is built once, on first use. Its order matters because the last match wins: a name
    // matching rules 1 and 2 gets rule 2's branding "A" with rule 1's Blue.
    static const std::vector<Rule> rules = {
        {Has(1), M::ThicknessA, F::ThicknessGauge, true, Blue, nullptr},
        {Both(2, 3), M::ThicknessA, F::ThicknessGauge, true, Blue, "A"},
        {Has(4), M::ThicknessA, F::ThicknessGauge, true, std::nullopt, nullptr},
        {Has(5), M::ThickLayerA, F::ThickLayerGauge, true, std::nullopt, nullptr},
        {Has(6), M::FerriteB, F::FerriteMeter, true, Yellow, nullptr},
        {Has(7), M::PermeabilityA, F::PermeabilityMeter, true, std::nullopt, nullptr},
        {Has(8), M::PermeabilityA, F::PermeabilityMeter, true, std::nullopt, "B"},
        {Has(9), M::FieldmeterB, F::Fieldmeter, true, Red, nullptr},
        {Has(10), M::FieldmeterA, F::Fieldmeter, true, Red, nullptr},
        {Has(11), M::FluxmeterA, F::Fluxmeter, false, std::nullopt, nullptr},
        {Has(12), M::FieldmeterC, F::Fieldmeter, false, std::nullopt, nullptr},
        {Has(13), M::FieldmeterD, F::Fieldmeter, false, std::nullopt, nullptr},
        {Either(14, 15), M::FieldmeterD, F::Fieldmeter, false, std::nullopt, "C"},
        {Has(16), M::FerriteA, F::FerriteMeter, false, std::nullopt, nullptr},
        {Has(17), M::ThicknessB, F::ThicknessGauge, false, std::nullopt, nullptr},
        {Both(18, 2), M::ThicknessB, F::ThicknessGauge, false, std::nullopt, "A"},
        {Has(19), M::ThicknessB, F::ThicknessGauge, false, std::nullopt, "D"},
        {Has(20), M::ThicknessB, F::ThicknessGauge, false, std::nullopt, "E"},
    };
    return rules;
}
} // namespace

IdentificationResult IdentifyDevice(const QString& deviceName, const ProductData& data)
{
    IdentificationResult r;
    // Rule numbers are 1-based, and lastRule keeps the number of the last rule that matched.
    int number = 0;
    for (const Rule& rule : Rules()) {
        ++number;
        if (!rule.when(deviceName, data))
            continue;
        r.matched = true;
        r.lastRule = number;
        r.model = rule.model;
        r.family = rule.family;
        r.frmPicShown = rule.frmPic;
        // For example, a name matching rule 1 (Blue) and rule 3 (no colour) takes rule 3's model
        // and keeps Blue.
        if (rule.colour)
            r.frameColour = rule.colour;
        if (rule.branding)
            r.brandingCode = QString::fromLatin1(rule.branding);
    }
    return r;
}

// Models without a case get an empty profile text.
QString ProfileForModel(DeviceModel model)
{
    switch (model) {
    case DeviceModel::ThicknessB:
    case DeviceModel::FerriteA:
        return QStringLiteral("4LE2+-2");
    case DeviceModel::ThicknessA:
    case DeviceModel::ThickLayerA:
        return QStringLiteral("5LE2+-2");
    // FieldmeterA has no profile of its own; without one it would keep the
    // previous instrument's (or none: no memory list, and every live reading
    // overwriting Online row 1). It shares family, picture and scheme with B.
    case DeviceModel::FieldmeterA:
    case DeviceModel::FieldmeterB:
        return QStringLiteral("5LE2--2");
    case DeviceModel::FieldmeterC:
        return QStringLiteral("5LE---3");
    case DeviceModel::FieldmeterD:
        return QStringLiteral("4LE2--2");
    case DeviceModel::FerriteB:
        return QStringLiteral("5LE2+-1");
    case DeviceModel::PermeabilityA:
        return QStringLiteral("5LE2--3");
    case DeviceModel::FluxmeterA:
        return QStringLiteral("5LE0--3");
    default:
        return {};
    }
}

ProductView ChooseProductView(DeviceModel model, bool frmPicShown, const QString& ruleBranding,
                              const QString& serialNumber, const ProductData& data)
{
    ProductView v;
    v.frmPicShown = frmPicShown;
    v.brandingCode = ruleBranding;
    // The model's row in the product data says what is shown.
    if (const ProductViewRow* row = data.view(model)) {
        // The partner picture is used only when the row has one and the rule gave a branding.
        // Branding found later by serial number does not count here.
        const bool partner = !row->partnerPicture.isEmpty() && !ruleBranding.isEmpty();
        v.picturePath = data.dataFilePath(partner ? row->partnerPicture : row->picture);
        v.lblNameShown = partner;
        v.pictureStretched = row->stretched;
        if (row->hidesPictureFrame)
            v.frmPicShown = false;
    }

    // A serial number inside a branding row's range decides the branding.
    const QString bySerial = data.brandingForSerial(serialNumber);
    // A branding from the serial number overrides the rule's branding.
    if (!bySerial.isEmpty())
        v.brandingCode = bySerial;
    // Picture paths come from dataFilePath, while logo, icon and frame are joined to this folder,
    // or to DataFolder() when the product data names none.
    const QDir dir(data.folder.isEmpty() ? DataFolder() : data.folder);
    const BrandingRow* row = v.brandingCode.isEmpty() ? nullptr : data.branding(v.brandingCode);
    // An unknown branding code is cleared and the own branding is used. Only this fallback sets
    // framePicturePath.
    if (row) {
        v.logoPath = dir.filePath(row->logo);
        v.iconPath = dir.filePath(row->icon);
        v.companyCaption = row->caption;
    } else {
        v.brandingCode.clear();
        v.framePicturePath = dir.filePath(data.ownBranding.frame);
        v.logoPath = dir.filePath(data.ownBranding.logo);
        v.iconPath = dir.filePath(data.ownBranding.icon);
        v.companyCaption = data.ownBranding.caption;
    }
    // The brand colour is taken from the own branding in every case.
    v.brandColour = data.ownBranding.colour;
    return v;
}

ProbeLine ProbeLineOf(const DeviceIdentity& id)
{
    ProbeLine p;
    // A storage-scheme instrument has a built-in probe that reports only its kind. Other
    // instruments list type code, serial number and version.
    p.builtIn = id.memoryScheme() == MemoryScheme::Storage;
    if (p.builtIn) {
        p.type = id.probeKind;
    } else {
        p.type = id.probeTypeCode;
        p.serialNumber = id.probeSerialNumber;
        p.version = id.probeVersion;
    }
    return p;
}

// A built-in probe shows only its type; other probes show "type / serial".
QString ProbeLine::text() const { return builtIn ? type : type + QStringLiteral(" / ") + serialNumber; }

QString BatteryGlyph(double value, int protocolLevel)
{
    // A value of 0 yields no glyph, as does any protocol level other than 4 or 5.
    if (value == 0.0)
        return {};
    double full = 0, low = 0;
    // Worked example at level 5: 4.3 or more gives "J", 3.5 or less gives "L", and 3.9 falls
    // between and gives "K".
    if (protocolLevel == 4) {
        full = 1.4;
        low = 1.1;
    } else if (protocolLevel == 5) {
        full = 4.3;
        low = 3.5;
    } else {
        return {};
    }
    if (value >= full)
        return QStringLiteral("J");
    if (value <= low)
        return QStringLiteral("L");
    return QStringLiteral("K");
}

} // namespace oxel
