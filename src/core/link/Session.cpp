/*
 * Drives procedures against an instrument over a Link: identification, listing and reading its
 * memories in a file scheme or a storage scheme, battery, clock and live readings. Public entry
 * points pass their step to run(), which emits one procedureStarted/procedureFinished pair for the
 * outermost call and refuses with Busy while another procedure holds the session. Most steps hold
 * a BusyScope. Live readings that arrive meanwhile wait in m_heldLive and are replayed after the
 * step. Many steps unsubscribe live readings before talking and resubscribe afterwards. Failures
 * pass through fail() or cancelled(), and decoded rows reach MeasurementStore and the window
 * through signals.
 */
#include "link/Session.h"

#include "app/AppInfo.h"
#include "app/DateText.h"
#include "app/EventLog.h"
#include "app/Texts.h"
#include "config/Settings.h"
#include "files/LiveJournal.h"
#include "link/LinkText.h"
#include "model/Format.h"
#include "model/MeasurementStore.h"
#include "model/Units.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

namespace oxel {

namespace {
// Line end used to prefix storage-scheme messages and to terminate the clock-set command.
const QString kCrLf = QStringLiteral("\r\n");
const QChar kMicro(0x00B5);

// Replaces every "ym" in the unit with the micro sign followed by "m", so "ym" becomes "µm"; other
// text is returned unchanged.
QString MicroMetre(QString unit)
{
    unit.replace(QLatin1String("ym"), QString(kMicro) + QLatin1Char('m'));
    return unit;
}
} // namespace

// Gives each SessionResult a lowercase word; the empty string is reached only for a value outside
// the listed enumerators.
QString SessionResultName(SessionResult r)
{
    switch (r) {
    case SessionResult::Ok: return QStringLiteral("ok");
    case SessionResult::NotConnected: return QStringLiteral("not connected");
    case SessionResult::Timeout: return QStringLiteral("timeout");
    case SessionResult::LinkLost: return QStringLiteral("link lost");
    case SessionResult::Busy: return QStringLiteral("busy");
    case SessionResult::Empty: return QStringLiteral("empty");
    case SessionResult::NoMemory: return QStringLiteral("no memory");
    case SessionResult::Malformed: return QStringLiteral("malformed answer");
    case SessionResult::Cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

// Marks the session busy for one procedure; live readings that arrive
// meanwhile are held and entered when it ends.
class Session::BusyScope {
public:
    // Sets m_busy unconditionally, so each caller tests m_busy before constructing a scope.
    explicit BusyScope(Session& s) : m_s(s) { m_s.m_busy = true; }
    ~BusyScope()
    {
        // Busy is cleared before the release is scheduled. The zero-delay timer makes held
        // readings enter from the event loop after the procedure has unwound, not inside its stack
        // frame.
        m_s.m_busy = false;
        if (!m_s.m_heldLive.isEmpty())
            QTimer::singleShot(0, &m_s, [s = &m_s] { s->releaseHeldReadings(); });
    }

private:
    Session& m_s;
};

// Marks a stretch of a procedure cancellable; nested scopes leave the outer
// one in charge.
class Session::CancelScope {
public:
    // Remembers whether the link was already cancellable; only the scope that switched cancelling
    // on switches it off again, so an inner scope ending never disarms the outer procedure.
    explicit CancelScope(Link& link) : m_link(link), m_outer(link.cancellable())
    {
        if (!m_outer)
            m_link.setCancellable(true);
    }
    ~CancelScope()
    {
        if (!m_outer)
            m_link.setCancellable(false);
    }

private:
    Link& m_link;
    bool m_outer;
};

// The returned flag is the link's own answer to the cancel request.
bool Session::cancel() { return m_link.requestCancel(); }

// Unlike fail(), emits no messageRequested; only the log line marks the cancellation.
SessionResult Session::cancelled(const QString& procedure)
{
    // Called off on purpose: logged, no message box.
    log(procedure + QStringLiteral(" abgebrochen"));
    return SessionResult::Cancelled;
}

// A depth above zero means run was reached from inside another procedure's steps (readMemory
// calling Read_Datei, refresh reaching SpeicherInfoDatei), so the steps run directly and the
// window sees a single start/finish pair. The busy test is therefore made only for the outermost
// call.
SessionResult Session::run(SessionProcedure procedure, const std::function<SessionResult()>& steps)
{
    if (m_procedureDepth > 0)
        return steps();
    // Another procedure runs: this one does not begin (and must not end
    // what the running one shows).
    if (m_busy)
        return SessionResult::Busy;
    ++m_procedureDepth;
    Q_EMIT procedureStarted(procedure);
    // Steps run synchronously here, so the lambdas below may capture arguments such as entry by
    // reference.
    const SessionResult r = steps();
    --m_procedureDepth;
    Q_EMIT procedureFinished(procedure, r);
    return r;
}

// Each public entry point pairs a SessionProcedure tag with one private step; the tag is what
// procedureStarted and procedureFinished report.
SessionResult Session::Initialisierung()
{
    return run(SessionProcedure::Identification, [this] { return initialise(); });
}

SessionResult Session::SpeicherInfoDatei()
{
    return run(SessionProcedure::MemoryList, [this] { return listFiles(); });
}

SessionResult Session::SpeicherInfoLesen(bool fillList)
{
    // fillList is passed through to listStorage, which refreshes m_entries only when it is true.
    return run(SessionProcedure::MemoryList, [this, fillList] { return listStorage(fillList); });
}

SessionResult Session::cmdRefresh()
{
    return run(SessionProcedure::MemoryList, [this] { return refresh(); });
}

SessionResult Session::cmdLesen(const QString& entry)
{
    return run(SessionProcedure::MemoryRead, [this, &entry] { return readMemory(entry); });
}

SessionResult Session::Read_Datei(const QString& entry)
{
    return run(SessionProcedure::MemoryRead, [this, &entry] { return readFile(entry); });
}

SessionResult Session::readStorageMemory(const QString& entry)
{
    return run(SessionProcedure::MemoryRead, [this, &entry] { return readStorage(entry); });
}

SessionResult Session::ReadBattery()
{
    return run(SessionProcedure::Battery, [this] { return readBattery(); });
}

// text may be null; readTime then only checks that the clock answered.
SessionResult Session::ReadTime(QString* text)
{
    return run(SessionProcedure::Clock, [this, text] { return readTime(text); });
}

SessionResult Session::WriteTime(QString* sent)
{
    return run(SessionProcedure::Clock, [this, sent] { return writeTime(sent); });
}

// Snapshot of the current list state, stamped with the given result, for memoryListChanged.
MemoryList Session::memoryList(SessionResult result) const
{
    MemoryList l;
    l.result = result;
    l.entries = m_entries;
    l.boxText = m_boxText;
    l.complete = m_listComplete;
    return l;
}

Session::Session(SessionParts parts, const ProductData& products, QObject* parent)
    : QObject(parent),
      m_link(parts.link),
      m_id(parts.identity),
      m_store(parts.store),
      m_texts(parts.texts),
      m_log(parts.log),
      m_settings(parts.settings),
      m_products(products)
{
    // Registration lets these types travel through queued signal connections.
    qRegisterMetaType<oxel::SessionView>();
    qRegisterMetaType<oxel::RowsAdded>();
    qRegisterMetaType<oxel::MemoryList>();
    qRegisterMetaType<oxel::ReadProgress>();
    qRegisterMetaType<oxel::ChosenMemory>();
    // Readings that arrive during a procedure are held rather than decoded, because a procedure
    // may be using the link state and the table indices that handleLiveReading changes.
    connect(&m_link, &Link::liveReading, this, [this](const QString& v) {
        if (m_busy)
            m_heldLive.append(v);
        else
            handleLiveReading(v);
    });
}

void Session::log(const QString& line) const { m_log.WriteLog(line); }
QString Session::message(int n) const { return m_texts.message(n); }
double Session::batteryValue() const { return m_link.state().BatteryValue; }

// Stays held if another procedure began before the timer fired; its own BusyScope schedules the
// next release.
void Session::releaseHeldReadings()
{
    if (m_busy)
        return;
    // The list is copied and cleared first, so readings appended while these are being handled are
    // not lost or replayed twice.
    const QStringList held = m_heldLive;
    m_heldLive.clear();
    for (const QString& v : held)
        handleLiveReading(v);
}

// Only LinkLost yields LinkLost; every other non-cancelled outcome, Done included, is reported as
// Timeout. Example: fail("ReadBattery", Timeout) logs "(keine Antwort)", emits message 29 and
// returns Timeout.
SessionResult Session::fail(const QString& procedure, WaitOutcome o)
{
    if (o == WaitOutcome::Cancelled)
        return cancelled(procedure);
    log(QStringLiteral("Gerät nicht verfügbar: ") + procedure +
        (o == WaitOutcome::LinkLost ? QStringLiteral(" (Verbindung verloren)") : QStringLiteral(" (keine Antwort)")));
    // A lost link names its cause (out of range or switched off); silence
    // on a standing link is "not available".
    const int msg = o == WaitOutcome::LinkLost ? 72 : 29;
    Q_EMIT messageRequested(msg, message(msg));
    return o == WaitOutcome::LinkLost ? SessionResult::LinkLost : SessionResult::Timeout;
}

WaitOutcome Session::command(const QString& text, const std::function<bool()>& done, int timeoutMs)
{
    // A negative timeoutMs selects the link's commandWaitMs.
    return m_link.sendCommand(text, done, timeoutMs < 0 ? m_link.limits().commandWaitMs : timeoutMs);
}

WaitOutcome Session::pauseLive()
{
    // Returns Done without sending anything when no live subscription stands.
    LinkState& st = m_link.state();
    if (!st.MeasureSubscribed)
        return WaitOutcome::Done;
    if (!m_link.isConnected())
        return WaitOutcome::LinkLost;
    st.WaitCode = Wait::Outstanding;
    m_link.UnsubMeasure();
    // Waits for the unsubscription or a failed subscribe. A missing confirmation is only logged:
    // the result depends on the connection alone, so callers carry on. UnsubscribeLive checks
    // MeasureSubscribed afterwards.
    const WaitOutcome o = m_link.waitFor([&] { return !st.MeasureSubscribed || m_link.subscribeFailed(); },
                                         m_link.limits().subscribeWaitMs);
    if (o == WaitOutcome::Timeout || m_link.subscribeFailed())
        log(QStringLiteral("UnsubMeasure ohne Antwort"));
    return m_link.isConnected() ? WaitOutcome::Done : WaitOutcome::LinkLost;
}

WaitOutcome Session::resumeLive()
{
    LinkState& st = m_link.state();
    if (!m_link.isConnected())
        return WaitOutcome::LinkLost;
    if (st.MeasureSubscribed)
        return WaitOutcome::Done;
    // The timer starts before SubMeasure, so the settle pause below counts the time already spent
    // waiting.
    QElapsedTimer t;
    t.start();
    st.WaitCode = Wait::Outstanding;
    m_link.SubMeasure();
    WaitOutcome o = m_link.waitFor([&] { return st.MeasureSubscribed || m_link.subscribeFailed(); },
                                   m_link.limits().subscribeWaitMs);
    if (o == WaitOutcome::Done && !m_link.subscribeFailed()) {
        // Only the remainder of subscribeSettleMs is paused; with 500 ms settle and 120 ms spent
        // waiting, rest is 380.
        const int rest = m_link.limits().subscribeSettleMs - int(t.elapsed());
        m_link.pause(rest);
    } else if (o != WaitOutcome::LinkLost) {
        log(QStringLiteral("SubMeasure ohne Antwort"));
        o = WaitOutcome::Timeout;
    }
    return m_link.isConnected() ? o : WaitOutcome::LinkLost;
}

SessionResult Session::SubscribeLive()
{
    if (!m_link.isConnected())
        return SessionResult::NotConnected;
    // resumeLive returns Done at once when already subscribed, so a second call is harmless.
    const WaitOutcome o = resumeLive();
    if (o == WaitOutcome::Done)
        return SessionResult::Ok;
    return o == WaitOutcome::LinkLost ? SessionResult::LinkLost : SessionResult::Timeout;
}

SessionResult Session::UnsubscribeLive()
{
    if (!m_link.isConnected())
        return SessionResult::NotConnected;
    const WaitOutcome o = pauseLive();
    if (o == WaitOutcome::LinkLost)
        return SessionResult::LinkLost;
    // pauseLive reports Done even without confirmation, so the subscription flag decides between
    // Ok and Timeout.
    return m_link.state().MeasureSubscribed ? SessionResult::Timeout : SessionResult::Ok;
}

// ---------------------------------------------------------------- initialisation

SessionResult Session::initialise()
{
    // Sends identity, memory chip, optional probe and layout queries, then the battery query, in
    // that order. An unanswered command does not stop the sequence: answerMissing collects it, and
    // the Timeout comes only after identified and batteryRead have been emitted. A lost link ends
    // the procedure at once.
    if (m_busy)
        return SessionResult::Busy;
    if (!m_link.isConnected())
        return SessionResult::NotConnected;
    BusyScope busy(*this);
    LinkState& st = m_link.state();
    bool answerMissing = false;
    // A disconnect counts as lost even when the wait itself ended some other way.
    auto lost = [&](WaitOutcome o) { return o == WaitOutcome::LinkLost || !m_link.isConnected(); };

    // Cleared so that a branding code of the previous instrument does not survive when
    // identification supplies none.
    m_view.brandingCode.clear();

    // Identity.
    WaitOutcome o = command(QStringLiteral("$oxel00!"), [&] { return st.WaitCode == Wait::Done; });
    if (lost(o))
        return fail(QStringLiteral("Initialisierung $oxel00!"), WaitOutcome::LinkLost);
    if (o != WaitOutcome::Done) {
        log(QStringLiteral("Keine Antwort auf $oxel00!"));
        answerMissing = true;
    }
    // Memory chip: sent without waiting; the channel serialises the next command.
    st.WaitCode = Wait::Outstanding;
    st.PendingCommand = QStringLiteral("$gfi!");
    m_link.WriteOxel();

    // Identification by the advertised name.
    const QString name = st.DeviceName;
    m_id.deviceName = name;
    const IdentificationResult idr = IdentifyDevice(name, m_products);
    if (idr.matched) {
        m_id.model = idr.model;
        m_id.family = idr.family;
        m_view.frmPicShown = idr.frmPicShown;
        if (idr.frameColour)
            m_view.frameColour = idr.frameColour;
        if (idr.brandingCode)
            m_view.brandingCode = *idr.brandingCode;
    }
    m_view.matched = idr.matched;
    m_view.model = m_id.model;
    m_view.family = m_id.family;
    m_view.lblNameCaption = name;
    // Overwrites only the ProductView part of m_view, after the matched fields above are in place,
    // because ChooseProductView reads frmPicShown and brandingCode.
    static_cast<ProductView&>(m_view) = ChooseProductView(m_id.model, m_view.frmPicShown, m_view.brandingCode,
                                                          m_id.deviceSerialNumber, m_products);

    // Connection header.
    log(QStringLiteral("Logdatei ") + DateTimeText(now(), m_texts.dateLocale()));
    log(QStringLiteral("App.Path = ") + ProgramFolder());
    log(QStringLiteral("AppDataPath = ") + AppDataPath());
    log(QStringLiteral("MessDataPath = ") + MessDataPath());
    log(QStringLiteral("Geraet: ") + modelName(m_id.model) + QStringLiteral("Geraetename: ") + name);

    // Profile, probe and data layout.
    const QString profile = ProfileForModel(m_id.model);
    // An empty profile keeps whatever profile m_id already had.
    if (!profile.isEmpty())
        m_id.profile = profile;
    m_view.profile = m_id.profile;
    // Reset on every connection; only an answered $sdp?1! sets it again.
    m_id.unitsConvertedByDevice = false;
    if (m_id.memoryScheme() == MemoryScheme::File) {
        o = command(QStringLiteral("$gpi!"), [&] { return st.WaitCode == Wait::Done; });
        if (lost(o))
            return fail(QStringLiteral("Initialisierung $gpi!"), WaitOutcome::LinkLost);
        if (o != WaitOutcome::Done) {
            log(QStringLiteral("Keine Antwort auf $gpi!"));
            answerMissing = true;
        }
        const QString fw = m_id.deviceFirmwareVersion.trimmed();
        // The firmware text must be numeric and round to at least 832: "831.6" qualifies, "831.4"
        // and a text with letters do not.
        if (IsNumericText(fw) && RoundToInt32(ValueOfText(fw)) >= 832) {
            o = command(QStringLiteral("$sdp?1!"), [&] { return st.WaitCode == Wait::Done; });
            if (lost(o))
                return fail(QStringLiteral("Initialisierung $sdp?1!"), WaitOutcome::LinkLost);
            if (o == WaitOutcome::Done) {
                m_id.unitsConvertedByDevice = true;
            } else {
                log(QStringLiteral("Keine Antwort auf $sdp?1!"));
                answerMissing = true;
            }
        }
    }
    m_view.unitsConvertedByDevice = m_id.unitsConvertedByDevice;
    m_view.rule8020Available = m_id.rule8020Available();
    m_view.clockMenuShown = m_id.hasClock();

    // Tables and counters start afresh.
    m_view.connectionDate = now().toString(QStringLiteral("dd.MM.yyyy"));
    // Both tables restart at row 1 for the new instrument.
    m_store.RowCounter = 1;
    m_store.OnlineCounter = 1;
    m_store.ClearAll();

    // Settings of this instrument.
    if (m_settings) {
        if (auto err = m_settings->Voreinstellungen(QStringLiteral("SL")))
            Q_EMIT messageRequested(-1, *err);
        if (auto err = m_settings->Voreinstellungen(QStringLiteral("TL")))
            Q_EMIT messageRequested(-1, *err);
    }
    // Emitted before the battery query so the window shows the instrument even when that query
    // goes unanswered.
    Q_EMIT identified(m_view);

    // Battery.
    o = command(QStringLiteral("$gcv!"), [&] { return st.WaitCode == Wait::Done; });
    if (lost(o))
        return fail(QStringLiteral("Initialisierung $gcv!"), WaitOutcome::LinkLost);
    if (o != WaitOutcome::Done) {
        log(QStringLiteral("Keine Antwort auf $gcv!"));
        answerMissing = true;
    }
    // Emitted even when $gcv! went unanswered, carrying whatever BatteryValue the link state
    // holds.
    Q_EMIT batteryRead(st.BatteryValue);
    if (answerMissing)
        return fail(QStringLiteral("Initialisierung"), WaitOutcome::Timeout);
    return SessionResult::Ok;
}

SessionResult Session::afterConnect()
{
    // NoMemory from listMemories is not an error here: an instrument without a memory scheme
    // connects fine.
    if (m_busy)
        return SessionResult::Busy;
    if (!m_link.isConnected())
        return SessionResult::NotConnected;
    SessionResult r = listMemories();
    if (r == SessionResult::NoMemory)
        r = SessionResult::Ok;
    // Instruments without a memory scheme get their live readings too.
    if (m_link.isConnected() && !m_link.state().MeasureSubscribed && !m_busy) {
        BusyScope busy(*this);
        resumeLive();
    }
    return r;
}

SessionResult Session::listMemories()
{
    // Calls the public entry points, so at top level they run as their own MemoryList procedure;
    // from refresh they run nested.
    const MemoryScheme scheme = m_id.memoryScheme();
    if (scheme == MemoryScheme::File)
        return SpeicherInfoDatei();
    if (scheme == MemoryScheme::Storage)
        return SpeicherInfoLesen(true);
    return SessionResult::NoMemory;
}

// ---------------------------------------------------------------- memory list

SessionResult Session::listFiles()
{
    // Pauses live readings, announces an empty list so stale entries vanish, waits for the link to
    // be idle, then sends $ls! with the listing limits. The result is parsed by
    // MemoryNamesOfListing, and live readings are resumed unless the link is lost.
    if (m_busy)
        return SessionResult::Busy;
    BusyScope busy(*this);
    CancelScope mayCancel(m_link);
    LinkState& st = m_link.state();
    const QString proc = QStringLiteral("SpeicherInfoDatei");
    if (pauseLive() == WaitOutcome::LinkLost)
        return fail(proc, WaitOutcome::LinkLost);
    m_entries.clear();
    m_boxText.clear();
    m_listComplete = true;
    Q_EMIT memoryListChanged(memoryList());
    if (!m_link.isConnected())
        return SessionResult::NotConnected;

    // The listing must not overlap an exchange still under way.
    if (m_link.waitIdle(m_link.limits().commandWaitMs) == WaitOutcome::LinkLost)
        return fail(proc, WaitOutcome::LinkLost);
    st.TimeoutLimit = m_link.limits().listingTicks;
    st.AnswerText.clear();
    const WaitOutcome o = command(
        QStringLiteral("$ls!"),
        [&] { return m_link.exchange() == Link::Exchange::Answered && !st.AnswerText.isEmpty() && !st.ListingPending; },
        m_link.limits().listingWaitMs);
    if (o == WaitOutcome::LinkLost)
        return fail(proc, o);
    if (o != WaitOutcome::Done) {
        // Cancelling is switched off before resumeLive so that the resubscription cannot itself be
        // cancelled; fail() then turns Cancelled into cancelled().
        m_link.setCancellable(false);
        resumeLive();
        return fail(proc, o);
    }
    m_link.setCancellable(false);
    m_entries = MemoryNamesOfListing(st.AnswerText, m_link.listingIncomplete(), &m_listComplete);
    if (!m_listComplete)
        log(QStringLiteral("Speicherliste unvollständig"));
    const SessionResult r = m_entries.isEmpty() ? SessionResult::Empty : SessionResult::Ok;
    Q_EMIT memoryListChanged(memoryList(r));
    resumeLive();
    return r;
}

// Example: a listing whose body from position 15 reads "m01 t_a se1 m01!" gives "m01" and "t_a",
// each padded to 20 characters. "se1" is skipped and the second "m01" is dropped. Without the "!",
// "m01 t_a m0" is cut at its last blank to "m01 t_a" and complete becomes false. A cut-off listing
// (cutOff) is never complete.
QStringList MemoryNamesOfListing(const QString& a, bool cutOff, bool* complete)
{
    QStringList names;
    bool whole = !cutOff;
    if (a.size() < 8) {
        // Too short to be a listing: an empty box, nothing to report.
        if (complete)
            *complete = whole;
        return names;
    }
    // The names run from position 15 to the closing "!"; without it the
    // listing stopped early and its last name may be cut.
    QString body = Mid(a, 15);
    const int bang = body.indexOf(QLatin1Char('!'));
    if (bang >= 0) {
        body.truncate(bang);
    } else {
        whole = false;
        const int lastBlank = body.lastIndexOf(QLatin1Char(' '));
        body = lastBlank >= 0 ? body.left(lastBlank) : QString();
    }
    // A first letter m, s or t and at most 19 further characters, so a name never exceeds the
    // 20-character pad width.
    static const QRegularExpression memoryName(QStringLiteral("^[mst][A-Za-z0-9_.-]{0,19}$"));
    for (const QString& p : body.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        // Memory names only ("se..." are not memories); each once.
        if (t.startsWith(QLatin1String("se")) || !memoryName.match(t).hasMatch())
            continue;
        const QString entry = t.leftJustified(20);
        if (!names.contains(entry))
            names.append(entry);
    }
    if (complete)
        *complete = whole;
    return names;
}

// leftJustified only pads and never truncates. With letter L, StorageEntry(L, "3", 12) gives L +
// "3    " + "(12)  ". readStorage parses the name up to the first blank or "(" and the count
// between the parentheses.
QString Session::StorageEntry(const QString& letter, const QString& name, int count)
{
    // Name and count left-aligned, so that the name ends at the first blank.
    return letter + name.leftJustified(5) +
           (QLatin1Char('(') + QString::number(count) + QLatin1Char(')')).leftJustified(6);
}

SessionResult Session::listStorage(bool fillList)
{
    // Reads the directory without a cancel scope. Entries run from index 1 to MemoryCount, also
    // bounded by the size of MemoryNames. The result follows MemoryCount, not the number of
    // entries built.
    if (m_busy)
        return SessionResult::Busy;
    BusyScope busy(*this);
    const QString proc = QStringLiteral("SpeicherInfoLesen");
    LinkState& st = m_link.state();
    if (pauseLive() == WaitOutcome::LinkLost)
        return fail(proc, WaitOutcome::LinkLost);
    if (!m_link.isConnected())
        return SessionResult::NotConnected;
    st.WaitCode = Wait::Outstanding;
    m_link.ReadStorageInfo();
    const WaitOutcome o =
        m_link.waitFor([&] { return st.WaitCode != Wait::Outstanding; }, m_link.limits().storageReadWaitMs);
    if (o != WaitOutcome::Done) {
        if (o != WaitOutcome::LinkLost)
            resumeLive();
        return fail(proc, o);
    }
    if (fillList) {
        m_entries.clear();
        for (int i = 1; i <= st.MemoryCount && i < st.MemoryNames.size(); ++i)
            m_entries.append(StorageEntry(message(76), st.MemoryNames.at(i), st.MemoryValueCounts.value(i)));
        // The box shows message 47 for an empty list, otherwise the first entry.
        m_boxText = m_entries.isEmpty() ? message(47) : m_entries.first();
        Q_EMIT memoryListChanged(memoryList(m_entries.isEmpty() ? SessionResult::Empty : SessionResult::Ok));
    }
    resumeLive();
    return st.MemoryCount > 0 ? SessionResult::Ok : SessionResult::Empty;
}

SessionResult Session::refresh()
{
    // The file scheme asks $gpi! first; its answer is not checked beyond a lost link. The inner
    // block ends the BusyScope before listMemories, which would otherwise refuse with Busy.
    const MemoryScheme scheme = m_id.memoryScheme();
    if (scheme == MemoryScheme::File) {
        if (m_busy)
            return SessionResult::Busy;
        {
            BusyScope busy(*this);
            LinkState& st = m_link.state();
            if (pauseLive() == WaitOutcome::LinkLost)
                return fail(QStringLiteral("cmdRefresh"), WaitOutcome::LinkLost);
            st.AnswerText.clear();
            const WaitOutcome o = command(QStringLiteral("$gpi!"), [&] { return st.WaitCode == Wait::Done; });
            if (o == WaitOutcome::LinkLost)
                return fail(QStringLiteral("cmdRefresh"), o);
        }
    }
    return listMemories();
}

// ---------------------------------------------------------------- memory readout

SessionResult Session::readMemory(const QString& entry)
{
    // Only the outermost caller arms cancelling. The scope covers both the $gpi! query and the
    // nested Read_Datei, which takes no cancel scope of its own. The busy block closes before
    // Read_Datei, since readFile refuses while busy.
    const MemoryScheme scheme = m_id.memoryScheme();
    SessionResult r = SessionResult::NoMemory;
    // The whole readout can be called off (wait frame, Ctrl+C, exit).
    const bool mayCancel = !m_busy;
    std::optional<CancelScope> cancelScope;
    if (mayCancel)
        cancelScope.emplace(m_link);
    if (scheme == MemoryScheme::File) {
        bool calledOff = false;
        if (!m_busy && m_link.isConnected()) {
            BusyScope busy(*this);
            LinkState& st = m_link.state();
            if (pauseLive() != WaitOutcome::LinkLost) {
                st.AnswerText.clear();
                calledOff = command(QStringLiteral("$gpi!"), [&] { return st.WaitCode == Wait::Done; }) ==
                            WaitOutcome::Cancelled;
                if (calledOff) {
                    m_link.setCancellable(false);
                    if (m_link.isConnected())
                        resumeLive();
                }
            }
        }
        // A cancelled $gpi! is reported as a cancelled readout of the entry, and no read is
        // started.
        r = calledOff ? cancelled(QStringLiteral("Read_Datei ") + entry.trimmed()) : Read_Datei(entry);
    } else if (scheme == MemoryScheme::Storage) {
        r = readStorageMemory(entry);
    }
    return r;
}

SessionResult Session::readFile(const QString& entry)
{
    // Pauses live readings, switches to the memory table and clears it, opens the file, reads it
    // in blocks, decodes, closes the file and resumes live readings. Each failure path runs
    // through abort so that no partial table survives.
    const QString name = entry.trimmed();
    if (name.isEmpty())
        return SessionResult::NoMemory;
    if (m_busy)
        return SessionResult::Busy;
    const QString proc = QStringLiteral("Read_Datei ") + name;
    if (!m_link.isConnected())
        return fail(proc, WaitOutcome::LinkLost);
    BusyScope busy(*this);
    LinkState& st = m_link.state();
    auto lost = [&] { return !m_link.isConnected(); };

    // Ends a failed readout: close the file while the link lasts, live
    // readings back on, buttons free, nothing partial in the table.
    auto abort = [&](WaitOutcome o, SessionResult r = SessionResult::Timeout) {
        if (o == WaitOutcome::Cancelled) {
            // The clean-up below must not be cancelled in turn.
            m_link.setCancellable(false);
            r = SessionResult::Cancelled;
        }
        st.DataBuffer.clear();
        m_store.ClearTable(0);
        m_store.RowCounter = 1;
        // The file is closed only when the open was answered with data, the only case in which a
        // handle was in use.
        if (m_link.isConnected() && st.FileOpenAnswered && st.FileSize > 0)
            command(QStringLiteral("$fc?") + QString::number(st.FileHandle) + QStringLiteral("!"),
                    [&] { return m_link.exchange() == Link::Exchange::Answered; });
        if (m_link.isConnected())
            resumeLive();
        if (r == SessionResult::Cancelled)
            return cancelled(proc);
        // A malformed answer gets message 29 directly, not fail(), so it is reported as an
        // unreadable memory rather than as a link problem.
        if (r == SessionResult::Malformed) {
            log(QStringLiteral("Speicher lesen: ungültige Antwort"));
            Q_EMIT messageRequested(29, message(29));
            return r;
        }
        return fail(proc, lost() ? WaitOutcome::LinkLost : o);
    };

    if (pauseLive() == WaitOutcome::LinkLost)
        return abort(WaitOutcome::LinkLost);
    m_store.TableIndex = MeasurementStore::MemoryTable;
    m_store.ClearTable(0);
    m_store.RowCounter = 1;
    Q_EMIT memoryTableCleared();

    // Open.
    st.FileSize = 0;
    st.FileOpenAnswered = false;
    WaitOutcome o = command(QStringLiteral("$fr?") + name + QStringLiteral("!"), [&] { return st.FileOpenAnswered; });
    if (o != WaitOutcome::Done)
        return abort(o);
    // With no data, the file is closed and Empty returned without decoding.
    if (st.FileSize <= 0) {
        // Nothing to read: close the file and say so.
        command(QStringLiteral("$fc?") + QString::number(st.FileHandle) + QStringLiteral("!"),
                [&] { return m_link.exchange() == Link::Exchange::Answered; });
        if (m_link.isConnected())
            resumeLive();
        return SessionResult::Empty;
    }

    // Read in 32-byte blocks and one final short block.
    st.DataBuffer.clear();
    st.DataBuffer.reserve(st.FileSize * 2);
    // Example: FileSize 70 gives blocks 3, so the loop reads two 32-byte blocks and remaining 6 is
    // read last. totalBlocks is (70 + 31) / 32 = 3. For FileSize 64 the loop also reads two
    // blocks, remaining is 0, and there is no final read.
    const qint32 blocks = st.FileSize / 32 + 1;
    qint32 remaining = st.FileSize;
    const qint16 handle = st.FileHandle;
    auto readBlock = [&](int count) -> WaitOutcome {
        st.AnswerText.clear();
        const WaitOutcome r = command(QStringLiteral("$rd?") + QString::number(handle) + QLatin1Char(' ') +
                                          QString::number(count) + QLatin1Char('!'),
                                      [&] {
                                          // The answer must carry this file's handle in WaitCode;
                                          // an answer for another handle keeps the wait going.
                                          return m_link.exchange() == Link::Exchange::Answered &&
                                                 st.WaitCode == handle;
                                      });
        return r;
    };
    // An answer came, but not for this file.
    auto answeredWrongly = [&] { return m_link.isConnected() && m_link.exchange() == Link::Exchange::Answered; };
    const int totalBlocks = int((qint64(st.FileSize) + 31) / 32);
    int blocksRead = 0;
    Q_EMIT readProgress(ReadProgress{0, totalBlocks, true});
    for (qint32 i = 1; i <= blocks - 1; ++i) {
        remaining -= 32;
        o = readBlock(32);
        if (o == WaitOutcome::Cancelled)
            return abort(o);
        if (o != WaitOutcome::Done)
            return abort(o, answeredWrongly() ? SessionResult::Malformed : SessionResult::Timeout);
        // Each byte comes back as two characters, so a 32-byte block must be 64 characters and the
        // final one 2 × remaining.
        if (st.AnswerText.size() != 64)
            return abort(o, SessionResult::Malformed);
        st.DataBuffer += st.AnswerText;
        Q_EMIT readProgress(ReadProgress{++blocksRead, totalBlocks, true});
    }
    if (remaining > 0) {
        o = readBlock(remaining);
        if (o == WaitOutcome::Cancelled)
            return abort(o);
        if (o != WaitOutcome::Done)
            return abort(o, answeredWrongly() ? SessionResult::Malformed : SessionResult::Timeout);
        if (st.AnswerText.size() != 2 * remaining)
            return abort(o, SessionResult::Malformed);
        st.DataBuffer += st.AnswerText;
        Q_EMIT readProgress(ReadProgress{++blocksRead, totalBlocks, true});
    }

    // Everything is in: the rest is not called off halfway.
    if (m_link.cancellable())
        m_link.setCancellable(false);
    // Decode, then close the file.
    DecodeContext ctx{m_id, m_store, &m_log, m_now, m_texts.language()};
    const DumpResult dump = FillMessdatenDatei(st.DataBuffer, name, ctx);
    o = command(QStringLiteral("$fc?") + QString::number(handle) + QStringLiteral("!"),
                [&] { return m_link.exchange() == Link::Exchange::Answered; });
    // A missing close answer is only logged; the decoded data stands.
    if (o != WaitOutcome::Done)
        log(QStringLiteral("Keine Antwort auf $fc?"));
    Q_EMIT dumpDecoded(dump);
    Q_EMIT memoryRead(0, name, dump.rowsAdded);
    if (m_link.isConnected())
        resumeLive();
    return dump.memoryEmpty ? SessionResult::Empty : SessionResult::Ok;
}

void Session::MeldungSpeicherLeer()
{
    // Instruments without a clock get a second before the box says "ready"
    // (what the box says is the window's: ReadingBoxAfterReadout).
    if (!m_id.hasClock())
        m_link.pause(1000);
}

SessionResult Session::readStorage(const QString& entry)
{
    // Parses an entry made by StorageEntry, re-reads the directory for a current count, selects
    // the memory and fetches readings chunk by chunk. It then resumes live readings and releases
    // the probe. finishEarly returns NoMemory without fail(); abort clears the table, resumes live
    // readings and releases the probe.
    if (entry.isEmpty())
        return SessionResult::NoMemory;
    if (m_busy)
        return SessionResult::Busy;
    QString proc = QStringLiteral("Speicher lesen");
    if (!m_link.isConnected())
        return fail(proc, WaitOutcome::LinkLost);
    BusyScope busy(*this);
    LinkState& st = m_link.state();

    auto finishEarly = [&](int msg) {
        Q_EMIT messageRequested(msg, kCrLf + message(msg));
        resumeLive();
        return SessionResult::NoMemory;
    };
    auto abort = [&](WaitOutcome o) {
        if (o == WaitOutcome::Cancelled)
            m_link.setCancellable(false); // the clean-up runs to its end
        // Never show part of a memory as if it were all of it.
        m_store.ClearTable(0);
        m_store.RowCounter = 1;
        if (m_link.isConnected()) {
            resumeLive();
            // The probe release runs after resumeLive, in the same order as at the normal end
            // below.
            st.PendingCommand = QStringLiteral("-");
            m_link.SondenFreigabe();
            m_link.waitIdle(m_link.limits().commandWaitMs);
        }
        if (o == WaitOutcome::Cancelled)
            return cancelled(proc);
        return fail(proc, m_link.isConnected() ? o : WaitOutcome::LinkLost);
    };

    if (pauseLive() == WaitOutcome::LinkLost)
        return abort(WaitOutcome::LinkLost);
    m_store.TableIndex = MeasurementStore::MemoryTable;
    m_store.ClearTable(0);
    m_store.RowCounter = 1;
    Q_EMIT memoryTableCleared();

    // Message 47 is the box text of an empty list; an entry without a blank is not a list entry
    // either.
    if (entry == message(47) || !entry.contains(QLatin1Char(' ')))
        return finishEarly(83);
    const QString letter = message(76);
    QString rest = entry.mid(letter.size());
    int end = rest.size();
    // Example: L + "3    (12)  " leaves rest "3    (12)  ", the scan stops at index 1 and
    // selectedName is "3"; the parentheses give 12.
    for (int i = 0; i < rest.size(); ++i) {
        if (rest.at(i) == QLatin1Char(' ') || rest.at(i) == QLatin1Char('(')) {
            end = i;
            break;
        }
    }
    const QString selectedName = rest.left(end).trimmed();
    proc += QLatin1Char(' ') + selectedName;
    const int open = entry.indexOf(QLatin1Char('('));
    const int close = entry.indexOf(QLatin1Char(')'), open + 1);
    int selectedCount = open >= 0 && close > open ? RoundToInt16(ValueOfText(entry.mid(open + 1, close - open - 1))) : 0;

    // Fresh directory: the count may have changed since the list was made.
    st.WaitCode = Wait::Outstanding;
    m_link.ReadStorageInfo();
    WaitOutcome o = m_link.waitFor([&] { return st.WaitCode != Wait::Outstanding; }, m_link.limits().storageReadWaitMs);
    if (o != WaitOutcome::Done)
        return abort(o);
    ChosenMemory chosen;
    chosen.entry = entry;
    chosen.name = selectedName;
    for (int i = 1; i <= st.MemoryCount && i < st.MemoryNames.size(); ++i) {
        // Names are compared by ValueOfText, not as text; if several names match, the last one
        // sets the count.
        if (ValueOfText(st.MemoryNames.at(i)) == ValueOfText(selectedName)) {
            selectedCount = st.MemoryValueCounts.value(i);
            chosen.recountedEntry = StorageEntry(letter, st.MemoryNames.at(i), selectedCount);
        }
    }
    if (!chosen.recountedEntry.isEmpty()) {
        // The session's own list follows the directory too.
        const int at = int(m_entries.indexOf(entry));
        if (at >= 0)
            m_entries[at] = chosen.recountedEntry;
    }
    // A non-numeric name is refused only after the directory refresh, so the list entry is still
    // updated.
    if (!IsNumericText(selectedName))
        return finishEarly(82);
    chosen.count = selectedCount;
    Q_EMIT memoryChosen(chosen);

    // Select the memory.
    st.WaitCode = Wait::Outstanding;
    st.PendingCommand = selectedName;
    m_link.WriteStorageInfo();
    o = m_link.waitFor([&] { return m_link.exchangeEnded(); }, m_link.limits().commandWaitMs);
    // An exchange that ended without WaitCode Done counts as Timeout.
    if (o != WaitOutcome::Done || st.WaitCode != Wait::Done)
        return abort(o == WaitOutcome::Done ? WaitOutcome::Timeout : o);

    // Read chunk by chunk.
    DecodeContext ctx{m_id, m_store, &m_log, m_now, m_texts.language()};
    st.EmptyValueSeen = false;
    int counter = 1;
    int entered = 0;
    if (selectedCount > 0)
        Q_EMIT readProgress(ReadProgress{0, selectedCount, false});
    // Each chunk takes at least one reading; a few spare reads for the end.
    const int maxReads = selectedCount + 3;
    bool emptyShown = false;
    for (int reads = 0; !st.EmptyValueSeen && reads < maxReads; ++reads) {
        st.WaitCode = Wait::Outstanding;
        st.AnswerText.clear();
        m_link.ReadStorageData();
        o = m_link.waitFor([&] { return st.WaitCode != Wait::Outstanding; }, m_link.limits().storageReadWaitMs);
        if (o != WaitOutcome::Done)
            return abort(o);
        if (st.EmptyValueSeen)
            break;
        const QStringList lines = st.AnswerText.split(QLatin1Char('\n'));
        // A memory counted empty stops after the first answered chunk.
        if (selectedCount == 0) {
            MeldungSpeicherLeer();
            emptyShown = true;
            break;
        }
        // counter counts every non-empty line toward selectedCount; only lines longer than 15
        // characters are decoded and counted as entered.
        for (int k = 0; k < 5 && k < lines.size() && counter <= selectedCount; ++k) {
            const QString& line = lines.at(k);
            st.LiveAnswer = line;
            if (line.size() > 15) {
                FillMessdaten(line, ctx);
                ++entered;
                Q_EMIT readProgress(ReadProgress{qMin(entered, selectedCount), selectedCount, false});
            }
            if (!line.isEmpty())
                ++counter;
        }
        if (counter > selectedCount)
            break; // every value taken
    }
    if (m_link.cancellable())
        m_link.setCancellable(false);
    // Covers an empty memory whose first read reported EmptyValueSeen before the branch above was
    // reached.
    if (!emptyShown && selectedCount == 0)
        MeldungSpeicherLeer();

    resumeLive();
    st.PendingCommand = QStringLiteral("-");
    m_link.SondenFreigabe();
    if (m_link.waitFor([&] { return m_link.exchangeEnded(); }, m_link.limits().commandWaitMs) != WaitOutcome::Done)
        log(QStringLiteral("Keine Antwort auf SondenFreigabe"));
    log(QStringLiteral("Ende Speicher lesen vor sub"));
    const int rows = m_store.countRows(0);
    if (selectedCount > 0 && rows == 0) {
        // Lines came, but none was a reading: refused as the file scheme
        // refuses a memory it cannot decode, never shown as an empty table.
        log(QStringLiteral("Speicher lesen: keine lesbaren Messwerte"));
        Q_EMIT messageRequested(-1, m_texts.language() == 1
                                        ? QStringLiteral("The memory holds no readable readings.")
                                        : QStringLiteral("Der Speicher enthält keine lesbaren Messwerte."));
        return SessionResult::Malformed;
    }
    Q_EMIT memoryRead(0, selectedName, rows);
    return selectedCount == 0 ? SessionResult::Empty : SessionResult::Ok;
}

// ---------------------------------------------------------------- live readings

QString Session::LiveDisplayText(const QString& liveAnswer)
{
    // Example: without device conversion, the value comes from Mid positions 7 to 16 and the unit
    // from 18 to 21. With conversion, the text is split at blanks after removing "!": token 1 is
    // the value and token 2 the unit. File-scheme text is led by six blanks, storage-scheme text
    // by one.
    QString a = liveAnswer;
    a.replace(QLatin1String("\r\n"), QLatin1String("  "));
    double value = 0.0;
    QString unit;
    if (!m_id.unitsConvertedByDevice) {
        value = ValueOfText(Mid(a, 7, 10));
        unit = MicroMetre(Mid(a, 18, 4)).trimmed();
        // Only the file-scheme level sends the family's base unit; a storage-
        // scheme instrument names the unit of its reading, which the table
        // keeps as well (converting it from the base unit showed a field
        // meter's 1.54 mT as 0.19 mT).
        if (!m_id.currentUnit.isEmpty() && m_id.memoryScheme() == MemoryScheme::File) {
            // A flux reading converts from the unit it names; the decoding of
            // the same answer has used up FluxUnit already.
            if (m_id.model == DeviceModel::FluxmeterA)
                m_id.fluxUnit = NormaliseUnit(unit, m_id);
            value = UnitConvert(value, m_id.currentUnit, m_id, m_store.TableIndex == MeasurementStore::OnlineTable,
                                &m_log);
            unit = m_id.currentUnit;
        }
    } else {
        QString t = a.trimmed();
        t.remove(QLatin1Char('!'));
        const QStringList tokens = t.split(QLatin1Char(' '));
        value = ValueOfText(tokens.value(1));
        unit = MicroMetre(NormaliseUnit(tokens.value(2), m_id));
    }
    const FormatResult f = FormatValue(value, unit, m_id);
    const QString lead = m_id.memoryScheme() == MemoryScheme::File ? QStringLiteral("      ") : QStringLiteral(" ");
    return lead + f.FormattedValue.trimmed() + QLatin1Char(' ') + unit;
}

void Session::handleLiveReading(const QString& reading)
{
    // Copied first, because the reading text may be the link state that this method rewrites.
    const QString value = reading; // the caller's text may be the link state itself
    LinkState& st = m_link.state();
    st.LiveAnswer = value;
    RowsAdded rows;
    rows.table = MeasurementStore::OnlineTable;
    // Live readings go to the Online table, whose next row is OnlineCounter.
    if (m_store.OnlineCounter > MeasurementStore::MaxRows) {
        Q_EMIT messageRequested(53, message(53) + QLatin1Char(' ') + QStringLiteral("5000"));
    } else {
        const bool firstOnline = m_store.TableIndex != MeasurementStore::OnlineTable;
        m_store.TableIndex = MeasurementStore::OnlineTable;
        DecodeContext ctx{m_id, m_store, &m_log, m_now, m_texts.language()};
        if (value.contains(QLatin1String("DNF"))) {
            // Two readings in one notification. The front one ends with the
            // first line end and the rear one is the rest, whatever the length
            // of each: cut by length, halves of different length ("1234.5"
            // and "1.2") lost the rear reading.
            const int lf = int(value.indexOf(QLatin1Char('\n')));
            // The front reading keeps its line end.
            st.LiveAnswer = lf >= 0 ? value.left(lf + 1) : value;
            const LiveResult front = FillMessdaten(st.LiveAnswer, ctx);
            if (front.counted) {
                rows.first = rows.last = front.row;
                rows.stored = true;
            }
            const QString rest = lf >= 0 ? value.mid(lf + 1) : QString();
            const int len = int(value.size());
            // A device-converted rear line is taken as it is; otherwise it gets a trailing blank.
            if (!rest.trimmed().isEmpty())
                st.LiveAnswer = m_id.unitsConvertedByDevice ? rest : rest + QLatin1Char(' ');
            else if (m_id.unitsConvertedByDevice) // no second line: only the length tells the halves apart
                st.LiveAnswer = RightText(value, RoundToInt32(len / 2.0 + 1));
            else
                st.LiveAnswer = RightText(value, RoundToInt32(len / 2.0)) + QLatin1Char(' ');
        }
        // Checked again because the front reading may have filled the last free row.
        if (m_store.OnlineCounter <= MeasurementStore::MaxRows) {
            const LiveResult r = FillMessdaten(st.LiveAnswer, ctx);
            if (r.counted) {
                if (!rows.stored)
                    rows.first = r.row;
                rows.last = r.row;
                rows.stored = true;
            }
        } else {
            Q_EMIT messageRequested(53, message(53) + QLatin1Char(' ') + QStringLiteral("5000"));
        }
        // firstOnline is true when this reading switched the store away from another table.
        rows.firstOnline = firstOnline;
    }
    // Only the last stored row goes to the journal; a failed append is logged and does not stop
    // the update.
    if (rows.stored && m_journal && !m_journal->append(m_store, m_id, rows.last))
        log(QStringLiteral("Journal: ") + m_journal->error());
    // Built even when nothing was stored, from the raw reading in that case.
    rows.displayText = LiveDisplayText(st.LiveAnswer);
    Q_EMIT rowsAdded(rows);
}

// ---------------------------------------------------------------- clock and battery

SessionResult Session::readBattery()
{
    if (m_busy)
        return SessionResult::Busy;
    if (!m_link.isConnected())
        return SessionResult::NotConnected;
    BusyScope busy(*this);
    LinkState& st = m_link.state();
    // Live readings are resumed only if they were on before, and before the outcome is checked, so
    // a timeout still leaves them running.
    const bool wasLive = st.MeasureSubscribed;
    if (pauseLive() == WaitOutcome::LinkLost)
        return fail(QStringLiteral("ReadBattery"), WaitOutcome::LinkLost);
    const WaitOutcome o = command(QStringLiteral("$gcv!"), [&] { return st.WaitCode == Wait::Done; });
    if (wasLive && m_link.isConnected())
        resumeLive();
    if (o != WaitOutcome::Done)
        return fail(QStringLiteral("ReadBattery"), m_link.isConnected() ? o : WaitOutcome::LinkLost);
    Q_EMIT batteryRead(st.BatteryValue);
    return SessionResult::Ok;
}

SessionResult Session::readTime(QString* text)
{
    if (m_busy)
        return SessionResult::Busy;
    if (!m_link.isConnected())
        return SessionResult::NotConnected;
    BusyScope busy(*this);
    LinkState& st = m_link.state();
    bool answered = false;
    // No live pause here; the answer is accepted only when it is answered and WaitCode is Done.
    const WaitOutcome o = command(QStringLiteral("$glt!"), [&] {
        answered = m_link.exchange() == Link::Exchange::Answered && st.WaitCode == Wait::Done;
        return answered;
    });
    if (o != WaitOutcome::Done)
        return fail(QStringLiteral("ReadTime"), m_link.isConnected() ? o : WaitOutcome::LinkLost);
    // Hands back the raw answer text.
    if (text)
        *text = st.AnswerText;
    return SessionResult::Ok;
}

QString Session::MakeSetTimeText(const QDateTime& t)
{
    // Mid counts from 1: "dd.MM.yyyy HH:mm:ss" becomes "yyyy-MM-dd/HH:mm:ss".
    const QString s = t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return Mid(s, 7, 4) + QLatin1Char('-') + Mid(s, 4, 2) + QLatin1Char('-') + Mid(s, 1, 2) + QLatin1Char('/') +
           Mid(s, 12, 2) + QLatin1Char(':') + Mid(s, 15, 2) + QLatin1Char(':') + Mid(s, 18, 2);
}

SessionResult Session::writeTime(QString* sent)
{
    if (m_busy)
        return SessionResult::Busy;
    if (!m_link.isConnected())
        return SessionResult::NotConnected;
    BusyScope busy(*this);
    // Stored and handed to the caller before sending, so the sent text is known even when the
    // command fails.
    m_setTimeText = MakeSetTimeText(now());
    if (sent)
        *sent = m_setTimeText;
    // Any answer ends the wait; its content is not checked.
    const WaitOutcome o =
        command(QStringLiteral("$slt?") + m_setTimeText + QStringLiteral("!") + kCrLf,
                [&] { return m_link.exchange() == Link::Exchange::Answered; });
    if (o != WaitOutcome::Done)
        return fail(QStringLiteral("WriteTime"), m_link.isConnected() ? o : WaitOutcome::LinkLost);
    return SessionResult::Ok;
}

} // namespace oxel
