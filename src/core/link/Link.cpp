/*
 * Drives one Bluetooth LE instrument through the BleClient: it scans and lists advertisements,
 * connects, finds the command and data channels, writes commands and polls for their answers,
 * subscribes to readings, and waits for any of these inside nested event loops. Every client
 * signal enters through the on… slots wired in the constructor. m_connection moves only along the
 * table of ConnectionTransitionAllowed, while m_exchange follows one command from its write
 * through its polled reads to Answered or NoAnswer. The repeating timer counts ticks in m_state
 * against TimeoutLimit for discovery, polling and listings alike. The m_attempt counter lets a
 * newer choice, reconnect or disconnect cancel delayed connects already queued.
 */
#include "link/Link.h"

#include "app/DateText.h"
#include "app/EventLog.h"
#include "app/TextCodec.h"
#include "app/Texts.h"
#include "link/BluetoothProblem.h"
#include "link/LinkText.h"

#include <QDateTime>
#include <QEventLoop>

namespace oxel {

namespace {
// Carriage return and line feed, put in front of shown messages and around some command texts.
const QString kCrLf = QStringLiteral("\r\n");
}

Link::Link(BleClient& client, DeviceIdentity& identity, const Texts& texts, const EventLog& log,
           const ProductData& products, QObject* parent)
    : QObject(parent), m_client(client), m_id(identity), m_texts(texts), m_log(log), m_products(products)
{
    // Registered so that these types can travel in queued signal connections.
    qRegisterMetaType<oxel::LinkEvent>();
    qRegisterMetaType<oxel::ConnectionState>();
    // Repeating, not single-shot: each tick adds one to TimeoutTicks, and only reaching
    // TimeoutLimit ends the wait. For example, a tick of 100 ms with a limit of 50 gives 5 s.
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &Link::onTimerTick);
    connect(&m_client, &BleClient::advertisement, this, &Link::onAdvertisement);
    connect(&m_client, &BleClient::scanStarted, this, &Link::onScanStarted);
    connect(&m_client, &BleClient::scanStopped, this, &Link::onScanStopped);
    connect(&m_client, &BleClient::connected, this, &Link::onConnected);
    connect(&m_client, &BleClient::disconnected, this, &Link::onDisconnected);
    connect(&m_client, &BleClient::discovered, this, &Link::onDiscovered);
    connect(&m_client, &BleClient::value, this, &Link::onValue);
    connect(&m_client, &BleClient::writeResponse, this, &Link::onWriteResponse);
    connect(&m_client, &BleClient::subscribed, this, &Link::onSubscribed);
    connect(&m_client, &BleClient::unsubscribed, this, &Link::onUnsubscribed);
    connect(&m_client, &BleClient::error, this, &Link::onError);
}

Link::~Link()
{
    // Set before anything else, so that no linkEvent or connectedChanged is emitted while the
    // object is torn down; client signals arriving later no longer reach it.
    m_destroying = true;
    m_timer.stop();
    disconnect(&m_client, nullptr, this, nullptr);
}

QString Link::message(int entry) const { return m_texts.message(entry); }
void Link::log(const QString& line) const { m_log.WriteLog(line); }

void Link::report(const LinkEvent& event)
{
    // Every LinkEvent passes through here, so none is emitted once destruction has begun.
    if (!m_destroying)
        Q_EMIT linkEvent(event);
}

void Link::report(LinkEvent::Kind kind)
{
    LinkEvent e;
    e.kind = kind;
    report(e);
}

void Link::start()
{
    // Options go to the client as "key=value" texts; call this once before the first scan.
    m_client.configure(QStringLiteral("LogLevel=0"));
    m_client.configure(QStringLiteral("AutoDiscoverCharacteristics = true"));
    m_client.configure(QStringLiteral("AutoDiscoverDescriptors = true"));
    report(LinkEvent::Kind::Started);
}

// ---------------------------------------------------------------- scanning

void Link::cmdScan_Click()
{
    // Works as a toggle: a click during a scan ends it and goes back to the state held before the
    // scan.
    log(QStringLiteral("Ble SCAN ") + DateTimeText(QDateTime::currentDateTime(), m_texts.dateLocale()));
    if (scanning()) {
        scanEnded();
        m_client.stopScan();
        return;
    }
    // A scan shares the radio with a connection: only without a link.
    const ConnectionState rest = m_connection;
    if (!setConnectionState(ConnectionState::ScanStarting))
        return;
    m_restState = rest;
    // Clearing the list also resets the address check in onAdvertisement, so every instrument can
    // be listed again.
    m_lines.clear();
    Q_EMIT deviceListCleared();
    log(QStringLiteral("Bluetooth SCAN1"));
    m_client.setActiveScan(true);
    if (m_connection == ConnectionState::ScanStarting) // an error inside the call has already ended the attempt
        m_client.startScan(QString());
}

// Returns false when no scan was running. Otherwise it goes back to m_restState, which can only be
// Idle, Disconnected or Lost, since only those may start a scan.
bool Link::scanEnded()
{
    if (!scanning())
        return false;
    return setConnectionState(m_restState);
}

void Link::onScanStarted()
{
    // Only a pending start is promoted: if the scan was already ended or turned into a connect,
    // that state stays.
    if (m_connection == ConnectionState::ScanStarting)
        setConnectionState(ConnectionState::Scanning);
    report(LinkEvent::Kind::ScanStarted);
}

void Link::onScanStopped()
{
    scanEnded();
    report(LinkEvent::Kind::ScanStopped);
}

// Names for the log; a value outside the enum gives an empty string.
QString ConnectionStateName(ConnectionState state)
{
    switch (state) {
    case ConnectionState::Idle: return QStringLiteral("Idle");
    case ConnectionState::ScanStarting: return QStringLiteral("ScanStarting");
    case ConnectionState::Scanning: return QStringLiteral("Scanning");
    case ConnectionState::Connecting: return QStringLiteral("Connecting");
    case ConnectionState::Discovering: return QStringLiteral("Discovering");
    case ConnectionState::Ready: return QStringLiteral("Ready");
    case ConnectionState::Subscribing: return QStringLiteral("Subscribing");
    case ConnectionState::Disconnecting: return QStringLiteral("Disconnecting");
    case ConnectionState::Disconnected: return QStringLiteral("Disconnected");
    case ConnectionState::Lost: return QStringLiteral("Lost");
    }
    return {};
}

bool ConnectionTransitionAllowed(ConnectionState from, ConnectionState to)
{
    using S = ConnectionState;
    // The user may disconnect at any time; a disconnect ends only as such.
    if (to == S::Disconnecting)
        return from != S::Disconnecting;
    // Any pair not listed here is refused, and setConnectionState then keeps the old state.
    switch (from) {
    case S::Idle:
    case S::Disconnected:
        return to == S::ScanStarting || to == S::Connecting;
    case S::Lost: // also a late connect after an attempt was given up
        // Discovering is allowed from Lost because a connect reply can arrive after waitConnected
        // has given the attempt up.
        return to == S::ScanStarting || to == S::Connecting || to == S::Discovering;
    case S::ScanStarting:
    case S::Scanning: // a scan ends where it began, or in a connection attempt
        return to == S::Scanning || to == S::Connecting || to == S::Idle || to == S::Disconnected || to == S::Lost;
    case S::Connecting: // a retry or "ReConnect" starts over
        return to == S::Connecting || to == S::Discovering || to == S::Ready || to == S::Lost;
    case S::Discovering: // an incomplete discovery is retried
        return to == S::Connecting || to == S::Ready || to == S::Lost;
    case S::Ready: // "ReConnect" also of a link that is up
        return to == S::Subscribing || to == S::Connecting || to == S::Lost;
    case S::Subscribing: // answered or refused: back to Ready
        return to == S::Ready || to == S::Connecting || to == S::Lost;
    case S::Disconnecting:
        return to == S::Disconnected;
    }
    return false;
}

// Setting the current state again succeeds without emitting anything. A refused change is logged
// and leaves m_connection untouched.
bool Link::setConnectionState(ConnectionState next)
{
    if (next == m_connection)
        return true;
    if (!ConnectionTransitionAllowed(m_connection, next)) {
        log(QStringLiteral("Verbindungszustand ") + ConnectionStateName(m_connection) + QStringLiteral(" -> ") +
            ConnectionStateName(next) + QStringLiteral(" nicht erlaubt"));
        return false;
    }
    const bool wasConnected = isConnected();
    // m_linkAbandoned only means something while the state is Lost, so it is cleared whenever that
    // state is left.
    if (m_connection == ConnectionState::Lost)
        m_linkAbandoned = false;
    m_connection = next;
    Q_EMIT connectionStateChanged(next);
    // connectedChanged is emitted only when isConnected() actually flips, not on every change of
    // state.
    if (wasConnected != isConnected() && !m_destroying)
        Q_EMIT connectedChanged(isConnected());
    return true;
}

// Reads back a line built by onAdvertisement. With a 12-character address and counting from 1,
// "MAC: " takes 1–5, the address 6–17 and " Name: " 18–24, so the name starts at 25.
ScanLine ParseScanLine(const QString& line)
{
    ScanLine s;
    s.address = Mid(line, 6, 12).trimmed();
    // The name runs from character 25 up to the RSSI part, at most 20 characters.
    QString name = Mid(line, 25);
    // The last separator is used, so a name that contains the same text keeps everything before
    // the RSSI part.
    const int rssi = name.lastIndexOf(QStringLiteral("       RSSI: "));
    if (rssi >= 0)
        name.truncate(rssi);
    s.name = name.left(20);
    return s;
}

void Link::onAdvertisement(const QString& address, const QString& name, int rssi)
{
    // An address already listed is dropped, so one instrument that advertises many times gives
    // only one line.
    for (const QString& l : std::as_const(m_lines))
        if (l.contains(address))
            return;
    // The product data decides which advertised names may appear in the list at all.
    if (!m_products.admits(name))
        return;
    const QString line = QStringLiteral("MAC: ") + address + QStringLiteral(" Name: ") + name +
                         QStringLiteral("       RSSI: ") + QString::number(rssi);
    m_lines.append(line);
    Q_EMIT deviceListed(line);
    Q_EMIT stateChanged(); // a wait for this instrument ends now
}

// ---------------------------------------------------------------- connecting

void Link::connectChosen(int selectedRow)
{
    // A remembered address, kept by an earlier choice and not cleared by BLEDisconnect(true),
    // takes precedence over the selected row and connects at once.
    if (!m_state.DeviceAddress.isEmpty()) {
        connectTo(m_state.DeviceAddress, m_state.DeviceName);
        return;
    }
    if (selectedRow < 0 || selectedRow >= m_lines.size()) {
        report(LinkEvent::Kind::NothingChosen);
        // Message 79 is shown when the row is negative or past the end of the list.
        Q_EMIT messageRequested(79, kCrLf + message(79));
        return;
    }
    const ScanLine scanned = ParseScanLine(m_lines.at(selectedRow));
    const QString address = scanned.address;
    const QString name = scanned.name;
    m_state.DeviceAddress = address;
    m_state.DeviceName = name;
    LinkEvent chosen;
    chosen.kind = LinkEvent::Kind::DeviceChosen;
    chosen.address = address;
    chosen.name = name;
    report(chosen);
    // A choice, Reconnect or BLEDisconnect made later raises m_attempt, so this delayed connect
    // sees the mismatch and does nothing.
    const int attempt = ++m_attempt;
    QTimer::singleShot(m_limits.selectPauseMs, this, [this, address, name, attempt] {
        if (m_state.DeviceAddress == address && !isConnected() && attempt == m_attempt)
            connectTo(address, name);
    });
}

void Link::connectTo(const QString& address, const QString& name)
{
    m_state.DeviceAddress = address;
    m_state.DeviceName = name;
    m_id.deviceName = name;
    // Discovery stays on in the stack until it is stopped; a connection
    // shares the radio with it.
    const bool stopScan = scanning();
    setConnectionState(ConnectionState::Connecting);
    LinkEvent e;
    e.kind = LinkEvent::Kind::Connecting;
    e.address = address;
    e.name = name;
    report(e);
    if (stopScan)
        m_client.stopScan();
    m_client.connectTo(address);
}

void Link::onConnected(int status, const QString& text)
{
    report(LinkEvent::Kind::ConnectReplied);
    // Only status 0 with the text "OK" counts as connected. Any other reply goes straight to
    // finishConnected, which finds no channels and retries or gives up.
    if (status == 0 && text == QLatin1String("OK")) {
        // Channels from an earlier link are forgotten, so only what this link discovers can make
        // it ready.
        m_state.clearChannels();
        DiscoverAll();
        return; // finishConnected runs when both channels are known or the timer ends
    }
    finishConnected();
}

// Discovery gets answerTicks ticks of discoveryTickMs each. When they run out, timerExpired calls
// finishConnected with whatever was found by then.
void Link::DiscoverAll()
{
    m_state.TimeoutTicks = 0;
    m_state.TimeoutLimit = m_limits.answerTicks;
    setConnectionState(ConnectionState::Discovering);
    armTimer(m_limits.discoveryTickMs);
    // Names marked in the product data discover every service; the others only the command and
    // data services.
    if (m_products.unfilteredDiscovery(m_state.DeviceName))
        m_client.discover(QString());
    else
        m_client.discover(Uuid::CommandService + QLatin1Char(',') + Uuid::DataService);
}

void Link::onDiscovered(int kind, const QString& serviceId, const QString& characteristicId, const QString& uuid)
{
    log(QStringLiteral("Discovered") + QString::number(kind) + QStringLiteral("ServiceID: ") + serviceId +
        QStringLiteral("CharID: ") + characteristicId + QStringLiteral("UUID: ") + uuid);
    LinkState& s = m_state;
    // Upper-cased before the comparisons, so the Uuid constants have to be upper case.
    const QString u = uuid.toUpper();
    // Kind 1 reports a characteristic and kind 0 a service; any other kind only adds a log line.
    if (kind == 1) {
        if (u == Uuid::CommandCharacteristic) {
            s.CommandCharacteristic = characteristicId;
            log(QStringLiteral("CharOxel found"));
        } else if (u == Uuid::TraceCharacteristic) {
            s.TraceCharacteristic = characteristicId;
        } else if (u == Uuid::StorageDataCharacteristic) {
            s.StorageDataCharacteristic = characteristicId;
        } else if (u == Uuid::StorageInfoCharacteristic) {
            s.StorageInfoCharacteristic = characteristicId;
        } else if (u == Uuid::MeasureCharacteristic) {
            s.MeasureCharacteristic = characteristicId;
            log(QStringLiteral("CharMeasure found"));
        }
    } else if (kind == 0) {
        if (u == Uuid::CommandService) {
            s.CommandService = serviceId;
            log(QStringLiteral("ServiceMI found"));
        } else if (u == Uuid::DataService) {
            s.DataService = serviceId;
        } else if (u == Uuid::ProbeService) {
            s.ProbeService = serviceId;
            // The probe service also serves as the command service, so a probe instrument gets its
            // command channel there.
            s.CommandService = serviceId;
            log(QStringLiteral("ServiceSondeMI found"));
        }
    }
    if (!s.CommandService.isEmpty() && !s.CommandCharacteristic.isEmpty())
        s.CommandChannelReady = true;
    // The data channel needs the data service and the measure characteristic, plus either a probe
    // service or both storage characteristics.
    if (!s.DataService.isEmpty() && !s.MeasureCharacteristic.isEmpty() &&
        (!s.ProbeService.isEmpty() || (!s.StorageInfoCharacteristic.isEmpty() && !s.StorageDataCharacteristic.isEmpty())))
        s.DataChannelReady = true;
    // Only during discovery: values found after the link is Ready set the flags but do not finish
    // it a second time.
    if (m_connection == ConnectionState::Discovering && channelsReady())
        finishConnected();
    Q_EMIT stateChanged();
}

// Ends every connect attempt, whether it succeeded, was answered with an error or ran out of time.
void Link::finishConnected()
{
    m_timer.stop();
    m_state.TimeoutTicks = 0;
    m_state.TimeoutLimit = m_limits.answerTicks;
    if (!channelsReady()) {
        LinkEvent e;
        e.kind = LinkEvent::Kind::AttemptIncomplete;
        e.address = m_state.DeviceAddress;
        e.name = m_state.DeviceName;
        report(e);
        // An incomplete attempt is retried with Reconnect up to maxAutoReconnects times, unless
        // the instrument reported itself offline; after that the link is Lost and connectFailed
        // ends any waitConnected.
        if (!m_wentOffline && m_autoReconnects < m_limits.maxAutoReconnects) {
            ++m_autoReconnects;
            Reconnect();
        } else {
            setConnectionState(ConnectionState::Lost);
            m_client.disconnectFromDevice();
            Q_EMIT connectFailed();
        }
        Q_EMIT stateChanged();
        return;
    }
    // A complete link resets the retry count and the offline mark, so the next failure gets the
    // full number of retries again.
    m_autoReconnects = 0;
    m_wentOffline = false;
    setConnectionState(ConnectionState::Ready);
    LinkEvent e;
    e.kind = LinkEvent::Kind::Ready;
    e.address = m_state.DeviceAddress;
    e.name = m_state.DeviceName;
    report(e);
    Q_EMIT linkReady();
    Q_EMIT stateChanged();
}

WaitOutcome Link::waitConnected(int timeoutMs)
{
    bool failed = false;
    // Connected before the check below, so Qt calls it first and failed is already set when check
    // runs on the same connectFailed.
    auto c = connect(this, &Link::connectFailed, this, [&failed] { failed = true; });
    // A loss during an automatic reconnect is part of the attempt, not its end.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    WaitOutcome outcome = WaitOutcome::Timeout;
    auto check = [&] {
        if (isConnected() && channelsReady()) {
            outcome = WaitOutcome::Done;
            loop.quit();
        } else if (failed) {
            outcome = WaitOutcome::LinkLost;
            loop.quit();
        } else if (userDisconnected()) {
            // The user's disconnect (or the exit) ends the attempt at once.
            outcome = WaitOutcome::Cancelled;
            loop.quit();
        }
    };
    auto c1 = connect(this, &Link::stateChanged, &loop, check);
    auto c2 = connect(this, &Link::connectFailed, &loop, check);
    auto c3 = connect(this, &Link::connectionStateChanged, &loop, check);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // An attempt that is already complete returns Done at once, without entering the event loop.
    if (isConnected() && channelsReady()) {
        outcome = WaitOutcome::Done;
    } else {
        timer.start(timeoutMs);
        loop.exec();
    }
    disconnect(c);
    disconnect(c1);
    disconnect(c2);
    disconnect(c3);
    // Only a timeout leads to this disconnect. m_ownDisconnect is set around the call, so a
    // disconnect reported inside it does not raise connectFailed.
    if (outcome == WaitOutcome::Timeout) {
        // Leave no half-open attempt behind.
        setConnectionState(ConnectionState::Lost);
        m_timer.stop();
        m_ownDisconnect = true;
        m_client.disconnectFromDevice();
        m_ownDisconnect = false;
    }
    return outcome;
}

void Link::onDisconnected(int reason, const QString& text)
{
    // Both conditions are needed: the mark set in onError counts only while the state is still
    // Lost.
    if (m_linkAbandoned && m_connection == ConnectionState::Lost) {
        // The link given up after a fault has gone: that loss is told already.
        m_linkAbandoned = false;
        log(QStringLiteral("Disconnected ") + QString::number(reason) + QStringLiteral(" (") + text + QLatin1Char(')'));
        Q_EMIT stateChanged();
        return;
    }
    // reason 0 with the text "Offline" is taken as the instrument going offline, which stops
    // automatic reconnects in finishConnected.
    linkDown(reason, text, text == QLatin1String("Offline") && reason == 0);
}

// Resets everything that belonged to the link. An unfinished exchange becomes NoAnswer, so
// waitIdle and sendCommand stop waiting for it.
void Link::linkDown(int reason, const QString& text, bool offline)
{
    if (offline)
        m_wentOffline = true;
    LinkEvent down;
    down.kind = LinkEvent::Kind::Down;
    down.reason = reason;
    down.text = text;
    down.offline = offline;
    down.address = m_state.DeviceAddress;
    down.name = m_state.DeviceName;
    down.userDisconnect = userDisconnected();
    m_state.CommandChannelReady = false;
    m_state.DataChannelReady = false;
    m_state.MeasureSubscribed = false;
    // Whatever was under way is over.
    m_timer.stop();
    m_state.TimeoutTicks = 0;
    m_state.TimeoutLimit = m_limits.answerTicks;
    m_state.ListingPending = false;
    m_readsOutstanding = 0;
    m_readsToDiscard = 0;
    if (m_exchange != Exchange::Idle && !exchangeEnded())
        m_exchange = Exchange::NoAnswer;
    // Taken before any change of state, because setting Lost would change what attemptUnderWay
    // reports.
    const bool wasAttempt = attemptUnderWay();
    // The attempt of "ReConnect" goes on after its own disconnect.
    if (wasAttempt ? !m_ownDisconnect : isConnected())
        setConnectionState(ConnectionState::Lost);
    report(down);
    Q_EMIT linkLost(reason, text, offline);
    if (wasAttempt && !m_ownDisconnect)
        Q_EMIT connectFailed();
    Q_EMIT stateChanged();
}

// Needs a remembered address; without one it only logs and reports that it started.
void Link::Reconnect()
{
    log(QStringLiteral("REconnect"));
    report(LinkEvent::Kind::ReconnectStarted);
    if (m_state.DeviceAddress.isEmpty())
        return;
    // Held during the disconnect so that linkDown keeps the Connecting state and raises no
    // connectFailed for it.
    m_ownDisconnect = true;
    setConnectionState(ConnectionState::Connecting);
    m_client.disconnectFromDevice();
    log(QStringLiteral("REconnect1"));
    const QString address = m_state.DeviceAddress;
    const int attempt = ++m_attempt;
    // The new connect waits reconnectPauseMs. The check on address and m_attempt drops it if
    // BLEDisconnect(true) or a newer attempt came in the meantime.
    QTimer::singleShot(m_limits.reconnectPauseMs, this, [this, address, attempt] {
        // A user disconnect or a newer attempt in the meantime cancels this one.
        if (isConnected() || m_state.DeviceAddress != address || attempt != m_attempt)
            return;
        m_ownDisconnect = false;
        m_client.connectTo(address);
        QTimer::singleShot(m_limits.reconnectPauseMs, this, [this] { log(QStringLiteral("REconnect2")); });
    });
}

// Called twice in a row it does nothing the second time, because Disconnecting may not move to
// Disconnecting.
void Link::BLEDisconnect(bool clearAddress)
{
    if (m_connection == ConnectionState::Disconnecting)
        return;
    setConnectionState(ConnectionState::Disconnecting);
    // Raising the attempt number cancels any delayed connect queued by connectChosen or Reconnect.
    ++m_attempt;
    m_ownDisconnect = true;
    m_client.disconnectFromDevice();
    m_client.disconnectFromDevice();
    // The pause runs a nested event loop, so client events such as the disconnect are handled
    // while m_ownDisconnect is still set.
    pause(m_limits.reconnectPauseMs);
    m_lines.clear();
    Q_EMIT deviceListCleared();
    m_state.MeasureSubscribed = false;
    m_state.CommandChannelReady = false;
    m_state.DataChannelReady = false;
    m_timer.stop();
    if (!exchangeEnded())
        m_exchange = Exchange::NoAnswer;
    // With false the address stays, and the next connectChosen goes straight back to the same
    // instrument.
    if (clearAddress)
        m_state.DeviceAddress.clear();
    m_ownDisconnect = false;
    setConnectionState(ConnectionState::Disconnected);
    report(LinkEvent::Kind::UserDisconnected);
    Q_EMIT stateChanged();
}

void Link::onError(int number, const QString& text)
{
    // A failed scan start ends the scan and shows message 75 with the problem explained from the
    // error number.
    if (m_connection == ConnectionState::ScanStarting) {
        scanEnded();
        log(QStringLiteral("Fehler Sub Measure") + QString::number(number) + text);
        Q_EMIT messageRequested(75, kCrLf + BluetoothProblemText(m_texts, BluetoothProblemOf(number), text));
        Q_EMIT stateChanged();
        return;
    }
    // A refused subscribe or unsubscribe leaves the link up; m_subscribeFailed tells the waiting
    // caller what happened.
    if (m_connection == ConnectionState::Subscribing) {
        setConnectionState(ConnectionState::Ready);
        log((m_subscribeOn ? QStringLiteral("Fehler Sub Measure") : QStringLiteral("Fehler UNSub Measure")) +
            QString::number(number) + text);
        m_subscribeFailed = true;
        Q_EMIT stateChanged();
        return;
    }
    const bool attempt = attemptUnderWay();
    log(QStringLiteral("BLECLient Error") + QString::number(number) + QLatin1Char(' ') + text);
    Q_EMIT messageRequested(-1, QStringLiteral("BLECLient Error") + QString::number(number) + QLatin1Char(' ') + text);
    // A fault of a request without a link (or of our own disconnect) needs no
    // further disconnect: that would only raise the next error.
    if (attempt) {
        // The address is kept, so the user can try the same instrument again.
        BLEDisconnect(false);
        Q_EMIT connectFailed();
    } else if (isConnected()) {
        // A failed read or write while the link is up: the link is dropped
        // (by the radio or by us, as it can no longer be trusted) and ends as
        // a lost link, with "ReConnect" on offer, not as the user's disconnect.
        m_linkAbandoned = true;
        m_ownDisconnect = true;
        m_client.disconnectFromDevice();
        m_ownDisconnect = false;
        if (isConnected())
            linkDown(number, text, true);
        else
            m_linkAbandoned = false; // the drop was reported inside the call
    }
    Q_EMIT stateChanged();
}

// ---------------------------------------------------------------- timer

void Link::armTimer(int intervalMs)
{
    m_timer.stop();
    m_timer.setInterval(intervalMs);
    m_timer.start();
}

void Link::onTimerTick()
{
    m_state.TimeoutTicks += 1;
    // After it runs out, the limit goes back to answerTicks, so every later use starts from the
    // default unless it sets its own.
    if (m_state.TimeoutTicks >= m_state.TimeoutLimit) {
        m_timer.stop();
        m_state.TimeoutTicks = 0;
        m_state.TimeoutLimit = m_limits.answerTicks;
        timerExpired();
    }
}

// What the timer was used for follows from the connection state and then from the exchange:
// discovery, an answer poll or a listing.
void Link::timerExpired()
{
    if (m_connection == ConnectionState::Discovering) {
        finishConnected();
        return;
    }
    if (m_exchange == Exchange::Polling) {
        finishAnswerPoll(false);
    } else if (m_exchange == Exchange::Listing) {
        // A listing that never ends is cut off: the names so far stay, marked incomplete.
        m_state.ListingPending = false;
        m_listingIncomplete = true;
        endExchange(Exchange::Answered);
    }
    Q_EMIT stateChanged();
}

// ---------------------------------------------------------------- command channel

void Link::beginExchange()
{
    if (m_exchange == Exchange::Polling || m_exchange == Exchange::Listing) {
        m_readsToDiscard += m_readsOutstanding;
        m_readsOutstanding = 0;
        m_timer.stop();
    }
    m_listingIncomplete = false;
    m_exchange = Exchange::AwaitingWriteResponse;
}

void Link::endExchange(Exchange how)
{
    if (how == Exchange::NoAnswer || how == Exchange::Answered) {
        m_readsToDiscard += m_readsOutstanding;
        m_readsOutstanding = 0;
    }
    m_exchange = how;
    Q_EMIT stateChanged();
}

// AwaitingWriteResponse, Polling and Listing count as under way; every other value counts as
// ended.
bool Link::exchangeEnded() const
{
    return m_exchange == Exchange::Idle || m_exchange == Exchange::Answered || m_exchange == Exchange::NoAnswer;
}

void Link::write(const QString& service, const QString& characteristic, const QString& text)
{
    // The write is dropped only when the link is neither up nor ready, and the exchange then ends
    // as NoAnswer at once.
    if (!isConnected() && !channelsReady()) {
        endExchange(Exchange::NoAnswer);
        return;
    }
    ++m_attOps;
    m_client.write(service, characteristic, EncodeDeviceText(text));
}

void Link::WriteOxel()
{
    beginExchange();
    write(m_state.CommandService, m_state.CommandCharacteristic, m_state.PendingCommand);
}

// Sends the pending command without beginning an exchange, so m_exchange stays as it is and no
// poll is started for it.
void Link::PostOxel()
{
    ++m_attOps;
    m_client.post(m_state.CommandService, m_state.CommandCharacteristic, EncodeDeviceText(m_state.PendingCommand));
}

void Link::WriteStorageInfo()
{
    beginExchange();
    write(m_state.DataService, m_state.StorageInfoCharacteristic, m_state.PendingCommand);
}

void Link::ReadStorageInfo()
{
    ++m_attOps;
    m_client.read(m_state.DataService, m_state.StorageInfoCharacteristic);
}

void Link::ReadStorageData()
{
    ++m_attOps;
    m_client.read(m_state.DataService, m_state.StorageDataCharacteristic);
}

// Writes "-" to the storage-info characteristic; onWriteResponse completes it on the
// acknowledgement.
void Link::SondenFreigabe()
{
    m_state.PendingCommand = QStringLiteral("-");
    WriteStorageInfo();
}

void Link::ReadBattery()
{
    m_state.PendingCommand = QStringLiteral("$gcv!");
    WriteOxel();
}

void Link::ReadTime()
{
    m_state.PendingCommand = QStringLiteral("$glt!");
    WriteOxel();
}

void Link::WriteTime(const QString& setTimeText)
{
    // The "$sl" start makes onWriteResponse end this exchange on its acknowledgement, without
    // polling for an answer.
    m_state.PendingCommand = QStringLiteral("$slt?") + setTimeText + QStringLiteral("!") + kCrLf;
    WriteOxel();
}

void Link::ReadInfo()
{
    m_state.PendingCommand = kCrLf + QStringLiteral("$oxel00!");
    WriteOxel();
}

// Moves the link to Subscribing, which the transition table allows only from Ready. onSubscribed
// or onError brings it back to Ready.
void Link::SubMeasure()
{
    setConnectionState(ConnectionState::Subscribing);
    m_subscribeOn = true;
    m_subscribeFailed = false;
    ++m_attOps;
    m_client.subscribe(m_state.DataService, m_state.MeasureCharacteristic);
}

void Link::UnsubMeasure()
{
    setConnectionState(ConnectionState::Subscribing);
    m_subscribeOn = false;
    m_subscribeFailed = false;
    ++m_attOps;
    m_client.unsubscribe(m_state.DataService, m_state.MeasureCharacteristic);
}

// The trace subscription changes neither the connection state nor the flags in m_state.
void Link::SubTrace()
{
    ++m_attOps;
    m_client.subscribe(m_state.CommandService, m_state.TraceCharacteristic);
}

void Link::UnsubTrace()
{
    ++m_attOps;
    m_client.unsubscribe(m_state.CommandService, m_state.TraceCharacteristic);
}

void Link::onSubscribed(const QString& serviceId, const QString& characteristicId)
{
    Q_UNUSED(serviceId);
    // Only the measure characteristic changes MeasureSubscribed and WaitCode; every subscription
    // still emits stateChanged for the waits.
    if (characteristicId == m_state.MeasureCharacteristic) {
        if (m_connection == ConnectionState::Subscribing)
            setConnectionState(ConnectionState::Ready);
        m_state.MeasureSubscribed = true;
        m_state.WaitCode = Wait::Done;
    }
    Q_EMIT stateChanged();
}

void Link::onUnsubscribed(const QString& serviceId, const QString& characteristicId)
{
    Q_UNUSED(serviceId);
    if (characteristicId == m_state.MeasureCharacteristic) {
        if (m_connection == ConnectionState::Subscribing)
            setConnectionState(ConnectionState::Ready);
        m_state.MeasureSubscribed = false;
        m_state.WaitCode = Wait::Done;
    }
    Q_EMIT stateChanged();
}

// Starts the answer poll of a command. It runs with a tick of answerTickMs and the limit left by
// the last reset, which is answerTicks.
void Link::onWriteResponse(const QString& characteristicId)
{
    if (m_exchange != Exchange::AwaitingWriteResponse)
        return; // acknowledgement of an abandoned exchange
    if (characteristicId == m_state.StorageInfoCharacteristic && !characteristicId.isEmpty()) {
        // Selecting or releasing a memory completes with its acknowledgement.
        m_state.WaitCode = Wait::Done;
        endExchange(Exchange::Answered);
        return;
    }
    if (characteristicId != m_state.CommandCharacteristic)
        return;
    if (m_state.PendingCommand.startsWith(QLatin1String("$sl"))) {
        endExchange(Exchange::Answered); // the set-time command has no answer
        return;
    }
    m_state.TimeoutTicks = 0;
    armTimer(m_limits.answerTickMs);
    m_state.WaitCode = Wait::Outstanding;
    m_exchange = Exchange::Polling;
    issueCommandRead();
}

// Serves as the target of delayed re-polls as well, so a re-poll queued before the exchange ended,
// timed out or lost its link does nothing.
void Link::issueCommandRead()
{
    if (m_exchange != Exchange::Polling && m_exchange != Exchange::Listing)
        return;
    if (!m_timer.isActive() || !isConnected())
        return;
    ++m_readsOutstanding;
    ++m_attOps;
    m_client.read(m_state.CommandService, m_state.CommandCharacteristic);
}

void Link::onValue(const QString& serviceId, const QString& characteristicId, const QByteArray& bytes)
{
    const QString text = DecodeDeviceBytes(bytes);
    const AnswerOrigin origin = OriginOf(m_state, serviceId, characteristicId);
    bool pollRead = false;
    // Only reads on the command channel are counted against reads outstanding or discarded; values
    // from other channels go straight to HandleAnswer.
    if (origin == AnswerOrigin::Command) {
        if (m_readsToDiscard > 0) {
            // Taken for the answer of an abandoned exchange. Should that read
            // never have come back, this value was ours: ask once more.
            --m_readsToDiscard;
            // For example: one read was discarded, and the new exchange has one read out. The
            // first value is dropped, but it might have been ours, so one read is written off and
            // asked again.
            if ((m_exchange == Exchange::Polling || m_exchange == Exchange::Listing) && m_readsOutstanding > 0) {
                --m_readsOutstanding;
                issueCommandRead();
            }
            return;
        }
        // pollRead is set only for a value that matches a read we issued, so values that were not
        // asked for never move the poll on.
        if (m_readsOutstanding > 0) {
            --m_readsOutstanding;
            pollRead = true;
        }
    }
    // The two chip words are messages 92 and 91 of the text table, handed to HandleAnswer in that
    // order.
    const ChipWords words{message(92), message(91)};
    const AnswerEffect fx = HandleAnswer(m_state, m_id, origin, text, words);
    if (fx.unitChanged)
        Q_EMIT unitChanged(m_id.currentUnit);
    if (fx.identityChanged)
        Q_EMIT identityChanged();
    if (fx.memoryChipChanged)
        Q_EMIT memoryChipChanged(m_id.memoryChipText);
    if (fx.batteryChanged)
        Q_EMIT batteryValueChanged(m_state.BatteryValue);
    if (pollRead)
        afterCommandValue(fx);
    if (fx.liveReading) {
        const QString reading = m_state.LiveAnswer; // a copy: receivers change the state
        Q_EMIT liveReading(reading);
    }
    Q_EMIT stateChanged();
}

// A poll ends when the answer is complete or WaitCode is no longer Outstanding. Otherwise the next
// read follows after repollMs, as long as the timer is still running.
void Link::afterCommandValue(const AnswerEffect& fx)
{
    if (m_exchange == Exchange::Polling) {
        if (fx.complete || m_state.WaitCode != Wait::Outstanding)
            finishAnswerPoll(true);
        else if (m_timer.isActive())
            QTimer::singleShot(m_limits.repollMs, this, &Link::issueCommandRead);
    } else if (m_exchange == Exchange::Listing) {
        // A listing longer than maxListingChars is stopped and marked incomplete, and the names
        // read so far stay.
        if (m_state.ListingPending && m_state.AnswerText.size() > m_limits.maxListingChars) {
            // No instrument has that many memories: stop collecting.
            m_state.ListingPending = false;
            m_listingIncomplete = true;
        }
        if (!m_state.ListingPending) {
            m_timer.stop();
            endExchange(Exchange::Answered);
        } else if (m_timer.isActive()) {
            QTimer::singleShot(m_limits.repollMs, this, &Link::issueCommandRead);
        }
    }
}

void Link::finishAnswerPoll(bool answered)
{
    m_timer.stop();
    m_state.TimeoutTicks = 0;
    m_state.TimeoutLimit = m_limits.answerTicks;
    // A "$ls" answer that has no '!' yet is a listing that is not finished, so reading goes on
    // instead of ending the exchange.
    if (answered && m_state.PendingCommand.startsWith(QLatin1String("$ls")) &&
        !m_state.AnswerText.contains(QLatin1Char('!'))) {
        startListingContinuation();
        return;
    }
    endExchange(answered ? Exchange::Answered : Exchange::NoAnswer);
}

// The whole continuation shares one window of answerTicks ticks, because TimeoutTicks is reset
// only here. When it runs out, timerExpired cuts the listing off.
void Link::startListingContinuation()
{
    m_state.ListingPending = true;
    m_state.TimeoutTicks = 0;
    m_state.TimeoutLimit = m_limits.answerTicks;
    armTimer(m_limits.answerTickMs);
    m_exchange = Exchange::Listing;
    issueCommandRead();
}

// ---------------------------------------------------------------- waiting

void Link::setCancellable(bool on)
{
    // Turning it on or off also forgets an earlier request, so each cancellable span starts clean.
    m_cancellable = on;
    m_cancelRequested = false;
}

bool Link::requestCancel()
{
    // Only the first request within a cancellable span counts and wakes the waits.
    if (!m_cancellable || m_cancelRequested)
        return false;
    m_cancelRequested = true;
    log(QStringLiteral("Abbruch angefordert"));
    Q_EMIT cancelRequestedChanged();
    return true;
}

// Returns Done at once if the condition already holds. Otherwise a nested event loop runs, so any
// slot, user actions included, can run before this returns.
WaitOutcome Link::waitFor(const std::function<bool()>& cond, int timeoutMs)
{
    if (cond())
        return WaitOutcome::Done;
    if (m_cancelRequested)
        return WaitOutcome::Cancelled;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    WaitOutcome outcome = WaitOutcome::Timeout;
    auto c1 = connect(this, &Link::stateChanged, &loop, [&] {
        if (cond()) {
            outcome = WaitOutcome::Done;
            loop.quit();
        }
    });
    // A loss after the condition was already met still counts as Done.
    auto c2 = connect(this, &Link::linkLost, &loop, [&] {
        if (!cond()) {
            outcome = WaitOutcome::LinkLost;
            loop.quit();
        }
    });
    auto c3 = connect(this, &Link::cancelRequestedChanged, &loop, [&] {
        if (m_cancelRequested && !cond()) {
            outcome = WaitOutcome::Cancelled;
            loop.quit();
        }
    });
    // At the timeout the condition is checked once more, so a result that came in just before it
    // counts as Done.
    connect(&timer, &QTimer::timeout, &loop, [&] {
        outcome = cond() ? WaitOutcome::Done : WaitOutcome::Timeout;
        loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec();
    disconnect(c1);
    disconnect(c2);
    disconnect(c3);
    return outcome;
}

// The condition never holds, so the pause ends on its timeout, or earlier if the link is lost or
// cancel is requested.
void Link::pause(int ms)
{
    if (ms > 0)
        waitFor([] { return false; }, ms);
}

WaitOutcome Link::waitIdle(int timeoutMs)
{
    if (exchangeEnded())
        return WaitOutcome::Done;
    return waitFor([this] { return exchangeEnded(); }, timeoutMs);
}

// Waits for the previous exchange to end, writes the command, then waits until done() holds or the
// exchange ends. An exchange that ends without done() gives Timeout.
WaitOutcome Link::sendCommand(const QString& command, const std::function<bool()>& done, int timeoutMs)
{
    if (!isConnected())
        return WaitOutcome::LinkLost;
    // Called off before it was sent: nothing is asked of the instrument.
    if (m_cancelRequested)
        return WaitOutcome::Cancelled;
    // A previous exchange that is still running only delays the new one; a timeout here still lets
    // the command go out.
    const WaitOutcome idle = waitIdle(timeoutMs);
    if (idle == WaitOutcome::LinkLost || idle == WaitOutcome::Cancelled)
        return idle;
    m_state.WaitCode = Wait::Outstanding;
    m_state.PendingCommand = command;
    WriteOxel();
    const WaitOutcome o = waitFor([&] { return done() || exchangeEnded(); }, timeoutMs);
    if (o == WaitOutcome::LinkLost || !isConnected())
        return WaitOutcome::LinkLost;
    if (!done()) {
        if (!exchangeEnded()) {
            // Give up on this exchange: its late answers are dropped.
            beginExchange();
            m_exchange = Exchange::NoAnswer;
        }
        return o == WaitOutcome::Cancelled ? o : WaitOutcome::Timeout;
    }
    return WaitOutcome::Done;
}

} // namespace oxel
