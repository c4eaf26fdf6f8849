// The main window over the real Bluetooth stack (Qt Bluetooth's Linux backend
// talking D-Bus to oxel-bluez-sim): scan, pick, connect, read a memory, live
// readings, link loss and ReConnect, and a failed read during a readout.
#include "BluezBus.h"
#include "WindowDriver.h"

#include "link/QtBleClient.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

using namespace oxel;
using namespace oxel::gui;

namespace {

// Set in initTestCase and deleted in cleanupTestCase, so it is non-null while every test function
// runs; Control and the RealStackApp tests all reach the one bus through it.
oxel::test::BluezBus* g_bus = nullptr;

// Calls the stand-in's control interface.
QVariant Control(const char* method)
{
    // Qt hands back the existing connection when one named "control" is already open, so repeated
    // Control calls share a single connection to the private bus.
    QDBusConnection c = QDBusConnection::connectToBus(g_bus->address(), QStringLiteral("control"));
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/org/oxel/sim"),
                                                             QStringLiteral("org.oxel.BluezSim1"), QLatin1String(method));
    // Blocks for at most 5000 ms, and only the reply's first argument is returned; value(0) gives
    // an invalid QVariant when the reply carries none, which callers see as false or as an empty
    // map.
    const QDBusMessage reply = c.call(call, QDBus::Block, 5000);
    return reply.arguments().value(0);
}

class RealStackApp {
public:
    TempEnv env;
    // Records the prompts the window shows; failedReadDuringAReadoutEndsLikeALostLink looks for
    // the out-of-range message here.
    PromptRecorder prompts;
    std::unique_ptr<AppContext> ctx = std::make_unique<AppContext>();
    std::unique_ptr<QtBleClient> client = std::make_unique<QtBleClient>();
    std::unique_ptr<frmTransfer> window;

    RealStackApp()
    {
        // The window is given *ctx and *client, which is why the destructor destroys the window
        // before the client.
        window = std::make_unique<frmTransfer>(*ctx, *client, prompts.prompts());
        window->setExitTimeouts(2000, 0);
        // The pauses are cut to none and 50 ms so that a connect or ReConnect ends inside the
        // tests' waits of up to 20 s.
        window->link().limits().selectPauseMs = 0;
        window->link().limits().reconnectPauseMs = 50;
        window->show();
    }
    ~RealStackApp()
    {
        window.reset();
        client.reset();
    }

    template <typename T>
    T* get(const char* name) const { return control<T>(window.get(), name); }
    // The device-picking window, with its scan button, device list, log and Reconnect button.
    BLE* ble() const { return window->connectionWindow(); }
    QAbstractItemModel* table() const { return window->MSFlex->model(); }
    int rows() const { return table()->rowCount(); }

    // Clicks Connect, waits for the picking window, scans, selects the row whose text contains the
    // address and connects. It returns false at the first step that times out and logs that
    // window's text.
    bool connectTo(const QString& address)
    {
        // The spy exists before the first click, so a sessionReady emitted at any point during the
        // steps below is counted.
        QSignalSpy ready(window.get(), &frmTransfer::sessionReady);
        QTest::mouseClick(get<QPushButton>("cmdConnect"), Qt::LeftButton);
        if (!waitUntil([&] { return ble()->isVisible(); }, 2000))
            return false;
        QTest::mouseClick(ble()->cmdScan, Qt::LeftButton);
        int row = -1;
        // If more than one row contains the address, the last one wins. The scan is given 5000 ms
        // to list it.
        const bool listed = waitUntil([&] {
            for (int i = 0; i < ble()->lbdevices->count(); ++i)
                if (ble()->lbdevices->item(i)->text().contains(address))
                    row = i;
            return row >= 0;
        }, 5000);
        if (!listed) {
            qWarning("%s not listed; log: %s", qPrintable(address), qPrintable(ble()->txtLog->text()));
            return false;
        }
        ble()->lbdevices->setCurrentRow(row);
        QTest::mouseClick(ble()->cmdConnectB, Qt::LeftButton);
        if (!waitUntil([&] { return ready.count() > 0; }, 20000)) {
            qWarning("session not ready; log: %s", qPrintable(ble()->txtLog->text()));
            return false;
        }
        return true;
    }

    // Chooses the first entry that begins with the memory name and, failing that, one that
    // contains it. If neither matches, the box is left with no selection and Read is still
    // clicked.
    void read(const QString& memory)
    {
        auto* box = get<QComboBox>("cmbSpeicher");
        box->setCurrentIndex(box->findText(memory, Qt::MatchStartsWith));
        if (box->currentIndex() < 0)
            box->setCurrentIndex(box->findText(memory, Qt::MatchContains));
        QTest::mouseClick(get<QPushButton>("cmdLesen"), Qt::LeftButton);
    }

    // Compares each cell's trimmed display text exactly, so "86.1" does not match a cell holding
    // "86.10".
    bool tableHolds(const QString& text) const
    {
        for (int r = 0; r < rows(); ++r)
            for (int c = 0; c < table()->columnCount(); ++c)
                if (table()->index(r, c).data().toString().trimmed() == text)
                    return true;
        return false;
    }
};

} // namespace

class tst_bluez_window : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void scanConnectReadLiveLossAndReconnect();
    void failedReadDuringAReadoutEndsLikeALostLink();
};

void tst_bluez_window::initTestCase()
{
    // Qt Bluetooth finds BlueZ once per process: the stand-in comes first.
    g_bus = new oxel::test::BluezBus;
    QVERIFY2(g_bus->start(), qPrintable(g_bus->error()));
    QVERIFY2(g_bus->startStandin({"--model", "ThicknessA", "--model", "ThicknessB", "--latency", "2", "--fault",
                                  "read-error:storage-data:2"}),
             qPrintable(g_bus->error()));
    // Must come before the first RealStackApp creates a QtBleClient.
    g_bus->exportToProcess();
}

void tst_bluez_window::cleanupTestCase()
{
    delete g_bus;
    g_bus = nullptr;
}

void tst_bluez_window::scanConnectReadLiveLossAndReconnect()
{
    RealStackApp app;
    QVERIFY(app.connectTo(QStringLiteral("D0CF5E100001")));
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Trennen"));
    QCOMPARE(app.get<QLabel>("txtWait")->text(), QStringLiteral("Verbunden"));
    // Discovery is off once connected, and the stack carried only what the
    // program asked for (no reads of every characteristic at connect).
    const QVariantMap counters = qdbus_cast<QVariantMap>(Control("Counters"));
    // An empty map means the Counters call failed. Without this check, the comparisons below would
    // pass against defaults.
    QVERIFY(!counters.isEmpty());
    QCOMPARE(counters.value(QStringLiteral("discovering")).toBool(), false);
    QCOMPARE(counters.value(QStringLiteral("reads")).toInt() + counters.value(QStringLiteral("writes")).toInt() +
                 counters.value(QStringLiteral("notifies")).toInt(),
             app.window->link().attOperations());

    app.read(QStringLiteral("m001"));
    QVERIFY(waitUntil([&] { return app.rows() > 0; }, 10000));
    // Either form is accepted because the decimal separator follows the language.
    QVERIFY(app.tableHolds(QStringLiteral("86.1")) || app.tableHolds(QStringLiteral("86,1")));

    // A reading taken on the instrument arrives in the Online table.
    app.get<QRadioButton>("optOnline")->click();
    const int before = app.rows();
    // A reading taken before the measurement subscription exists would not reach the program, so
    // TakeReading waits for it.
    QVERIFY(waitUntil([&] { return app.window->link().state().MeasureSubscribed; }, 5000));
    QVERIFY(Control("TakeReading").toBool());
    // Exactly one new row is expected, and the Online option must still be checked.
    QVERIFY(waitUntil([&] { return app.get<QRadioButton>("optOnline")->isChecked() && app.rows() == before + 1; }, 5000));

    // Out of range: the window offers ReConnect, which brings the session back.
    Control("DropLink");
    QVERIFY(waitUntil([&] { return !app.window->link().isConnected(); }, 5000));
    // After a lost link the Connect button turns into the reconnect label rather than the connect
    // label.
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Wiederverbinden"));
    QSignalSpy ready(app.window.get(), &frmTransfer::sessionReady);
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return ready.count() > 0; }, 20000));
    QVERIFY(app.window->link().isConnected());
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Trennen"));
}

void tst_bluez_window::failedReadDuringAReadoutEndsLikeALostLink()
{
    // The stand-in answers the second storage-data read with org.bluez.Error.Failed.
    RealStackApp app;
    QVERIFY(app.connectTo(QStringLiteral("D0CF5E100002")));
    app.read(QStringLiteral("1"));
    QVERIFY(waitUntil([&] {
        return app.prompts.saw(QStringLiteral("Gerät außerhalb der Verbindungsreichweite oder ausgeschaltet"));
    }, 15000));
    // The readout failed partway through, so no rows from its first block may be shown.
    QCOMPARE(app.rows(), 0);  // nothing partial
    QVERIFY(waitUntil([&] { return app.get<QWidget>("cmdLesen")->isEnabled(); }, 5000));
    // The link the error dropped is a lost link, not the user's disconnect:
    // both windows offer to reconnect, and ReConnect brings the session back.
    QVERIFY(waitUntil([&] { return !app.window->link().isConnected(); }, 5000));
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Wiederverbinden"));
    QVERIFY(!app.ble()->cmdReconnect->isHidden());
    // The Reconnect button names the device that the link state still holds.
    QCOMPARE(app.ble()->cmdReconnect->text(), QStringLiteral("Reconnect ") + app.window->link().state().DeviceName);
    QSignalSpy ready(app.window.get(), &frmTransfer::sessionReady);
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return ready.count() > 0; }, 20000));
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Trennen"));
}

QTEST_MAIN(tst_bluez_window)
#include "tst_bluez_window.moc"
