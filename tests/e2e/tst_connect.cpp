// Connecting to simulated instruments through the windows: the connection
// window, identification, the language switch while connected, link loss and
// reconnect, a silent instrument, exit.
#include "WindowDriver.h"

#include "BatteryIcon.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace oxel;
using namespace oxel::gui;

namespace {

QStringList logLines()
{
    // Reads the program's log from the app data folder and splits it on CRLF. A missing log gives
    // an empty list.
    QFile f(AppDataPath() + QStringLiteral("/OxelConnectLog.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    return text.split(QStringLiteral("\r\n"));
}

// The twenty controls that must be enabled after a connection and after a read that got no answer.
const char* const kTwenty[] = {"optFE",   "optOnline", "cmdOpen",    "cmdSave",   "cmdprint",
                               "cmdWord", "cmdClipboard", "cmdExcel", "cmdLesen",  "cmdEnde",
                               "cmdWerte", "cmdProjekt", "cmdFlexTabelleloeschen", "cmdFlexZeileLoeschen",
                               "cmdSort", "cmdChart",  "cmdGross",   "cmdMaterial", "cmdcsv", "cmdPDF"};

} // namespace

// Each slot builds its own TestApp, so no window, simulator or prompt queue is shared between
// tests. Each _data slot supplies the rows for the slot of the same name.
class tst_connect : public QObject {
    Q_OBJECT
private slots:
    void scanListsOnlyInstrumentsOnce();
    void connectWithoutChoiceAsksForOne();
    void scanWithoutAdapterShowsMessage75();
    void connectAndIdentifyFileSchemeGauge();
    void identificationByProfile_data();
    void identificationByProfile();
    void unknownNameKeepsClockMenuHidden();
    void languageSwitchWhileConnected();
    void linkLossOffersReconnectAndReconnects();
    void reconnectToASwitchedOffInstrumentCanBeRetried();
    void silentInstrumentDoesNotFreezeTheWindow();
    void instrumentSilentFromTheStart();
    void linkLostDuringReadout();
    void exitDuringASilentReadout();
    void exitDuringALongReadout_data();
    void exitDuringALongReadout();
    void disconnectByTheConnectButton();
    void exitWhileConnectedDisconnectsFirst();
};

void tst_connect::scanListsOnlyInstrumentsOnce()
{
    // A second instrument under another name and address must never appear in the list.
    sim::InstrumentDefinition stranger = TestApp::model("ThicknessA");
    stranger.name = QStringLiteral("Headphones");
    stranger.address = QStringLiteral("AABBCCDDEEFF");
    TestApp app({TestApp::model("ThicknessA"), stranger});
    // At 20 ms between advertisements, the 150 ms pause below spans several rounds. The list must
    // still hold one line, so repeated advertisements add no lines.
    app.sim->setAdvertisementInterval(20);
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.ble()->isVisible(); }));
    QCOMPARE(app.ble()->windowTitle(), QStringLiteral("Verbindung"));
    QCOMPARE(app.ble()->Label1->text(), QStringLiteral("Gerät zum Verbinden auswählen"));
    QCOMPARE(app.ble()->cmdConnectB->text(), QStringLiteral("Verbinden"));
    QVERIFY(!app.ble()->cmdReconnect->isVisible());

    QTest::mouseClick(app.ble()->cmdScan, Qt::LeftButton);
    // While scanning, the scan button reads "Stop". A second click stops the scan, the log reads
    // "STOP Scanning ..." and the button reads "Scan" again.
    QVERIFY(waitUntil([&] { return app.ble()->cmdScan->text() == QLatin1String("Stop"); }));
    QCOMPARE(app.ble()->txtLog->text(), QStringLiteral("Scanning ..."));
    QVERIFY(waitUntil([&] { return app.ble()->lbdevices->count() == 1; }));
    QTest::qWait(150); // several advertisement rounds
    QCOMPARE(app.ble()->lbdevices->count(), 1);
    const QString line = app.ble()->lbdevices->item(0)->text();
    QVERIFY2(line.startsWith(QStringLiteral("MAC: D0CF5E100001 Name: Oxcoat 1234")), qPrintable(line));
    QVERIFY(line.contains(QStringLiteral("RSSI: ")));

    QTest::mouseClick(app.ble()->cmdScan, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.ble()->txtLog->text() == QLatin1String("STOP Scanning ..."); }));
    QCOMPARE(app.ble()->cmdScan->text(), QStringLiteral("Scan"));
}

void tst_connect::connectWithoutChoiceAsksForOne()
{
    TestApp app({TestApp::model("ThicknessA")});
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.ble()->isVisible(); }));
    // Connect is pressed with nothing chosen in the list. The message text starts with CRLF, and
    // no link is made.
    QTest::mouseClick(app.ble()->cmdConnectB, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !app.prompts.messages.isEmpty(); }));
    QCOMPARE(app.prompts.messages.last().text, QStringLiteral("\r\nGerät zum Verbinden auswählen"));
    QVERIFY(!app.window->link().isConnected());
}

void tst_connect::scanWithoutAdapterShowsMessage75()
{
    // The language file content "1" gives the English texts checked below.
    TestApp app({TestApp::model("ThicknessA")}, "1");
    app.sim->faults().noAdapter = true;
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.ble()->isVisible(); }));
    QTest::mouseClick(app.ble()->cmdScan, Qt::LeftButton);
    // On Linux message 75 says what is wrong and what to do, with the stack's own words.
    QVERIFY(waitUntil([&] {
        return app.prompts.saw(QStringLiteral(
                   "No Bluetooth adapter found. Please connect an adapter and check with \"bluetoothctl list\"")) &&
               app.prompts.saw(QStringLiteral("(No Bluetooth adapter found)"));
    }));
    // The window stays usable.
    QVERIFY(app.ble()->isVisible());
    QCOMPARE(app.ble()->cmdScan->text(), QStringLiteral("Scan"));
}

void tst_connect::connectAndIdentifyFileSchemeGauge()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());

    QVERIFY(!app.ble()->isVisible());
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Trennen"));
    QCOMPARE(app.get<QLabel>("txtWait")->text(), QStringLiteral("Verbunden"));
    // Every control in kTwenty must be enabled once the session is ready.
    for (const char* name : kTwenty)
        QVERIFY2(app.get<QWidget>(name)->isEnabled(), name);
    for (const char* name : {"FrameWerte", "FrameStatistik", "FrameBefehle", "cmdProjekt", "cmdWerte", "cmdLesen",
                             "cmbSpeicher", "cmdRefresh", "BattIcon", "lblBatterie", "picQV", "frmPic"})
        QVERIFY2(app.get<QWidget>(name)->isVisible(), name);
    QVERIFY(!app.get<QWidget>("optFE")->isVisible()); // memory instruments choose by the memory list
    QCOMPARE(app.get<QGroupBox>("FrameStatistik")->title(), QStringLiteral("Harvik GmbH"));
    QCOMPARE(app.get<QPushButton>("cmdWerte")->text(), QStringLiteral("Grenzwerte"));
    QCOMPARE(app.window->windowTitle(), QStringLiteral("Oxel Connect V1.31"));
    QVERIFY(app.window->mnuSetTime->isVisible());

    // Device picture when the product data has one.
    const QString picture = app.ctx->products.picturePath(DeviceModel::ThicknessA);
    // The picture is checked only when the product data has a file for it.
    if (QFile::exists(picture))
        QVERIFY(!app.get<QLabel>("picQV")->pixmap().isNull());

    // Battery 4.1 on a file-scheme gauge: the medium glyph.
    auto* batt = app.get<BatteryIcon>("BattIcon");
    QCOMPARE(batt->text(), QStringLiteral("K"));
    QCOMPARE(app.get<QLabel>("lblBatterie")->text(), QStringLiteral("Batterie"));

    // Memory list of the file scheme, live readings on, the Online table chosen.
    auto* memories = app.get<QComboBox>("cmbSpeicher");
    QVERIFY(memories->count() >= 2);
    QCOMPARE(memories->itemText(0).trimmed(), QStringLiteral("m001"));
    // Memory entries are padded to 20 characters; the comparison trims them.
    QCOMPARE(memories->itemText(0).size(), 20);
    QVERIFY(app.window->link().state().MeasureSubscribed);
    QVERIFY(app.get<QRadioButton>("optOnline")->isChecked());
    QCOMPARE(app.get<QRadioButton>("optOnline")->text(), QStringLiteral("Online (0)"));

    // Connection header in the log, in order.
    const QStringList log = logLines();
    // at is the index of the previous header line found. Each search starts after it.
    int at = -1;
    for (const QString& start : {QStringLiteral("Logdatei "), QStringLiteral("App.Path = "),
                                 QStringLiteral("AppDataPath = "), QStringLiteral("MessDataPath = "),
                                 QStringLiteral("Geraet: ThicknessAGeraetename: Oxcoat 1234")}) {
        int found = -1;
        for (int i = at + 1; i < log.size(); ++i) {
            if (log.at(i).startsWith(start)) {
                found = i;
                break;
            }
        }
        QVERIFY2(found == at + 1 || at < 0, qPrintable(start));
        QVERIFY2(found >= 0, qPrintable(start));
        at = found;
    }
    // A normal connection shows no message box.
    QVERIFY(app.prompts.messages.isEmpty());
}

void tst_connect::identificationByProfile_data()
{
    // Columns: instrument code, expected battery glyph, whether frmPic shows, and the first memory
    // list entry, compared trimmed.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<bool>("pictureFrame");
    QTest::addColumn<QString>("firstEntry");
    // Storage scheme: "S" + name + "(count)"; battery 1.38 lies between 1.1 and 1.4.
    QTest::newRow("storage scheme") << "ThicknessB" << "K" << false << "S1    (12)  ";
    QTest::newRow("ferrite, no frame") << "FerriteA" << "K" << false << "S1    (12)  ";
    QTest::newRow("field meter") << "FieldmeterB" << "K" << true << "m001";
}

void tst_connect::identificationByProfile()
{
    QFETCH(QString, model);
    QFETCH(QString, glyph);
    QFETCH(bool, pictureFrame);
    QFETCH(QString, firstEntry);
    TestApp app({*sim::builtinInstrument(model)});
    QVERIFY(app.connectThroughWindows());
    QCOMPARE(app.get<BatteryIcon>("BattIcon")->text(), glyph);
    QCOMPARE(app.get<QWidget>("frmPic")->isVisible(), pictureFrame);
    // With or without the coloured frame, the instrument's picture shows.
    if (QFile::exists(app.ctx->products.picturePath(modelFromName(model)))) {
        QVERIFY(app.get<QLabel>("picQV")->isVisible());
        QVERIFY(!app.get<QLabel>("picQV")->pixmap().isNull());
    }
    auto* memories = app.get<QComboBox>("cmbSpeicher");
    QVERIFY(memories->count() > 0);
    QCOMPARE(memories->itemText(0).trimmed(), firstEntry.trimmed());
    QVERIFY(app.window->mnuSetTime->isVisible());
    QCOMPARE(app.ctx->identity.model, modelFromName(model));
}

void tst_connect::unknownNameKeepsClockMenuHidden()
{
    sim::InstrumentDefinition proto = TestApp::model("ThicknessA");
    // ThicknessA's data under a name that no identification rule matches.
    proto.name = QStringLiteral(".Proto 7");
    TestApp app({proto});
    QVERIFY(app.connectThroughWindows());
    // No rule matches: no model, no profile, no clock menu, no memory controls.
    QCOMPARE(app.ctx->identity.model, DeviceModel::None);
    QVERIFY(!app.window->mnuSetTime->isVisible());
    QVERIFY(!app.get<QWidget>("cmdLesen")->isVisible());
    QVERIFY(!app.get<QWidget>("BattIcon")->isVisible());
}

void tst_connect::languageSwitchWhileConnected()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    // Triggering the English action while connected must retranslate the main window, the table
    // headers and the connection window. The session and the Online table stay as they were.
    app.window->English->trigger();
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Disconnect"));
    QCOMPARE(app.get<QLabel>("txtWait")->text(), QStringLiteral("Connected"));
    QCOMPARE(app.get<QPushButton>("cmdLesen")->text(), QStringLiteral("Read Memory"));
    QCOMPARE(app.table()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("No."));
    QCOMPARE(app.table()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Value"));
    QCOMPARE(app.ble()->cmdConnectB->text(), QStringLiteral("Connect"));
    QCOMPARE(app.ble()->Label1->text(), QStringLiteral("Select device for connection"));
    // The table was rebuilt for the source shown (Focus_setzen); still connected and usable.
    QVERIFY(app.get<QRadioButton>("optOnline")->isChecked());
    QVERIFY(app.window->link().isConnected());
    QVERIFY(app.get<QWidget>("cmdSave")->isEnabled());

    // Switching back to German restores the German button and header texts.
    app.window->German->trigger();
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Trennen"));
    QCOMPARE(app.table()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nr."));
}

void tst_connect::linkLossOffersReconnectAndReconnects()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    // After the simulated link loss, the button offers a reconnect, the status names the cause,
    // and picBthBlitz replaces picBth. The device address is kept for the reconnect.
    app.sim->dropLink();
    QVERIFY(waitUntil([&] { return !app.window->link().isConnected(); }));
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Wiederverbinden"));
    QCOMPARE(app.get<QLabel>("txtWait")->text(),
             QStringLiteral("Gerät außerhalb der Verbindungsreichweite oder ausgeschaltet"));
    QVERIFY(app.get<QWidget>("picBthBlitz")->isVisible());
    QVERIFY(!app.get<QWidget>("picBth")->isVisible());
    QVERIFY(app.window->link().state().DeviceAddress == QStringLiteral("D0CF5E100001"));
    // A language switch keeps the offer to reconnect.
    app.window->English->trigger();
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("ReConnect"));
    QCOMPARE(app.get<QLabel>("txtWait")->text(), QStringLiteral("Device out of wireless range or switched off"));
    app.window->German->trigger();
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Wiederverbinden"));

    // A read while the link is down ends with a message naming the cause, not a hang.
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    QVERIFY(app.prompts.saw(QStringLiteral("Gerät außerhalb der Verbindungsreichweite oder ausgeschaltet")));
    QVERIFY(!app.prompts.saw(QStringLiteral("Gerät nicht verfügbar !")));
    QVERIFY(app.get<QWidget>("cmdSave")->isEnabled());

    // The spy is made before the reconnect click so a fast sessionReady is not missed.
    QSignalSpy ready(app.window.get(), &frmTransfer::sessionReady);
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return ready.count() > 0; }, 10000));
    QVERIFY(app.window->link().isConnected());
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Trennen"));
    QCOMPARE(app.get<QLabel>("txtWait")->text(), QStringLiteral("Verbunden"));
    QVERIFY(app.get<QComboBox>("cmbSpeicher")->count() >= 2);
    QVERIFY(app.window->link().state().MeasureSubscribed);
}

void tst_connect::reconnectToASwitchedOffInstrumentCanBeRetried()
{
    TestApp app({TestApp::model("ThicknessA")});
    // A 1500 ms connect wait makes the attempt on the unreachable instrument end within the 8 s
    // waited for below.
    app.window->link().limits().connectWaitMs = 1500;
    QVERIFY(app.connectThroughWindows());
    app.sim->dropLink();
    QVERIFY(waitUntil([&] { return !app.window->link().isConnected(); }));
    app.sim->instruments().first()->reachable = false;
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    // The attempt ends; the user can try again once the instrument is back.
    QVERIFY(waitUntil([&] {
        auto* b = app.get<QPushButton>("cmdConnect");
        return b->isVisible() && b->isEnabled() && b->text() == QLatin1String("Wiederverbinden");
    }, 8000));
    QCOMPARE(app.get<QLabel>("txtWait")->text(),
             QStringLiteral("Bitte Gerät einschalten, 3 Sekunden warten und Wiederverbinden drücken"));
    // Once the instrument is reachable again, the same button reconnects.
    app.sim->instruments().first()->reachable = true;
    QSignalSpy ready(app.window.get(), &frmTransfer::sessionReady);
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return ready.count() > 0; }, 10000));
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Trennen"));
}

void tst_connect::silentInstrumentDoesNotFreezeTheWindow()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    // The simulator stops answering "$fr?", so the read has to end by its own time limit.
    app.sim->faults().silenceAnswer(QStringLiteral("$fr?"));
    // A timer keeps firing while the instrument is silent: the event loop runs.
    int ticks = 0;
    // The timer ticks every 50 ms while the click is handled. Five or more ticks show the event
    // loop ran during the read.
    QTimer beat;
    connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start(50);
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    const qint64 took = t.elapsed();
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    // The whole click must return within 15 s, with the unavailable-instrument message shown,
    // every control enabled again, the wait frame hidden and no rows.
    QVERIFY2(took < 15000, qPrintable(QString::number(took)));
    QVERIFY(app.prompts.saw(QStringLiteral("Gerät nicht verfügbar !")));
    for (const char* name : kTwenty)
        QVERIFY2(app.get<QWidget>(name)->isEnabled(), name);
    QVERIFY(app.get<QWidget>("cmdConnect")->isEnabled());
    QVERIFY(!app.get<QWidget>("frmwait")->isVisible());
    QCOMPARE(app.rows(), 0);
}

void tst_connect::linkLostDuringReadout()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    // The simulator drops the link during the readout as configured by these arguments. After the
    // click the link is down, no rows are shown, a reconnect is offered and the wait frame is
    // gone.
    app.sim->faults().loseLink(sim::Op::Read, 3, sim::Role::Command, QStringLiteral("$rd?"));
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    QVERIFY(!app.window->link().isConnected());
    QCOMPARE(app.rows(), 0); // nothing partial is shown
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Wiederverbinden"));
    QVERIFY(app.get<QPushButton>("cmdConnect")->isEnabled());
    QVERIFY(app.get<QWidget>("cmdOpen")->isEnabled());
    QVERIFY(!app.get<QWidget>("frmwait")->isVisible());
}

void tst_connect::exitDuringASilentReadout()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    app.sim->faults().silenceAnswer(QStringLiteral("$fr?"));
    // The close fires 300 ms into the read, while the silent command is still awaited inside the
    // click.
    QTimer::singleShot(300, app.window.get(), [&] { app.window->close(); });
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    // The window must close within 6 s and the simulator must end up disconnected.
    QVERIFY(waitUntil([&] { return !app.window->isVisible(); }, 6000));
    QVERIFY2(t.elapsed() < 6000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!app.sim->isConnected());
}

void tst_connect::exitDuringALongReadout_data()
{
    // atBlock is the block about to be asked for when the exit starts. byClosing chooses between
    // closing the window and the End menu item. 1495 lies near the end of the long memory's 1500
    // blocks.
    QTest::addColumn<int>("atBlock");
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("first block, menu") << 1 << false;
    QTest::newRow("early, window closed") << 30 << true;
    QTest::newRow("middle, menu") << 700 << false;
    QTest::newRow("last blocks, window closed") << 1495 << true;
}

// Exit while a long memory is read: the readout is called off (file closed,
// nothing kept, no message box for it), the exit runs after it, and no wait
// of the readout is left running beneath the closed window (which would
// keep a process without a window alive).
void tst_connect::exitDuringALongReadout()
{
    QFETCH(int, atBlock);
    QFETCH(bool, byClosing);
    const auto def = TestApp::model("ThicknessA");
    TestApp app({def});
    app.addLongMemory(def.address);
    QVERIFY(app.connectThroughWindows());
    app.chooseMemory(QStringLiteral("m090"));
    QElapsedTimer sinceExit;
    // Right before block atBlock is asked for.
    connect(&app.window->session(), &Session::readProgress, app.window.get(), [&](const ReadProgress& p) {
        // The exit fires once, when atBlock - 1 blocks are done. For atBlock 30 that is after the
        // 29th block. Once sinceExit has started it stays valid, so later progress signals do
        // nothing.
        if (p.done != atBlock - 1 || sinceExit.isValid())
            return;
        sinceExit.start();
        if (byClosing)
            app.window->close();
        else
            app.window->mnuEnd->trigger();
    });
    bool clickReturned = false;
    bool hiddenDuringReadout = false;
    // Records whether the window was already hidden when the readout finished. It must stay false,
    // so the window disappears only after the readout has ended.
    connect(&app.window->session(), &Session::procedureFinished, app.window.get(), [&] {
        hiddenDuringReadout = hiddenDuringReadout || !app.window->isVisible();
    });
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    clickReturned = true;
    // A valid timer shows the exit began during the click.
    QVERIFY(sinceExit.isValid());
    QVERIFY(waitUntil([&] { return !app.window->isVisible(); }, 10000));
    QVERIFY2(sinceExit.elapsed() < 8000, qPrintable(QString::number(sinceExit.elapsed())));
    QVERIFY(clickReturned);
    QVERIFY(!hiddenDuringReadout);
    QVERIFY(!app.window->session().busy());
    QVERIFY(!app.sim->isConnected());
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join(QLatin1Char('|'))));
    // Nothing from the called-off readout is kept in the memory table.
    QCOMPARE(app.ctx->store.countRows(MeasurementStore::MemoryTable), 0);
    const QStringList cmds = app.sim->commandsWritten();
    // Fewer than 1500 "$rd?" commands show the readout stopped early. At least one "$fc?" must
    // have been written.
    QVERIFY(cmds.filter(QStringLiteral("$rd?")).size() < 1500);
    QVERIFY(cmds.filter(QStringLiteral("$fc?")).size() >= 1);
}

void tst_connect::instrumentSilentFromTheStart()
{
    TestApp app({TestApp::model("ThicknessA")});
    // Short command and listing waits let the connection finish quickly even though no answers
    // come.
    app.window->link().limits().commandWaitMs = 400;
    app.window->link().limits().listingWaitMs = 600;
    app.sim->faults().silenceAnswer(QString());
    int ticks = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start(50);
    // The session still becomes ready. More than ten ticks show the event loop kept running during
    // the connection.
    QVERIFY(app.connectThroughWindows());
    QVERIFY(ticks > 10);
    // Connected, but nothing known: the user is told and can still work.
    QVERIFY(app.prompts.saw(QStringLiteral("Gerät nicht verfügbar !")));
    QVERIFY(app.window->link().isConnected());
    QVERIFY(app.get<QWidget>("cmdConnect")->isEnabled());
    QVERIFY(app.get<QWidget>("cmdOpen")->isEnabled());
    QVERIFY(!app.get<QWidget>("frmwait")->isVisible());
}

void tst_connect::disconnectByTheConnectButton()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    // Pressing the button while connected disconnects. The address is then cleared and the state
    // reads Disconnected.
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !app.window->link().isConnected(); }));
    QCOMPARE(app.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Verbinden"));
    QVERIFY(app.window->link().state().DeviceAddress.isEmpty());
    // The status says the user disconnected ("Getrennt"), not "Nicht Verbunden".
    QCOMPARE(app.get<QLabel>("txtWait")->text(), QStringLiteral("Getrennt"));
    QCOMPARE(app.window->link().connectionState(), ConnectionState::Disconnected);
    // The scan ended with the connection; connecting again needs a choice in the list.
    QVERIFY(!app.window->link().scanning());
    // The connection window offers no "Reconnect" to what the user left.
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.ble()->isVisible(); }, 2000));
    // The connection window offers no reconnect to the device the user left. Rejecting it closes
    // it, and a fresh choice in the list connects again up to Ready.
    QVERIFY(!app.ble()->cmdReconnect->isVisible());
    app.ble()->reject();
    QVERIFY(waitUntil([&] { return !app.ble()->isVisible(); }, 2000));
    QVERIFY(app.connectThroughWindows());
    QCOMPARE(app.window->link().connectionState(), ConnectionState::Ready);
}

void tst_connect::exitWhileConnectedDisconnectsFirst()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    // The End menu item while connected must close the window within 5 s and leave the simulator
    // disconnected. The simulator's operation log must contain a "disconnect" entry.
    app.window->mnuEnd->trigger();
    QVERIFY(waitUntil([&] { return !app.window->isVisible(); }, 5000));
    QVERIFY(!app.sim->isConnected());
    QVERIFY(app.sim->operationLog().join(QLatin1Char('\n')).contains(QStringLiteral("disconnect")));
}

QTEST_MAIN(tst_connect)
#include "tst_connect.moc"
