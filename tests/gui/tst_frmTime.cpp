// Date and time window against a scripted clock link: the running display,
// Escape, setting the clock and the close sequences.
#include "TempEnv.h"

// The link test rig: a session over the simulated radio.
#ifndef OXEL_TEST_DATA_DIR
#define OXEL_TEST_DATA_DIR OXEL_SOURCE_DATA_DIR
#endif
#include "../core/link/LinkRig.h"

#include "frmTime.h"

#include "AppContext.h"

#include <QtTest>
#include <memory>

using namespace oxel;

namespace {

// A clock link that answers after a short event-processing wait, like the
// session does, and records the calls.
struct FakeClock {
    // The test flips this while the window runs, to act out a lost link.
    bool connected = true;
    bool subscribed = true;
    // When false, every read returns no time.
    bool answer = true;
    // Counts reads; the seconds of each returned time come from this count.
    int reads = 0;
    QStringList calls;

    // Every callback captures this, so the FakeClock must outlive any window that uses the
    // returned link.
    ClockLink link()
    {
        ClockLink l;
        l.readTime = [this]() -> std::optional<QString> {
            ++reads;
            calls << QStringLiteral("read");
            // The wait processes events while a read is pending, so clicks, Escape and timers can
            // run in the middle of a read.
            QTest::qWait(20);
            if (!answer)
                return std::nullopt;
            // The seconds are reads modulo 60, padded to two digits: the third read gives
            // "2026-12-12/10:00:03".
            return QStringLiteral("2026-12-12/10:00:%1").arg(reads % 60, 2, 10, QLatin1Char('0'));
        };
        l.writeTime = [this]() -> std::optional<QString> {
            calls << QStringLiteral("write");
            // Writing returns a fixed time, which the window is expected to show after setting.
            return QStringLiteral("2026-12-12/16:30:00");
        };
        l.liveSubscribed = [this] { return subscribed; };
        l.connected = [this] { return connected; };
        l.subscribeLive = [this] {
            calls << QStringLiteral("subscribe");
            subscribed = true;
            return true;
        };
        l.unsubscribeLive = [this] {
            calls << QStringLiteral("unsubscribe");
            subscribed = false;
            return true;
        };
        return l;
    }
};

} // namespace

class tst_frmTime : public QObject {
    Q_OBJECT

    std::unique_ptr<TempEnv> env;
    std::unique_ptr<AppContext> ctx;

private slots:
    void init()
    {
        env = std::make_unique<TempEnv>();
        ctx = std::make_unique<AppContext>();
    }
    void cleanup()
    {
        ctx.reset();
        env.reset();
    }

    void clockRunsAndEscapeStopsIt()
    {
        FakeClock clock;
        frmTime w(*ctx, clock.link());
        w.show();
        // QTRY polls until at least three reads have happened, which shows the clock keeps
        // reading.
        QTRY_VERIFY(clock.reads >= 3);
        // Live readings are turned off before the first clock read.
        QCOMPARE(clock.calls.first(), QStringLiteral("unsubscribe"));
        QVERIFY(w.txtDateTime->text().startsWith(QStringLiteral("2026-12-12/10:00:")));
        // Escape stops the clock but does not close the window.
        QTest::keyClick(&w, Qt::Key_Escape);
        QTRY_VERIFY(!w.clockRunning());
        // The wait lets a read already in progress finish; after it the count must not rise.
        QTest::qWait(150);
        const int stoppedAt = clock.reads;
        QTest::qWait(300);
        QCOMPARE(clock.reads, stoppedAt);
        QVERIFY(w.isVisible());
        // After stopping, the set button can still be used.
        QVERIFY(w.cmdAkt->isEnabled());
        w.close();
    }

    void settingTheClockShowsTheSentTimeAndCloses()
    {
        ctx->texts.setLanguage(1);
        FakeClock clock;
        frmTime w(*ctx, clock.link());
        QSignalSpy set(&w, &frmTime::clockSet);
        w.show();
        // At least one read happens before the set, so the write interrupts a running clock.
        QTRY_VERIFY(clock.reads >= 1);
        QElapsedTimer t;
        t.start();
        w.cmdAkt->click();
        QTRY_COMPARE(w.lblDatelog->text(), QStringLiteral("Date/Time set done"));
        QCOMPARE(w.txtDateTime->text(), QStringLiteral("2026-12-12/16:30:00"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
        // The window closes no sooner than 1.3 s after the click, so the "done" text stays
        // readable.
        QVERIFY(t.elapsed() >= 1300);
        QCOMPARE(set.count(), 1);
        // No read after the write, and live readings are on again.
        const int write = clock.calls.indexOf(QStringLiteral("write"));
        QVERIFY(write > 0);
        // After the write only the resubscribe follows; no further read happens.
        QCOMPARE(clock.calls.mid(write), (QStringList{QStringLiteral("write"), QStringLiteral("subscribe")}));
        QVERIFY(clock.subscribed);
    }

    void closingResubscribesOnlyWhenConnected_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected") << true;
        QTest::newRow("not connected") << false;
    }
    void closingResubscribesOnlyWhenConnected()
    {
        QFETCH(bool, connected);
        FakeClock clock;
        frmTime w(*ctx, clock.link());
        w.show();
        QTRY_VERIFY(clock.reads >= 1);
        // The connection state changes only after reading has started, so it is judged at close
        // time.
        clock.connected = connected;
        w.close();
        QTRY_VERIFY(!w.isVisible());
        // Live readings are turned on again at close only while connected.
        QCOMPARE(clock.calls.contains(QStringLiteral("subscribe")), connected);
        const int reads = clock.reads;
        QTest::qWait(200);
        // No reads happen after close.
        QCOMPARE(clock.reads, reads);
    }

    void missingAnswerIsReportedAndLostLinkStopsTheClock()
    {
        FakeClock clock;
        clock.answer = false;
        frmTime w(*ctx, clock.link());
        w.show();
        // With no answer the message appears in German, the default language.
        QTRY_COMPARE(w.lblDatelog->text(), QStringLiteral("Gerät nicht verfügbar !"));
        clock.connected = false;
        // A lost connection stops the clock and replaces the message.
        QTRY_VERIFY(!w.clockRunning());
        QCOMPARE(w.lblDatelog->text(), QStringLiteral("Gerät außerhalb der Verbindungsreichweite oder ausgeschaltet"));
        w.close();
        QTRY_VERIFY(!w.isVisible());
    }

    // The window on a real session with a simulated instrument: clock reads
    // while open, live readings paused, the set command, live readings back.
    void withSimulatedInstrument()
    {
        // A link rig with a simulated instrument and a real session.
        LinkRig rig(1);
        QVERIFY(rig.ready(DeviceModel::ThicknessA));
        // Live readings are on before the window opens, so the test can see the window pause them.
        QCOMPARE(rig.session->SubscribeLive(), SessionResult::Ok);
        QVERIFY(rig.link->state().MeasureSubscribed);
        AppContext app;
        app.texts.setLanguage(1);
        // Counters are cleared so only the window's commands are counted.
        rig.client.resetCounters();

        frmTime w(app, *rig.session);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!w.txtDateTime->text().isEmpty(), 5000);
        // Opening the window paused live readings.
        QVERIFY(!rig.link->state().MeasureSubscribed);
        // At least two "$glt!" commands show that reading repeats while the window is open.
        QTRY_VERIFY_WITH_TIMEOUT(rig.client.commandsWritten().count(QStringLiteral("$glt!")) >= 2, 5000);

        w.cmdAkt->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 8000);
        QCOMPARE(w.lblDatelog->text(), QStringLiteral("Date/Time set done"));
        // The shown time is the one sent in the set command found below.
        QCOMPARE(w.txtDateTime->text(), QStringLiteral("2024-03-05/07:08:09"));
        const QStringList cmds = rig.client.commandsWritten();
        // The set command carries that same time and ends with CRLF.
        const int set = cmds.indexOf(QStringLiteral("$slt?2024-03-05/07:08:09!\r\n"));
        QVERIFY2(set > 0, qPrintable(cmds.join(QLatin1Char('|'))));
        // No "$glt!" is written after the set.
        QVERIFY(!cmds.mid(set).contains(QStringLiteral("$glt!")));
        // Live readings are on again after the window closes.
        QVERIFY(rig.link->state().MeasureSubscribed);
    }
};

QTEST_MAIN(tst_frmTime)
#include "tst_frmTime.moc"
