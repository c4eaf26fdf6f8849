#pragma once
// Who the connected instrument is: model, family, capability profile and the
// identity fields from its information records. A plain value: identification
// writes it, the decoders and windows read it.
#include <QString>

namespace oxel {

enum class DeviceModel {
    None,
    ThicknessA,
    ThicknessB,
    ThickLayerA,
    FerriteA,
    FerriteB,
    PermeabilityA,
    FieldmeterA,
    FieldmeterB,
    FieldmeterC,
    FieldmeterD,
    FluxmeterA,
};

enum class DeviceFamily {
    None,
    ThicknessGauge,
    ThickLayerGauge,
    FerriteMeter,
    PermeabilityMeter,
    Fieldmeter,
    Fluxmeter,
};

// "ThicknessA", ... ; empty for None.
QString modelName(DeviceModel model);
QString familyName(DeviceFamily family);
// Inverse of modelName; None for an unknown text.
DeviceModel modelFromName(const QString& name);
DeviceFamily familyFromName(const QString& name);

struct DiagnosticSink;

struct DeviceIdentity {
    DeviceModel model = DeviceModel::None;
    DeviceFamily family = DeviceFamily::None;
    // Seven one-character capability flags; empty until the first identification.
    QString profile;
    bool unitsConvertedByDevice = false;

    // Flag i (1-based) of the profile, or an empty text when the profile is shorter.
    QString flag(int i) const { return (i >= 1 && i <= profile.size()) ? profile.mid(i - 1, 1) : QString(); }
    // The same as one character (QChar() when absent), for the per-reading paths.
    QChar flagChar(int i) const { return (i >= 1 && i <= profile.size()) ? profile.at(i - 1) : QChar(); }

    // Identity fields from the information records.
    QString deviceName;            // advertised name
    QString deviceSerialNumber;    // as received; use SafeFileName() before it goes into a path
    QString deviceFirmwareVersion;
    QString deviceMacText;
    QString probeKind;
    QString probeTypeCode;
    QString probeSerialNumber;
    QString probeVersion;
    QString infoFieldV;
    QString infoFieldB;
    QString infoFieldH;
    QString memoryChipText;        // "$gfi" answer: code + "(" + new/old + ")"

    // Unit the instrument is set to, canonical (already normalised).
    QString currentUnit;
    // Unit of the last flux reading; consumed by the unit conversion.
    QString fluxUnit;

    // Where FormatValue and UnitConvert report their arguments for support;
    // none by default. Not part of the identity: the window sets it.
    const DiagnosticSink* diagnostics = nullptr;
};

} // namespace oxel
