#pragma once
// The instrument link: transport (scan, connect, discover, timer, loss,
// reconnect) and the command channel (writes, answer polling, listing
// continuation) over a BleClient. Owns the LinkState; every value passes the
// pure answer handler. Reports its state and what happened (LinkEvent); what
// the windows show of it is theirs to decide.
#include "link/AnswerHandler.h"
#include "link/BleClient.h"
#include "link/LinkLimits.h"
#include "link/LinkState.h"
#include "link/ProductData.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace oxel {

class EventLog;
class Texts;

// Cancelled: the user (or the exit) called the running wait off; only waits
// inside a cancellable stretch (Link::CancelScope) end that way.
enum class WaitOutcome { Done, Timeout, LinkLost, Cancelled };

// Where the connection stands: the whole lifecycle of the radio as one state
// (scanning, connecting, discovery, the link up, a subscription under way,
// the user's disconnect, a loss). Every change goes through
// Link::setConnectionState, which admits only the transitions of
// ConnectionTransitionAllowed.
enum class ConnectionState {
    Idle,          // not connected since the start
    ScanStarting,  // a scan is asked for; the radio has not confirmed it yet
    Scanning,      // the scan runs (no link)
    Connecting,    // a connect request is out (first attempt, retry or "ReConnect")
    Discovering,   // connected; services and characteristics are being found
    Ready,         // both channels known: the link is up
    Subscribing,   // the link is up; a subscribe or unsubscribe request is out
    Disconnecting, // the user's disconnect is under way
    Disconnected,  // the user disconnected
    Lost,          // the link went down by itself, or an attempt failed
};
QString ConnectionStateName(ConnectionState state);
bool ConnectionTransitionAllowed(ConnectionState from, ConnectionState to);

// One line of the scan list: "MAC: " address " Name: " name "       RSSI: " n.
struct ScanLine {
    QString address;
    QString name; // at most 20 characters, as the connection keeps it
};
// The address and name of a scan-list line.
ScanLine ParseScanLine(const QString& line);

// What happened on the link, with the data a front end shows of it. The
// link reports; what a window shows as a consequence is decided there.
struct LinkEvent {
    enum class Kind {
        Started,           // the connection window's start: the client is configured
        ScanStarted,       // the radio confirmed the scan
        ScanStopped,       // the radio ended the scan
        DeviceChosen,      // a line of the list was chosen: address, name (the connect follows)
        NothingChosen,     // neither a remembered device nor a chosen line: nothing to connect to
        Connecting,        // a connect request went out: address
        ConnectReplied,    // the radio answered the connect request
        AttemptIncomplete, // discovery found not both channels: name (a retry or the end follows)
        Ready,             // the link is up: address
        Down,              // the link went down: reason, text, offline, name, userDisconnect
        ReconnectStarted,  // "ReConnect" was asked for
        UserDisconnected,  // the user's disconnect is done
    };
    Kind kind = Kind::Started;
    QString address;
    QString name;
    int reason = 0;
    QString text;
    bool offline = false;        // out of range (or dropped after a fault)
    bool userDisconnect = false; // the link went down by the user's own disconnect
};

class Link : public QObject {
    Q_OBJECT
public:
    Link(BleClient& client, DeviceIdentity& identity, const Texts& texts, const EventLog& log,
         const ProductData& products, QObject* parent = nullptr);
    ~Link() override;

    LinkState& state() { return m_state; }
    const LinkState& state() const { return m_state; }
    DeviceIdentity& identity() { return m_id; }
    LinkLimits& limits() { return m_limits; }
    const ProductData& products() const { return m_products; }
    BleClient& client() { return m_client; }

    // Window start (Form_Load of BLE): configures the client.
    void start();

    // --- Transport ---
    void cmdScan_Click();
    // A scan is asked for or runs.
    bool scanning() const
    {
        return m_connection == ConnectionState::ScanStarting || m_connection == ConnectionState::Scanning;
    }
    const QStringList& deviceLines() const { return m_lines; }
    // Connects to the remembered device, else to the chosen line of the
    // device list (selectedRow, -1 for none) after a short pause.
    void connectChosen(int selectedRow);
    // Connects to an address directly (remembered device, command line).
    void connectTo(const QString& address, const QString& name);
    void DiscoverAll();
    void Reconnect();
    // User disconnect: the window's BLEDisconnect; clearAddress as the main
    // window's "Disconnect" does.
    void BLEDisconnect(bool clearAddress = false);
    // The link is up (also while a subscription request is out).
    bool isConnected() const
    {
        return m_connection == ConnectionState::Ready || m_connection == ConnectionState::Subscribing;
    }
    ConnectionState connectionState() const { return m_connection; }
    // Why the last link ended: out of range (or dropped by a GATT error)
    // keeps "ReConnect" on offer until a connection succeeds again.
    bool wentOffline() const { return m_wentOffline; }
    // The user's disconnect is under way or done (also while a scan runs after it).
    bool userDisconnected() const
    {
        const ConnectionState s = scanning() ? m_restState : m_connection;
        return s == ConnectionState::Disconnecting || s == ConnectionState::Disconnected;
    }
    // Timer1 runs (an answer is being polled or discovery is under way).
    bool timerActive() const { return m_timer.isActive(); }
    bool channelsReady() const { return m_state.CommandChannelReady && m_state.DataChannelReady; }
    // Waits (bounded) until connected and discovered, or the attempt failed.
    WaitOutcome waitConnected(int timeoutMs);

    // --- Command channel (the BLE form's link procedures) ---
    void WriteOxel();
    void PostOxel();
    void WriteStorageInfo();
    void ReadStorageInfo();
    void ReadStorageData();
    void SondenFreigabe();
    void ReadBattery();
    void ReadTime();
    // Writes "$slt?" + text + "!" + CR LF; no answer is polled.
    void WriteTime(const QString& setTimeText);
    void ReadInfo();
    void SubMeasure();
    void UnsubMeasure();
    void SubTrace();
    void UnsubTrace();

    // The one wait: runs a local event loop until cond holds, the time passes
    // or the link is lost. Window events keep flowing meanwhile.
    WaitOutcome waitFor(const std::function<bool()>& cond, int timeoutMs);
    // A pause that keeps events flowing (ends early when the link is lost).
    void pause(int ms);

    // Cancelling: a long procedure marks its stretch cancellable; while it is,
    // requestCancel() ends the running wait (and every later one) with
    // Cancelled. Outside such a stretch a request is ignored, so a late click
    // never spoils the next procedure. Leaving the stretch (or disarming it
    // for the clean-up) clears the request.
    void setCancellable(bool on);
    bool cancellable() const { return m_cancellable; }
    bool cancelRequested() const { return m_cancelRequested; }
    // True when a running procedure was asked to stop.
    bool requestCancel();

    // Exchange status of the last write on the command or storage channel.
    enum class Exchange { Idle, AwaitingWriteResponse, Polling, Listing, Answered, NoAnswer };
    Exchange exchange() const { return m_exchange; }
    // The exchange has come to an end (answered, unanswered, or nothing to await).
    bool exchangeEnded() const;
    bool listingIncomplete() const { return m_listingIncomplete; }
    // Waits until no exchange is under way (an answer sent without waiting).
    WaitOutcome waitIdle(int timeoutMs);

    // Sends `command` through WriteOxel and waits for `done` or the end of the
    // exchange. Done only when `done` holds.
    WaitOutcome sendCommand(const QString& command, const std::function<bool()>& done, int timeoutMs);

    // ATT operations issued through the client since the last reset (reads,
    // writes, posts, subscribes): for measurements.
    int attOperations() const { return m_attOps; }
    void resetAttOperations() { m_attOps = 0; }

Q_SIGNALS:
    void linkEvent(const oxel::LinkEvent& event);
    void deviceListed(const QString& line);
    void deviceListCleared();
    // A message box for the user: message-table number (or -1) and the full text.
    void messageRequested(int messageNumber, const QString& text);
    void connectedChanged(bool connected);
    // Connected and both channels discovered.
    void linkReady();
    // A connection attempt ended without a usable link.
    void connectFailed();
    void linkLost(int reason, const QString& reasonText, bool offline);
    void liveReading(const QString& value);
    void unitChanged(const QString& unit);
    void identityChanged();
    void memoryChipChanged(const QString& text);
    void batteryValueChanged(double value);
    // After every handled event: waits re-check their conditions.
    void stateChanged();
    void connectionStateChanged(oxel::ConnectionState state);
    // The running cancellable procedure was asked to stop.
    void cancelRequestedChanged();

private:
    void onAdvertisement(const QString& address, const QString& name, int rssi);
    void onScanStarted();
    void onScanStopped();
    void onConnected(int status, const QString& text);
    void onDisconnected(int reason, const QString& text);
    void onDiscovered(int kind, const QString& serviceId, const QString& characteristicId, const QString& uuid);
    void onValue(const QString& serviceId, const QString& characteristicId, const QByteArray& value);
    void onWriteResponse(const QString& characteristicId);
    void onSubscribed(const QString& serviceId, const QString& characteristicId);
    void onUnsubscribed(const QString& serviceId, const QString& characteristicId);
    void onError(int number, const QString& text);
    // The link went down (reported by the client, or given up after a fault).
    void linkDown(int reason, const QString& text, bool offline);
    void onTimerTick();

    // False (and logged) when the lifecycle does not allow the change.
    bool setConnectionState(ConnectionState next);
    bool scanEnded(); // leaves a scan state for the one before it
    bool attemptUnderWay() const
    {
        return m_connection == ConnectionState::Connecting || m_connection == ConnectionState::Discovering;
    }
    void armTimer(int intervalMs);
    void timerExpired();
    void finishConnected();
    void issueCommandRead();
    void afterCommandValue(const AnswerEffect& fx);
    void finishAnswerPoll(bool answered);
    void startListingContinuation();
    void endExchange(Exchange how);
    void beginExchange();
    void write(const QString& service, const QString& characteristic, const QString& text);
    void report(LinkEvent::Kind kind);
    void report(const LinkEvent& event);
    void log(const QString& line) const;
    QString message(int entry) const;

    BleClient& m_client;
    DeviceIdentity& m_id;
    const Texts& m_texts;
    const EventLog& m_log;
    const ProductData& m_products;
    LinkLimits m_limits;
    LinkState m_state;
    QTimer m_timer;
    QStringList m_lines;
    ConnectionState m_connection = ConnectionState::Idle;
    // Where a scan returns to when it ends without a connection.
    ConnectionState m_restState = ConnectionState::Idle;
    bool m_wentOffline = false;
    bool m_linkAbandoned = false;   // given up after a fault; its disconnect report is still to come
    int m_autoReconnects = 0;
    Exchange m_exchange = Exchange::Idle;
    bool m_listingIncomplete = false;
    int m_readsOutstanding = 0;  // command-characteristic reads we await
    int m_readsToDiscard = 0;    // reads of an abandoned exchange still to come
    bool m_subscribeOn = false;     // direction of the request out (for the log)
    bool m_ownDisconnect = false;
    int m_attempt = 0;               // bumps with every connect request and user disconnect
public:
    // The last subscribe or unsubscribe request was refused by the client.
    bool subscribeFailed() const { return m_subscribeFailed; }
private:
    bool m_subscribeFailed = false;
    int m_attOps = 0;
    bool m_destroying = false;
    bool m_cancellable = false;
    bool m_cancelRequested = false;
};

} // namespace oxel

Q_DECLARE_METATYPE(oxel::LinkEvent)
Q_DECLARE_METATYPE(oxel::ConnectionState)
