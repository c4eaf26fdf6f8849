// The command-line front end over the real Bluetooth stack: Qt Bluetooth's
// Linux backend, D-Bus, and oxel-bluez-sim serving the simulated instruments.
// Every built-in model gives the same output over --device as over --demo,
// and every fault ends within its bound with a clear message, an exit code
// and no file written.
#include "BluezBus.h"

#include "sim/InstrumentDefinition.h"
#include "model/DeviceIdentity.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oxel;
using oxel::test::BluezBus;

namespace {

struct CliRun {
    int rc = -1;
    bool crashed = false;
    QString out;
    QString err;
    qint64 ms = 0;
};

CliRun RunCli(const QStringList& args, QProcessEnvironment env, int timeoutMs = 60000)
{
    QTemporaryDir home;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The private-address monitor's socket warning is noise here.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.bluetooth*=false"));
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(OXEL_CLI), args);
    CliRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("(did not end)");
        return r;
    }
    r.ms = t.elapsed();
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.rc = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QProcessEnvironment WithoutBus()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"));
    return e;
}

// What may differ between two runs: the instrument's clock and the time of day.
QString Masked(QString text)
{
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    static const QRegularExpression date(QStringLiteral("\\d{4}-\\d\\d-\\d\\d|\\d\\d\\.\\d\\d\\.\\d{4}"));
    text.replace(time, QStringLiteral("hh:mm:ss"));
    text.replace(date, QStringLiteral("date"));
    return text;
}

class BluezCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bus = new BluezBus;
        ASSERT_TRUE(bus->start()) << qPrintable(bus->error());
    }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }
    static BluezBus* bus;
};
BluezBus* BluezCli::bus = nullptr;

// ---------------------------------------------------------------------------
// --device and --demo agree, for every built-in model.

class SameAsDemo : public BluezCli, public ::testing::WithParamInterface<DeviceModel> {};

TEST_P(SameAsDemo, EveryCommandGivesTheSameOutput)
{
    const sim::InstrumentDefinition def = sim::builtinInstrument(GetParam());
    const QString code = modelName(GetParam());
    QList<QStringList> commands{{"scan", "--wait", "1"}, {"info"}, {"list"}, {"battery"}, {"clock", "--set"}};
    // One memory of each kind ("m", "s", "t", setup file; storage memories "1", "2", empty "3").
    QSet<QChar> kinds;
    for (const sim::SimMemory& m : def.memories) {
        const QChar kind = m.name.at(0).isDigit() ? QChar(QLatin1Char('0' + m.name.size())) : m.name.at(0);
        if (def.scheme == sim::MemoryScheme::Storage || !kinds.contains(kind))
            commands << QStringList{QStringLiteral("read"), m.name};
        kinds.insert(kind);
    }
    for (const QStringList& c : commands) {
        // A fresh instrument for each run, as --demo has (live readings start at the first).
        ASSERT_TRUE(bus->startStandin({QStringLiteral("--model"), code, QStringLiteral("--live-interval"),
                                       QStringLiteral("300")}))
            << qPrintable(bus->error());
        const CliRun demo = RunCli(QStringList{"--demo", code} + c, WithoutBus());
        const CliRun real = RunCli(QStringList{"--device", def.address, "--wait", "5"} + c, bus->env());
        const QString what = code + QLatin1Char(' ') + c.join(QLatin1Char(' '));
        EXPECT_FALSE(real.crashed) << qPrintable(what);
        EXPECT_EQ(real.rc, demo.rc) << qPrintable(what + QStringLiteral("\n") + real.err);
        EXPECT_EQ(Masked(real.out).toStdString(), Masked(demo.out).toStdString()) << qPrintable(what);
        EXPECT_EQ(Masked(real.err).toStdString(), Masked(demo.err).toStdString()) << qPrintable(what);
    }

    // Live readings: the instrument plays its list from the first subscription
    // on, which over the radio may come a reading before the program listens.
    // The readings shown are a run of the same list, in the same form.
    ASSERT_TRUE(bus->startStandin({QStringLiteral("--model"), code, QStringLiteral("--live-interval"),
                                   QStringLiteral("300")}));
    const CliRun demo = RunCli({"--demo", code, "live", "--count", "5"}, WithoutBus());
    const CliRun real = RunCli({"--device", def.address, "--wait", "5", "live", "--count", "3"}, bus->env());
    auto values = [](const QString& out) {
        QStringList v;
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            v << line.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);  // without the row number
        return v.join(QLatin1Char('|'));
    };
    EXPECT_EQ(real.rc, 0) << qPrintable(real.err);
    EXPECT_EQ(real.err.toStdString(), demo.err.toStdString());
    EXPECT_EQ(real.out.count(QLatin1Char('\n')), 3);
    EXPECT_TRUE(values(demo.out).contains(values(real.out))) << qPrintable(real.out) << "\nnot a run of\n" << qPrintable(demo.out);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, SameAsDemo, ::testing::ValuesIn(sim::simulatedModels().toVector()),
                         [](const auto& info) { return modelName(info.param).toStdString(); });

// ---------------------------------------------------------------------------
// The fault matrix: each case ends within its bound, with its message and
// exit code, and leaves no file behind.

struct FaultCase {
    const char* name;
    const char* model;
    QStringList standin;     // stand-in options; "none": no BlueZ at all
    QStringList command;     // after --device ADDRESS
    int rc;
    const char* message;     // part of stderr
    int boundMs;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultMatrix : public BluezCli, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultMatrix, EndsWithinItsBoundWithAMessage)
{
    const FaultCase& fc = GetParam();
    const sim::InstrumentDefinition def = *sim::builtinInstrument(QLatin1String(fc.model));
    QProcessEnvironment env = WithoutBus();
    if (fc.standin != QStringList{QStringLiteral("none")}) {
        ASSERT_TRUE(bus->startStandin(QStringList{"--model", fc.model} + fc.standin)) << qPrintable(bus->error());
        env = bus->env();
    } else {
        bus->stopStandin();
        env = bus->env();  // a bus without org.bluez
    }
    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("out.csv"));
    QStringList args{"--lang", "en", "--device", def.address, "--wait", "3"};
    args += fc.command;
    if (fc.command.value(0) == QLatin1String("read"))
        args << QStringLiteral("--csv") << csv;
    const CliRun r = RunCli(args, env);
    EXPECT_FALSE(r.crashed) << fc.name << "\n" << qPrintable(r.err);
    EXPECT_EQ(r.rc, fc.rc) << fc.name << "\n" << qPrintable(r.out) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QLatin1String(fc.message))) << fc.name << ": " << qPrintable(r.err);
    EXPECT_LT(r.ms, fc.boundMs) << fc.name;
    EXPECT_FALSE(QFile::exists(csv)) << fc.name << ": a failed readout wrote a file";
}

const char* const kNotAvailable = "Device is not available !";
// A lost link names its cause.
const char* const kOutOfRange = "Device out of wireless range or switched off";

// Exit codes: 2 no adapter, 3 no instrument, 4 timeout, 5 link lost.
const FaultCase kFaults[] = {
    {"NoBluez", "ThicknessA", {"none"}, {"info"}, 2, "systemctl start bluetooth", 10000},
    {"NoAdapter", "ThicknessA", {"--no-adapter"}, {"info"}, 2, "No Bluetooth adapter", 10000},
    {"AdapterOff", "ThicknessA", {"--powered-off"}, {"info"}, 2, "bluetoothctl power on", 10000},
    {"ConnectNotPermitted", "ThicknessA", {"--connect-error", "NotPermitted"}, {"info"}, 3, "D0CF5E100001", 10000},
    {"ConnectNotAuthorized", "ThicknessA", {"--connect-error", "NotAuthorized"}, {"info"}, 3, "D0CF5E100001", 10000},
    {"ConnectFailed", "ThicknessA", {"--connect-error", "Failed"}, {"info"}, 3, "D0CF5E100001", 10000},
    {"SilentConnect", "ThicknessA", {"--fault", "silence:connect"}, {"info"}, 3, "D0CF5E100001", 25000},
    {"SilentDiscovery", "ThicknessA", {"--fault", "silence:discover"}, {"info"}, 3, "D0CF5E100001", 25000},
    {"SilentIdentification", "ThicknessA", {"--fault", "silence:read:command:$oxel00"}, {"info"}, 4, kNotAvailable, 15000},
    {"SilentListing", "ThicknessA", {"--fault", "silence:read:command:$ls"}, {"read", "m001"}, 4, kNotAvailable, 20000},
    {"SilentFileRead", "ThicknessA", {"--fault", "silence:read:command:$rd?"}, {"read", "m001"}, 4, kNotAvailable, 20000},
    {"SilentStorageData", "ThicknessB", {"--fault", "silence:read:storage-data"}, {"read", "1"}, 4, kNotAvailable, 20000},
    {"LossMidFileReadout", "ThicknessA", {"--fault", "loss:read:command:$rd?:3"}, {"read", "m001"}, 5, kOutOfRange, 15000},
    {"LossMidStorageReadout", "ThicknessB", {"--fault", "loss:read:storage-data::2"}, {"read", "1"}, 5, kOutOfRange, 15000},
    {"ReadErrorFileScheme", "ThicknessA", {"--fault", "read-error:command:12"}, {"read", "m001"}, 5, kOutOfRange, 15000},
    {"ReadErrorDropFileScheme", "ThicknessA", {"--fault", "read-error-drop:command:12"}, {"read", "m001"}, 5, kOutOfRange, 15000},
    {"ReadErrorStorageScheme", "ThicknessB", {"--fault", "read-error:storage-data:2"}, {"read", "1"}, 5, kOutOfRange, 15000},
    {"ReadErrorDropStorageScheme", "ThicknessB", {"--fault", "read-error-drop:storage-data:2"}, {"read", "1"}, 5, kOutOfRange, 15000},
    {"DeviceRemovedMidReadout", "ThicknessB", {"--fault", "remove:read:storage-data:2"}, {"read", "1"}, 5, kOutOfRange, 15000},
};

INSTANTIATE_TEST_SUITE_P(RealStack, FaultMatrix, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Details of the real stack.

// BlueZ emits a Value change after every read; a characteristic that also
// notifies would hand each answer over twice.
TEST_F(BluezCli, CommandCharacteristicThatAlsoNotifiesGivesOneAnswerPerCommand)
{
    // The memory listing comes in pieces, each read bringing the next: a piece
    // taken twice would garble the list.
    ASSERT_TRUE(bus->startStandin({"--model", "ThicknessA", "--command-notifies", "--fault", "listing-chunk:7"}))
        << qPrintable(bus->error());
    for (const QStringList& command : {QStringList{"list"}, QStringList{"read", "m001"}}) {
        const CliRun demo = RunCli(QStringList{"--demo", "ThicknessA"} + command, WithoutBus());
        const CliRun real = RunCli(QStringList{"--device", "D0CF5E100001"} + command, bus->env());
        EXPECT_EQ(real.rc, demo.rc) << qPrintable(real.err);
        EXPECT_EQ(real.out.toStdString(), demo.out.toStdString());
    }
}

// --device connects as soon as the instrument is seen, not after --wait.
TEST_F(BluezCli, DeviceIsConnectedAsSoonAsItIsSeen)
{
    ASSERT_TRUE(bus->startStandin({"--model", "ThicknessA"})) << qPrintable(bus->error());
    const CliRun r = RunCli({"--device", "D0CF5E100001", "--wait", "30", "battery"}, bus->env());
    EXPECT_EQ(r.rc, 0) << qPrintable(r.err);
    EXPECT_LT(r.ms, 15000);
}

// When BlueZ already knows the instrument it is listed at once; discovery
// must still be stopped before the connection (it used to stay on).
TEST_F(BluezCli, DiscoveryIsOffWhileConnectedToAKnownDevice)
{
    ASSERT_TRUE(bus->startStandin({"--model", "ThicknessA", "--known", "--live-interval", "200"}))
        << qPrintable(bus->error());
    QTemporaryDir home;
    QProcessEnvironment env = bus->env();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(OXEL_CLI), {"--device", "D0CF5E100001", "live", "--count", "3"});
    ASSERT_TRUE(cli.waitForReadyRead(20000)) << "no live reading";  // connected and reading
    QDBusConnection c = QDBusConnection::connectToBus(bus->address(), QStringLiteral("known-device-test"));
    const QDBusMessage reply = c.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/org/oxel/sim"), QStringLiteral("org.oxel.BluezSim1"),
        QStringLiteral("Counters")));
    const QVariantMap counters = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    EXPECT_TRUE(counters.value(QStringLiteral("connected")).toBool());
    EXPECT_FALSE(counters.value(QStringLiteral("discovering")).toBool());
    EXPECT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().constData();
}

} // namespace
