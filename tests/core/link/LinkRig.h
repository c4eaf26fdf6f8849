/*
 * Builds one complete test fixture per test: a temporary folder, the event log, texts, device
 * identity, measurement store, settings, product data and a simulated radio client, then a Link on
 * that client and a Session on that Link. The constructor must run in its order: the folder, log
 * path, language and product data come before the Link is built, and the limits are changed before
 * start(). connect() and ready() drive a connection, and the messages and events lists record what
 * the Link and Session emit, so tests can check them afterwards.
 */
#pragma once
// A link and a session over the simulated radio, with settings and the event
// log in a temporary folder.
#include "TempEnv.h"
#include "app/EventLog.h"
#include "app/TextCodec.h"
#include "app/Texts.h"
#include "config/Settings.h"
#include "link/Link.h"
#include "link/ProductData.h"
#include "link/Session.h"
#include "model/MeasurementStore.h"
#include "sim/SimBleClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <memory>

struct LinkRig {
    TempEnv env;
    oxel::EventLog log;
    oxel::Texts texts;
    oxel::DeviceIdentity id;
    oxel::MeasurementStore store;
    // Members are built in the order they are declared, so texts, log and id already exist when
    // settings is given references to them.
    oxel::Settings settings{texts, log, id};
    oxel::ProductData products;
    oxel::sim::SimBleClient client;
    std::unique_ptr<oxel::Link> link;
    // session holds a reference to *link. Because it is declared after link, it is destroyed
    // first.
    std::unique_ptr<oxel::Session> session;
    // Holds message numbers from both the Session and the Link, in the order they arrive.
    QList<int> messages;
    QList<oxel::LinkEvent> events;

    explicit LinkRig(int language = 1)
    {
        QDir().mkpath(env.configHome() + "/Oxel Connect");
        log.setPath(env.path() + "/log.txt");
        texts.setLanguage(language);
        QString error;
        products.load(QStringLiteral(OXEL_TEST_DATA_DIR) + "/products.json", &error);
        client.addBuiltinInstruments();
        link = std::make_unique<oxel::Link>(client, id, texts, log, products);
        // Short settle pause: the tests read many memories.
        link->limits().subscribeSettleMs = 20;
        // With no pause between selections, long readouts in the tests run faster.
        link->limits().selectPauseMs = 0;
        session = std::make_unique<oxel::Session>(oxel::SessionParts{*link, id, store, texts, log, &settings},
                                                  products);
        // A fixed clock makes time texts predictable; SessionClock expects "2024-03-05/07:08:09"
        // from it.
        session->setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); });
        QObject::connect(session.get(), &oxel::Session::messageRequested,
                         [this](int n, const QString&) { messages << n; });
        QObject::connect(link.get(), &oxel::Link::messageRequested, [this](int n, const QString&) { messages << n; });
        QObject::connect(link.get(), &oxel::Link::linkEvent, [this](const oxel::LinkEvent& e) { events << e; });
        // Started only after every connect() call above, so no early signal goes unrecorded.
        link->start();
    }

    oxel::sim::InstrumentDefinition def(oxel::DeviceModel m) { return oxel::sim::builtinInstrument(m); }

    bool connect(oxel::DeviceModel m)
    {
        const auto d = def(m);
        link->connectTo(d.address, d.name);
        // True only for WaitOutcome::Done within connectWaitMs; LinkLost or any other outcome
        // gives false.
        return link->waitConnected(link->limits().connectWaitMs) == oxel::WaitOutcome::Done;
    }

    // Connected and identified.
    bool ready(oxel::DeviceModel m)
    {
        if (!connect(m))
            return false;
        return session->Initialisierung() == oxel::SessionResult::Ok;
    }

    QList<oxel::LinkEvent> eventsOf(oxel::LinkEvent::Kind kind) const
    {
        QList<oxel::LinkEvent> found;
        for (const oxel::LinkEvent& e : events)
            if (e.kind == kind)
                found << e;
        return found;
    }

    QStringList logLines() const
    {
        QString text;
        // Reads the whole log file again on each call, so lines written since the last call are
        // included.
        oxel::ReadTextFile(log.path(), &text);
        return oxel::SplitLines(text);
    }
};
