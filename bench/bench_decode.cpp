// Decoding speed: a full series memory (5000 records) and 5000 live answers,
// both with unit conversion and rounding. Goal: each well under 10 ms.
#include "model/Decode.h"

#include <QLocale>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace oxel;

namespace {

// Upper-case hex, two digits per byte, high nibble first. Bytes 0x3A and 0x07 give "3A07".
QString Hex(const quint8* b, int n)
{
    static const char digits[] = "0123456789ABCDEF";
    QString s;
    s.reserve(2 * n);
    for (int i = 0; i < n; ++i) {
        s += QLatin1Char(digits[b[i] >> 4]);
        s += QLatin1Char(digits[b[i] & 15]);
    }
    return s;
}

// Builds the dump as hex text: a 160-byte header followed by one 16-byte record per reading. 5000
// records give 320 + 5000 × 32 = 160320 characters, the size reserved below.
QString SeriesDump(int records)
{
    quint8 header[160] = {};
    header[122] = 10; // 15.07.2024 12:30:10
    header[123] = 30;
    header[124] = 12;
    header[125] = 15;
    header[126] = 7;
    header[127] = 24;
    QString dump = Hex(header, 160);
    dump.reserve(320 + 32 * records);
    // Worked record for i = 3725: byte 1 is 1, bytes 2 to 4 are 5, 2, 1, and byte 5 is 1 + 7 % 28
    // = 8. Bytes 6 and 7 are fixed.
    for (int i = 0; i < records; ++i) {
        quint8 r[16] = {};
        r[1] = static_cast<quint8>(i % 4); // FE, NF, DFE, DNF
        r[2] = static_cast<quint8>(i % 60);
        r[3] = static_cast<quint8>((i / 60) % 60);
        r[4] = static_cast<quint8>((i / 3600) % 24);
        r[5] = static_cast<quint8>(1 + (i / 500) % 28); // a new day every 500 readings
        r[6] = 7;
        r[7] = 24;
        // The float goes into bytes 8 to 11 and the int32 into bytes 12 to 15, both in the host's
        // byte order. The value repeats every 997 readings.
        const float v = 50.0f + static_cast<float>(i % 997) * 0.37f;
        std::memcpy(r + 8, &v, 4);
        const qint32 n = 30000 + i;
        std::memcpy(r + 12, &n, 4);
        dump += Hex(r, 16);
    }
    return dump;
}

// The identity both decode benchmarks start from. DecodeLive changes only unitsConvertedByDevice.
DeviceIdentity Thickness()
{
    DeviceIdentity id;
    id.model = DeviceModel::ThicknessA;
    id.family = DeviceFamily::ThicknessGauge;
    id.profile = QStringLiteral("5LE2+-2");
    id.currentUnit = QStringLiteral("mils");
    return id;
}

void BM_DecodeSeriesMemory5000(benchmark::State& state)
{
    // Fixes the default locale, so every run decodes under the same locale whatever the machine's
    // setting.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Built once outside the loop, so only decoding is timed.
    const QString dump = SeriesDump(5000);
    DeviceIdentity id = Thickness();
    MeasurementStore store;
    DecodeContext ctx{id, store};
    for (auto _ : state) {
        const DumpResult r = FillMessdatenDatei(dump, QStringLiteral("m01"), ctx);
        benchmark::DoNotOptimize(r.rowsAdded);
    }
    // 5000 records per iteration, for the items-per-second rate.
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_DecodeSeriesMemory5000)->Unit(benchmark::kMillisecond);

// For i = 0 the token form is "1 50.00 mils FE 2024-07-15T12:00:00!". The column form right-aligns
// the number in 4 places and the value in 10, with unit ym and a space before the time. i % 9999 +
// 1 keeps the number within four digits.
QStringList LiveAnswers(int count, bool tokens)
{
    QStringList answers;
    for (int i = 0; i < count; ++i) {
        // QString::number ignores the default locale, so the text always has a point as decimal
        // separator.
        const QString value = QString::number(50.0 + (i % 997) * 0.37, 'f', 2);
        const QString date = QStringLiteral("2024-07-15 12:%1:%2")
                                 .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'));
        if (tokens)
            answers << QStringLiteral("%1 %2 mils FE %3!\r\n").arg(i + 1).arg(value, QString(date).replace(' ', 'T'));
        else
            answers << QStringLiteral("%1  %2 ym   FE  %3\r\n")
                           .arg(i % 9999 + 1, 4)
                           .arg(value, 10)
                           .arg(date);
    }
    return answers;
}

void DecodeLive(benchmark::State& state, bool tokens)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList answers = LiveAnswers(5000, tokens);
    DeviceIdentity id = Thickness();
    // Only the token answers are marked as already converted by the device.
    id.unitsConvertedByDevice = tokens;
    MeasurementStore store;
    // Live answers are decoded into the online table.
    store.TableIndex = MeasurementStore::OnlineTable;
    DecodeContext ctx{id, store};
    int counted = 0;
    for (auto _ : state) {
        // Reset every iteration, so after the last one 5000 stored answers leave OnlineCounter at
        // 5001, the value checked below.
        store.OnlineCounter = 1;
        store.RowCounter = 1;
        for (const QString& a : answers)
            counted += FillMessdaten(a, ctx).counted ? 1 : 0;
    }
    // Keeps the counting call from being optimised away.
    benchmark::DoNotOptimize(counted);
    // Checks only the last iteration, because the counters are reset at the start of each one.
    if (store.OnlineCounter != 5001)
        state.SkipWithError("not every answer was stored");
    state.SetItemsProcessed(state.iterations() * 5000);
}

void BM_DecodeLiveAnswers5000Columns(benchmark::State& state) { DecodeLive(state, false); }
void BM_DecodeLiveAnswers5000Tokens(benchmark::State& state) { DecodeLive(state, true); }
BENCHMARK(BM_DecodeLiveAnswers5000Columns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLiveAnswers5000Tokens)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
