#pragma once
// Decoding of instrument data into the measurement store: whole memory dumps
// (hex text) and single live answers.
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <memory>

namespace oxel {

class EventLog;
struct DecodeCache;

struct DecodeContext {
    DeviceIdentity& id;
    MeasurementStore& store;
    const EventLog* log = nullptr;
    // PC clock; tests inject a fixed time.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The interface language (Texts::language()): the layout of the rows'
    // date texts under a locale without date formats of its own.
    int dateLanguage = 0;
    // Memo of local-time offsets and date texts, made on first use; keep the
    // context between live answers so that it pays off.
    std::shared_ptr<DecodeCache> cache;
};

// Numbers in instrument texts: ASCII digits, "." as the decimal point, no
// group separators, blanks around allowed. False for anything else,
// including NaN, infinities and values out of range.
bool ParseInstrumentNumber(QStringView text, double* value);
bool ParseInstrumentInteger(QStringView text, qint32* value);

enum class MemoryKind { Value, Trace, Series };

// By the memory name chosen in the memory list (trimmed): first two characters
// containing "s" value, else "t" trace, otherwise series. Exactly one kind, so
// a name with none of the letters (or both) cannot stall the item loop.
MemoryKind MemoryKindFromName(const QString& memoryName);

// Item sizes in hex digits.
constexpr int kHeaderDigits = 320;     // 160 bytes
constexpr int kSeriesItemDigits = 32;  // 16 bytes
constexpr int kValueItemDigits = 8;    // one IEEE-754 single

// One line of the flag-type table, indexed by bits 3..0 of a series record's
// flag byte.
struct FlagType {
    QString typeCode;      // "FE", "NF", ... ; empty for "1011"
    QString rowUnit;       // unit put on the row (flux types only)
    QString fluxUnit;      // FluxUnit set by the type (flux types only)
    bool keepPrevious = false; // "1011": the previous record's type is kept
};
const std::array<FlagType, 16>& FlagTypeTable();

// Series-memory item (16 bytes).
struct MemoryRecord {
    quint8 flag = 0;
    std::array<quint8, 6> date{}; // second, minute, hour, day, month, year - 2000
    float value = 0.0f;
    qint32 number = 0;
    bool skipped() const { return (flag & 0x80) != 0; }
    int typeBits() const { return flag & 0x0F; }
};
// False unless `digits` holds 32 hex digits.
bool DecodeMemoryRecord(QStringView digits, MemoryRecord* record);

struct MemoryHeader {
    QString seriesName;
    QDateTime date;   // invalid when the header holds no real date
    int sampleCount = 0;
    int sampleIntervalMs = 0;
    // Trace statistics. After FillMessdatenDatei of a trace memory: converted to
    // CurrentUnit (unless the instrument converts) and rounded to 2 decimals.
    double traceMin = 0, traceMax = 0, traceMean = 0, traceStdDev = 0, pulseTimeMs = 0;
};
// Decodes the 160-byte header; a shorter text decodes as far as it goes (the
// missing fields stay 0 / invalid, like blanks).
MemoryHeader DecodeMemoryHeader(QStringView headerDigits);

struct DumpResult {
    MemoryKind kind = MemoryKind::Series;
    MemoryHeader header;
    bool memoryEmpty = false;   // not one whole item after the header; the store is left untouched
    int rowsAdded = 0;
    int traceSamples = 0;       // trace memory: samples stored in TraceValues[1..]
    int recordsSkipped = 0;     // series records with bit 7 set
    int itemsDropped = 0;       // items beyond row 5000 (trace: beyond the header's sample count)
    int itemsInvalid = 0;       // items holding non-hex digits: not decoded
    int invalidValues = 0;      // singles that were NaN or infinite: stored as 0
    bool malformed = false;     // odd length, non-hex digits, a short header or a short last item
    QString problem;            // description for the caller when malformed
};

// Decodes a whole memory file (hex digits) into table 0 from row 1: clears
// table 0, sets TableIndex 0 and RowCounter to the row after the last one
// written. Closing the file, the statistics and the grid are the caller's.
DumpResult FillMessdatenDatei(const QString& dataBuffer, const QString& memoryName, DecodeContext& ctx);

struct LiveResult {
    bool parsed = false;   // false: dropped (could not be decoded); nothing written
    bool counted = false;  // row kept (not value 0 and number 0)
    int row = 0;           // row written (or that would have been written)
    bool tableFull = false; // parsed, but the row lies beyond 5000: nothing written
    QString problem;       // why it was dropped
};

// Decodes one live answer (or one storage line) into row RowCounter of the
// current table. A reading is written whole or not at all. LastValue,
// LastUnit and LastTypeCode take every parsed reading.
LiveResult FillMessdaten(const QString& liveAnswer, DecodeContext& ctx);

} // namespace oxel
