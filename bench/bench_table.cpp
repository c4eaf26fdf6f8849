// Table evaluation at the table's full size (5000 rows): statistics with the
// table refill, one live row appended (at 10, 1000 and 5000 rows), the report text, and writing the .mes
// and CSV files.
#include "app/Texts.h"
#include "files/CsvExport.h"
#include "files/MesFile.h"
#include "reports/ReportText.h"
#include "table/MeasurementTableModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace oxel;

namespace {

// stats and model take references to members declared above them. Members are initialised in
// declaration order, so this order must stay.
struct Bench {
    DeviceIdentity id;
    Texts texts;
    Limits limits;
    ProjectData project;
    MeasurementStore store;
    Statistics stats{limits, id, texts};
    SourceCaptions captions;
    MeasurementTableModel model{store, id, texts, limits, stats, captions};

    Bench()
    {
        // Every QLocale created afterwards defaults to German, so all benchmarks run under the
        // same locale whatever the machine is set to.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        id.model = DeviceModel::ThicknessB;
        id.family = DeviceFamily::ThicknessGauge;
        id.profile = QStringLiteral("4LE2+-2");
        limits.MinLimit = 80;
        limits.MaxLimit = 200;
        limits.TargetValue = 100;
        limits.Rule8020Enabled = true;
        const QDateTime start(QDate(2024, 7, 15), QTime(8, 0, 0));
        // Fills every row of the store once, up to MeasurementStore::MaxRows, the 5000 rows the
        // figures assume.
        for (int i = 1; i <= MeasurementStore::MaxRows; ++i) {
            MeasurementRow& r = store.row(i);
            r.Number = i;
            // Spreads values over 70.0 to 159.9, so some lie under MinLimit 80 and none over
            // MaxLimit 200. Example: i=1 gives 70+37+0.1 = 107.1, and i=10 gives 70+10+0.0 = 80.0.
            r.Value = 70 + (i * 37) % 90 + 0.1 * (i % 10);
            r.Unit = QStringLiteral("µm");
            // Odd rows are FE and even rows NF, so both type codes alternate through the table.
            r.TypeCode = i % 2 ? QStringLiteral("FE") : QStringLiteral("NF");
            // Readings are one second apart, starting at the fixed start time.
            r.Timestamp = start.addSecs(i);
            r.DateText = QStringLiteral("15.07.2024");
            r.TimeText = r.Timestamp.time().toString(QStringLiteral("HH:mm:ss"));
        }
    }
};

// Function-local static: built once on first use and shared by all benchmarks, so changes one
// benchmark makes to the store or model are seen by the next.
Bench& bench()
{
    static Bench b;
    return b;
}

void BM_FillTableWithStatistics(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        // Both calls run inside the timed loop, so the figure is the statistics reset plus the
        // full refill.
        b.model.Reset_Statistic();
        benchmark::DoNotOptimize(b.model.FillMSFlexOne());
    }
    state.counters["rows"] = b.model.rowCount();
}
BENCHMARK(BM_FillTableWithStatistics)->Unit(benchmark::kMillisecond);

void BM_TableTextsAllCells(benchmark::State& state)
{
    Bench& b = bench();
    b.model.Reset_Statistic();
    b.model.FillMSFlexOne();
    for (auto _ : state) {
        qsizetype n = 0;
        // Only the first four columns of each row are converted to text and measured.
        for (int r = 0; r < b.model.rowCount(); ++r)
            for (int c = 0; c < 4; ++c)
                n += b.model.data(b.model.index(r, c)).toString().size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_TableTextsAllCells)->Unit(benchmark::kMillisecond);

// One live reading appended to a table of N-1 rows: the cost must not grow
// with N. The table is filled once; after each append the new table row is
// dropped again (untimed), so every iteration appends onto the same table.
void BM_AppendLiveRow(benchmark::State& state)
{
    Bench& b = bench();
    const int n = int(state.range(0));
    // Untouched copy of row n, put back after the fill so that AppendLiveRow(n) finds the reading
    // in the store.
    const MeasurementRow last = b.store.row(n);
    MeasurementRow hidden = last;
    hidden.Number = 0;
    hidden.Value = 0;
    // For n equal to MaxRows there is no row n+1; a default row stands in, and nothing is blanked
    // or restored.
    const MeasurementRow after = n < MeasurementStore::MaxRows ? b.store.row(n + 1) : MeasurementRow();
    if (n < MeasurementStore::MaxRows) {
        b.store.row(n + 1).Number = 0;
        b.store.row(n + 1).Value = 0;
    }
    // Rows n and n+1 are blanked (Number and Value 0) only for the fill below, which gives the
    // N-1-row table the benchmark appends to.
    b.store.row(n) = hidden;
    b.model.Reset_Statistic();
    b.model.FillMSFlexOne();
    // From here on the store holds row n while the grid lacks it, which is the state each timed
    // AppendLiveRow(n) call starts from.
    b.store.row(n) = last;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.model.AppendLiveRow(n));
        state.PauseTiming();
        // Index n-1 is the grid row just appended; removing it untimed restores the N-1-row grid
        // for the next iteration.
        b.model.removeGridRow(n - 1);
        state.ResumeTiming();
    }
    state.counters["rows"] = n;
    // Row n+1 is restored and the table refilled, so later benchmarks see the full 5000-row store
    // and grid again.
    if (n < MeasurementStore::MaxRows)
        b.store.row(n + 1) = after;
    b.model.Reset_Statistic();
    b.model.FillMSFlexOne();
}
BENCHMARK(BM_AppendLiveRow)->ArgName("rows")->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_BuildReportText(benchmark::State& state)
{
    Bench& b = bench();
    b.model.Reset_Statistic();
    b.model.FillMSFlexOne();
    ReportInputs in{b.store, b.stats, b.id, b.texts, b.limits, b.project};
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildReportText(QLatin1Char('A'), in));
}
BENCHMARK(BM_BuildReportText)->Unit(benchmark::kMillisecond);

void BM_SaveMesFile(benchmark::State& state)
{
    Bench& b = bench();
    QTemporaryDir dir;
    // Qt's standard data locations on Unix follow XDG_DATA_HOME, so anything written there during
    // the benchmark lands in the temporary directory.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    b.model.Reset_Statistic();
    b.model.FillMSFlexOne();
    ReportInputs in{b.store, b.stats, b.id, b.texts, b.limits, b.project};
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveMesFile(dir.path() + QStringLiteral("/bench.mes"), in));
}
BENCHMARK(BM_SaveMesFile)->Unit(benchmark::kMillisecond);

void BM_OpenMesFile(benchmark::State& state)
{
    Bench& b = bench();
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    ReportInputs in{b.store, b.stats, b.id, b.texts, b.limits, b.project};
    // The file is saved once, untimed; each iteration opens the same file into the model again.
    const QString path = SaveMesFile(dir.path() + QStringLiteral("/bench.mes"), in).path;
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenMesFile(path, b.model));
    // Rows counted after the last open, which is what the opened file put in the store.
    state.counters["rows"] = b.store.countRows();
}
BENCHMARK(BM_OpenMesFile)->Unit(benchmark::kMillisecond);

void BM_ParseMesText(benchmark::State& state)
{
    Bench& b = bench();
    ReportInputs in{b.store, b.stats, b.id, b.texts, b.limits, b.project};
    // The text is built once outside the loop, so only ParseMesText is timed.
    const QString text = BuildReportText(QLatin1Char('A'), in);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseMesText(text, b.id));
}
BENCHMARK(BM_ParseMesText)->Unit(benchmark::kMillisecond);

void BM_SaveCsv(benchmark::State& state)
{
    Bench& b = bench();
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    CsvOptions o;
    // Ten values per line, with minimum, maximum and mean requested, so the export includes those
    // figures as well.
    o.valuesPerLine = 10;
    o.minimum = o.maximum = o.mean = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CSVSpeichern(dir.path() + QStringLiteral("/bench.csv"), b.store, b.id, b.texts, o, QStringLiteral("Online (5000)")));
}
BENCHMARK(BM_SaveCsv)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
