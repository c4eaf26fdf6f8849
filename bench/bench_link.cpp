// Memory readout over the simulated radio: ATT operations per 32-byte block,
// and the time series memories of 500, 2000 and 5000 readings take with 5 ms
// per operation compared with the bare cost of their ATT operations.
#include "app/EventLog.h"
#include "app/Texts.h"
#include "config/Settings.h"
#include "link/Link.h"
#include "link/LinkLimits.h"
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

// A series memory of N readings read with 5 ms per ATT operation, the
// pauses the procedure requires kept (live readings are switched on again at
// the end and left to settle for subscribeSettleMs; that pause also covers
// the subscribe operation). Counters, wall times averaged over the iterations:
//   ratio_wall = wall / (operations x latency)
//   ratio      = (wall - required pauses) / (operations outside them x latency)
// 1.0 is the radio's limit; what lies above it is our own overhead.
void BM_ReadSeriesWith5msLatency(benchmark::State& state)
{
    const int readings = int(state.range(0));
    Rig rig(readings);
    rig.link->limits().subscribeSettleMs = LinkLimits().subscribeSettleMs;
    const int latencyMs = 5;
    rig.client.setAllLatencies(latencyMs);
    double wallMs = 0, pauseMs = 0, opsTotal = 0, opsOutside = 0;
    for (auto _ : state) {
        rig.client.resetCounters();
        QElapsedTimer t;
        t.start();
        if (rig.session->Read_Datei(QStringLiteral("m100")) != SessionResult::Ok)
            state.SkipWithError("readout failed");
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        const int ops = rig.client.attOperations();
        wallMs += ms;
        pauseMs += rig.link->limits().subscribeSettleMs;
        opsTotal += ops;
        opsOutside += ops - 1; // the subscribe runs inside the settle pause
    }
    const double n = double(state.iterations());
    state.counters["att_ops"] = opsTotal / n;
    state.counters["wall_ms"] = wallMs / n;
    state.counters["pause_ms"] = pauseMs / n;
    state.counters["ratio_wall"] = wallMs / (opsTotal * latencyMs);
    state.counters["ratio"] = (wallMs - pauseMs) / (opsOutside * latencyMs);
    state.counters["overhead_ms_per_op"] = (wallMs - pauseMs - opsOutside * latencyMs) / opsOutside;
    state.counters["rows"] = rig.store.countRows(0);
}
BENCHMARK(BM_ReadSeriesWith5msLatency)
    ->ArgName("readings")
    ->Arg(500)
    ->Arg(2000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
