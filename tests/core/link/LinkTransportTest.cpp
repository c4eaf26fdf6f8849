// Scanning, connecting, discovery, link loss, reconnect and disconnect over
// the simulated radio.
#include "LinkRig.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace oxel;
using sim::Op;

TEST(LinkScan, ListsAdmittedDevicesOnceEach)
{
    LinkRig rig;
    QSignalSpy listed(rig.link.get(), &Link::deviceListed);
    // At a 50 ms interval, each instrument advertises about 8 times during the 400 ms pause. The
    // count check below then shows that repeats are not listed again.
    rig.client.setAdvertisementInterval(50);
    auto other = rig.def(DeviceModel::ThicknessA);
    other.name = QStringLiteral("Headphones");
    other.address = QStringLiteral("112233445566");
    rig.client.addInstrument(other);
    rig.link->cmdScan_Click();
    rig.link->pause(400);
    EXPECT_EQ(rig.link->connectionState(), ConnectionState::Scanning);
    EXPECT_EQ(rig.eventsOf(LinkEvent::Kind::ScanStarted).size(), 1);
    // The second click stops the scan, and the state goes back to Idle, where the scan began.
    rig.link->cmdScan_Click();
    rig.link->pause(50);
    EXPECT_FALSE(rig.link->scanning());
    EXPECT_EQ(rig.link->connectionState(), ConnectionState::Idle);
    const QStringList lines = rig.link->deviceLines();
    // The 11 lines come from the built-in instruments. The extra "Headphones" instrument is not
    // admitted, and deviceListed fires once per line.
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(listed.count(), 11);
    for (const QString& l : lines)
        EXPECT_FALSE(l.contains(QStringLiteral("Headphones")));
    const auto d = rig.def(DeviceModel::ThicknessB);
    // Expected line layout: "MAC: <address> Name: <name>" followed by seven blanks and "RSSI:
    // <rssi>".
    EXPECT_TRUE(lines.contains(QStringLiteral("MAC: ") + d.address + QStringLiteral(" Name: ") + d.name +
                               QStringLiteral("       RSSI: ") + QString::number(d.rssi)));
}

TEST(LinkScan, NoAdapterGivesMessage75AtOnce)
{
    LinkRig rig;
    rig.client.faults().noAdapter = true;
    QElapsedTimer t;
    t.start();
    rig.link->cmdScan_Click();
    rig.link->pause(100);
    EXPECT_EQ(rig.messages, QList<int>{75});
    EXPECT_FALSE(rig.link->scanning());
    // The 1000 ms bound shows message 75 arrives straight away, not after a scan has run for a
    // while.
    EXPECT_LT(t.elapsed(), 1000);
}

TEST(LinkConnect, FromTheListAndAgainWithoutIt)
{
    LinkRig rig;
    rig.link->cmdScan_Click();
    rig.link->pause(100);
    // Stops the scan before a row is chosen from the list.
    rig.link->cmdScan_Click();
    const auto d = rig.def(DeviceModel::ThicknessA);
    // Keeps the last row that contains the address, or -1 if no row does. ASSERT_GE then stops the
    // test on -1.
    int row = -1;
    for (int i = 0; i < rig.link->deviceLines().size(); ++i)
        if (rig.link->deviceLines().at(i).contains(d.address))
            row = i;
    ASSERT_GE(row, 0);
    rig.link->connectChosen(row);
    ASSERT_EQ(rig.link->waitConnected(5000), WaitOutcome::Done);
    EXPECT_EQ(rig.link->state().DeviceAddress, d.address);
    EXPECT_EQ(rig.link->state().DeviceName, d.name);
    EXPECT_EQ(rig.link->connectionState(), ConnectionState::Ready);
    ASSERT_EQ(rig.eventsOf(LinkEvent::Kind::Ready).size(), 1);
    EXPECT_EQ(rig.eventsOf(LinkEvent::Kind::Ready).first().address, d.address);
    EXPECT_TRUE(rig.link->state().CommandChannelReady);
    EXPECT_TRUE(rig.link->state().DataChannelReady);

    // The user's disconnect keeps the address for the next connect.
    rig.link->BLEDisconnect(false);
    EXPECT_FALSE(rig.link->isConnected());
    EXPECT_EQ(rig.link->connectionState(), ConnectionState::Disconnected);
    EXPECT_TRUE(rig.link->userDisconnected());
    EXPECT_TRUE(rig.link->deviceLines().isEmpty());
    // Row -1 chooses nothing from the now empty list, so the connect uses the address kept from
    // the user's disconnect.
    rig.link->connectChosen(-1);
    EXPECT_EQ(rig.link->waitConnected(5000), WaitOutcome::Done);

    // The main window's Disconnect forgets the device.
    rig.link->BLEDisconnect(true);
    EXPECT_TRUE(rig.link->state().DeviceAddress.isEmpty());
    rig.link->connectChosen(-1);
    // With the address forgotten there is nothing to connect to: only message 79 is raised, and
    // the last event is NothingChosen.
    EXPECT_EQ(rig.messages, QList<int>{79});
    EXPECT_EQ(rig.events.last().kind, LinkEvent::Kind::NothingChosen);
}

TEST(LinkConnect, ProbeServiceInstrumentNeedsUnfilteredDiscovery)
{
    LinkRig rig;
    ASSERT_TRUE(rig.connect(DeviceModel::FieldmeterC));
    EXPECT_EQ(rig.link->state().CommandService, rig.link->state().ProbeService);
    // Passes if the first discovery in the operation log either ends with "discover " and names no
    // service, or has no comma, so it never names a list of several services.
    EXPECT_TRUE(rig.client.operationLog().filter(QStringLiteral("discover")).first().endsWith(QStringLiteral("discover ")) ||
                !rig.client.operationLog().filter(QStringLiteral("discover")).first().contains(QLatin1Char(',')));
}

TEST(LinkConnect, IncompleteDiscoveryReconnectsOnceThenGivesUp)
{
    LinkRig rig;
    // With discovery silenced, no attempt can finish, so every attempt ends incomplete.
    rig.client.faults().silence(Op::Discover);
    QSignalSpy failed(rig.link.get(), &Link::connectFailed);
    QElapsedTimer t;
    t.start();
    const auto d = rig.def(DeviceModel::ThicknessA);
    rig.link->connectTo(d.address, d.name);
    EXPECT_EQ(rig.link->waitConnected(rig.link->limits().connectWaitMs), WaitOutcome::LinkLost);
    // 2 * 4000 + 3000 = 11000 ms, a bound sized for the two connect attempts counted below.
    EXPECT_LT(t.elapsed(), 2 * 4000 + 3000);
    // Exactly two connects, the first attempt and one "REconnect", then the link gives up.
    EXPECT_EQ(rig.client.operationLog().filter(QStringLiteral("connect ")).size(), 2);
    EXPECT_TRUE(rig.logLines().contains(QStringLiteral("REconnect")));
    // One AttemptIncomplete per attempt. The last one still carries the device name.
    ASSERT_EQ(rig.eventsOf(LinkEvent::Kind::AttemptIncomplete).size(), 2);
    EXPECT_EQ(rig.eventsOf(LinkEvent::Kind::AttemptIncomplete).last().name, d.name);
    EXPECT_FALSE(rig.link->isConnected());
    EXPECT_EQ(rig.link->connectionState(), ConnectionState::Lost);
    // connectFailed fires once for the whole sequence, not once per attempt.
    EXPECT_EQ(failed.count(), 1);
}

TEST(LinkConnect, UnreachableDeviceEndsTheWait)
{
    LinkRig rig;
    const auto d = rig.def(DeviceModel::ThicknessA);
    rig.client.instrument(d.address)->reachable = false;
    QElapsedTimer t;
    t.start();
    rig.link->connectTo(d.address, d.name);
    EXPECT_EQ(rig.link->waitConnected(rig.link->limits().connectWaitMs), WaitOutcome::LinkLost);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(rig.link->isConnected());
}

TEST(LinkConnect, OfflineKeepsTheAddressAndOffersReConnect)
{
    LinkRig rig;
    ASSERT_TRUE(rig.connect(DeviceModel::ThicknessB));
    QSignalSpy lost(rig.link.get(), &Link::linkLost);
    rig.client.dropLink();
    ASSERT_TRUE(lost.wait(1000));
    // The third argument of linkLost is true here, matching wentOffline() below.
    EXPECT_TRUE(lost.at(0).at(2).toBool());
    EXPECT_TRUE(rig.link->wentOffline());
    EXPECT_FALSE(rig.link->isConnected());
    EXPECT_FALSE(rig.link->state().CommandChannelReady);
    EXPECT_EQ(rig.link->state().DeviceAddress, rig.def(DeviceModel::ThicknessB).address);
    const QList<LinkEvent> down = rig.eventsOf(LinkEvent::Kind::Down);
    ASSERT_EQ(down.size(), 1);
    EXPECT_TRUE(down.first().offline);
    EXPECT_FALSE(down.first().userDisconnect);
    // A drop by the radio gives reason 0 and the text "Offline", and is not flagged as the user's
    // disconnect.
    EXPECT_EQ(down.first().reason, 0);
    EXPECT_EQ(down.first().text, QStringLiteral("Offline"));
    EXPECT_EQ(down.first().name, rig.def(DeviceModel::ThicknessB).name);
    EXPECT_EQ(rig.link->connectionState(), ConnectionState::Lost);
    // Reconnect uses the address kept across the drop, so no new scan is needed.
    rig.link->Reconnect();
    EXPECT_EQ(rig.link->waitConnected(5000), WaitOutcome::Done);
    EXPECT_FALSE(rig.link->wentOffline());
}

// The connection lifecycle's allowed changes, and the ones that mean a fault.
TEST(ConnectionState, TransitionsInOnePlace)
{
    using S = ConnectionState;
    // Each case is a from/to pair and whether ConnectionTransitionAllowed must accept it.
    struct Case { S from, to; bool allowed; };
    const Case cases[] = {
        {S::Idle, S::Connecting, true},          {S::Connecting, S::Discovering, true},
        {S::Discovering, S::Ready, true},        {S::Ready, S::Lost, true},
        {S::Lost, S::Connecting, true},          {S::Ready, S::Connecting, true},   // "ReConnect"
        {S::Ready, S::Disconnecting, true},      {S::Disconnecting, S::Disconnected, true},
        {S::Disconnected, S::Connecting, true},  {S::Idle, S::Disconnecting, true},
        {S::Idle, S::Ready, false},              {S::Idle, S::Lost, false},
        {S::Disconnected, S::Lost, false},       {S::Disconnecting, S::Lost, false},
        {S::Disconnecting, S::Ready, false},     {S::Disconnecting, S::Disconnecting, false},
        {S::Ready, S::Disconnected, false},      {S::Ready, S::Discovering, false},
        // A scan only without a link; it ends where it began or in an attempt.
        {S::Idle, S::ScanStarting, true},        {S::ScanStarting, S::Scanning, true},
        {S::Scanning, S::Disconnected, true},    {S::Scanning, S::Connecting, true},
        {S::Lost, S::ScanStarting, true},        {S::ScanStarting, S::Idle, true},
        {S::Ready, S::ScanStarting, false},      {S::Connecting, S::ScanStarting, false},
        {S::Scanning, S::Ready, false},          {S::Scanning, S::Discovering, false},
        // A subscription request is a stretch of a link that is up.
        {S::Ready, S::Subscribing, true},        {S::Subscribing, S::Ready, true},
        {S::Subscribing, S::Lost, true},         {S::Subscribing, S::Disconnecting, true},
        {S::Idle, S::Subscribing, false},        {S::Lost, S::Subscribing, false},
        {S::Discovering, S::Subscribing, false}, {S::Subscribing, S::Discovering, false},
    };
    // A failing case prints "From -> To" with the state names, so the failing pair can be found in
    // the table.
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionTransitionAllowed(c.from, c.to), c.allowed)
            << ConnectionStateName(c.from).toStdString() << " -> " << ConnectionStateName(c.to).toStdString();
}

// Scanning is part of the one state: it returns to where it began, so the
// user's disconnect still reads "Getrennt" after a scan.
TEST(ConnectionState, ScanReturnsToTheStateBefore)
{
    LinkRig rig;
    ASSERT_TRUE(rig.connect(DeviceModel::ThicknessA));
    rig.link->BLEDisconnect(false);
    ASSERT_EQ(rig.link->connectionState(), ConnectionState::Disconnected);
    QSignalSpy states(rig.link.get(), &Link::connectionStateChanged);
    rig.link->cmdScan_Click();
    EXPECT_TRUE(rig.link->scanning());
    rig.link->pause(200);
    EXPECT_EQ(rig.link->connectionState(), ConnectionState::Scanning);
    rig.link->cmdScan_Click();
    EXPECT_FALSE(rig.link->scanning());
    // The state is back to Disconnected straight after the second click, before any pause, and
    // stays there after it.
    EXPECT_EQ(rig.link->connectionState(), ConnectionState::Disconnected);
    rig.link->pause(50);
    EXPECT_EQ(rig.link->connectionState(), ConnectionState::Disconnected);
    // Three changes: ScanStarting, Scanning, then back to Disconnected. Only the first two are
    // checked by position.
    ASSERT_EQ(states.count(), 3);
    EXPECT_EQ(states.at(0).at(0).value<ConnectionState>(), ConnectionState::ScanStarting);
    EXPECT_EQ(states.at(1).at(0).value<ConnectionState>(), ConnectionState::Scanning);
    EXPECT_TRUE(rig.link->userDisconnected());
}

// A failed read or write while the link is up ends as a lost link (from the
// event loop): "ReConnect" is offered and brings it back; it is not taken
// for the user's disconnect.
TEST(LinkConnect, GattErrorWhileConnectedIsALostLink)
{
    LinkRig rig;
    ASSERT_TRUE(rig.connect(DeviceModel::ThicknessA));
    QSignalSpy lost(rig.link.get(), &Link::linkLost);
    QSignalSpy connected(rig.link.get(), &Link::connectedChanged);
    // Emitting the client's error signal directly stands in for a failed GATT read or write. The
    // checks follow with no pause, so the Link has already reacted by the time the emit returns.
    Q_EMIT rig.client.error(2001, QStringLiteral("GATT error 1"));
    EXPECT_FALSE(rig.link->isConnected());
    EXPECT_EQ(rig.link->connectionState(), ConnectionState::Lost);
    ASSERT_EQ(lost.count(), 1);
    EXPECT_TRUE(lost.at(0).at(2).toBool());
    ASSERT_EQ(connected.count(), 1);
    // connectedChanged fires once, with false.
    EXPECT_FALSE(connected.at(0).at(0).toBool());
    EXPECT_TRUE(rig.link->wentOffline());
    // The address is kept, as with a drop by the radio, so Reconnect can use it.
    EXPECT_FALSE(rig.link->state().DeviceAddress.isEmpty());
    ASSERT_EQ(rig.eventsOf(LinkEvent::Kind::Down).size(), 1);
    EXPECT_TRUE(rig.eventsOf(LinkEvent::Kind::Down).first().offline);
    EXPECT_FALSE(rig.eventsOf(LinkEvent::Kind::Down).first().userDisconnect);
    EXPECT_TRUE(rig.eventsOf(LinkEvent::Kind::UserDisconnected).isEmpty());
    // The disconnect that follows tells nothing new.
    rig.link->pause(200);
    // After 200 ms of event loop, still one linkLost and one Down event, and the state is still
    // Lost.
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(rig.eventsOf(LinkEvent::Kind::Down).size(), 1);
    EXPECT_EQ(rig.link->connectionState(), ConnectionState::Lost);
    rig.link->Reconnect();
    EXPECT_EQ(rig.link->waitConnected(5000), WaitOutcome::Done);
    EXPECT_FALSE(rig.link->wentOffline());
}
