/*
 * Builds the simulated instruments and converts them to and from JSON. builtinInstrument gives
 * each device model a fixed definition: base() fills the identity fields, and the sample/readings
 * helpers generate readings that the MemoryImage encoders pack into series, value and trace
 * memories, or that become text lines for storage memories. definitionFromJson starts from the
 * built-in definition for the model code and overrides only the keys that are present, so a file
 * needs little beyond "model". The loaders read files through definitionFromJson, and
 * saveInstrumentDefinition writes definitionToJson output. columnReadingText and tokenReadingText
 * render one reading as a line in a fixed-column or a blank-separated layout.
 */
#include "sim/InstrumentDefinition.h"

#include "app/LocalFile.h"
#include "app/TextCodec.h"
#include "link/Identification.h"
#include "sim/MemoryImage.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>

namespace oxel::sim {

// Linear search that returns the first memory with exactly this name, or nullptr. The pointer
// points into `memories` and is only good while that list is left unchanged.
const SimMemory* InstrumentDefinition::memory(const QString& memoryName) const
{
    for (const SimMemory& m : memories)
        if (m.name == memoryName)
            return &m;
    return nullptr;
}

// --- reading texts -------------------------------------------------------------

namespace {

// Pads on the left to exactly `width` characters. Longer text keeps its right end, so "12345" at
// width 4 becomes "2345".
QString fitRight(const QString& s, int width)
{
    return s.size() > width ? s.right(width) : s.rightJustified(width, QLatin1Char(' '));
}

// Pads on the right to exactly `width` characters. Longer text keeps its left end, so a
// five-letter unit at width 4 loses its last letter.
QString fitLeft(const QString& s, int width)
{
    return s.size() > width ? s.left(width) : s.leftJustified(width, QLatin1Char(' '));
}

// Fixed-point text with the reading's decimals clamped to 0..9. A value of 86.08 with 1 decimal
// gives "86.1".
QString valueText(const SimReading& r)
{
    return QString::number(r.value, 'f', qBound(0, r.decimals, 9));
}

} // namespace

// Fixed-column line: number right-aligned in 4, two blanks, value right-aligned in 10, then unit
// (4) and type (3) left-aligned, each followed by a blank, then the time. Every line has the same
// width up to the time, and `fallbackTime` stands in when the reading carries no time.
QString columnReadingText(const SimReading& r, const QDateTime& fallbackTime)
{
    const QDateTime t = r.time.isValid() ? r.time : fallbackTime;
    return fitRight(QString::number(r.number), 4) + QStringLiteral("  ") + fitRight(valueText(r), 10)
           + QLatin1Char(' ') + fitLeft(r.unit, 4) + QLatin1Char(' ') + fitLeft(r.type, 3) + QLatin1Char(' ')
           + t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString tokenReadingText(const SimReading& r, const QDateTime& fallbackTime)
{
    const QDateTime t = r.time.isValid() ? r.time : fallbackTime;
    // Fields are split at single blanks: none may be empty or hold a blank.
    QString unit = r.unit;
    // Only blanks are removed from the unit. Removing them also disposes of any leading or
    // trailing ones, so no trim is needed.
    unit.remove(QLatin1Char(' '));
    QString type = r.type.trimmed();
    type.remove(QLatin1Char(' '));
    // An empty unit or type would leave two blanks in a row and shift every later field, so "-"
    // holds its place.
    if (unit.isEmpty())
        unit = QStringLiteral("-");
    if (type.isEmpty())
        type = QStringLiteral("-");
    // The date and time are joined by "/" so the time adds no blank, and "!" closes the record.
    return QString::number(r.number) + QLatin1Char(' ') + valueText(r) + QLatin1Char(' ') + unit + QLatin1Char(' ')
           + type + QLatin1Char(' ') + t.toString(QStringLiteral("yyyy-MM-dd/HH:mm:ss")) + QLatin1Char('!');
}

// --- built-in instruments --------------------------------------------------------

namespace {

// A fixed start time, so every run builds the same readings, headers and memory images.
const QDateTime kBaseTime(QDate(2024, 7, 15), QTime(12, 30, 10));

// Describes how the generated readings of one built-in instrument look.
struct Shape {
    double base;        // typical reading
    double spread;      // +- around it
    int decimals;
    QString unit;       // unit text in live and storage lines
    // Despite "cycled", readings() hands these out in consecutive blocks (see there).
    QStringList types;  // cycled through the readings
};

// A deterministic, plausible run of readings around `base`.
double sample(const Shape& s, int i)
{
    // Twenty offsets in units of `spread`, reused in order through i % 20. For base 85, spread 9,
    // 1 decimal and i = 0: 85 + 9 × 0.12 = 86.08, rounded to 86.1.
    static const double pattern[] = {0.12, -0.35, 0.48, -0.08, 0.27, -0.51, 0.63, 0.02, -0.22, 0.39,
                                     -0.44, 0.15, 0.71, -0.66, 0.05, -0.13, 0.33, -0.29, 0.57, -0.02};
    const double v = s.base + s.spread * pattern[i % 20];
    // Rounds to the shape's decimals, so the value matches what valueText prints for it.
    const double f = std::pow(10.0, s.decimals);
    return std::round(v * f) / f;
}

// Numbers run upward from `firstNumber`, and times are `stepSeconds` apart from `start`.
QList<SimReading> readings(const Shape& s, int count, int firstNumber, QDateTime start, int stepSeconds)
{
    QList<SimReading> out;
    for (int i = 0; i < count; ++i) {
        SimReading r;
        r.number = firstNumber + i;
        r.value = sample(s, i);
        r.decimals = s.decimals;
        r.unit = s.unit;
        // Splits the readings into equal consecutive blocks per type. With 21 readings and 2
        // types, (i × 2) / 21 is 0 for i ≤ 10 and 1 from i = 11, so 11 get the first type and 10
        // the second. The index stays below types.size() because i < count, and qMax guards
        // against count 0.
        r.type = s.types.isEmpty() ? QString() : s.types.at((i * s.types.size()) / qMax(1, count));
        r.time = start.addSecs(qint64(i) * stepSeconds);
        out << r;
    }
    return out;
}

// `deletedIndex` is the position of the one record flagged as deleted, and -1 flags none. The
// header date is taken from the first reading, or from kBaseTime when the list is empty.
SimMemory seriesMemory(const QString& name, const QString& seriesName, const QList<SimReading>& rs,
                       int deletedIndex = -1)
{
    MemoryHeader h;
    h.seriesName = seriesName;
    h.date = rs.isEmpty() ? kBaseTime : rs.first().time;
    h.byte4 = 1;
    // Holds the record count, limited to 16 bits.
    h.word6 = quint16(rs.size());
    QList<SeriesItem> items;
    for (int i = 0; i < rs.size(); ++i) {
        const SimReading& r = rs.at(i);
        SeriesItem it;
        it.flag = MemoryImage::flagByte(r.type, i == deletedIndex);
        it.time = r.time;
        // Stored as float, so the image holds single precision and not the double from sample().
        it.value = float(r.value);
        it.number = r.number;
        items << it;
    }
    return {name, MemoryImage::seriesMemory(h, items), {}};
}

// Only the values go into the image. The header date comes from the first reading.
SimMemory valueMemory(const QString& name, const QList<SimReading>& rs)
{
    MemoryHeader h;
    h.date = rs.isEmpty() ? kBaseTime : rs.first().time;
    QList<float> values;
    for (const SimReading& r : rs)
        values << float(r.value);
    return {name, MemoryImage::valueMemory(h, values), {}};
}

// Builds `samples` points of a single Gaussian pulse on a constant `base`, peaking at 40% of the
// run, with each value rounded to 2 decimals. With 40 samples, i = 16 gives x = 0.4, pulse 1 and
// the peak base + amplitude, so 20 + 60 = 80.00 for the thickness gauge.
SimMemory traceMemory(const QString& name, const QString& seriesName, double base, double amplitude, int samples)
{
    MemoryHeader h;
    h.seriesName = seriesName;
    h.date = kBaseTime.addSecs(3600);
    // A 10 ms interval between points and a 120 ms pulse time, the same for every built-in trace.
    h.sampleIntervalMs = 10;
    h.pulseTimeMs = 120.0f;
    QList<float> values;
    for (int i = 0; i < samples; ++i) {
        const double x = double(i) / samples;
        const double pulse = std::exp(-std::pow((x - 0.4) * 6.0, 2.0));
        values << float(std::round((base + amplitude * pulse) * 100.0) / 100.0);
    }
    return {name, MemoryImage::traceMemory(h, values), {}};
}

// Storage-scheme memories carry text lines in column layout and no image. kBaseTime is used only
// for readings without a time.
SimMemory storageMemory(const QString& name, const QList<SimReading>& rs)
{
    SimMemory m;
    m.name = name;
    for (const SimReading& r : rs)
        m.lines << columnReadingText(r, kBaseTime);
    return m;
}

// A small settings file that the listing shows and the program never offers.
SimMemory setupFile()
{
    // 40 bytes from the formula i × 7 + 3, the same on every run.
    QByteArray b(40, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(i * 7 + 3);
    return {QStringLiteral("setup"), b, {}};
}

// Values come from readings(), but each time is cleared below, so the start time and the 5 s step
// have no effect on the result.
QList<LiveEntry> liveList(const Shape& s, int count, int firstNumber)
{
    QList<LiveEntry> out;
    for (SimReading r : readings(s, count, firstNumber, kBaseTime.addDays(1), 5)) {
        r.time = QDateTime();  // stamped with the instrument's clock when sent
        out << LiveEntry{r, std::nullopt, {}};
    }
    return out;
}

// Common identity of a built-in instrument. The serial and probe serial are "10" and "20" followed
// by the last four address characters, so they differ wherever the addresses do.
InstrumentDefinition base(DeviceModel model, const char* name, const char* address, const char* firmware,
                          const char* unit)
{
    InstrumentDefinition d;
    d.model = model;
    d.name = QString::fromLatin1(name);
    d.address = QString::fromLatin1(address);
    d.firmware = QString::fromLatin1(firmware);
    d.unit = QString::fromLatin1(unit);
    d.scheme = schemeForModel(model);
    d.serial = QStringLiteral("10") + d.address.right(4);
    d.probeKind = QStringLiteral("11");
    d.probeType = QStringLiteral("11");
    d.probeSerial = QStringLiteral("20") + d.address.right(4);
    d.probeVersion = QStringLiteral("105");
    d.infoV = QStringLiteral("2.1");
    d.infoB = QStringLiteral("3");
    d.infoH = QStringLiteral("1.4");
    // Only storage-scheme instruments get a battery value and a chip code. File-scheme ones keep
    // the defaults.
    if (d.scheme == MemoryScheme::Storage) {
        d.battery = 1.38;
        d.chipCode = QStringLiteral("4096");
    }
    return d;
}

// File-scheme instrument with a series, a value and optionally a trace memory.
void fileMemories(InstrumentDefinition& d, const Shape& s, const QString& seriesName, bool trace,
                  double traceBase = 0, double traceAmplitude = 0)
{
    // 21 readings 17 s apart, numbered from 1.
    const QList<SimReading> series = readings(s, 21, 1, kBaseTime, 17);
    // One deleted reading (bit 7): the instrument keeps the record.
    d.memories << seriesMemory(QStringLiteral("m001"), seriesName, series, 6);
    // The value memory is a separate run of 5 readings, starting half an hour after the series.
    d.memories << valueMemory(QStringLiteral("s001"), readings(s, 5, 1, kBaseTime.addSecs(1800), 30));
    // Trace memories take 40 samples, with their base and amplitude given per model.
    if (trace)
        d.memories << traceMemory(QStringLiteral("t001"), seriesName + QStringLiteral(" trace"), traceBase,
                                  traceAmplitude, 40);
    // The settings file always comes last in the list.
    d.memories << setupFile();
}

// Three numbered memories: 12 readings, then 7 readings two days later, then an empty one.
void storageMemories(InstrumentDefinition& d, const Shape& s)
{
    Shape second = s;
    // With more than one type, the second memory holds only the last type, so it differs in type
    // from the first memory.
    if (s.types.size() > 1)
        second.types = {s.types.last()};
    d.memories << storageMemory(QStringLiteral("1"), readings(s, 12, 1, kBaseTime, 20));
    d.memories << storageMemory(QStringLiteral("2"), readings(second, 7, 1, kBaseTime.addDays(2), 45));
    d.memories << storageMemory(QStringLiteral("3"), {});
}

} // namespace

// The 11 models that builtinInstrument gives a definition for. DeviceModel::None is left out.
QList<DeviceModel> simulatedModels()
{
    return {DeviceModel::ThicknessA,  DeviceModel::ThicknessB,  DeviceModel::ThickLayerA, DeviceModel::FerriteA,
            DeviceModel::FerriteB,    DeviceModel::PermeabilityA, DeviceModel::FieldmeterA, DeviceModel::FieldmeterB,
            DeviceModel::FieldmeterC, DeviceModel::FieldmeterD, DeviceModel::FluxmeterA};
}

// The memory scheme comes from the model's profile. Any scheme other than Storage is treated as
// File.
MemoryScheme schemeForModel(DeviceModel model)
{
    DeviceIdentity id;
    id.profile = ProfileForModel(model);
    return id.memoryScheme() == MemoryScheme::Storage ? MemoryScheme::Storage : MemoryScheme::File;
}

InstrumentDefinition builtinInstrument(DeviceModel model)
{
    // A default definition is returned for DeviceModel::None.
    InstrumentDefinition d;
    switch (model) {
    case DeviceModel::None:
        return d;
    case DeviceModel::ThicknessA: {
        d = base(model, "Oxcoat 1234", "D0CF5E100001", "835", "ym");
        const Shape s{85.0, 9.0, 1, QStringLiteral("ym"), {QStringLiteral("FE"), QStringLiteral("NF")}};
        fileMemories(d, s, QStringLiteral("Bridge girder 4"), true, 20.0, 60.0);
        // Four single readings numbered 1..4. The pair below continues with number 5 and carries
        // no time, so it is stamped when sent.
        d.live = liveList(s, 4, 1);
        SimReading front{5, 112.4, 1, QStringLiteral("ym"), QStringLiteral("DFE"), {}};
        SimReading rear{5, 48.7, 1, QStringLiteral("ym"), QStringLiteral("DNF"), {}};
        d.live << LiveEntry{front, rear, {}};
        break;
    }
    // Storage-scheme model: it gets text memories and no image memories.
    case DeviceModel::ThicknessB: {
        d = base(model, "OxMini4 5678", "D0CF5E100002", "412", "ym");
        d.probeKind = QStringLiteral("41");
        const Shape s{62.0, 7.0, 1, QStringLiteral("ym"), {QStringLiteral("FE"), QStringLiteral("NF")}};
        storageMemories(d, s);
        d.live = liveList(s, 5, 1);
        break;
    }
    case DeviceModel::ThickLayerA: {
        d = base(model, "OxLayer 2345", "D0CF5E100003", "820", "mm");
        d.probeKind = QStringLiteral("31");
        d.probeType = QStringLiteral("31");
        const Shape s{2.45, 0.3, 2, QStringLiteral("mm"), {QStringLiteral("FE")}};
        fileMemories(d, s, QStringLiteral("Tank wall"), false);
        d.live = liveList(s, 5, 1);
        break;
    }
    case DeviceModel::FerriteA: {
        d = base(model, "OxFerro 3456", "D0CF5E100004", "408", "FN");
        const Shape s{6.5, 2.0, 1, QStringLiteral("FN"), {QStringLiteral("FC")}};
        storageMemories(d, s);
        d.live = liveList(s, 5, 1);
        break;
    }
    case DeviceModel::FerriteB: {
        d = base(model, "OxFerrite 4567", "D0CF5E100005", "840", "FN");
        const Shape s{8.2, 2.5, 1, QStringLiteral("FN"), {QStringLiteral("FC")}};
        fileMemories(d, s, QStringLiteral("Weld seam 2"), false);
        d.live = liveList(s, 5, 1);
        break;
    }
    case DeviceModel::PermeabilityA: {
        d = base(model, "OxPerm 5678", "D0CF5E100006", "841", "ur");
        const Shape s{1.012, 0.02, 3, QStringLiteral("ur"), {QStringLiteral("PM")}};
        fileMemories(d, s, QStringLiteral("Casting 7"), false);
        d.live = liveList(s, 5, 1);
        break;
    }
    case DeviceModel::FieldmeterA: {
        d = base(model, "OxField1 6789", "D0CF5E100007", "830", "A/cm");
        const Shape s{4.8, 2.0, 2, QStringLiteral("A/cm"), {QStringLiteral("DC"), QStringLiteral("AC")}};
        fileMemories(d, s, QStringLiteral("Shaft 3"), true, 0.5, 6.0);
        d.live = liveList(s, 5, 1);
        break;
    }
    case DeviceModel::FieldmeterB: {
        d = base(model, "OxField2 7890", "D0CF5E100008", "845", "A/cm");
        // These models host commands on the probe service and have no storage characteristics.
        d.commandHost = CommandHost::ProbeService;
        d.storageCharacteristics = false;
        const Shape s{3.1, 1.5, 2, QStringLiteral("A/cm"), {QStringLiteral("PDC"), QStringLiteral("PAC")}};
        fileMemories(d, s, QStringLiteral("Rail 12"), true, 0.2, 4.0);
        d.live = liveList(s, 5, 1);
        break;
    }
    case DeviceModel::FieldmeterC: {
        d = base(model, "OxTesla 8901", "D0CF5E100009", "850", "mT");
        d.commandHost = CommandHost::ProbeService;
        d.storageCharacteristics = false;
        const Shape s{0.52, 0.2, 2, QStringLiteral("mT"), {QStringLiteral("DC")}};
        fileMemories(d, s, QStringLiteral("Bearing 1"), true, 0.05, 0.8);
        // Live readings use their own unit, scale and decimals, unlike the millitesla values in
        // memory.
        Shape live = s;
        live.base = 520.0;  // live readings in microtesla
        live.spread = 200.0;
        live.decimals = 1;
        live.unit = QStringLiteral("uT");
        d.live = liveList(live, 5, 1);
        break;
    }
    case DeviceModel::FieldmeterD: {
        d = base(model, "OxGauss 9012", "D0CF5E10000A", "415", "mT");
        const Shape s{1.25, 0.6, 2, QStringLiteral("mT"), {QStringLiteral("DC"), QStringLiteral("AC")}};
        storageMemories(d, s);
        d.live = liveList(s, 5, 1);
        break;
    }
    case DeviceModel::FluxmeterA: {
        d = base(model, "OxFlux 0123", "D0CF5E10000B", "860", "mVs");
        d.commandHost = CommandHost::ProbeService;
        d.storageCharacteristics = false;
        const Shape s{1.85, 0.5, 3, QStringLiteral("mVs"),
                      {QStringLiteral("FLX"), QStringLiteral("FLN"), QStringLiteral("FLM"), QStringLiteral("FLD")}};
        // 20 readings spread over 4 types: (i × 4) / 20 = i / 5, so each type covers five
        // consecutive readings.
        QList<SimReading> series = readings(s, 20, 1, kBaseTime, 25);
        // Flux memories carry one unit per type.
        for (SimReading& r : series) {
            if (r.type == QLatin1String("FLN")) r.unit = QStringLiteral("uVsn");
            if (r.type == QLatin1String("FLM")) r.unit = QStringLiteral("uVsm");
            if (r.type == QLatin1String("FLD")) r.unit = QStringLiteral("A/cm");
        }
        // The fifth record (index 4) is flagged as deleted. This model has no trace memory.
        d.memories << seriesMemory(QStringLiteral("m001"), QStringLiteral("Magnet batch 5"), series, 4);
        d.memories << valueMemory(QStringLiteral("s001"), readings(s, 4, 1, kBaseTime.addSecs(600), 30));
        d.memories << setupFile();
        Shape live = s;
        // Live readings use only the first flux type.
        live.types = {QStringLiteral("FLX")};
        d.live = liveList(live, 5, 1);
        break;
    }
    }
    return d;
}

// Accepts the model code with surrounding blanks. Codes that modelFromName does not know give
// nullopt.
std::optional<InstrumentDefinition> builtinInstrument(const QString& modelCode)
{
    const DeviceModel m = modelFromName(modelCode.trimmed());
    if (m == DeviceModel::None)
        return std::nullopt;
    return builtinInstrument(m);
}

// --- JSON ------------------------------------------------------------------------

namespace {

// A clock a century off is a typing error, and the limit keeps the seconds
// far inside what a date calculation can hold.
constexpr qint64 kMaxClockOffset = qint64(100) * 366 * 24 * 3600;

// A JSON number that must become a 64-bit integer: checked before the
// conversion, which is undefined for NaN, infinities and values out of range.
bool wholeNumber(const QJsonObject& o, const char* key, qint64 min, qint64 max, qint64* out, QString* why)
{
    // A missing key gives an undefined value, which fails the isDouble test, so the caller must
    // check presence first when the key is optional.
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble();
    // Strings, fractions and out-of-range numbers are all rejected: "5" fails isDouble, and 1.5
    // fails the floor test.
    if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d) || d < double(min) || d > double(max)) {
        *why = QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(QLatin1String(key)).arg(min).arg(max);
        return false;
    }
    *out = static_cast<qint64>(d);
    return true;
}

// Upper bounds on the number of memories and on the number of lines per memory, checked before any
// of them is copied.
constexpr qsizetype kMaxMemories = 1000;
constexpr qsizetype kMaxLines = 100000;

// An invalid time is left out, and readingFromJson turns the missing key back into an invalid
// time.
QJsonObject readingToJson(const SimReading& r)
{
    QJsonObject o;
    o[QStringLiteral("number")] = r.number;
    o[QStringLiteral("value")] = r.value;
    o[QStringLiteral("decimals")] = r.decimals;
    o[QStringLiteral("unit")] = r.unit;
    o[QStringLiteral("type")] = r.type;
    if (r.time.isValid())
        o[QStringLiteral("time")] = r.time.toString(Qt::ISODate);
    return o;
}

// Only "value" is required and must be finite. "number" defaults to 0 and "decimals" to 1, clamped
// to 0..9. A missing time is allowed, but a time text that does not parse as ISO fails.
bool readingFromJson(const QJsonValue& v, SimReading* r, QString* error)
{
    if (!v.isObject()) {
        *error = QStringLiteral("a live reading is not an object");
        return false;
    }
    const QJsonObject o = v.toObject();
    const QJsonValue value = o.value(QStringLiteral("value"));
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        *error = QStringLiteral("a live reading has no numeric \"value\"");
        return false;
    }
    r->value = value.toDouble();
    r->number = o.value(QStringLiteral("number")).toInt(0);
    r->decimals = qBound(0, o.value(QStringLiteral("decimals")).toInt(1), 9);
    r->unit = o.value(QStringLiteral("unit")).toString();
    r->type = o.value(QStringLiteral("type")).toString();
    const QString time = o.value(QStringLiteral("time")).toString();
    r->time = time.isEmpty() ? QDateTime() : QDateTime::fromString(time, Qt::ISODate);
    if (!time.isEmpty() && !r->time.isValid()) {
        *error = QStringLiteral("unreadable live reading time \"%1\"").arg(time);
        return false;
    }
    return true;
}

// A missing key leaves `out` unchanged, so the field keeps its built-in value. null, booleans,
// arrays and objects are errors.
bool stringField(const QJsonObject& o, const char* key, QString* out, QString* error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    if (v.isString()) {
        *out = v.toString();
        return true;
    }
    if (v.isDouble()) {  // "firmware": 835 is meant as text
        *out = QString::number(v.toDouble(), 'g', 15);
        return true;
    }
    *error = QStringLiteral("field \"%1\" is not a text").arg(QLatin1String(key));
    return false;
}

// `error` may be null. The result is always false, so callers can return it directly.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

QJsonObject definitionToJson(const InstrumentDefinition& d)
{
    QJsonObject o;
    o[QStringLiteral("model")] = modelName(d.model);
    o[QStringLiteral("name")] = d.name;
    o[QStringLiteral("address")] = d.address;
    o[QStringLiteral("rssi")] = d.rssi;
    o[QStringLiteral("probeKind")] = d.probeKind;
    o[QStringLiteral("serial")] = d.serial;
    o[QStringLiteral("firmware")] = d.firmware;
    o[QStringLiteral("infoV")] = d.infoV;
    o[QStringLiteral("infoB")] = d.infoB;
    o[QStringLiteral("infoH")] = d.infoH;
    o[QStringLiteral("mac")] = d.mac;
    o[QStringLiteral("unit")] = d.unit;
    o[QStringLiteral("probeType")] = d.probeType;
    o[QStringLiteral("probeSerial")] = d.probeSerial;
    o[QStringLiteral("probeVersion")] = d.probeVersion;
    o[QStringLiteral("chipCode")] = d.chipCode;
    o[QStringLiteral("battery")] = d.battery;
    // Written as double because QJsonValue keeps every number as double. The limits
    // definitionFromJson places on this and freeBytes stay far below the range where doubles lose
    // whole numbers.
    o[QStringLiteral("clockOffsetSeconds")] = double(d.clockOffsetSeconds);
    o[QStringLiteral("scheme")] = d.scheme == MemoryScheme::File ? QStringLiteral("file") : QStringLiteral("storage");
    o[QStringLiteral("commandHost")] =
        d.commandHost == CommandHost::ProbeService ? QStringLiteral("probe") : QStringLiteral("command");
    o[QStringLiteral("storageCharacteristics")] = d.storageCharacteristics;
    o[QStringLiteral("firstFileNumber")] = d.firstFileNumber;
    o[QStringLiteral("freeBytes")] = double(d.freeBytes);
    QJsonArray memories;
    for (const SimMemory& m : d.memories) {
        QJsonObject mo;
        mo[QStringLiteral("name")] = m.name;
        // File-scheme memories always get "hex", even when empty. Storage memories get it only
        // when they have an image. "lines" follows the reverse rule.
        if (d.scheme == MemoryScheme::File || !m.image.isEmpty())
            mo[QStringLiteral("hex")] = MemoryImage::toHex(m.image);
        if (d.scheme == MemoryScheme::Storage || !m.lines.isEmpty())
            mo[QStringLiteral("lines")] = QJsonArray::fromStringList(m.lines);
        memories.append(mo);
    }
    o[QStringLiteral("memories")] = memories;
    QJsonArray live;
    for (const LiveEntry& e : d.live) {
        // A raw entry takes precedence over a pair, and a pair over a single reading. Each entry
        // is written in exactly one of the three forms.
        if (!e.raw.isEmpty()) {
            QJsonObject ro;
            ro[QStringLiteral("raw")] = DecodeDeviceBytes(e.raw);
            live.append(ro);
        } else if (e.rear) {
            QJsonObject po;
            po[QStringLiteral("pair")] = QJsonArray{readingToJson(e.reading), readingToJson(*e.rear)};
            live.append(po);
        } else {
            live.append(readingToJson(e.reading));
        }
    }
    o[QStringLiteral("live")] = live;
    return o;
}

// `out` is assigned only after every check has passed, so on failure the caller's definition is
// left as it was.
bool definitionFromJson(const QJsonObject& o, InstrumentDefinition* out, QString* error)
{
    QString why;
    const QString modelCode = o.value(QStringLiteral("model")).toString();
    const std::optional<InstrumentDefinition> builtin = builtinInstrument(modelCode);
    if (!builtin)
        return fail(error, QStringLiteral("unknown model code \"%1\"").arg(modelCode));
    // Every key missing from the object keeps the built-in value for this model.
    InstrumentDefinition d = *builtin;

    const struct { const char* key; QString* field; } texts[] = {
        {"name", &d.name},           {"address", &d.address},         {"probeKind", &d.probeKind},
        {"serial", &d.serial},       {"firmware", &d.firmware},       {"infoV", &d.infoV},
        {"infoB", &d.infoB},         {"infoH", &d.infoH},             {"mac", &d.mac},
        {"unit", &d.unit},           {"probeType", &d.probeType},     {"probeSerial", &d.probeSerial},
        {"probeVersion", &d.probeVersion}, {"chipCode", &d.chipCode},
    };
    for (const auto& t : texts)
        if (!stringField(o, t.key, t.field, &why))
            return fail(error, why);

    // The address is compared in uppercase without blanks. This is also the form
    // loadInstrumentFolder uses to detect duplicates.
    d.address = d.address.trimmed().toUpper();
    static const QRegularExpression addressForm(QStringLiteral("^[0-9A-F]{12}$"));
    if (!addressForm.match(d.address).hasMatch())
        return fail(error, QStringLiteral("address \"%1\" is not 12 hex digits").arg(d.address));
    if (d.name.trimmed().isEmpty())
        return fail(error, QStringLiteral("empty advertised name"));

    if (o.contains(QStringLiteral("rssi")))
        d.rssi = o.value(QStringLiteral("rssi")).toInt(d.rssi);
    if (o.contains(QStringLiteral("battery"))) {
        const QJsonValue b = o.value(QStringLiteral("battery"));
        if (!b.isDouble() || !std::isfinite(b.toDouble()))
            return fail(error, QStringLiteral("\"battery\" is not a number"));
        d.battery = b.toDouble();
    }
    if (o.contains(QStringLiteral("clockOffsetSeconds"))
        && !wholeNumber(o, "clockOffsetSeconds", -kMaxClockOffset, kMaxClockOffset, &d.clockOffsetSeconds, &why))
        return fail(error, why);
    if (o.contains(QStringLiteral("firstFileNumber")))
        d.firstFileNumber = qBound(1, o.value(QStringLiteral("firstFileNumber")).toInt(1), 9999);  // 0 means "no such file"
    if (o.contains(QStringLiteral("freeBytes")) && !wholeNumber(o, "freeBytes", 0, 999999, &d.freeBytes, &why))
        return fail(error, why);
    // The scheme may be set apart from the model's own. The memory contents below are not checked
    // against it.
    if (o.contains(QStringLiteral("scheme"))) {
        const QString s = o.value(QStringLiteral("scheme")).toString();
        if (s == QLatin1String("file"))
            d.scheme = MemoryScheme::File;
        else if (s == QLatin1String("storage"))
            d.scheme = MemoryScheme::Storage;
        else
            return fail(error, QStringLiteral("\"scheme\" must be \"file\" or \"storage\""));
    }
    if (o.contains(QStringLiteral("commandHost"))) {
        const QString s = o.value(QStringLiteral("commandHost")).toString();
        if (s == QLatin1String("command"))
            d.commandHost = CommandHost::CommandService;
        else if (s == QLatin1String("probe"))
            d.commandHost = CommandHost::ProbeService;
        else
            return fail(error, QStringLiteral("\"commandHost\" must be \"command\" or \"probe\""));
    }
    if (o.contains(QStringLiteral("storageCharacteristics")))
        d.storageCharacteristics = o.value(QStringLiteral("storageCharacteristics")).toBool(true);

    if (o.contains(QStringLiteral("memories"))) {
        const QJsonValue mv = o.value(QStringLiteral("memories"));
        if (!mv.isArray())
            return fail(error, QStringLiteral("\"memories\" is not a list"));
        const QJsonArray arr = mv.toArray();
        if (arr.size() > kMaxMemories)
            return fail(error, QStringLiteral("too many memories"));
        // A present "memories" list replaces the built-in memories completely. An empty list
        // leaves none.
        d.memories.clear();
        for (const QJsonValue& v : arr) {
            if (!v.isObject())
                return fail(error, QStringLiteral("a memory is not an object"));
            const QJsonObject mo = v.toObject();
            SimMemory m;
            m.name = mo.value(QStringLiteral("name")).toString().trimmed();
            // Names are trimmed first. A name with an inner blank or a "!" is rejected, and a
            // missing name reads as empty and fails.
            if (m.name.isEmpty() || m.name.contains(QLatin1Char(' ')) || m.name.contains(QLatin1Char('!')))
                return fail(error, QStringLiteral("memory name \"%1\" is empty or holds a blank or \"!\"").arg(m.name));
            const QJsonValue hex = mo.value(QStringLiteral("hex"));
            if (hex.isString()) {
                if (!MemoryImage::fromHex(hex.toString(), &m.image))
                    return fail(error, QStringLiteral("memory \"%1\": \"hex\" is not an even run of hex digits").arg(m.name));
            } else if (hex.isArray()) {  // long images may be split into several texts
                QString all;
                for (const QJsonValue& part : hex.toArray())
                    all += part.toString();
                if (!MemoryImage::fromHex(all, &m.image))
                    return fail(error, QStringLiteral("memory \"%1\": \"hex\" is not an even run of hex digits").arg(m.name));
            } else if (!hex.isUndefined()) {
                return fail(error, QStringLiteral("memory \"%1\": \"hex\" is not a text").arg(m.name));
            }
            const QJsonValue lines = mo.value(QStringLiteral("lines"));
            if (lines.isArray()) {
                const QJsonArray la = lines.toArray();
                if (la.size() > kMaxLines)
                    return fail(error, QStringLiteral("memory \"%1\": too many lines").arg(m.name));
                for (const QJsonValue& l : la) {
                    if (!l.isString())
                        return fail(error, QStringLiteral("memory \"%1\": a line is not a text").arg(m.name));
                    QString line = l.toString();
                    // Only "\n" is removed, and any other characters pass through unchanged.
                    line.remove(QLatin1Char('\n'));  // a line break would split the reading
                    m.lines << line;
                }
            } else if (!lines.isUndefined()) {
                return fail(error, QStringLiteral("memory \"%1\": \"lines\" is not a list").arg(m.name));
            }
            d.memories << m;
        }
    }

    if (o.contains(QStringLiteral("live"))) {
        const QJsonValue lv = o.value(QStringLiteral("live"));
        if (!lv.isArray())
            return fail(error, QStringLiteral("\"live\" is not a list"));
        // A present "live" list likewise replaces the built-in live readings.
        d.live.clear();
        for (const QJsonValue& v : lv.toArray()) {
            // A non-object entry becomes an empty object here. It then falls through to
            // readingFromJson, which reports "not an object".
            const QJsonObject eo = v.toObject();
            LiveEntry e;
            if (eo.contains(QStringLiteral("raw"))) {
                e.raw = EncodeDeviceText(eo.value(QStringLiteral("raw")).toString());
                if (e.raw.isEmpty())
                    return fail(error, QStringLiteral("empty raw live reading"));
            } else if (eo.contains(QStringLiteral("pair"))) {
                // A "pair" that is not an array reads as an empty array and fails the size check.
                // `why` is still empty at that point, so the generic message is used.
                const QJsonArray pair = eo.value(QStringLiteral("pair")).toArray();
                SimReading rear;
                if (pair.size() != 2 || !readingFromJson(pair.at(0), &e.reading, &why)
                    || !readingFromJson(pair.at(1), &rear, &why))
                    return fail(error, why.isEmpty() ? QStringLiteral("\"pair\" needs two readings") : why);
                e.rear = rear;
            } else if (!readingFromJson(v, &e.reading, &why)) {
                return fail(error, why);
            }
            d.live << e;
        }
    }
    *out = d;
    return true;
}

bool loadInstrumentDefinition(const QString& path, InstrumentDefinition* out, QString* error)
{
    // Reads through ReadLocalFile with the DefinitionBytes limit, so an oversized file fails
    // before parsing.
    const LocalFileRead read = ReadLocalFile(path, FileLimits::DefinitionBytes);
    if (!read.ok())
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, LocalFileFaultText(read, FileLimits::DefinitionBytes)));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &pe);
    // The message gives the path and the byte offset of the parse error.
    if (pe.error != QJsonParseError::NoError)
        return fail(error, QStringLiteral("%1: %2 at offset %3").arg(path, pe.errorString()).arg(pe.offset));
    if (!doc.isObject())
        return fail(error, QStringLiteral("%1: not a JSON object").arg(path));
    QString why;
    if (!definitionFromJson(doc.object(), out, &why))
        return fail(error, QStringLiteral("%1: %2").arg(path, why));
    return true;
}

// Loads every readable *.json file in name order. A failing file is reported and skipped, and the
// others still load. A missing folder yields an empty list and one error. `errors` may be null.
QList<InstrumentDefinition> loadInstrumentFolder(const QString& folder, QStringList* errors)
{
    QList<InstrumentDefinition> out;
    QSet<QString> addresses;
    const QDir dir(folder);
    if (!dir.exists()) {
        if (errors)
            *errors << QStringLiteral("folder %1 does not exist").arg(folder);
        return out;
    }
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        InstrumentDefinition d;
        QString error;
        if (!loadInstrumentDefinition(dir.filePath(file), &d, &error)) {
            if (errors)
                *errors << error;
            continue;
        }
        // The first file in name order keeps an address, and later files with the same address are
        // reported and left out.
        if (addresses.contains(d.address)) {
            if (errors)
                *errors << QStringLiteral("%1: address %2 is already taken").arg(dir.filePath(file), d.address);
            continue;
        }
        addresses.insert(d.address);
        out << d;
    }
    return out;
}

bool saveInstrumentDefinition(const QString& path, const InstrumentDefinition& def, QString* error)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
    // leaves an existing file unchanged.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    f.write(QJsonDocument(definitionToJson(def)).toJson(QJsonDocument::Indented));
    if (!f.commit())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    return true;
}

} // namespace oxel::sim
