// The Qt Bluetooth client on a machine without a radio: every request that
// needs the adapter ends at once with an error event.
#include "LinkRig.h"
#include "link/QtBleClient.h"

#include <QBluetoothAddress>
#include <QBluetoothUuid>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace oxel;

TEST(QtBleClient, WithoutAdapterScanAndConnectFailAtOnce)
{
    if (QtBleClient::adapterAvailable())
        GTEST_SKIP() << "this machine has a Bluetooth adapter";
    QtBleClient client;
    QSignalSpy errors(&client, &BleClient::error);
    QElapsedTimer t;
    t.start();
    client.startScan(QString());
    ASSERT_TRUE(errors.wait(2000));
    // The error names what is missing: no Bluetooth service, no adapter, ...
    EXPECT_NE(BluetoothProblemOf(errors.at(0).at(0).toInt()), BluetoothProblem::Unknown);
    client.connectTo(QStringLiteral("D0CF5E100001"));
    ASSERT_TRUE(errors.wait(2000));
    EXPECT_LT(t.elapsed(), 3000);
    // Requests without a link fail too, and never reach a radio.
    client.read(QStringLiteral("S"), QStringLiteral("S/C"));
    ASSERT_TRUE(errors.wait(2000));
    EXPECT_EQ(errors.at(2).at(0).toInt(), int(QtBleClient::ErrorNotConnected));
}

TEST(QtBleClient, LinkReportsMessage75WhenScanningWithoutAdapter)
{
    if (QtBleClient::adapterAvailable())
        GTEST_SKIP() << "this machine has a Bluetooth adapter";
    LinkRig rig;
    QtBleClient client;
    Link link(client, rig.id, rig.texts, rig.log, rig.products);
    QList<int> messages;
    QObject::connect(&link, &Link::messageRequested, [&](int n, const QString&) { messages << n; });
    link.cmdScan_Click();
    link.pause(300);
    EXPECT_EQ(messages, QList<int>{75});
    link.connectTo(QStringLiteral("D0CF5E100001"), QStringLiteral("Oxcoat"));
    EXPECT_EQ(link.waitConnected(3000), WaitOutcome::LinkLost);
}

TEST(QtBleClient, AddressAndUuidTexts)
{
    QBluetoothDeviceInfo info(QBluetoothAddress(QStringLiteral("d0:cf:5e:10:00:01")), QStringLiteral("Oxcoat"), 0);
    EXPECT_EQ(QtBleClient::addressText(info), QStringLiteral("D0CF5E100001"));
    EXPECT_EQ(QtBleClient::uuidText(QBluetoothUuid(QStringLiteral("{3dcf8703-54e8-4fbc-a822-25ec413ca19b}"))),
              QStringLiteral("3DCF8703-54E8-4FBC-A822-25EC413CA19B"));
}
