#include "model/Decode.h"

#include "app/DateText.h"
#include "app/EventLog.h"
#include "model/Format.h"
#include "model/Hex.h"
#include "model/Units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace oxel {

namespace {

#define MU "\u00B5"
#define DOT "\u00B7"

// A field of `n` characters at `pos`, or an empty view when it is not wholly
// there (a missing field reads like the blanks the header is padded with).
QStringView Field(QStringView text, qsizetype pos, qsizetype n)
{
    if (pos < 0 || n < 0 || pos + n > text.size())
        return {};
    return text.mid(pos, n);
}

// 1-based column field of a fixed-column answer; whatever part of it exists.
QStringView Columns(QStringView text, qsizetype first, qsizetype count)
{
    const qsizetype start = first - 1;
    if (start >= text.size())
        return {};
    return text.mid(start, std::min(count, text.size() - start));
}

bool ReadBytes(QStringView digits, quint8* out, int n)
{
    if (digits.size() < 2 * n)
        return false;
    for (int i = 0; i < n; ++i) {
        const int hi = HexDigitValue(digits[2 * i]);
        const int lo = HexDigitValue(digits[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<quint8>(hi * 16 + lo);
    }
    return true;
}

quint32 LE32(const quint8* b)
{
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

float SingleFromBits(quint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The type a flux meter record must have for the unit the instrument is set
// to; empty when the unit expects none.
QString ExpectedFluxType(const QString& unit)
{
    static const struct {
        const char16_t* unit;
        const char* type;
    } kExpected[] = {
        {u"mVs", "FLX"},
        {u"" MU "Vs/n", "FLN"},
        {u"mVs/n", "FLN"},
        {u"" MU "Wb/n", "FLN"},
        {u"mWb/n", "FLN"},
        {u"" MU "Vs" DOT "cm", "FLM"},
        {u"mVs" DOT "cm", "FLM"},
        {u"mWb" DOT "cm", "FLM"},
        {u"A", "FLM"},
        {u"A" DOT "m2", "FLM"},
        {u"A" DOT "m\u00B2", "FLM"},
        {u"mT", "FLD"},
        {u"A/cm", "FLD"},
    };
    for (const auto& e : kExpected)
        if (unit == QStringView(e.unit))
            return QString::fromLatin1(e.type);
    return {};
}

// Converts the values of one value or trace memory. The source unit is taken
// once for the whole memory: for a flux meter it is FluxUnit, which every
// conversion clears, so asking again per item would convert the first value
// only and leave the rest in the base unit.
class MemoryConverter {
public:
    explicit MemoryConverter(DecodeContext& ctx)
        : m_ctx(ctx), m_source(BaseUnit(ctx.id, false)), m_target(ctx.id.currentUnit),
          m_active(!ctx.id.unitsConvertedByDevice)
    {
    }
    ~MemoryConverter()
    {
        if (m_used && ConversionApplies(m_source, m_target))
            m_ctx.id.fluxUnit.clear();
    }
    double operator()(double v)
    {
        if (!m_active)
            return v;
        m_used = true;
        if (m_ctx.log)
            m_ctx.log->WriteLog(QStringLiteral("Umrechnen Wert"));
        return ConvertBetween(v, m_source, m_target);
    }

private:
    DecodeContext& m_ctx;
    QString m_source;
    QString m_target;
    bool m_active;
    bool m_used = false;
};

// NaN or infinite singles cannot be shown, summed or saved: they count and
// become 0.
double Finite(float f, DumpResult& res)
{
    if (std::isfinite(f))
        return f;
    ++res.invalidValues;
    return 0.0;
}

void NoteProblem(DumpResult& res, const QString& text)
{
    res.malformed = true;
    if (!res.problem.isEmpty())
        res.problem += QStringLiteral("; ");
    res.problem += text;
}

// ASCII copy of a short instrument number for std::from_chars; a leading "+"
// is dropped (from_chars takes none). Empty when the text cannot be a number.
template <size_t N>
std::string_view AsciiNumber(QStringView text, char (&buf)[N])
{
    text = text.trimmed();
    if (text.isEmpty() || text.size() >= qsizetype(N))
        return {};
    if (text.front() == QLatin1Char('+')) {
        text = text.mid(1);
        if (text.isEmpty() || text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))
            return {};
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u > 0x7F)
            return {};
        buf[i] = static_cast<char>(u);
    }
    return std::string_view(buf, static_cast<size_t>(text.size()));
}

} // namespace

// Per-context memo for the per-reading paths.
struct DecodeCache {
    // A Qt::LocalTime QDateTime asks the C library for the zone on every
    // construction (a file look-up each time), which would dominate the
    // decoding of a memory. The UTC offset is the same for every time within
    // one hour of one day, so it is looked up once per hour and the reading
    // made with that offset: the same instant, date and time as local time.
    QDate offsetDate;
    int offsetHour = -1;
    int offsetSeconds = 0;

    QDateTime local(const QDate& date, const QTime& time)
    {
        if (!date.isValid() || !time.isValid())
            return {};
        if (date != offsetDate || time.hour() != offsetHour) {
            // An hour with a clock change in it is never memoised.
            const QDateTime probe(date, QTime(time.hour(), 0));
            const QDateTime next = probe.addSecs(3599);
            if (!probe.isValid() || !next.isValid() || next.offsetFromUtc() != probe.offsetFromUtc()
                || probe.time() != QTime(time.hour(), 0)) {
                offsetHour = -1;
                return LocalDateTime(date, time);
            }
            offsetDate = date;
            offsetHour = time.hour();
            offsetSeconds = probe.offsetFromUtc();
        }
        return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
    }
    QDateTime local(const QDateTime& dt) { return dt.isValid() ? local(dt.date(), dt.time()) : QDateTime(); }

    // Consecutive readings mostly share one date: one text per date and locale.
    QDate textDate;
    QLocale textLocale;
    QString dateText;

    QString shortDate(const QDate& date, const QLocale& locale)
    {
        if (!date.isValid())
            return QStringLiteral(" ");
        if (date != textDate || locale != textLocale) {
            textDate = date;
            textLocale = locale;
            dateText = ShortDateText(date, locale);
        }
        return dateText;
    }
    static QString longTime(const QTime& time) { return time.isValid() ? LongTimeText(time) : QStringLiteral(" "); }
};

namespace {

DecodeCache& CacheOf(DecodeContext& ctx)
{
    if (!ctx.cache)
        ctx.cache = std::make_shared<DecodeCache>();
    return *ctx.cache;
}

} // namespace

bool ParseInstrumentNumber(QStringView text, double* value)
{
    char buf[64];
    const std::string_view a = AsciiNumber(text, buf);
    if (a.empty())
        return false;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != a.data() + a.size() || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool ParseInstrumentInteger(QStringView text, qint32* value)
{
    char buf[16];
    const std::string_view a = AsciiNumber(text, buf);
    if (a.empty())
        return false;
    qint32 v = 0;
    const auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), v, 10);
    if (ec != std::errc() || end != a.data() + a.size())
        return false;
    *value = v;
    return true;
}

MemoryKind MemoryKindFromName(const QString& memoryName)
{
    const QString head = memoryName.trimmed().left(2);
    if (head.contains(QLatin1Char('s')))
        return MemoryKind::Value;
    if (head.contains(QLatin1Char('t')))
        return MemoryKind::Trace;
    return MemoryKind::Series;
}

const std::array<FlagType, 16>& FlagTypeTable()
{
    static const std::array<FlagType, 16> table = {{
        {QStringLiteral("FE"), {}, {}, false},
        {QStringLiteral("NF"), {}, {}, false},
        {QStringLiteral("DFE"), {}, {}, false},
        {QStringLiteral("DNF"), {}, {}, false},
        {QStringLiteral("DC"), {}, {}, false},
        {QStringLiteral("AC"), {}, {}, false},
        {QStringLiteral("PDC"), {}, {}, false},
        {QStringLiteral("PAC"), {}, {}, false},
        {QStringLiteral("PM"), {}, {}, false},
        {QStringLiteral("PFP"), {}, {}, false},
        {QStringLiteral("FC"), {}, {}, false},
        {QString(), {}, {}, true},
        {QStringLiteral("FLX"), QStringLiteral("mVs"), QStringLiteral("mVs"), false},
        {QStringLiteral("FLN"), QStringLiteral(MU "Vs/n"), QStringLiteral("mVs/n"), false},
        {QStringLiteral("FLM"), QStringLiteral(MU "Vs cm"), QStringLiteral("mVs" DOT "cm"), false},
        {QStringLiteral("FLD"), QStringLiteral("A/cm"), QStringLiteral("A/cm"), false},
    }};
    return table;
}

bool DecodeMemoryRecord(QStringView digits, MemoryRecord* record)
{
    quint8 b[16];
    if (digits.size() != kSeriesItemDigits || !ReadBytes(digits, b, 16))
        return false;
    record->flag = b[1];
    for (int i = 0; i < 6; ++i)
        record->date[static_cast<size_t>(i)] = b[2 + i];
    record->value = SingleFromBits(LE32(b + 8));
    record->number = static_cast<qint32>(LE32(b + 12));
    return true;
}

MemoryHeader DecodeMemoryHeader(QStringView h)
{
    MemoryHeader m;
    m.seriesName = HexToText(Field(h, 16, 228));
    m.date = HexDateToDate(Field(h, 244, 12));
    m.sampleCount = static_cast<int>(HexLEToLong(Field(h, 256, 4)));
    m.sampleIntervalMs = static_cast<int>(HexLEToLong(Field(h, 260, 4)));
    const QString f = QStringLiteral("F");
    auto single = [&](qsizetype pos) {
        const float v = HexLEToNumber(Field(h, pos, 8), f);
        return std::isfinite(v) ? double(v) : 0.0;
    };
    m.traceMin = single(264);
    m.traceMax = single(272);
    m.traceMean = single(280);
    m.traceStdDev = single(296);
    m.pulseTimeMs = single(312);
    return m;
}

DumpResult FillMessdatenDatei(const QString& dataBuffer, const QString& memoryName, DecodeContext& ctx)
{
    DumpResult res;
    res.kind = MemoryKindFromName(memoryName);
    MeasurementStore& store = ctx.store;
    DeviceIdentity& id = ctx.id;
    const QStringView all(dataBuffer);

    if (all.size() % 2 != 0)
        NoteProblem(res, QStringLiteral("odd number of hex digits (%1)").arg(all.size()));
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (HexDigitValue(all[i]) < 0) {
            NoteProblem(res, QStringLiteral("no hex digit at position %1").arg(i + 1));
            break;
        }
    }

    res.header = DecodeMemoryHeader(all.left(kHeaderDigits));
    const QStringView rest = all.size() > kHeaderDigits ? all.mid(kHeaderDigits) : QStringView();
    const int itemDigits = res.kind == MemoryKind::Series ? kSeriesItemDigits : kValueItemDigits;

    if (all.size() > 0 && all.size() < kHeaderDigits)
        NoteProblem(res, QStringLiteral("header shorter than 160 bytes (%1 digits)").arg(all.size()));
    if (rest.size() % itemDigits != 0)
        NoteProblem(res, QStringLiteral("last item short: %1 of %2 digits").arg(rest.size() % itemDigits).arg(itemDigits));
    // Not one whole item: the memory is empty. The store stays as it is, so
    // that it still matches the grid, which keeps its content.
    if (rest.size() < itemDigits) {
        res.memoryEmpty = true;
        return res;
    }

    store.TableIndex = MeasurementStore::MemoryTable;
    store.RowCounter = 1;
    store.ClearTable(MeasurementStore::MemoryTable);
    const qsizetype itemCount = rest.size() / itemDigits;
    const QString& currentUnit = id.currentUnit;

    if (res.kind == MemoryKind::Trace) {
        const int samples = std::max(0, res.header.sampleCount);
        store.TraceValues = QVector<double>(samples + 1, 0.0);
        MemoryConverter convert(ctx);
        MemoryHeader& h = res.header;
        h.traceMin = RoundTo(convert(h.traceMin), 2);
        h.traceMax = RoundTo(convert(h.traceMax), 2);
        h.traceMean = RoundTo(convert(h.traceMean), 2);
        h.traceStdDev = RoundTo(convert(h.traceStdDev), 2);
        h.pulseTimeMs = RoundTo(h.pulseTimeMs, 2);
        for (qsizetype i = 0; i < itemCount; ++i) {
            quint8 b[4];
            if (!ReadBytes(rest.mid(i * itemDigits, itemDigits), b, 4)) {
                ++res.itemsInvalid;
                continue;
            }
            // The header's sample count sizes the trace; items past it are
            // padding of the last block or a damaged header: never written.
            if (store.RowCounter > samples) {
                ++res.itemsDropped;
                continue;
            }
            store.TraceValues[store.RowCounter] = convert(Finite(SingleFromBits(LE32(b)), res));
            ++store.RowCounter;
            ++res.traceSamples;
        }
        return res;
    }

    if (res.kind == MemoryKind::Value) {
        MemoryConverter convert(ctx);
        const QDateTime& headerDate = res.header.date;
        const QString dateText = res.header.date.isValid() ? DateTimeText(res.header.date, DateLocale(ctx.dateLanguage)) : QStringLiteral(" ");
        for (qsizetype i = 0; i < itemCount; ++i) {
            quint8 b[4];
            if (!ReadBytes(rest.mid(i * itemDigits, itemDigits), b, 4)) {
                ++res.itemsInvalid;
                continue;
            }
            if (!MeasurementStore::validRow(store.RowCounter)) {
                ++res.itemsDropped;
                continue;
            }
            MeasurementRow& row = store.row(MeasurementStore::MemoryTable, store.RowCounter);
            row.Number = store.RowCounter;
            row.Unit = currentUnit;
            const double v = convert(Finite(SingleFromBits(LE32(b)), res));
            row.Value = RoundedDisplayValue(v, currentUnit, id);
            row.Timestamp = headerDate;
            row.DateText = dateText;
            store.LastValue = row.Value;
            store.LastUnit = row.Unit;
            store.LastTypeCode = row.TypeCode;
            ++store.RowCounter;
            ++res.rowsAdded;
        }
        return res;
    }

    // Series memory.
    const auto& table = FlagTypeTable();
    const bool flux = id.model == DeviceModel::FluxmeterA;
    const bool typeCodes = !id.lacksTypeCodes();
    const QString expected = flux ? ExpectedFluxType(currentUnit) : QString();
    int previousType = -1; // table index of the type a "1011" record keeps
    DecodeCache& cache = CacheOf(ctx);
    for (qsizetype i = 0; i < itemCount; ++i) {
        MemoryRecord rec;
        if (!DecodeMemoryRecord(rest.mid(i * itemDigits, itemDigits), &rec)) {
            ++res.itemsInvalid;
            continue;
        }
        if (rec.skipped()) {
            ++res.recordsSkipped;
            continue;
        }
        if (!MeasurementStore::validRow(store.RowCounter)) {
            ++res.itemsDropped;
            continue;
        }
        // "1011" keeps the previous record's type, with the unit that type
        // brings, so that a flux record of that kind is converted like its
        // predecessor.
        int typeIndex = rec.typeBits();
        if (table[static_cast<size_t>(typeIndex)].keepPrevious)
            typeIndex = previousType;
        previousType = typeIndex;
        static const FlagType kNone;
        const FlagType& type = typeIndex >= 0 ? table[static_cast<size_t>(typeIndex)] : kNone;

        MeasurementRow& row = store.row(MeasurementStore::MemoryTable, store.RowCounter);
        row.Number = rec.number;
        row.Unit = currentUnit;
        if (!type.rowUnit.isEmpty()) {
            row.Unit = type.rowUnit;
            id.fluxUnit = type.fluxUnit;
        }
        double v = Finite(rec.value, res);
        row.MismatchMark.clear();
        if (flux) {
            if (!expected.isEmpty() && type.typeCode != expected)
                row.MismatchMark = QStringLiteral("X");
            row.Unit = currentUnit;
        }
        if (!id.unitsConvertedByDevice)
            v = UnitConvert(v, currentUnit, id, false, ctx.log);
        v = RoundedDisplayValue(v, row.Unit, id);
        if (!row.MismatchMark.isEmpty())
            v = 0.0;
        row.Value = v;
        row.TypeCode = typeCodes ? type.typeCode : QString();
        // As RecordDateToDate, through the offset memo.
        const auto& d = rec.date;
        const QDate date(2000 + d[5], d[4], d[3]);
        const QTime time(d[2], d[1], d[0]);
        row.Timestamp = cache.local(date, time);
        if (date.isValid() && time.isValid()) {
            row.TimeText = DecodeCache::longTime(time);
            row.DateText = cache.shortDate(date, DateLocale(ctx.dateLanguage));
        } else {
            row.TimeText = QStringLiteral(" ");
            row.DateText = QStringLiteral(" ");
        }
        ++store.RowCounter;
        ++res.rowsAdded;
    }
    return res;
}

LiveResult FillMessdaten(const QString& liveAnswer, DecodeContext& ctx)
{
    LiveResult res;
    MeasurementStore& store = ctx.store;
    DeviceIdentity& id = ctx.id;
    QString answer = liveAnswer;
    if (answer.contains(QLatin1Char('\r')))
        answer.replace(QLatin1String("\r\n"), QLatin1String("  "));

    const bool tokenLayout = id.unitsConvertedByDevice;
    QString tokenText;
    QList<QStringView> tokens;
    if (tokenLayout) {
        tokenText = answer.trimmed();
        tokenText.remove(QLatin1Char('!'));
        tokens = QStringView(tokenText).split(QLatin1Char(' '), Qt::KeepEmptyParts);
    }
    auto field = [&](int token, qsizetype first, qsizetype count) -> QStringView {
        if (tokenLayout)
            return token < tokens.size() ? tokens.at(token) : QStringView();
        return Columns(answer, first, count);
    };

    const bool online = store.TableIndex == MeasurementStore::OnlineTable;
    if (online)
        store.RowCounter = store.OnlineCounter;
    res.row = store.RowCounter;

    MeasurementRow row;
    if (online) {
        row.Number = store.OnlineCounter;
    } else if (!ParseInstrumentInteger(field(0, 1, 4), &row.Number)) {
        res.problem = QStringLiteral("no reading number");
        return res;
    }

    double value = 0.0;
    if (!ParseInstrumentNumber(field(1, 7, 10), &value)) {
        res.problem = QStringLiteral("no value");
        return res;
    }

    const QString unitField = field(2, 18, 4).trimmed().toString();
    const bool fileScheme = id.memoryScheme() == MemoryScheme::File;
    const bool onlineUnits = online; // FieldmeterC's base unit follows the table in use
    if (!fileScheme) {
        row.Unit = NormaliseUnit(unitField, id);
    } else {
        if (id.model == DeviceModel::FluxmeterA)
            id.fluxUnit = NormaliseUnit(unitField, id);
        // An instrument switched to the token layout sends display units
        // already; converting again would scale the value twice. It names the
        // unit it sent, though, and a reading in another unit than the one
        // set (a field meter's live µT against mT) is brought to that unit,
        // or the table would show the number under the wrong unit.
        if (!id.unitsConvertedByDevice) {
            value = UnitConvert(value, id.currentUnit, id, onlineUnits, ctx.log);
        } else if (!id.currentUnit.isEmpty() && id.model != DeviceModel::FluxmeterA) {
            const QString named = NormaliseUnit(unitField, id);
            if (ConversionApplies(named, id.currentUnit))
                value = ConvertBetween(value, named, id.currentUnit);
        }
        // Without a known unit setting the reading keeps the unit it names.
        row.Unit = id.currentUnit.isEmpty() ? NormaliseUnit(unitField, id) : id.currentUnit;
    }
    row.Value = RoundedDisplayValue(value, row.Unit, id);

    if (id.hasTypeCodes()) {
        row.TypeCode = field(3, 23, 3).trimmed().toString();
        row.TypeCode.replace(QLatin1String("NFE"), QLatin1String("NF"));
    }
    if (id.model == DeviceModel::PermeabilityA) {
        row.Unit = QStringLiteral(MU "r");
        row.TypeCode = QStringLiteral("PM");
    }

    DecodeCache& cache = CacheOf(ctx);
    if (id.liveCarriesDate()) {
        // ParseIsoDateTime, with the local-time memo for the result.
        QDate date;
        QTime time;
        if (!ParseIsoDateTimeParts(field(4, 27, 19).trimmed(), &date, &time)) {
            res.problem = QStringLiteral("no date");
            return res;
        }
        row.Timestamp = cache.local(date, time);
        row.TimeText = LongTimeText(time);
        row.DateText = cache.shortDate(date, DateLocale(ctx.dateLanguage));
    } else {
        // Each reading gets the PC clock of its own arrival; a row that is
        // overwritten does not keep the time of the reading before.
        const QDateTime pcNow = ctx.now ? ctx.now() : QDateTime::currentDateTime();
        row.Timestamp = pcNow;
        row.TimeText = LongTimeText(pcNow.time());
        row.DateText = cache.shortDate(pcNow.date(), DateLocale(ctx.dateLanguage));
    }

    res.parsed = true;
    store.LastValue = row.Value;
    store.LastUnit = row.Unit;
    store.LastTypeCode = row.TypeCode;

    if (!MeasurementStore::validTable(store.TableIndex) || !MeasurementStore::validRow(store.RowCounter)) {
        res.tableFull = true;
        res.problem = QStringLiteral("table full");
        return res;
    }
    res.counted = !(row.Value == 0.0 && row.Number == 0);
    store.row(store.RowCounter) = std::move(row);
    if (res.counted) {
        ++store.RowCounter;
        if (online && id.numbersOnlineRows())
            ++store.OnlineCounter;
    }
    return res;
}

} // namespace oxel
