#pragma once
// What a simulated instrument is: its advertisement, identity records, memory
// scheme and memories, and the live readings it plays. Built in per model
// code, or loaded from a JSON file so that a real instrument's memory can be
// replayed (raw memory images as hex).
#include "model/DeviceIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace oxel::sim {

// A definition's memory scheme is the identity's (profile flag 1): File or
// Storage; the file form spells them "file" and "storage".
using oxel::MemoryScheme;

// Where the command characteristic lives. Instruments of the newer
// generation carry it under the probe service (and have no storage
// characteristics); they are found only by unfiltered discovery.
enum class CommandHost { CommandService, ProbeService };

struct SimReading {
    int number = 0;
    double value = 0.0;
    int decimals = 1;          // digits after "." in the value text
    QString unit;              // as the instrument spells it ("ym", "mT", "uVsn", ...)
    QString type;              // "FE", "NF", "DFE", "DNF", ...; may be empty
    QDateTime time;            // invalid: the instrument's clock when sent
};

// One notification's worth of live data.
struct LiveEntry {
    SimReading reading;
    std::optional<SimReading> rear;   // dual reading: second half in the same notification
    QByteArray raw;                   // non-empty: sent exactly as given, layouts ignored
};

struct SimMemory {
    QString name;              // file scheme "m001", "s001", "t001"; storage scheme "1", "2"
    QByteArray image;          // file scheme: the raw file bytes
    QStringList lines;         // storage scheme: one reading per line (column layout)
};

struct InstrumentDefinition {
    DeviceModel model = DeviceModel::None;
    QString name;              // advertised name
    QString address;           // 12 upper-case hex digits
    int rssi = -60;

    // "$oxel00" device record.
    QString probeKind;         // "T"
    QString serial;            // "S"
    QString firmware;          // "R"
    QString infoV, infoB, infoH; // "V", "B", "H"; left out when empty
    QString mac;               // "M"; empty: the address
    QString unit;              // "U", as the instrument spells it

    // "$gpi" probe record.
    QString probeType;         // "T"
    QString probeSerial;       // "S"
    QString probeVersion;      // "R"

    QString chipCode = QStringLiteral("5440"); // "$gfi" "M:" field, four characters
    double battery = 4.1;      // "$gcv?" value
    qint64 clockOffsetSeconds = 0; // instrument clock minus PC clock

    MemoryScheme scheme = MemoryScheme::File;
    CommandHost commandHost = CommandHost::CommandService;
    bool storageCharacteristics = true;  // StorageInfo/StorageData present in the data service
    int firstFileNumber = 1;   // number given to the first file opened with "$fr?"
    qint64 freeBytes = 61440;  // shown in the listing header

    QList<SimMemory> memories;
    QList<LiveEntry> live;

    const SimMemory* memory(const QString& name) const;
};

// Models that have a built-in definition (all model codes).
QList<DeviceModel> simulatedModels();
// The scheme of the model's profile; File for a model without one.
MemoryScheme schemeForModel(DeviceModel model);
// A realistic instrument of the model; model None gives an empty definition.
// FieldmeterB, FieldmeterC and FluxmeterA carry the command characteristic
// under the probe service (their names hold unfiltered-discovery tokens);
// ThicknessB, FerriteA and FieldmeterD use the storage scheme.
InstrumentDefinition builtinInstrument(DeviceModel model);
// By model code ("ThicknessA", ...); nullopt for an unknown code.
std::optional<InstrumentDefinition> builtinInstrument(const QString& modelCode);

// JSON form (examples: data/sim/<Model>.json), one object:
//   "model"      model code, required ("ThicknessA", ...)
//   "name", "address", "rssi"                     advertisement
//   "probeKind", "serial", "firmware", "infoV", "infoB", "infoH", "mac", "unit"
//                                                 "$oxel00" record fields T S R V B H M U
//   "probeType", "probeSerial", "probeVersion"    "$gpi" record fields T S R
//   "chipCode", "battery", "clockOffsetSeconds"   "$gfi", "$gcv", clock
//   "scheme" "file"|"storage", "commandHost" "command"|"probe",
//   "storageCharacteristics" bool, "firstFileNumber", "freeBytes"
//   "memories"   [{"name": "m001", "hex": "0100..."}]  raw file image (a text or
//                a list of texts; blanks and line breaks ignored), or
//                [{"name": "1", "lines": ["   1        62.8 ym   FE  2024-07-15 12:30:10", ...]}]
//   "live"       [{"number": 1, "value": 85.3, "decimals": 1, "unit": "ym", "type": "FE",
//                  "time": "2024-07-15T12:30:10"}          (time optional: instrument clock)
//                 {"pair": [reading, reading]}              dual reading in one notification
//                 {"raw": "text sent as is\r\n"}]
// Fields that are missing take the built-in value of the model; "memories"
// and "live", when present, replace the built-in lists. Returns false with a
// reason for malformed input.
bool definitionFromJson(const QJsonObject& json, InstrumentDefinition* out, QString* error = nullptr);
QJsonObject definitionToJson(const InstrumentDefinition& def);
bool loadInstrumentDefinition(const QString& path, InstrumentDefinition* out, QString* error = nullptr);
// Every "*.json" of a folder, in file-name order. Files that do not load, and
// files whose address repeats an earlier one, are left out with a line in
// `errors`.
QList<InstrumentDefinition> loadInstrumentFolder(const QString& folder, QStringList* errors = nullptr);
// Atomic: a failed save leaves an existing file as it was.
bool saveInstrumentDefinition(const QString& path, const InstrumentDefinition& def, QString* error = nullptr);

// Live reading texts as the instrument sends them, without line end.
// Column layout, 45 characters: 1-4 number, 7-16 value, 18-21 unit, 23-25
// type, 27-45 "YYYY-MM-DD hh:mm:ss".
QString columnReadingText(const SimReading& r, const QDateTime& fallbackTime);
// Token layout: "n value unit type YYYY-MM-DD/hh:mm:ss!" with single blanks.
QString tokenReadingText(const SimReading& r, const QDateTime& fallbackTime);

} // namespace oxel::sim
