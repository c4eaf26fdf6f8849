/*
 * Stands in for a BLE radio. Each BleClient call updates the simulated link state at once and
 * queues the event it would cause as a closure with a monotonic due time. runDue delivers due
 * closures in call order; a Linux timerfd set to absolute nanosecond deadlines wakes it, or a
 * precise single-shot QTimer does. A generation counter is bumped on every connect and disconnect,
 * and it lets the queue drop events of a link that has ended. Fault rules decide per operation
 * whether its event is delivered, withheld or turned into a link loss. A command write stores the
 * instrument's answer lines, which later reads of the command characteristic hand out one by one.
 */
#include "sim/SimBleClient.h"

#include "app/TextCodec.h"

#include <QSet>
#include <QSocketNotifier>
#include <chrono>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace oxel::sim {

namespace {

constexpr qint64 kNsPerMs = 1000000;

// The clock the timerfd's absolute deadlines are set on.
qint64 monotonicNs()
{
#ifdef Q_OS_LINUX
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#else
    // Only differences between values of this function are used, so the epoch of steady_clock does
    // not matter.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

QString logText(const QByteArray& value)
{
    // CR and LF are escaped so each operation-log entry stays on one line.
    QString t = DecodeDeviceBytes(value);
    t.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return t;
}

// Pairs a characteristic's role with its UUID text for the discovery events.
struct CharacteristicInfo {
    Role role;
    const char* uuid;
};

} // namespace

SimBleClient::SimBleClient(QObject* parent)
    : BleClient(parent)
{
    // Single-shot, because armTimer re-arms it for the next front event after each run.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SimBleClient::runDue);
    connect(&advertTimer_, &QTimer::timeout, this, &SimBleClient::advertiseAll);
    // Each tick plays one live entry. When there is no subscription, no connection or no entry,
    // the tick sends nothing.
    connect(&liveTimer_, &QTimer::timeout, this, [this] { takeNextReading(); });
    clock_.start();
#ifdef Q_OS_LINUX
    // If timerfd_create fails, wakeFd_ stays -1 and armTimer uses timer_ for every wait.
    wakeFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (wakeFd_ >= 0) {
        wakeNotifier_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
        connect(wakeNotifier_, &QSocketNotifier::activated, this, &SimBleClient::onWakeFd);
    }
#endif
}

SimBleClient::~SimBleClient()
{
#ifdef Q_OS_LINUX
    // The notifier is deleted before the descriptor is closed, so it never watches a closed fd.
    delete wakeNotifier_;
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
#endif
}

// --- instruments -------------------------------------------------------------------

SimInstrument* SimBleClient::addInstrument(const InstrumentDefinition& def)
{
    // Instruments are owned through unique_ptr. The returned pointer stays valid while the client
    // lives, even when the vector reallocates.
    instruments_.push_back(std::make_unique<SimInstrument>(def));
    return instruments_.back().get();
}

void SimBleClient::addBuiltinInstruments()
{
    for (DeviceModel m : simulatedModels())
        addInstrument(builtinInstrument(m));
}

QList<SimInstrument*> SimBleClient::instruments() const
{
    QList<SimInstrument*> out;
    for (const auto& i : instruments_)
        out << i.get();
    return out;
}

SimInstrument* SimBleClient::instrument(const QString& address) const
{
    // The address is trimmed and compared without regard to case; with duplicates the first added
    // instrument wins, and no match gives nullptr.
    const QString a = address.trimmed();
    for (const auto& i : instruments_)
        if (i->address().compare(a, Qt::CaseInsensitive) == 0)
            return i.get();
    return nullptr;
}

SimInstrument* SimBleClient::connectedInstrument() const { return connected_; }

bool SimBleClient::isSubscribed(Role role) const
{
    // Only the measure and trace characteristics notify, so only they keep subscription state.
    if (role == Role::Measure)
        return measureSubscribed_;
    if (role == Role::Trace)
        return traceSubscribed_;
    return false;
}

// --- timing and the event queue -----------------------------------------------------

void SimBleClient::setLatency(Op op, int ms) { latencyMs_[int(op)] = qMax(0, ms); }

void SimBleClient::setAllLatencies(int ms)
{
    // Covers every Op value from Scan to Notify by their integer order.
    for (int op = int(Op::Scan); op <= int(Op::Notify); ++op)
        setLatency(Op(op), ms);
}

void SimBleClient::useRealisticLatencies()
{
    setLatency(Op::Scan, 100);
    setLatency(Op::Connect, 300);
    setLatency(Op::Disconnect, 50);
    setLatency(Op::Discover, 40);
    setLatency(Op::Read, 15);
    setLatency(Op::Write, 15);
    setLatency(Op::Post, 5);
    setLatency(Op::Subscribe, 20);
    setLatency(Op::Unsubscribe, 20);
    setLatency(Op::Notify, 5);
}

// An operation never given a latency has 0 ms.
int SimBleClient::latency(Op op) const { return latencyMs_.value(int(op), 0); }

void SimBleClient::schedule(Op op, std::function<void()> fn, bool linkBound, int extraDelayMs)
{
    // Example: a read at 15 ms queued before a notification at 5 ms raises the notification's due
    // time to the read's, so it cannot overtake.
    qint64 due = monotonicNs() + qint64(latency(op) + qMax(0, extraDelayMs)) * kNsPerMs;
    // Events leave in the order of the calls that caused them.
    if (!queue_.empty() && queue_.back().due > due)
        due = queue_.back().due;
    // A closure that is not link-bound is stored with generation 0, so it survives disconnects and
    // reconnects.
    queue_.push_back({due, linkBound ? generation_ : 0, std::move(fn)});
    armTimer();
}

void SimBleClient::armTimer()
{
    if (queue_.empty()) {
        timer_.stop();
        armWake(-1);
        return;
    }
    // schedule keeps due times non-decreasing, so the front always holds the nearest deadline.
    const qint64 waitNs = queue_.front().due - monotonicNs();
    // With 2.3 ms left, the timer starts for 3 ms; an overdue event gets 0 ms and runs on the next
    // event-loop pass.
    if (waitNs <= 0 || wakeFd_ < 0) {
        armWake(-1);
        // Rounded up: a wake before the deadline would only wait again.
        timer_.start(int(qMax<qint64>(0, (waitNs + kNsPerMs - 1) / kNsPerMs)));
        return;
    }
    // Only one wake source is armed at a time, so a stale QTimer cannot fire alongside the
    // timerfd.
    timer_.stop();
    armWake(queue_.front().due);
}

void SimBleClient::armWake(qint64 dueNs)
{
#ifdef Q_OS_LINUX
    if (wakeFd_ < 0)
        return;
    itimerspec wake{};  // all zero: disarmed
    if (dueNs >= 0) {
        wake.it_value.tv_sec = time_t(dueNs / 1000000000);
        wake.it_value.tv_nsec = long(dueNs % 1000000000);
        if (wake.it_value.tv_sec == 0 && wake.it_value.tv_nsec == 0)
            wake.it_value.tv_nsec = 1;  // zero would disarm it
    }
    // The absolute flag is used only when arming; a disarm passes the zeroed value.
    timerfd_settime(wakeFd_, dueNs >= 0 ? TFD_TIMER_ABSTIME : 0, &wake, nullptr);
#else
    Q_UNUSED(dueNs);
#endif
}

void SimBleClient::onWakeFd()
{
#ifdef Q_OS_LINUX
    // Reading the expiration count clears the fd's readiness; without it the notifier would keep
    // firing.
    quint64 expirations = 0;
    // Non-blocking: nothing to read when a re-arm came first.
    if (::read(wakeFd_, &expirations, sizeof expirations) != ssize_t(sizeof expirations))
        return;
#endif
    runDue();
}

void SimBleClient::runDue()
{
    // A slot may delete the client, so the loop stops touching members once the guard is null.
    QPointer<SimBleClient> self(this);
    // The clock is read again on each pass, so events that come due while a slot runs are
    // delivered in the same call.
    while (!queue_.empty() && queue_.front().due <= monotonicNs()) {
        Pending p = std::move(queue_.front());
        queue_.pop_front();
        // Events of a connection that has ended are dropped, as the radio would.
        if (p.generation != 0 && p.generation != generation_)
            continue;
        // A slot may run a local event loop that comes back here; the event is
        // already off the queue, so the order holds.
        p.fn();
        if (!self)
            return;
    }
    // Re-arms for whatever is left, or disarms both wake sources when the queue is empty.
    armTimer();
}

// --- faults ------------------------------------------------------------------------

SimBleClient::Fate SimBleClient::fateOf(Op op, Role role, const QString& command)
{
    // Every matching rule's seen count advances, even after an earlier rule has decided the fate.
    // Only the first rule that fires decides. nth 0 fires on every match, and nth 3 fires only on
    // the third. ReplaceAnswer rules are left to handleCommandWrite, and an empty rule command
    // matches any command.
    Fate fate = Fate::Deliver;
    for (FaultRule& r : faults_.rules) {
        if (r.action == FaultRule::Action::ReplaceAnswer || r.op != op)
            continue;
        if (r.role != Role::Any && r.role != role)
            continue;
        if (!r.command.isEmpty() && !command.startsWith(r.command))
            continue;
        ++r.seen;
        if (fate == Fate::Deliver && (r.nth == 0 || r.seen == r.nth))
            fate = r.action == FaultRule::Action::LinkLoss ? Fate::LinkLoss : Fate::Silence;
    }
    return fate;
}

void SimBleClient::loseLink(int delayMs)
{
    // Without a connection or a pending connect, a loss emits nothing.
    if (!connected_ && !connecting_)
        return;
    connected_ = nullptr;
    connecting_ = nullptr;
    // The bump drops every queued event of the ended link.
    ++generation_;
    measureSubscribed_ = false;
    traceSubscribed_ = false;
    liveTimer_.stop();
    // Not link-bound, so it survives the bump above. delayMs is the failed operation's latency, so
    // the loss arrives about when that operation's event would have.
    schedule(Op::Disconnect, [this] { emit disconnected(0, QStringLiteral("Offline")); }, false, delayMs);
}

void SimBleClient::dropLink() { loseLink(0); }

// --- identifiers --------------------------------------------------------------------

QString SimBleClient::serviceId(Role role, CommandHost host)
{
    // Command and trace follow the instrument's command host; the data roles are always S2, and
    // Any yields an empty string.
    switch (role) {
    case Role::Command:
    case Role::Trace:
        return host == CommandHost::ProbeService ? QStringLiteral("S3") : QStringLiteral("S1");
    case Role::Measure:
    case Role::StorageInfo:
    case Role::StorageData:
        return QStringLiteral("S2");
    case Role::Any:
        break;
    }
    return {};
}

QString SimBleClient::characteristicId(Role role, CommandHost host)
{
    // For example, measure gives "S2/C3", and trace on the probe host gives "S3/C2".
    const QString s = serviceId(role, host);
    switch (role) {
    case Role::Command: return s + QStringLiteral("/C1");
    case Role::Trace: return s + QStringLiteral("/C2");
    case Role::StorageInfo: return s + QStringLiteral("/C1");
    case Role::StorageData: return s + QStringLiteral("/C2");
    case Role::Measure: return s + QStringLiteral("/C3");
    case Role::Any: break;
    }
    return {};
}

bool SimBleClient::requireConnected(const char* what)
{
    if (connected_)
        return true;
    const QString text = QStringLiteral("%1: not connected").arg(QLatin1String(what));
    // The error is scheduled, not emitted inside the call, and it is not link-bound, so a later
    // connect cannot drop it.
    schedule(Op::Read, [this, text] { emit error(ErrorNotConnected, text); }, false);
    return false;
}

Role SimBleClient::resolve(const QString& sid, const QString& cid, const char* what)
{
    if (!requireConnected(what))
        return Role::Any;
    const InstrumentDefinition& d = connected_->definition();
    QList<Role> roles{Role::Command, Role::Trace, Role::Measure};
    // Storage characteristics resolve only on instruments that have them; elsewhere "S2/C1" is an
    // unknown identifier.
    if (d.storageCharacteristics)
        roles << Role::StorageInfo << Role::StorageData;
    for (Role r : roles)
        if (sid == serviceId(r, d.commandHost) && cid == characteristicId(r, d.commandHost))
            return r;
    const QString text = QStringLiteral("%1: unknown service or characteristic \"%2\" \"%3\"")
                             .arg(QLatin1String(what), sid, cid);
    schedule(Op::Read, [this, text] { emit error(ErrorUnknownIdentifier, text); }, false);
    return Role::Any;
}

// --- scanning and connecting -----------------------------------------------------------

void SimBleClient::configure(const QString& option) { options_ << option; }

// Only recorded, for activeScan(); scanning behaves the same either way.
void SimBleClient::setActiveScan(bool active) { activeScan_ = active; }

void SimBleClient::startScan(const QString& filter)
{
    // Every reachable instrument is advertised, whatever the filter.
    Q_UNUSED(filter);
    opLog_ << QStringLiteral("startScan");
    if (faults_.noAdapter) {
        schedule(Op::Scan, [this] { emit error(ErrorNoAdapter, QStringLiteral("No Bluetooth adapter found")); },
                 false);
        return;
    }
    scanning_ = true;
    // The check covers a stopScan made before this event is delivered.
    schedule(Op::Scan, [this] {
        if (scanning_)
            emit scanStarted();
    }, false);
    // The first advertisements are queued after scanStarted, and the FIFO order guarantees they
    // follow it.
    schedule(Op::Scan, [this] { advertiseAll(); }, false);
    if (advertIntervalMs_ > 0)
        advertTimer_.start(advertIntervalMs_);
}

void SimBleClient::advertiseAll()
{
    if (!scanning_)
        return;
    for (const auto& i : instruments_) {
        // A connected instrument stops advertising; one switched off never does.
        if (!i->reachable || i.get() == connected_)
            continue;
        emit advertisement(i->address(), i->definition().name, i->definition().rssi);
        // A slot may stop the scan during the emit, so the loop checks again before the next
        // instrument.
        if (!scanning_)
            return;
    }
}

void SimBleClient::stopScan()
{
    opLog_ << QStringLiteral("stopScan");
    // The repeat timer stops even when no scan is running; scanStopped is emitted only for a
    // running scan.
    advertTimer_.stop();
    if (!scanning_)
        return;
    scanning_ = false;
    schedule(Op::Scan, [this] { emit scanStopped(); }, false);
}

void SimBleClient::connectTo(const QString& address)
{
    opLog_ << QStringLiteral("connect ") + address;
    if (faults_.noAdapter) {
        schedule(Op::Connect, [this] { emit error(ErrorNoAdapter, QStringLiteral("No Bluetooth adapter found")); },
                 false);
        return;
    }
    if (connected_ || connecting_) {
        schedule(Op::Connect, [this] { emit error(ErrorBusy, QStringLiteral("Already connected")); }, false);
        return;
    }
    SimInstrument* target = instrument(address);
    // Fault rules are consulted only for a reachable, known target, so their seen counts count
    // real attempts.
    const Fate fate = (target && target->reachable) ? fateOf(Op::Connect, Role::Any, {}) : Fate::Deliver;
    if (fate == Fate::Silence)
        return;  // the attempt never completes
    if (!target || !target->reachable || fate == Fate::LinkLoss) {
        // Failure is reported as connected with status 1 and is not link-bound.
        schedule(Op::Connect, [this] { emit connected(1, QStringLiteral("Device unreachable")); }, false);
        return;
    }
    connecting_ = target;
    // A disconnect before delivery bumps the generation again and drops the completion below; the
    // connecting_ check also guards it.
    ++generation_;
    schedule(Op::Connect, [this, target] {
        if (connecting_ != target)
            return;
        connecting_ = nullptr;
        connected_ = target;
        // Answer state is reset so nothing from an earlier connection can be read.
        answer_.clear();
        answerNext_ = 0;
        answerCommand_.clear();
        emit connected(0, QStringLiteral("OK"));
    });
}

void SimBleClient::disconnectFromDevice()
{
    opLog_ << QStringLiteral("disconnect");
    // With no link and no pending connect, nothing is emitted.
    if (!connected_ && !connecting_)
        return;
    connected_ = nullptr;
    connecting_ = nullptr;
    // Drops queued events of this link, including a pending connect completion.
    ++generation_;
    measureSubscribed_ = false;
    traceSubscribed_ = false;
    liveTimer_.stop();
    schedule(Op::Disconnect, [this] { emit disconnected(0, QStringLiteral("Disconnected")); }, false);
}

// --- discovery ---------------------------------------------------------------------------

void SimBleClient::discover(const QString& serviceFilter)
{
    opLog_ << QStringLiteral("discover ") + serviceFilter;
    if (!requireConnected("discover"))
        return;
    const Fate fate = fateOf(Op::Discover, Role::Any, {});
    if (fate == Fate::LinkLoss) {
        loseLink(latency(Op::Discover));
        return;
    }
    if (fate == Fate::Silence)
        return;

    // Filter parts are trimmed and upper-cased to match the upper-case UUIDs; an empty filter
    // keeps every service.
    QSet<QString> wanted;
    for (const QString& part : serviceFilter.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            wanted.insert(part.trimmed().toUpper());

    const InstrumentDefinition& d = connected_->definition();
    const CommandHost host = d.commandHost;
    struct Service {
        QString uuid;
        Role first;
        QList<CharacteristicInfo> chars;
    };
    QList<Service> services;
    // The service UUID depends on where the instrument hosts its command characteristic; the
    // identifier ids follow the same choice.
    services << Service{QString::fromLatin1(host == CommandHost::ProbeService ? uuid::ProbeService
                                                                               : uuid::CommandService),
                        Role::Command,
                        {{Role::Command, uuid::CommandCharacteristic}, {Role::Trace, uuid::TraceCharacteristic}}};
    // Storage characteristics come before measure, so they are listed first when present.
    Service data{QString::fromLatin1(uuid::DataService), Role::Measure, {}};
    if (d.storageCharacteristics)
        data.chars << CharacteristicInfo{Role::StorageInfo, uuid::StorageInfoCharacteristic}
                   << CharacteristicInfo{Role::StorageData, uuid::StorageDataCharacteristic};
    data.chars << CharacteristicInfo{Role::Measure, uuid::MeasureCharacteristic};
    services << data;

    for (const Service& s : services) {
        if (!wanted.isEmpty() && !wanted.contains(s.uuid))
            continue;
        const QString sid = serviceId(s.first, host);
        // Kind 0 marks a service event and kind 1 a characteristic event. Each service's event
        // precedes its characteristics'.
        schedule(Op::Discover, [this, sid, u = s.uuid] { emit discovered(0, sid, QString(), u); });
        for (const CharacteristicInfo& c : s.chars) {
            const QString cid = characteristicId(c.role, host);
            const QString u = QString::fromLatin1(c.uuid);
            schedule(Op::Discover, [this, sid, cid, u] { emit discovered(1, sid, cid, u); });
        }
    }
}

// --- reads and writes -----------------------------------------------------------------------

void SimBleClient::read(const QString& sid, const QString& cid)
{
    opLog_ << QStringLiteral("read ") + cid;
    const Role role = resolve(sid, cid, "read");
    if (role == Role::Any)
        return;
    // The read is counted once its identifiers resolve, before faults, so a withheld read still
    // counts.
    ++reads_;
    // Fault rules for command reads match against the last command written, not anything in the
    // read.
    const QString command = role == Role::Command ? answerCommand_ : QString();
    const Fate fate = fateOf(Op::Read, role, command);
    if (fate == Fate::LinkLoss) {
        loseLink(latency(Op::Read));
        return;
    }
    if (fate == Fate::Silence)
        return;

    QByteArray v;
    switch (role) {
    case Role::Command:
        if (clock_.elapsed() < answerReadyAt_ || answer_.isEmpty())
            break;  // nothing to say yet: empty value
        // One answer line per read. With {A,B} and no repeat, reads give A, B, then empty values.
        // A single-line answer {A} gives A on every read.
        if (answerNext_ < answer_.size())
            v = answer_.at(answerNext_++);
        else if (answerRepeatLast_)
            v = answer_.last();
        break;
    case Role::StorageInfo:
        v = connected_->storageDirectory();
        break;
    case Role::StorageData:
        v = connected_->nextStorageChunk();
        break;
    default:
        break;  // measure and trace: nothing readable
    }
    schedule(Op::Read, [this, sid, cid, v] { emit value(sid, cid, v); });
}

void SimBleClient::handleCommandWrite(const QByteArray& value, Op op, const QString& cid)
{
    const QString text = DecodeDeviceBytes(value);
    // Recorded before the fault check, so a command that loses the link still appears in
    // commandsWritten.
    commands_ << text;
    const QString trimmed = text.trimmed();
    const Fate fate = fateOf(op, Role::Command, trimmed);
    if (fate == Fate::LinkLoss) {
        // On a link loss the instrument never sees the command.
        loseLink(latency(op));
        return;
    }
    // Under Silence the command still runs and its answer becomes readable; only the
    // acknowledgement is withheld.
    QList<QByteArray> answer = connected_->handleCommand(value, faults_.answers);
    for (FaultRule& r : faults_.rules) {
        if (r.action != FaultRule::Action::ReplaceAnswer || !trimmed.startsWith(r.command))
            continue;
        ++r.seen;
        // Every firing ReplaceAnswer rule overwrites the answer, so the last one in the list wins.
        if (r.nth == 0 || r.seen == r.nth)
            answer = {r.text};
    }
    answer_ = answer;
    answerNext_ = 0;
    answerCommand_ = trimmed;
    const bool endless = faults_.answers.endlessListing && trimmed.startsWith(QLatin1String("$ls"));
    // One-line answers and endless listings repeat their last line once the list is used up.
    answerRepeatLast_ = answer_.size() == 1 || endless;
    answerReadyAt_ = clock_.elapsed() + answerDelayMs_;
    // A post never gets a writeResponse, even when delivered.
    if (op == Op::Write && fate == Fate::Deliver)
        schedule(Op::Write, [this, cid] { emit writeResponse(cid); });
}

void SimBleClient::write(const QString& sid, const QString& cid, const QByteArray& value)
{
    writeValue(sid, cid, value, Op::Write);
}

void SimBleClient::post(const QString& sid, const QString& cid, const QByteArray& value)
{
    writeValue(sid, cid, value, Op::Post);
}

void SimBleClient::writeValue(const QString& sid, const QString& cid, const QByteArray& value, Op op)
{
    // A post is a write without the acknowledgement.
    const char* what = op == Op::Write ? "write" : "post";
    opLog_ << QLatin1String(what) + QLatin1Char(' ') + cid + QLatin1Char(' ') + logText(value);
    const Role role = resolve(sid, cid, what);
    if (role == Role::Any)
        return;
    // Counted only after the identifiers resolve.
    ++(op == Op::Write ? writes_ : posts_);
    if (role == Role::Command) {
        handleCommandWrite(value, op, cid);
        return;
    }
    if (role == Role::StorageInfo) {
        const Fate fate = fateOf(op, role, DecodeDeviceBytes(value).trimmed());
        if (fate == Fate::LinkLoss) {
            loseLink(latency(op));
            return;
        }
        // The storage selection takes effect even when the fate is Silence.
        connected_->selectStorage(value);
        if (op == Op::Write && fate == Fate::Deliver)
            schedule(op, [this, cid] { emit writeResponse(cid); });
        return;
    }
    // Other characteristics refuse writes without consulting fault rules.
    schedule(op, [this, cid, what] {
        emit error(ErrorNotPermitted,
                   QStringLiteral("%1: characteristic %2 is not writable").arg(QLatin1String(what), cid));
    });
}

void SimBleClient::subscribe(const QString& sid, const QString& cid) { setSubscription(sid, cid, true); }

void SimBleClient::unsubscribe(const QString& sid, const QString& cid) { setSubscription(sid, cid, false); }

void SimBleClient::setSubscription(const QString& sid, const QString& cid, bool on)
{
    const char* what = on ? "subscribe" : "unsubscribe";
    const Op op = on ? Op::Subscribe : Op::Unsubscribe;
    opLog_ << QLatin1String(what) + QLatin1Char(' ') + cid;
    const Role role = resolve(sid, cid, what);
    if (role == Role::Any)
        return;
    ++(on ? subscribes_ : unsubscribes_);
    // Characteristics that do not notify are refused before fault rules are consulted.
    if (role != Role::Measure && role != Role::Trace) {
        schedule(op, [this, cid, what] {
            emit error(ErrorNotPermitted,
                       QStringLiteral("%1: characteristic %2 does not notify").arg(QLatin1String(what), cid));
        });
        return;
    }
    const Fate fate = fateOf(op, role, {});
    if (fate == Fate::LinkLoss) {
        loseLink(latency(op));
        return;
    }
    (role == Role::Measure ? measureSubscribed_ : traceSubscribed_) = on;
    if (fate == Fate::Deliver)
        schedule(op, [this, sid, cid, on] {
            if (on)
                emit subscribed(sid, cid);
            else
                emit unsubscribed(sid, cid);
        });
}

// --- live readings ----------------------------------------------------------------------------

void SimBleClient::notify(const QByteArray& text)
{
    // Fault rules see notifications under the measure role.
    const Fate fate = fateOf(Op::Notify, Role::Measure, {});
    if (fate == Fate::LinkLoss) {
        loseLink(latency(Op::Notify));
        return;
    }
    if (fate == Fate::Silence)
        return;
    // Counted when queued; an unsubscribe before delivery suppresses the emit without undoing the
    // count.
    ++notifications_;
    const CommandHost host = connected_->definition().commandHost;
    const QString sid = serviceId(Role::Measure, host);
    const QString cid = characteristicId(Role::Measure, host);
    schedule(Op::Notify, [this, sid, cid, text] {
        // Checked at delivery, not at queue time.
        if (measureSubscribed_)
            emit value(sid, cid, text);
    });
}

bool SimBleClient::takeReading(const SimReading& r)
{
    if (!connected_ || !measureSubscribed_)
        return false;
    notify(connected_->liveText(r));
    return true;
}

bool SimBleClient::takeDualReading(const SimReading& front, const SimReading& rear)
{
    if (!connected_ || !measureSubscribed_)
        return false;
    notify(connected_->dualLiveText(front, rear));
    return true;
}

bool SimBleClient::takeRawReading(const QByteArray& text)
{
    if (!connected_ || !measureSubscribed_)
        return false;
    notify(text);
    return true;
}

bool SimBleClient::takeNextReading()
{
    if (!connected_ || !measureSubscribed_)
        return false;
    const LiveEntry* e = connected_->nextLiveEntry();
    // A null entry from the instrument sends nothing and returns false.
    if (!e)
        return false;
    notify(connected_->liveText(*e));
    return true;
}

// An interval below 1 ms runs at 1 ms. The timer keeps running without a subscription or a
// connection, and each tick then sends nothing.
void SimBleClient::startLivePlayback(int intervalMs) { liveTimer_.start(qMax(1, intervalMs)); }

void SimBleClient::stopLivePlayback() { liveTimer_.stop(); }

void SimBleClient::resetCounters()
{
    // Fault rules' seen counts and the queued events are not reset.
    reads_ = writes_ = posts_ = subscribes_ = unsubscribes_ = notifications_ = 0;
    commands_.clear();
    opLog_.clear();
}

} // namespace oxel::sim
