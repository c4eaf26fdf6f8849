// Cost of the simulated radio itself: one command exchange (write, write
// response, read, value) through the event loop, and a whole memory file read
// in 32-byte blocks. The link's own benchmarks sit on top of these figures.
#include "sim/SimBleClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

using namespace oxel;
using namespace oxel::sim;

namespace {

struct Rig {
    SimBleClient client;
    SimInstrument* inst = nullptr;
    QString sid, cid;

    explicit Rig(int fileSize)
    {
        InstrumentDefinition d = builtinInstrument(DeviceModel::ThicknessA);
        d.memories = {SimMemory{QStringLiteral("m001"), QByteArray(fileSize, '\x5A'), {}}};
        inst = client.addInstrument(d);
        sid = SimBleClient::serviceId(Role::Command);
        cid = SimBleClient::characteristicId(Role::Command);
        QEventLoop loop;
        QObject::connect(&client, &BleClient::connected, &loop, &QEventLoop::quit);
        client.connectTo(d.address);
        loop.exec();
    }

    // Write, wait for the write response, read, wait for the value.
    QByteArray exchange(const QByteArray& command)
    {
        QByteArray answer;
        QEventLoop loop;
        auto a = QObject::connect(&client, &BleClient::writeResponse, [&] { client.read(sid, cid); });
        auto b = QObject::connect(&client, &BleClient::value, [&](auto, auto, const QByteArray& v) {
            answer = v;
            loop.quit();
        });
        client.write(sid, cid, command);
        loop.exec();
        QObject::disconnect(a);
        QObject::disconnect(b);
        return answer;
    }
};

void BM_CommandExchange(benchmark::State& state)
{
    Rig rig(64);
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.exchange("$gcv!"));
}
BENCHMARK(BM_CommandExchange);

void BM_FileReadout(benchmark::State& state)
{
    const int size = int(state.range(0));
    Rig rig(size);
    int blocks = 0;
    for (auto _ : state) {
        rig.client.resetCounters();
        const QByteArray open = rig.exchange("$fr?m001!");
        const QByteArray number = open.mid(4, open.indexOf(' ') - 4);
        blocks = 0;
        for (int left = size; left > 0; left -= 32, ++blocks)
            benchmark::DoNotOptimize(rig.exchange("$rd?" + number + " " + QByteArray::number(qMin(32, left)) + "!"));
        rig.exchange("$fc?" + number + "!");
    }
    state.counters["blocks"] = blocks;
    state.counters["att_per_block"] = double(rig.client.attOperations() - 4) / qMax(1, blocks);
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_FileReadout)->Arg(496)->Arg(4096);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
