// The connection window on its own: captions, the remembered device, the
// reconnect button after a lost link, closing during a scan, and a connection
// attempt to an instrument that does not answer.
#include "../e2e/WindowDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace oxel;
using namespace oxel::gui;

// Each slot builds its own TestApp with one simulated ThicknessA, so no state passes between
// slots.
class tst_BLE : public QObject {
    Q_OBJECT
private slots:
    void captionsFollowTheLanguage();
    void closingStopsTheScan();
    void rememberedDeviceConnectsWithoutTheList();
    void reconnectButtonNamesTheDevice();
    void unreachableInstrumentLeavesTheWindowUsable();
    void incompleteDiscoveryIsRetriedOnce();
};

void tst_BLE::captionsFollowTheLanguage()
{
    // With "1" as the second argument the window starts with English captions. Triggering the
    // German action renames it straight away.
    TestApp app({TestApp::model("ThicknessA")}, "1");
    BLE* w = app.ble();
    QCOMPARE(w->windowTitle(), QStringLiteral("Connection"));
    QCOMPARE(w->Label1->text(), QStringLiteral("Select device for connection"));
    QCOMPARE(w->cmdConnectB->text(), QStringLiteral("Connect"));
    QCOMPARE(w->cmdScan->text(), QStringLiteral("Scan"));
    app.window->German->trigger();
    QCOMPARE(w->windowTitle(), QStringLiteral("Verbindung"));
    QCOMPARE(w->cmdConnectB->text(), QStringLiteral("Verbinden"));
}

void tst_BLE::closingStopsTheScan()
{
    TestApp app({TestApp::model("ThicknessA")});
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.ble()->isVisible(); }));
    QTest::mouseClick(app.ble()->cmdScan, Qt::LeftButton);
    // The scan button reads "Stop" while a scan runs; reject() must end the simulated scan as well
    // as hide the window.
    QVERIFY(waitUntil([&] { return app.ble()->cmdScan->text() == QLatin1String("Stop"); }));
    app.ble()->reject();
    QVERIFY(waitUntil([&] { return !app.sim->isScanning(); }));
    QVERIFY(!app.ble()->isVisible());
    QVERIFY(!app.window->link().isConnected());
    // The main window is as before: only connecting is possible.
    QVERIFY(app.get<QPushButton>("cmdConnect")->isEnabled());
    QVERIFY(!app.get<QWidget>("cmdSave")->isEnabled());
}

void tst_BLE::rememberedDeviceConnectsWithoutTheList()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    // dropLink simulates the instrument going out of range while the address is kept.
    app.sim->dropLink();
    QVERIFY(waitUntil([&] { return !app.window->link().isConnected(); }));
    // Out of range: the address stays; the connection window connects to it
    // without a choice in the list.
    QSignalSpy ready(app.window.get(), &frmTransfer::sessionReady);
    QMetaObject::invokeMethod(app.ble(), "open");
    QVERIFY(waitUntil([&] { return app.ble()->isVisible(); }));
    // With no list row selected, the connect press can only use the remembered address. The
    // connection is given up to 10 s.
    app.ble()->lbdevices->clearSelection();
    QTest::mouseClick(app.ble()->cmdConnectB, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.window->link().isConnected(); }, 10000));
    QVERIFY(waitUntil([&] { return !app.ble()->isVisible(); }));
    QVERIFY(app.prompts.messages.isEmpty());
}

void tst_BLE::reconnectButtonNamesTheDevice()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    app.sim->dropLink();
    QVERIFY(waitUntil([&] { return !app.window->link().isConnected(); }));
    // This app is built without the second argument, and its connect caption is German. The
    // reconnect caption still carries the English prefix and the device name.
    QCOMPARE(app.ble()->cmdReconnect->text(), QStringLiteral("Reconnect Oxcoat 1234"));
    QVERIFY(app.ble()->txtLog->text().startsWith(QStringLiteral("Disconnected 0")));
    QCOMPARE(app.ble()->cmdConnectB->text(), QStringLiteral("Verbinden"));
    QVERIFY(app.ble()->cmdScan->isEnabled());
}

void tst_BLE::unreachableInstrumentLeavesTheWindowUsable()
{
    TestApp app({TestApp::model("ThicknessA")});
    // A short wait keeps the failed attempt inside the test's time.
    app.window->link().limits().connectWaitMs = 1500;
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.ble()->isVisible(); }));
    QTest::mouseClick(app.ble()->cmdScan, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.ble()->lbdevices->count() > 0; }));
    app.sim->instruments().first()->reachable = false;
    app.ble()->lbdevices->setCurrentRow(0);
    // The timer fires every 50 ms, so 1000 ms allows about 20 ticks. Ten or more show that the
    // event loop kept running during the attempt to the silent instrument.
    int ticks = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start(50);
    QTest::mouseClick(app.ble()->cmdConnectB, Qt::LeftButton);
    QTest::qWait(1000);
    QVERIFY(ticks >= 10);
    QVERIFY(!app.window->link().isConnected());
    // Still open and answering: the user can close it.
    QVERIFY(app.ble()->isVisible());
    app.ble()->reject();
    QVERIFY(!app.ble()->isVisible());
    QVERIFY(!app.get<QWidget>("cmdSave")->isEnabled());
}

void tst_BLE::incompleteDiscoveryIsRetriedOnce()
{
    TestApp app({TestApp::model("ThicknessA")});
    // Only the first discovery is silenced (count 1). The retry succeeds, and "Bitte wiederholen"
    // must appear in the log on the way.
    app.sim->faults().silence(sim::Op::Discover, sim::Role::Any, QString(), 1);
    QStringList logTexts;
    connect(app.ble()->txtLog, &QLineEdit::textChanged, [&](const QString& t) { logTexts << t; });
    QVERIFY(app.connectThroughWindows());
    QVERIFY2(logTexts.contains(QStringLiteral("Bitte wiederholen")), qPrintable(logTexts.join(QLatin1Char('|'))));
    QVERIFY(app.window->link().isConnected());
    QVERIFY(!app.ble()->isVisible());
}

QTEST_MAIN(tst_BLE)
#include "tst_BLE.moc"
