// The application layer's "ReConnect" in one call: it ends on the link
// ready (memory list again, no second identification), on a failed or
// timed-out attempt within its bound, or at once when there is nobody to
// reconnect to.
#include "Application.h"
#include "TempEnv.h"

#include "sim/SimBleClient.h"
#include "sim/SimInstrument.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace oxel;

namespace {

struct ReconnectRig {
    TempEnv env;
    AppContext ctx;
    sim::SimBleClient client;
    sim::InstrumentDefinition def = sim::builtinInstrument(DeviceModel::ThicknessA);
    Application app{ctx, client};

    ReconnectRig()
    {
        client.addInstrument(def);
        app.link().limits().subscribeSettleMs = 20;
        app.link().limits().connectWaitMs = 1500;
        app.link().start();
    }
    // Connected, identified and listed, then out of range.
    bool connectedThenLost()
    {
        if (app.connectTo(def.address, def.name) != WaitOutcome::Done || app.identify() != SessionResult::Ok ||
            app.startReadings() != SessionResult::Ok)
            return false;
        client.dropLink();
        return app.link().waitFor([this] { return !app.link().isConnected(); }, 2000) != WaitOutcome::Timeout &&
               !app.link().isConnected();
    }
};

} // namespace

TEST(ApplicationReconnect, WithoutAnInstrumentEndsAtOnce)
{
    ReconnectRig rig;
    const ReconnectResult r = rig.app.reconnect();
    EXPECT_EQ(r.outcome, ReconnectOutcome::NoDevice);
    EXPECT_EQ(r.resumed, SessionResult::NotConnected);
    EXPECT_TRUE(rig.client.commandsWritten().isEmpty());
}

TEST(ApplicationReconnect, BringsTheLinkAndTheMemoryListBack)
{
    ReconnectRig rig;
    ASSERT_TRUE(rig.connectedThenLost());
    rig.client.resetCounters();
    QSignalSpy listed(&rig.app, &Application::memoryListed);
    const ReconnectResult r = rig.app.reconnect();
    EXPECT_EQ(r.outcome, ReconnectOutcome::Ready);
    EXPECT_EQ(r.resumed, SessionResult::Ok);
    EXPECT_TRUE(rig.app.link().isConnected());
    EXPECT_TRUE(rig.app.link().state().MeasureSubscribed);
    // The memory list only: the instrument is not identified again.
    const QStringList cmds = rig.client.commandsWritten();
    EXPECT_EQ(cmds, QStringList{QStringLiteral("$ls!")}) << cmds.join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_FALSE(listed.last().at(0).value<MemoryList>().entries.isEmpty());
}

TEST(ApplicationReconnect, InstrumentThatStaysAwayEndsWithinTheBoundAndCanBeRetried)
{
    ReconnectRig rig;
    ASSERT_TRUE(rig.connectedThenLost());
    rig.client.instruments().first()->reachable = false;
    QElapsedTimer t;
    t.start();
    const ReconnectResult r = rig.app.reconnect();
    const LinkLimits& limits = rig.app.link().limits();
    EXPECT_LT(t.elapsed(), limits.reconnectPauseMs + limits.connectWaitMs + 1000);
    EXPECT_TRUE(r.outcome == ReconnectOutcome::Timeout || r.outcome == ReconnectOutcome::Failed);
    EXPECT_EQ(r.resumed, SessionResult::NotConnected);
    EXPECT_FALSE(rig.app.link().isConnected());

    rig.client.instruments().first()->reachable = true;
    EXPECT_EQ(rig.app.reconnect().outcome, ReconnectOutcome::Ready);
    EXPECT_TRUE(rig.app.link().isConnected());
}

// The user's disconnect (or the program's exit) during the attempt ends its
// wait at once instead of at the bound.
TEST(ApplicationReconnect, UserDisconnectEndsTheAttempt)
{
    ReconnectRig rig;
    ASSERT_TRUE(rig.connectedThenLost());
    // An instrument that never answers the connect request.
    rig.client.faults().silence(oxel::sim::Op::Connect);
    const LinkLimits& limits = rig.app.link().limits();
    QTimer::singleShot(limits.reconnectPauseMs + 50, &rig.app, [&] { rig.app.link().BLEDisconnect(true); });
    QElapsedTimer t;
    t.start();
    const ReconnectResult r = rig.app.reconnect();
    EXPECT_EQ(r.outcome, ReconnectOutcome::Cancelled);
    EXPECT_LT(t.elapsed(), limits.reconnectPauseMs * 2 + limits.connectWaitMs / 2);
    EXPECT_FALSE(rig.app.link().isConnected());
    EXPECT_TRUE(rig.app.link().userDisconnected());
}
