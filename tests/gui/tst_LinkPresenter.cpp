// The captions and visibility the connection window and the main window
// show of the link, decided by the presenter from the link's state and
// events, over the simulated radio and without a window.
#include "LinkPresenter.h"
#include "TempEnv.h"

#include "AppContext.h"
#include "app/Texts.h"
#include "link/Link.h"
#include "sim/SimBleClient.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace oxel;
using namespace oxel::gui;

namespace {

// Builds the link stack without windows. Members are destroyed in reverse order, so the presenter
// goes before the link it watches, and the link before the client it uses.
struct PresenterRig {
    TempEnv env;
    std::unique_ptr<AppContext> ctx = std::make_unique<AppContext>();
    sim::SimBleClient client;
    std::unique_ptr<Link> link;
    std::unique_ptr<LinkPresenter> presenter;
    QList<int> messages;

    PresenterRig()
    {
        // Language 0 is the one whose captions read "Verbinden" and "Trennen" in these tests.
        ctx->texts.setLanguage(0);
        client.addBuiltinInstruments();
        link = std::make_unique<Link>(client, ctx->identity, ctx->texts, ctx->log, ctx->products);
        // No pause before selecting and a short reconnect pause keep each test fast.
        link->limits().selectPauseMs = 0;
        link->limits().reconnectPauseMs = 50;
        presenter = std::make_unique<LinkPresenter>(*link, ctx->texts);
        // Only the message numbers are recorded; the test comparing them expects exactly one.
        QObject::connect(link.get(), &Link::messageRequested, [this](int n, const QString&) { messages << n; });
        // Started last, so the presenter is already listening to the link's first events.
        link->start();
    }
    const LinkView& view() const { return presenter->view(); }
    QString caption(int n) const { return ctx->texts.caption(n); }
    QString message(int n) const { return ctx->texts.message(n); }
    sim::InstrumentDefinition def(const char* code) const { return *sim::builtinInstrument(QLatin1String(code)); }

    // Re-checks the condition after the wait, so the result says whether it holds rather than how
    // the wait ended.
    bool waitFor(const std::function<bool()>& cond, int ms = 5000)
    {
        link->waitFor(cond, ms);
        return cond();
    }
    // True only when the link reports Done within connectWaitMs for the built-in instrument with
    // this code.
    bool connect(const char* code)
    {
        const auto d = def(code);
        link->connectTo(d.address, d.name);
        return link->waitConnected(link->limits().connectWaitMs) == WaitOutcome::Done;
    }
    // Device lines are text, so a row is found by the address it contains. Returns the first
    // match, or -1 when the address is not listed.
    int rowOf(const QString& address) const
    {
        for (int i = 0; i < link->deviceLines().size(); ++i)
            if (link->deviceLines().at(i).contains(address))
                return i;
        return -1;
    }
};

} // namespace

class tst_LinkPresenter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsNotConnected();
    void scanButtonFollowsTheScan();
    void connectButtonConnectsAndDisconnects();
    void incompleteDiscoveryOffersReconnect();
    void lostLinkOffersReconnect_data();
    void lostLinkOffersReconnect();
    void failedAttemptKeepsTheOffer();
    void languageSwitchRedoesTheCaptions();
};

void tst_LinkPresenter::startsNotConnected()
{
    PresenterRig rig;
    QCOMPARE(rig.view().windowTitle, rig.message(93));
    QCOMPARE(rig.view().label1Text, rig.message(79));
    QCOMPARE(rig.view().connectBCaption, QStringLiteral("Verbinden"));
    QCOMPARE(rig.view().mainConnectCaption, QStringLiteral("Verbinden"));
    QCOMPARE(rig.view().waitText, QStringLiteral("Nicht Verbunden"));
    QVERIFY(!rig.view().reconnectShown);
    // Without a link the check fails and must leave the wait text as it was.
    QVERIFY(!rig.presenter->Verbindungscheck());
    QCOMPARE(rig.view().waitText, QStringLiteral("Nicht Verbunden"));
}

void tst_LinkPresenter::scanButtonFollowsTheScan()
{
    PresenterRig rig;
    rig.link->cmdScan_Click();
    // The first call starts the scan. The second stops it: the caption goes back at once, but the
    // log text changes only later.
    QVERIFY(rig.waitFor([&] { return rig.view().scanCaption == QLatin1String("Stop"); }));
    QCOMPARE(rig.view().logText, QStringLiteral("Scanning ..."));
    rig.link->cmdScan_Click();
    QCOMPARE(rig.view().scanCaption, QStringLiteral("Scan"));
    QVERIFY(rig.waitFor([&] { return rig.view().logText == QLatin1String("STOP Scanning ..."); }));
    QCOMPARE(rig.view().scanCaption, QStringLiteral("Scan"));
}

void tst_LinkPresenter::connectButtonConnectsAndDisconnects()
{
    PresenterRig rig;
    const auto d = rig.def("ThicknessA");
    rig.link->cmdScan_Click();
    QVERIFY(rig.waitFor([&] { return rig.rowOf(d.address) >= 0; }));
    rig.link->cmdScan_Click();
    rig.presenter->cmdConnectB_Click(rig.rowOf(d.address));
    // The busy cursor is shown as soon as the button is pressed, before the link is up.
    QVERIFY(rig.view().busyCursor);
    QCOMPARE(rig.link->waitConnected(5000), WaitOutcome::Done);
    const LinkView& v = rig.view();
    QCOMPARE(v.connectBCaption, QStringLiteral("Trennen"));
    // The log shows caption 53 directly followed by the address.
    QCOMPARE(v.logText, rig.caption(53) + d.address);
    QVERIFY(!v.scanEnabled);
    QVERIFY(v.windowHidden);
    QVERIFY(!v.busyCursor);
    QVERIFY(!v.reconnectShown);
    QCOMPARE(v.mainConnectCaption, QStringLiteral("Trennen"));
    QVERIFY(v.mainConnectShown);
    QCOMPARE(v.waitText, QStringLiteral("Verbunden"));
    QVERIFY(v.picBthShown);
    QVERIFY(!v.picBthBlitzShown);
    QVERIFY(!v.refreshShown);
    QVERIFY(rig.presenter->Verbindungscheck());

    // The button now disconnects; the address stays for the next press.
    rig.presenter->cmdConnectB_Click(-1);
    QVERIFY(!rig.link->isConnected());
    QCOMPARE(v.connectBCaption, QStringLiteral("Verbinden"));
    QCOMPARE(v.mainConnectCaption, QStringLiteral("Verbinden"));
    QCOMPARE(v.waitText, QStringLiteral("Getrennt"));
    QVERIFY(!v.reconnectShown);
    QVERIFY(v.scanEnabled);
    QVERIFY(!v.busyCursor);
    // The disconnect report that follows offers no "Reconnect" to what the user left.
    rig.link->pause(100);
    QVERIFY(!v.reconnectShown);
    QVERIFY(!rig.presenter->Verbindungscheck());
    QCOMPARE(v.waitText, QStringLiteral("Getrennt"));

    // A press with row -1 reconnects to the address kept from before.
    rig.presenter->cmdConnectB_Click(-1);
    QCOMPARE(rig.link->waitConnected(5000), WaitOutcome::Done);
    QCOMPARE(v.connectBCaption, QStringLiteral("Trennen"));

    // Without a remembered device and a chosen line: message 79, no busy cursor.
    rig.link->BLEDisconnect(true);
    rig.presenter->cmdConnectB_Click(-1);
    QCOMPARE(rig.messages, QList<int>{79});
    QVERIFY(!v.busyCursor);
}

void tst_LinkPresenter::incompleteDiscoveryOffersReconnect()
{
    PresenterRig rig;
    // Every discovery is silenced here, so the attempt ends as LinkLost.
    rig.client.faults().silence(sim::Op::Discover);
    const auto d = rig.def("ThicknessA");
    QStringList logTexts;
    connect(rig.presenter.get(), &LinkPresenter::viewChanged,
            [&](const LinkView& v) { if (logTexts.isEmpty() || logTexts.last() != v.logText) logTexts << v.logText; });
    rig.link->connectTo(d.address, d.name);
    QCOMPARE(rig.link->waitConnected(rig.link->limits().connectWaitMs), WaitOutcome::LinkLost);
    QVERIFY(rig.view().reconnectShown);
    QCOMPARE(rig.view().reconnectCaption, QStringLiteral("Reconnect ") + d.name);
    QCOMPARE(rig.view().connectBCaption, QStringLiteral("Verbinden"));
    QVERIFY(!rig.view().busyCursor);
    QVERIFY2(logTexts.contains(rig.message(77) + d.address), qPrintable(logTexts.join(QLatin1Char('|'))));
    QVERIFY2(logTexts.contains(QStringLiteral("Bitte wiederholen")), qPrintable(logTexts.join(QLatin1Char('|'))));
}

// Out of range, and a failed read or write while connected: both keep the
// device and offer "ReConnect", which brings the link back.
void tst_LinkPresenter::lostLinkOffersReconnect_data()
{
    // The two ways a link is lost, each with the log text it must leave.
    QTest::addColumn<bool>("gattError");
    QTest::addColumn<QString>("logText");
    QTest::newRow("out of range") << false << QStringLiteral("Disconnected 0 (Offline)");
    QTest::newRow("GATT error") << true << QStringLiteral("Disconnected 2001 (GATT error 1)");
}

void tst_LinkPresenter::lostLinkOffersReconnect()
{
    QFETCH(bool, gattError);
    QFETCH(QString, logText);
    PresenterRig rig;
    QVERIFY(rig.connect("ThicknessB"));
    if (gattError)
        Q_EMIT rig.client.error(2001, QStringLiteral("GATT error 1"));
    else
        rig.client.dropLink();
    QVERIFY(rig.waitFor([&] { return !rig.link->isConnected(); }));
    rig.link->pause(100); // a disconnect report that follows changes nothing
    const LinkView& v = rig.view();
    QCOMPARE(v.mainConnectCaption, QStringLiteral("Wiederverbinden"));
    QVERIFY(v.mainConnectShown);
    QCOMPARE(v.waitText, QStringLiteral("Gerät außerhalb der Verbindungsreichweite oder ausgeschaltet"));
    QCOMPARE(v.logText, logText);
    QVERIFY(v.reconnectShown);
    QCOMPARE(v.reconnectCaption, QStringLiteral("Reconnect ") + rig.def("ThicknessB").name);
    QCOMPARE(v.connectBCaption, QStringLiteral("Verbinden"));
    QVERIFY(!v.picBthShown);
    QVERIFY(v.picBthBlitzShown);
    QVERIFY(v.scanEnabled);
    // In the other language the offer stays, with its reason.
    rig.ctx->texts.setLanguage(1);
    QCOMPARE(v.mainConnectCaption, QStringLiteral("ReConnect"));
    QCOMPARE(v.waitText, QStringLiteral("Device out of wireless range or switched off"));
    QCOMPARE(rig.presenter->languageCaptions().connectCaption, QStringLiteral("ReConnect"));
    QCOMPARE(rig.presenter->languageCaptions().waitText, QStringLiteral("Device out of wireless range or switched off"));

    rig.link->Reconnect();
    // The main connect button stays hidden while the reconnect is under way.
    QVERIFY(!v.mainConnectShown);
    QCOMPARE(rig.link->waitConnected(5000), WaitOutcome::Done);
    QVERIFY(v.mainConnectShown);
    QCOMPARE(v.mainConnectCaption, QStringLiteral("Disconnect"));
    QCOMPARE(v.waitText, QStringLiteral("Connected"));
    QVERIFY(!v.reconnectShown);
}

// An attempt that ends without a link: "ReConnect" stays on offer after a
// loss, and a failed "ReConnect" says what to do.
void tst_LinkPresenter::failedAttemptKeepsTheOffer()
{
    PresenterRig rig;
    // Before any connection, a failed attempt offers plain "Verbinden" with no wait text.
    QCOMPARE(rig.presenter->failedAttemptCaptions(false).connectCaption, QStringLiteral("Verbinden"));
    QVERIFY(rig.presenter->failedAttemptCaptions(false).waitText.isEmpty());
    QVERIFY(rig.connect("ThicknessA"));
    rig.client.dropLink();
    QVERIFY(rig.waitFor([&] { return !rig.link->isConnected(); }));
    // The instrument no longer answers, and the wait is shortened so Reconnect ends as LinkLost
    // within the test.
    rig.client.instrument(rig.def("ThicknessA").address)->reachable = false;
    rig.link->limits().connectWaitMs = 1500;
    rig.link->Reconnect();
    QCOMPARE(rig.link->waitConnected(rig.link->limits().connectWaitMs), WaitOutcome::LinkLost);
    const MainLinkCaptions failed = rig.presenter->failedAttemptCaptions(true);
    QCOMPARE(failed.connectCaption, QStringLiteral("Wiederverbinden"));
    QCOMPARE(failed.waitText, QStringLiteral("Bitte Gerät einschalten, 3 Sekunden warten und Wiederverbinden drücken"));
}

void tst_LinkPresenter::languageSwitchRedoesTheCaptions()
{
    PresenterRig rig;
    // The spy shows that a language switch alone emits viewChanged.
    QSignalSpy shown(rig.presenter.get(), &LinkPresenter::viewChanged);
    rig.ctx->texts.setLanguage(1);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(rig.view().windowTitle, rig.ctx->texts.message(93));
    QCOMPARE(rig.view().label1Text, rig.ctx->texts.message(79));
    QCOMPARE(rig.view().connectBCaption, QStringLiteral("Connect"));
    QCOMPARE(rig.view().mainConnectCaption, QStringLiteral("Connect"));
    QCOMPARE(rig.view().waitText, QStringLiteral("not connected"));
    // The main window's status after a switch without a link.
    QCOMPARE(rig.presenter->languageCaptions().connectCaption, QStringLiteral("Connect"));
    // Without a link, the main window's captions after a switch differ from the view's wait text
    // ("not connected").
    QCOMPARE(rig.presenter->languageCaptions().waitText, QStringLiteral("Please wait...."));

    QVERIFY(rig.connect("ThicknessA"));
    rig.ctx->texts.setLanguage(0);
    QCOMPARE(rig.view().connectBCaption, QStringLiteral("Trennen"));
    QCOMPARE(rig.view().mainConnectCaption, QStringLiteral("Trennen"));
    QCOMPARE(rig.view().waitText, QStringLiteral("Verbunden"));
    QCOMPARE(rig.presenter->languageCaptions().connectCaption, QStringLiteral("Trennen"));
    QCOMPARE(rig.presenter->languageCaptions().waitText, QStringLiteral("Verbunden"));

    // After the user's disconnect the status says so, also after a scan.
    rig.link->BLEDisconnect(false);
    rig.link->cmdScan_Click();
    rig.ctx->texts.setLanguage(1);
    QCOMPARE(rig.view().waitText, QStringLiteral("Disconnected"));
    rig.link->cmdScan_Click();
}

QTEST_MAIN(tst_LinkPresenter)
#include "tst_LinkPresenter.moc"
