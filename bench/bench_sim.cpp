// Cost of the simulated radio itself: one command exchange (write, write
// response, read, value) through the event loop, and a whole memory file read
// in 32-byte blocks. The link's own benchmarks sit on top of these figures.
#include "sim/SimBleClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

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

// How late the simulated radio delivers: 300 reads one after the other with
// 5 ms latency, each asked for when the value before it arrived. Counters in
// ms beyond the latency: the low quantile shows what the timer itself adds
// (rounding), the median and high quantile add the machine's scheduling.
void BM_EventLateness(benchmark::State& state)
{
    Rig rig(64);
    const int latencyMs = 5;
    const int reads = 300;
    rig.client.setLatency(Op::Read, latencyMs);
    std::vector<double> late;
    for (auto _ : state) {
        late.clear();
        QElapsedTimer t;
        QEventLoop loop;
        auto c = QObject::connect(&rig.client, &BleClient::value, [&] {
            late.push_back(double(t.nsecsElapsed()) / 1e6 - latencyMs);
            if (int(late.size()) == reads) {
                loop.quit();
                return;
            }
            t.start();
            rig.client.read(rig.sid, rig.cid);
        });
        t.start();
        rig.client.read(rig.sid, rig.cid);
        loop.exec();
        QObject::disconnect(c);
    }
    std::sort(late.begin(), late.end());
    auto at = [&](double q) { return late[size_t(q * double(late.size() - 1))]; };
    double sum = 0;
    for (double v : late)
        sum += v;
    state.counters["late_mean_ms"] = sum / double(late.size());
    state.counters["late_p10_ms"] = at(0.1);
    state.counters["late_p50_ms"] = at(0.5);
    state.counters["late_p90_ms"] = at(0.9);
}
BENCHMARK(BM_EventLateness)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
