// The link over the real Bluetooth stack: Qt Bluetooth's Linux backend talking
// D-Bus to oxel-bluez-sim on a private bus. ATT operations per 32-byte block
// counted at the stand-in (its ReadValue/WriteValue calls), and connect-to-
// identified and readout times with 5 ms per radio operation compared with
// the bare cost of their operations (operations x latency).
#include "BluezBus.h"

#include "app/EventLog.h"
#include "app/Texts.h"
#include "link/Link.h"
#include "link/ProductData.h"
#include "link/QtBleClient.h"
#include "link/Session.h"
#include "model/MeasurementStore.h"
#include "sim/InstrumentDefinition.h"
#include "SeriesImage.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace oxel;

namespace {

// Delay in milliseconds that the simulator process adds to each radio operation. It is also the
// unit of the bare-cost counters: 400 operations give a bare_ms of 2000.
constexpr int kLatencyMs = 5;

// One set of the program's link objects, wired to the private bus. The constructor stops at the
// first failing step and leaves the reason in error. Each benchmark checks error before it uses
// anything else.
struct Rig {
    QTemporaryDir dir;
    test::BluezBus bus;
    EventLog log;
    Texts texts;
    DeviceIdentity id;
    MeasurementStore store;
    ProductData products;
    std::unique_ptr<QtBleClient> client;
    std::unique_ptr<Link> link;
    std::unique_ptr<Session> session;
    sim::InstrumentDefinition def;
    // Byte length of the series image. The readout benchmark derives its 32-byte block count from
    // it.
    int size = 0;
    QString error;

    Rig()
    {
        log.setPath(dir.filePath(QStringLiteral("log.txt")));
        products = ProductData::loadDefault();
        // Dereferenced without a check, so a built-in definition with this name must exist.
        def = *sim::builtinInstrument(QStringLiteral("ThicknessA"));
        sim::SimMemory m;
        m.name = QStringLiteral("m100");
        // Memory m100 holds 2000 readings and is prepended, so it comes first among the
        // definition's memories.
        m.image = SeriesImage(2000);
        size = int(m.image.size());
        def.memories.prepend(m);
        const QString file = dir.filePath(QStringLiteral("bench.json"));
        // The definition is saved as JSON in the temporary directory and passed to the simulator
        // process with --definition. On failure, error is filled by the call.
        if (!sim::saveInstrumentDefinition(file, def, &error))
            return;
        // Known to the stack already, as after an earlier scan.
        if (!bus.start() || !bus.startStandin({"--definition", file, "--latency", QString::number(kLatencyMs), "--known"})) {
            // The bus failed to start, or the simulator process failed to start on it. Its message
            // becomes the rig's error.
            error = bus.error();
            return;
        }
        bus.exportToProcess();
        // Client, link and session are created only after every earlier step succeeded. On any
        // failure they stay null, which is why the benchmarks test error first.
        client = std::make_unique<QtBleClient>();
        link = std::make_unique<Link>(*client, id, texts, log, products);
        // Zeroed before any connect, so no subscribe settle wait enters the measured times.
        link->limits().subscribeSettleMs = 0;
        session = std::make_unique<Session>(SessionParts{*link, id, store, texts, log, nullptr}, products);
    }

    // Asks the simulator process for its counter map with a Counters call on the private bus. A
    // failed or empty reply yields an empty map, so every counter then reads 0.
    QVariantMap counters() const
    {
        // Qt reuses an existing connection with the same name, so repeated calls do not open new
        // ones.
        QDBusConnection c = QDBusConnection::connectToBus(bus.address(), QStringLiteral("bench-control"));
        const QDBusMessage reply = c.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.bluez"), QStringLiteral("/org/oxel/sim"), QStringLiteral("org.oxel.BluezSim1"),
            QStringLiteral("Counters")));
        return qdbus_cast<QVariantMap>(reply.arguments().value(0));
    }
    // Total of reads, writes and notifies. Callers only take differences between two calls, so the
    // counters' starting values do not matter.
    int attOperations() const
    {
        const QVariantMap m = counters();
        return m.value(QStringLiteral("reads")).toInt() + m.value(QStringLiteral("writes")).toInt() +
               m.value(QStringLiteral("notifies")).toInt();
    }
};

// A function-local static, so the rig is built on first use, after main has created the
// application object. Both benchmarks share it, and the readout uses the connection the connect
// benchmark opened.
Rig& TheRig()
{
    static Rig rig;  // Qt Bluetooth finds BlueZ once per process
    return rig;
}

// Times connect plus Initialisierung as one iteration. It waits at most 15 s for the connection.
void BM_ConnectToIdentifiedOverBluez(benchmark::State& state)
{
    Rig& rig = TheRig();
    if (!rig.error.isEmpty()) {
        state.SkipWithError(qPrintable(rig.error));
        return;
    }
    // Hold the last iteration's values; with Iterations(1) that is the only one.
    double ms = 0;
    int ops = 0;
    for (auto _ : state) {
        const int before = rig.attOperations();
        QElapsedTimer t;
        t.start();
        rig.link->connectTo(rig.def.address, rig.def.name);
        // A timeout, any other wait outcome or a failed initialisation skips the benchmark.
        if (rig.link->waitConnected(15000) != WaitOutcome::Done || rig.session->Initialisierung() != SessionResult::Ok) {
            state.SkipWithError("the instrument did not connect");
            return;
        }
        ms = double(t.elapsed());
        ops = rig.attOperations() - before;
        // Manual time covers only the span between start and elapsed, so the two counter queries
        // over D-Bus are excluded.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["att_ops"] = ops;
    state.counters["elapsed_ms"] = ms;
    state.counters["bare_ms"] = ops * kLatencyMs;
    // Wall time over bare cost. For example, 60 operations (300 ms bare) that took 450 ms give
    // 1.5.
    state.counters["ratio"] = ms / (double(ops) * kLatencyMs);
}
BENCHMARK(BM_ConnectToIdentifiedOverBluez)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Needs the connection the connect benchmark left. Run alone, for example under a filter, the link
// is not connected and the benchmark is skipped.
void BM_Read2000SeriesOverBluez(benchmark::State& state)
{
    Rig& rig = TheRig();
    if (!rig.error.isEmpty() || !rig.link->isConnected()) {
        state.SkipWithError("not connected");
        return;
    }
    // Rounds up to whole blocks: a 1000-byte image gives (1000 + 31) / 32 = 32 blocks.
    const int blocks = (rig.size + 31) / 32;
    double ms = 0;
    int ops = 0, blockOps = 0;
    for (auto _ : state) {
        // The whole map is kept, so blockOps can be differenced on its own beside the total.
        const QVariantMap before = rig.counters();
        const int opsBefore = rig.attOperations();
        QElapsedTimer t;
        t.start();
        if (rig.session->Read_Datei(QStringLiteral("m100")) != SessionResult::Ok) {
            state.SkipWithError("readout failed");
            return;
        }
        ms = double(t.elapsed());
        ops = rig.attOperations() - opsBefore;
        blockOps = rig.counters().value(QStringLiteral("blockOps")).toInt() - before.value(QStringLiteral("blockOps")).toInt();
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["blocks"] = blocks;
    state.counters["att_ops_per_block"] = double(blockOps) / blocks;
    state.counters["att_ops"] = ops;
    state.counters["elapsed_ms"] = ms;
    state.counters["bare_ms"] = ops * kLatencyMs;
    state.counters["ratio"] = ms / (double(ops) * kLatencyMs);
    // Rows in the store after the readout.
    state.counters["rows"] = rig.store.countRows(0);
}
BENCHMARK(BM_Read2000SeriesOverBluez)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The application object exists before any benchmark touches the rig's Qt objects.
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
