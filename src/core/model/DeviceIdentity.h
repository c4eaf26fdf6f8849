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

// How an instrument keeps its readings (profile flag 1).
enum class MemoryScheme {
    Unknown,  // no profile yet, or a flag no rule knows
    Storage,  // "4": directory and data on the storage characteristics
    File,     // "5": memory files over the command channel
    None,     // "X": live readings only
};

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

    // ---- the profile's flags by meaning (every reader asks these) ----
    // Flag 1: memory scheme and protocol level.
    MemoryScheme memoryScheme() const;
    bool hasMemories() const { return memoryScheme() == MemoryScheme::File || memoryScheme() == MemoryScheme::Storage; }
    // 4 (storage scheme) or 5 (file scheme); 0 for any other flag.
    int protocolLevel() const;
    // Flag 2 "L": the instrument has a clock the program can read and set.
    bool hasClock() const { return flagChar(2) == QLatin1Char('L'); }
    // Flag 3 "E": the program numbers the Online rows.
    bool numbersOnlineRows() const { return flagChar(3) == QLatin1Char('E'); }
    // Flag 4 "2": readings carry type codes; "0": they carry none (an
    // unknown flag is neither).
    bool hasTypeCodes() const { return flagChar(4) == QLatin1Char('2'); }
    bool lacksTypeCodes() const { return flagChar(4) == QLatin1Char('0'); }
    // Flag 5 "+": statistics over absolute values; "-": no 80/20 rule.
    bool absoluteStatistics() const { return flagChar(5) == QLatin1Char('+'); }
    bool rule8020Available() const { return flagChar(5) != QLatin1Char('-'); }
    // Flag 6 "-": live answers carry their date and time.
    bool liveCarriesDate() const { return flagChar(6) == QLatin1Char('-'); }
    // Flag 7: decimals of the statistics (0 when the flag is not a digit).
    int decimals() const;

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
