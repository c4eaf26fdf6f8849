#pragma once
// Simulated instruments behind the BLE client interface, so that the program,
// its command-line front end and the tests run without a radio.
//
// Identifiers: services "S1" (command service), "S3" (probe service, on
// instruments whose command characteristic lives there) and "S2" (data
// service); characteristics "S1/C1" command, "S1/C2" trace (or "S3/C1",
// "S3/C2"), "S2/C1" storage info, "S2/C2" storage data, "S2/C3" measure.
//
// Every event is delivered from the event loop after the latency configured
// for its operation kind (0 ms by default), never inside the call, and in the
// order the calls were made. On Linux a latency runs on a timerfd with an
// absolute deadline in nanoseconds, so an event is not late by the event
// dispatcher's rounding of timer waits to whole milliseconds (which alone made
// a 5 ms operation about 10 % slower than the radio it stands for); elsewhere
// on a precise QTimer.
#include "link/BleClient.h"
#include "link/BluetoothProblem.h"
#include "sim/Faults.h"
#include "sim/SimInstrument.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace oxel::sim {

namespace uuid {
inline constexpr char CommandService[] = "722383EA-0662-466F-B41F-0FD548267C10";
inline constexpr char ProbeService[] = "AAF1D96D-594C-4C53-B1C6-144A1DFDE6D8";
inline constexpr char CommandCharacteristic[] = "000028CA-0000-1000-8000-00805F9B34FB";
inline constexpr char TraceCharacteristic[] = "CA28ED7B-0662-466F-B41F-0FD548267C10";
inline constexpr char DataService[] = "3DCF8700-54E8-4FBC-A822-25EC413CA19B";
inline constexpr char MeasureCharacteristic[] = "3DCF8703-54E8-4FBC-A822-25EC413CA19B";
inline constexpr char StorageInfoCharacteristic[] = "3DCF8701-54E8-4FBC-A822-25EC413CA19B";
inline constexpr char StorageDataCharacteristic[] = "3DCF8702-54E8-4FBC-A822-25EC413CA19B";
} // namespace uuid

// Error numbers of the error event.
enum SimError {
    ErrorNotConnected = 1,
    ErrorUnknownIdentifier = 2,
    ErrorNotPermitted = 3,
    ErrorNoAdapter = BleProblemError::NoAdapter,  // as the radio reports it
    ErrorBusy = 5,
};

class SimBleClient : public BleClient {
    Q_OBJECT
public:
    explicit SimBleClient(QObject* parent = nullptr);
    ~SimBleClient() override;

    // --- instruments --------------------------------------------------------
    SimInstrument* addInstrument(const InstrumentDefinition& def);
    // One built-in instrument per model code.
    void addBuiltinInstruments();
    QList<SimInstrument*> instruments() const;
    SimInstrument* instrument(const QString& address) const;
    SimInstrument* connectedInstrument() const;
    bool isConnected() const { return connected_ != nullptr; }
    bool isScanning() const { return scanning_; }
    bool isSubscribed(Role role) const;
    // Events scheduled and not yet delivered.
    int pendingEvents() const { return int(queue_.size()); }

    // --- timing -------------------------------------------------------------
    void setLatency(Op op, int ms);
    void setAllLatencies(int ms);
    int latency(Op op) const;
    // Latencies of a typical radio link (connect 300 ms, discovery 40 ms,
    // reads and writes 15 ms, notifications 5 ms, scan 100 ms), for the
    // program and the command-line front end running on the simulator.
    void useRealisticLatencies();
    // An answer becomes readable this long after its command was written;
    // reads before that return an empty value.
    void setAnswerDelay(int ms) { answerDelayMs_ = ms; }
    // > 0: advertisements repeat at this interval while scanning.
    void setAdvertisementInterval(int ms) { advertIntervalMs_ = ms; }

    // --- faults -------------------------------------------------------------
    Faults& faults() { return faults_; }
    // The connected instrument goes out of range now: disconnected(0, "Offline").
    void dropLink();

    // --- live readings ------------------------------------------------------
    // Each returns false (nothing sent) unless connected and subscribed to the
    // measure characteristic.
    bool takeReading(const SimReading& r);
    bool takeDualReading(const SimReading& front, const SimReading& rear);
    bool takeRawReading(const QByteArray& text);
    // The next reading of the instrument's live list (wraps round).
    bool takeNextReading();
    // Plays the live list at the interval while subscribed.
    void startLivePlayback(int intervalMs);
    void stopLivePlayback();

    // --- counters -----------------------------------------------------------
    int readCount() const { return reads_; }
    int writeCount() const { return writes_; }
    int postCount() const { return posts_; }
    int subscribeCount() const { return subscribes_; }
    int unsubscribeCount() const { return unsubscribes_; }
    int notificationCount() const { return notifications_; }
    // Reads, writes, posts, subscribes and unsubscribes.
    int attOperations() const { return reads_ + writes_ + posts_ + subscribes_ + unsubscribes_; }
    void resetCounters();
    // Texts written or posted to the command characteristic, in order.
    QStringList commandsWritten() const { return commands_; }
    // One line per call: "read S1/C1", "write S1/C1 $gcv!", "subscribe S2/C3", ...
    QStringList operationLog() const { return opLog_; }

    // Fixed identifiers (see the file comment).
    static QString serviceId(Role role, CommandHost host = CommandHost::CommandService);
    static QString characteristicId(Role role, CommandHost host = CommandHost::CommandService);

    // --- BleClient ----------------------------------------------------------
    void configure(const QString& option) override;
    void setActiveScan(bool active) override;
    void startScan(const QString& filter) override;
    void stopScan() override;
    void connectTo(const QString& address) override;
    void disconnectFromDevice() override;
    void discover(const QString& serviceFilter) override;
    void read(const QString& serviceId, const QString& characteristicId) override;
    void write(const QString& serviceId, const QString& characteristicId, const QByteArray& value) override;
    void post(const QString& serviceId, const QString& characteristicId, const QByteArray& value) override;
    void subscribe(const QString& serviceId, const QString& characteristicId) override;
    void unsubscribe(const QString& serviceId, const QString& characteristicId) override;

    QStringList configuredOptions() const { return options_; }
    bool activeScan() const { return activeScan_; }

private:
    // subscribe / unsubscribe: one path, so both count, fail and lose the link alike.
    void setSubscription(const QString& serviceId, const QString& characteristicId, bool on);
    // write / post: one path, differing only in the acknowledgement.
    void writeValue(const QString& serviceId, const QString& characteristicId, const QByteArray& value, Op op);
    enum class Fate { Deliver, Silence, LinkLoss };

    void schedule(Op op, std::function<void()> fn, bool linkBound = true, int extraDelayMs = 0);
    void runDue();
    void armTimer();
    // Wakes runDue at the absolute deadline (monotonic nanoseconds) or, with
    // a negative one, not at all.
    void armWake(qint64 dueNs);
    void onWakeFd();
    Fate fateOf(Op op, Role role, const QString& command);
    // Resolves ids for the connected instrument; emits an error and returns
    // Role::Any when they do not name one of its characteristics.
    Role resolve(const QString& serviceId, const QString& characteristicId, const char* what);
    bool requireConnected(const char* what);
    void loseLink(int delayMs);
    void advertiseAll();
    void handleCommandWrite(const QByteArray& value, Op op, const QString& characteristicId);
    void notify(const QByteArray& text);

    struct Pending {
        qint64 due = 0;           // monotonic clock, nanoseconds
        quint64 generation = 0;  // 0: not bound to a connection
        std::function<void()> fn;
    };

    std::vector<std::unique_ptr<SimInstrument>> instruments_;
    SimInstrument* connected_ = nullptr;
    SimInstrument* connecting_ = nullptr;
    quint64 generation_ = 1;   // bumps at every connect and disconnect
    bool scanning_ = false;
    bool activeScan_ = false;
    QStringList options_;
    QHash<int, int> latencyMs_;
    int answerDelayMs_ = 0;
    int advertIntervalMs_ = 0;
    Faults faults_;

    // Command characteristic contents.
    QList<QByteArray> answer_;
    int answerNext_ = 0;
    bool answerRepeatLast_ = false;
    QString answerCommand_;
    qint64 answerReadyAt_ = 0;

    bool measureSubscribed_ = false;
    bool traceSubscribed_ = false;

    std::deque<Pending> queue_;
    QTimer timer_;                // due events, and every wake where no timerfd is
    int wakeFd_ = -1;             // Linux timerfd for waits of a latency
    QSocketNotifier* wakeNotifier_ = nullptr;
    QTimer advertTimer_;
    QTimer liveTimer_;
    QElapsedTimer clock_;

    int reads_ = 0, writes_ = 0, posts_ = 0, subscribes_ = 0, unsubscribes_ = 0, notifications_ = 0;
    QStringList commands_;
    QStringList opLog_;
};

} // namespace oxel::sim
