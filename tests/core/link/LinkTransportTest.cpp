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
    rig.client.setAdvertisementInterval(50);
    auto other = rig.def(DeviceModel::ThicknessA);
    other.name = QStringLiteral("Headphones");
    other.address = QStringLiteral("112233445566");
    rig.client.addInstrument(other);
    rig.link->cmdScan_Click();
    rig.link->pause(400);
    EXPECT_EQ(rig.link->view().scanCaption, QStringLiteral("Stop"));
    EXPECT_EQ(rig.link->view().logText, QStringLiteral("Scanning ..."));
    rig.link->cmdScan_Click();
    rig.link->pause(50);
    EXPECT_EQ(rig.link->view().scanCaption, QStringLiteral("Scan"));
    const QStringList lines = rig.link->deviceLines();
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(listed.count(), 11);
    for (const QString& l : lines)
        EXPECT_FALSE(l.contains(QStringLiteral("Headphones")));
    const auto d = rig.def(DeviceModel::ThicknessB);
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
    EXPECT_EQ(rig.link->view().scanCaption, QStringLiteral("Scan"));
    EXPECT_LT(t.elapsed(), 1000);
}

TEST(LinkConnect, FromTheListAndAgainWithoutIt)
{
    LinkRig rig;
    rig.link->cmdScan_Click();
    rig.link->pause(100);
    rig.link->cmdScan_Click();
    const auto d = rig.def(DeviceModel::ThicknessA);
    int row = -1;
    for (int i = 0; i < rig.link->deviceLines().size(); ++i)
        if (rig.link->deviceLines().at(i).contains(d.address))
            row = i;
    ASSERT_GE(row, 0);
    rig.link->cmdConnectB_Click(row);
    ASSERT_EQ(rig.link->waitConnected(5000), WaitOutcome::Done);
    EXPECT_EQ(rig.link->state().DeviceAddress, d.address);
    EXPECT_EQ(rig.link->state().DeviceName, d.name);
    EXPECT_EQ(rig.link->view().connectBCaption, rig.texts.caption(52));
    EXPECT_EQ(rig.link->view().logText, rig.texts.caption(53) + d.address);
    EXPECT_FALSE(rig.link->view().scanEnabled);
    EXPECT_TRUE(rig.link->view().windowHidden);
    EXPECT_TRUE(rig.link->state().CommandChannelReady);
    EXPECT_TRUE(rig.link->state().DataChannelReady);

    // The window's button now disconnects; the address stays for the next press.
    rig.link->cmdConnectB_Click(-1);
    EXPECT_FALSE(rig.link->isConnected());
    EXPECT_EQ(rig.link->view().connectBCaption, rig.texts.caption(50));
    EXPECT_EQ(rig.link->view().waitText, rig.texts.caption(51));
    EXPECT_TRUE(rig.link->deviceLines().isEmpty());
    rig.link->cmdConnectB_Click(-1);
    EXPECT_EQ(rig.link->waitConnected(5000), WaitOutcome::Done);

    // The main window's Disconnect forgets the device.
    rig.link->BLEDisconnect(true);
    EXPECT_TRUE(rig.link->state().DeviceAddress.isEmpty());
    rig.link->cmdConnectB_Click(-1);
    EXPECT_EQ(rig.messages, QList<int>{79});
}

TEST(LinkConnect, ProbeServiceInstrumentNeedsUnfilteredDiscovery)
{
    LinkRig rig;
    ASSERT_TRUE(rig.connect(DeviceModel::FieldmeterC));
    EXPECT_EQ(rig.link->state().CommandService, rig.link->state().ProbeService);
    EXPECT_TRUE(rig.client.operationLog().filter(QStringLiteral("discover")).first().endsWith(QStringLiteral("discover ")) ||
                !rig.client.operationLog().filter(QStringLiteral("discover")).first().contains(QLatin1Char(',')));
}

TEST(LinkConnect, IncompleteDiscoveryReconnectsOnceThenGivesUp)
{
    LinkRig rig;
    rig.client.faults().silence(Op::Discover);
    QSignalSpy failed(rig.link.get(), &Link::connectFailed);
    QElapsedTimer t;
    t.start();
    const auto d = rig.def(DeviceModel::ThicknessA);
    rig.link->connectTo(d.address, d.name);
    EXPECT_EQ(rig.link->waitConnected(rig.link->limits().connectWaitMs), WaitOutcome::LinkLost);
    EXPECT_LT(t.elapsed(), 2 * 4000 + 3000);
    EXPECT_EQ(rig.client.operationLog().filter(QStringLiteral("connect ")).size(), 2);
    EXPECT_TRUE(rig.logLines().contains(QStringLiteral("REconnect")));
    EXPECT_TRUE(rig.link->view().reconnectShown);
    EXPECT_EQ(rig.link->view().logText, rig.texts.message(78));
    EXPECT_FALSE(rig.link->isConnected());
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
    EXPECT_TRUE(lost.at(0).at(2).toBool());
    EXPECT_TRUE(rig.link->state().WentOffline);
    EXPECT_FALSE(rig.link->state().Connected);
    EXPECT_FALSE(rig.link->state().CommandChannelReady);
    EXPECT_EQ(rig.link->state().DeviceAddress, rig.def(DeviceModel::ThicknessB).address);
    EXPECT_EQ(rig.link->view().mainConnectCaption, rig.texts.caption(54));
    EXPECT_EQ(rig.link->view().waitText, rig.texts.message(72));
    EXPECT_EQ(rig.link->view().logText, QStringLiteral("Disconnected 0 (Offline)"));
    EXPECT_EQ(rig.link->view().reconnectCaption, QStringLiteral("Reconnect ") + rig.def(DeviceModel::ThicknessB).name);
    EXPECT_FALSE(rig.link->Verbindungscheck());
    rig.link->Reconnect();
    EXPECT_EQ(rig.link->waitConnected(5000), WaitOutcome::Done);
    EXPECT_FALSE(rig.link->state().WentOffline);
}

// The connection lifecycle's allowed changes, and the ones that mean a fault.
TEST(ConnectionState, TransitionsInOnePlace)
{
    using S = ConnectionState;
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionTransitionAllowed(c.from, c.to), c.allowed)
            << ConnectionStateName(c.from).toStdString() << " -> " << ConnectionStateName(c.to).toStdString();
}
