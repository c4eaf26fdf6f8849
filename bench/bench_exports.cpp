// Office exports at the table's full size (5000 rows): planning the workbook,
// writing it with the chart and its four lines, and writing the Word document.
#include "app/Texts.h"
#include "reports/DocxDocument.h"
#include "reports/XlsxWorkbook.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace oxel;

namespace {

WorkbookInput FullTable()
{
    WorkbookInput in;
    in.reportText = QStringLiteral("Speicher FE (Serie 1)\r\n#  12.03.2024 10:00\r\n\r\n");
    in.memoryEntryText = QStringLiteral("M1 Serie 1");
    in.chartTitle = in.memoryEntryText;
    in.decimals = QStringLiteral("1");
    in.typeCodeFlag = QStringLiteral("2");
    WorkbookStatistics s;
    s.count = 5000;
    s.minimum = 10.0;
    s.maximum = 99.9;
    s.mean = 55.0;
    s.stdDev = 12.3;
    s.unit = QStringLiteral("\u00b5m");
    s.rule8020Result = QStringLiteral("Ja");
    in.statistics = {s};
    in.minLimit = 20.0;
    in.maxLimit = 90.0;
    in.targetValue = 50.0;
    for (int i = 1; i <= 5000; ++i) {
        MeasurementRow r;
        r.Number = i;
        r.Value = 10.0 + (i % 900) / 10.0;
        r.Unit = QStringLiteral("\u00b5m");
        r.TypeCode = QStringLiteral("F");
        r.DateText = QStringLiteral("12.03.2024");
        r.TimeText = QStringLiteral("10:15:00");
        in.rows.push_back(r);
    }
    in.withChart = true;
    return in;
}

void BM_PlanWorkbook(benchmark::State& state)
{
    const Texts texts;
    const WorkbookInput in = FullTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlanWorkbook(in, texts));
}
BENCHMARK(BM_PlanWorkbook)->Unit(benchmark::kMillisecond);

void BM_WriteWorkbookWithChart(benchmark::State& state)
{
    const Texts texts;
    const WorkbookPlan plan = PlanWorkbook(FullTable(), texts);
    QTemporaryDir dir;
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteWorkbook(plan, dir.path() + QStringLiteral("/book.xlsx")));
}
BENCHMARK(BM_WriteWorkbookWithChart)->Unit(benchmark::kMillisecond);

void BM_WriteDocx(benchmark::State& state)
{
    QString text;
    for (int i = 1; i <= 5000; ++i)
        text += QStringLiteral("10:15:00      %1        55,5 \u00b5m   F\r\n").arg(i, 5);
    QTemporaryDir dir;
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteDocx(dir.path() + QStringLiteral("/report.docx"), text));
}
BENCHMARK(BM_WriteDocx)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
