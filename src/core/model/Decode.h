#pragma once
// Decoding of instrument data into the measurement store: whole memory dumps
// (hex text) and single live answers.
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace oxel {

class EventLog;

struct DecodeContext {
    DeviceIdentity& id;
    MeasurementStore& store;
    const EventLog* log = nullptr;
    // PC clock; tests inject a fixed time.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

enum class MemoryKind { Value, Trace, Series };

// By the memory name chosen in the memory list: first two characters
// containing "s" value, "t" trace, otherwise "m" series.
MemoryKind MemoryKindFromName(const QString& memoryName);

struct MemoryHeader {
    QString seriesName;
    QDateTime date;
    int sampleCount = 0;
    int sampleIntervalMs = 0;
    double traceMin = 0, traceMax = 0, traceMean = 0, traceStdDev = 0, pulseTimeMs = 0;
};

struct DumpResult {
    MemoryKind kind = MemoryKind::Series;
    MemoryHeader header;
    bool memoryEmpty = false;   // fewer than 32 item digits
    int rowsAdded = 0;
    int recordsSkipped = 0;     // series records with bit 7 set
    int itemsDropped = 0;       // items that did not fit into rows 1..5000
    bool malformed = false;     // odd length, non-hex digits or a short last item
    QString problem;            // description for the caller when malformed
};

// Decodes a whole memory file (hex digits) into table 0 from row 1.
DumpResult FillMessdatenDatei(const QString& dataBuffer, const QString& memoryName, DecodeContext& ctx);

struct LiveResult {
    bool parsed = false;   // false: dropped (could not be decoded)
    bool counted = false;  // row kept (not value 0 and number 0)
    int row = 0;           // row written
    bool tableFull = false;
};

// Decodes one live answer (or one storage line) into row RowCounter of the
// current table.
LiveResult FillMessdaten(const QString& liveAnswer, DecodeContext& ctx);

} // namespace oxel
