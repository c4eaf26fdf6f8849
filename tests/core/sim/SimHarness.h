#pragma once
// Drives a SimBleClient the way the link does: connect, discover, write a
// command and poll its answer, each step waiting in the event loop with a
// bound.
#include "sim/SimBleClient.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace oxel::sim::test {

class SimHarness {
public:
    explicit SimHarness(const InstrumentDefinition& def)
    {
        instrument = client.addInstrument(def);
    }
    explicit SimHarness(DeviceModel model) : SimHarness(builtinInstrument(model)) {}

    SimBleClient client;
    SimInstrument* instrument = nullptr;

    CommandHost host() const { return instrument->definition().commandHost; }
    QString sid(Role r) const { return SimBleClient::serviceId(r, host()); }
    QString cid(Role r) const { return SimBleClient::characteristicId(r, host()); }

    bool connect()
    {
        QSignalSpy spy(&client, &BleClient::connected);
        client.connectTo(instrument->address());
        if (!spy.wait(2000))
            return false;
        return spy.first().at(0).toInt() == 0 && spy.first().at(1).toString() == QLatin1String("OK");
    }

    // All discovered events for a filter: "kind|service|characteristic|uuid".
    QStringList discover(const QString& filter = {})
    {
        QStringList out;
        auto c = QObject::connect(&client, &BleClient::discovered,
                                  [&](int kind, const QString& s, const QString& ch, const QString& u) {
                                      out << QStringLiteral("%1|%2|%3|%4").arg(kind).arg(s, ch, u);
                                  });
        client.discover(filter);
        settle();
        QObject::disconnect(c);
        return out;
    }

    // Lets every scheduled event arrive (bounded).
    void settle()
    {
        for (int i = 0; i < 400 && client.pendingEvents() > 0; ++i)
            QTest::qWait(5);
    }

    // Waits for the next value event of a read; nullopt when none comes.
    std::optional<QByteArray> readValue(Role role, int timeoutMs = 2000)
    {
        QSignalSpy spy(&client, &BleClient::value);
        client.read(sid(role), cid(role));
        if (!spy.wait(timeoutMs))
            return std::nullopt;
        return spy.first().at(2).toByteArray();
    }

    bool writeAndAck(Role role, const QByteArray& text, int timeoutMs = 2000)
    {
        QSignalSpy spy(&client, &BleClient::writeResponse);
        client.write(sid(role), cid(role), text);
        return spy.wait(timeoutMs) && spy.first().at(0).toString() == cid(role);
    }

    // Writes a command and reads its answer once.
    QByteArray ask(const QByteArray& command)
    {
        EXPECT_TRUE(writeAndAck(Role::Command, command)) << command.constData();
        return readValue(Role::Command).value_or(QByteArray("<no value event>"));
    }

    bool subscribeMeasure()
    {
        QSignalSpy spy(&client, &BleClient::subscribed);
        client.subscribe(sid(Role::Measure), cid(Role::Measure));
        return spy.wait(2000);
    }
};

} // namespace oxel::sim::test
