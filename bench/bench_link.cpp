// Memory readout over the simulated radio: ATT operations per 32-byte block,
// and the time a 2000-reading series memory takes with 5 ms per operation
// compared with the bare cost of its ATT operations.
#include "app/EventLog.h"
#include "app/Texts.h"
#include "config/Settings.h"
#include "link/Link.h"
#include "link/ProductData.h"
#include "link/Session.h"
#include "model/MeasurementStore.h"
#include "SeriesImage.h"
#include "sim/SimBleClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace oxel;

namespace {

struct Rig {
    QTemporaryDir dir;
    EventLog log;
    Texts texts;
    DeviceIdentity id;
    MeasurementStore store;
    ProductData products;
    sim::SimBleClient client;
    std::unique_ptr<Link> link;
    std::unique_ptr<Session> session;
    int size = 0;

    explicit Rig(int readings)
    {
        log.setPath(dir.filePath(QStringLiteral("log.txt")));
        products = ProductData::loadDefault();
        auto def = *sim::builtinInstrument(QStringLiteral("ThicknessA"));
        sim::SimMemory m;
        m.name = QStringLiteral("m100");
        m.image = SeriesImage(readings);
        size = int(m.image.size());
        def.memories.prepend(m);
        client.addInstrument(def);
        link = std::make_unique<Link>(client, id, texts, log, products);
        // The pause after live readings are switched on again is a fixed wait
        // after the readout, not part of its cost per block.
        link->limits().subscribeSettleMs = 0;
        session = std::make_unique<Session>(SessionParts{*link, id, store, texts, log, nullptr}, products);
        link->connectTo(def.address, def.name);
        if (link->waitConnected(5000) != WaitOutcome::Done || session->Initialisierung() != SessionResult::Ok)
            qFatal("simulated instrument did not connect");
    }
};

void BM_AttOperationsPerBlock(benchmark::State& state)
{
    Rig rig(int(state.range(0)));
    const int blocks = (rig.size + 31) / 32;
    double perBlock = 0;
    for (auto _ : state) {
        rig.client.resetCounters();
        if (rig.session->Read_Datei(QStringLiteral("m100")) != SessionResult::Ok)
            state.SkipWithError("readout failed");
        const QStringList ops = rig.client.operationLog();
        // Only the operations of the block reads: "$rd?" writes and the reads after them.
        int blockOps = 0;
        bool inBlock = false;
        for (const QString& op : ops) {
            if (op.startsWith(QStringLiteral("write ")))
                inBlock = op.contains(QStringLiteral("$rd?"));
            if (inBlock && (op.startsWith(QStringLiteral("write ")) || op.startsWith(QStringLiteral("read "))))
                ++blockOps;
        }
        perBlock = double(blockOps) / blocks;
    }
    state.counters["blocks"] = blocks;
    state.counters["att_ops_per_block"] = perBlock;
}
BENCHMARK(BM_AttOperationsPerBlock)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Read2000SeriesWith5msLatency(benchmark::State& state)
{
    Rig rig(2000);
    const int latencyMs = 5;
    rig.client.setAllLatencies(latencyMs);
    double ratio = 0, ms = 0;
    int ops = 0;
    for (auto _ : state) {
        rig.client.resetCounters();
        QElapsedTimer t;
        t.start();
        if (rig.session->Read_Datei(QStringLiteral("m100")) != SessionResult::Ok)
            state.SkipWithError("readout failed");
        ms = double(t.elapsed());
        ops = rig.client.attOperations();
        ratio = ms / (double(ops) * latencyMs);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["att_ops"] = ops;
    state.counters["elapsed_ms"] = ms;
    state.counters["bare_ms"] = ops * latencyMs;
    state.counters["ratio"] = ratio;
    state.counters["rows"] = rig.store.countRows(0);
    if (ratio > 1.1)
        state.SkipWithError("readout slower than 1.1 x its ATT operations");
}
BENCHMARK(BM_Read2000SeriesWith5msLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
