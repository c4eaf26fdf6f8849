#pragma once
// The application layer: one call per user operation, the same for the main
// window and the command line. It owns the run's link and session, applies
// every rule both front ends need (which memory list a scheme has, the memory
// source captions, the rows of a paired live reading, what is loaded after
// identification, the statistics summary, the chart data) and reports
// results. The front ends decide only how to show them.
//
// Calls that talk to the instrument wait (bounded) in a local event loop, as
// the session's procedures do; their results say how they ended.
#include "AppContext.h"
#include "charts/ChartData.h"
#include "link/Link.h"
#include "link/Session.h"
#include "model/Decode.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace oxel {

class BleClient;

// What the user is told about a memory list (empty when there is nothing to
// say): a cut-off list is never shown as if it were all. In the current
// language: a front end asks again when the language changes.
QString MemoryListNote(const MemoryList& list, const Texts& texts);

// The outcome of reading one memory. The rows are in the store's memory
// table; a trace memory has no rows: its samples are store.TraceValues[1..n].
struct MemoryReadResult {
    SessionResult result = SessionResult::NoMemory;
    QString entry;         // the list entry that was read
    QString memoryName;    // the memory's name as the instrument gave it
    bool trace = false;    // a trace memory with samples
    int traceSamples = 0;
    MemoryHeader header;
    // What the decoder could not take over as it stood (file scheme).
    bool malformed = false;
    QString problem;
    MemoryKind kind = MemoryKind::Series;
    int itemsDropped = 0;
    int itemsInvalid = 0;
    int invalidValues = 0;
    // The memory table's fill: empty (logo instead of statistics) and the
    // row to scroll to (-1: none).
    bool tableEmpty = true;
    int scrollToRow = -1;
};

// How "ReConnect" ended.
enum class ReconnectOutcome {
    Ready,    // the link is back and the memory list (or live readings) resumed
    Timeout,  // the instrument did not come back within the bound
    Failed,   // the attempt failed or the link went down again
    NoDevice, // no instrument to reconnect to
    Cancelled, // the user disconnected (or left) while it ran
};
struct ReconnectResult {
    ReconnectOutcome outcome = ReconnectOutcome::NoDevice;
    // What resuming after the link came back gave (NotConnected: it did not run).
    SessionResult resumed = SessionResult::NotConnected;
};

// One line over the rows shown, from the statistics list's own figures:
// "Count n  Minimum a  Maximum b  Average c unit", or the count and
// "Statistics not possible" when the units differ. Needs no instrument.
QString StatisticsSummary(const Statistics& statistics, const Texts& texts);

class Application : public QObject {
    Q_OBJECT
public:
    Application(AppContext& ctx, BleClient& client, QObject* parent = nullptr);
    ~Application() override;

    AppContext& context() { return m_ctx; }
    Link& link() { return *m_link; }
    Session& session() { return *m_session; }

    // ---- connect and identify ----------------------------------------------
    // The advertised name of an instrument in the scan list; scans (bounded by
    // waitMs) when the address is not listed yet. Empty when not found.
    std::optional<QString> findDevice(const QString& address, int waitMs);
    // Connects to an address directly and waits (bounded) for the link.
    WaitOutcome connectTo(const QString& address, const QString& name);
    // Identification, then this instrument's project labels (PI) and limits
    // with its 80/20 rule (LL): statistics, reports and workbooks evaluate
    // against them. A settings file that cannot be read is reported through
    // messageRequested and does not stop the connection.
    SessionResult identify();
    // The rest of the connect command: memory list by scheme, live readings on.
    SessionResult startReadings();
    // After "ReConnect" brought the link back: the memory list by scheme
    // (live readings for instruments without memories).
    SessionResult resumeAfterReconnect();
    // "ReConnect" in one call: the link to the last instrument again, then
    // resumeAfterReconnect. Waits (bounded) until the link is ready, the
    // attempt fails or the bound passes.
    ReconnectResult reconnect();

    // ---- memories ----------------------------------------------------------
    // True when the instrument keeps memories (file or storage scheme).
    bool hasMemories() const;
    // The memory list by scheme.
    MemoryList listMemories();
    // cmdRefresh: the probe again (file scheme), then the memory list.
    MemoryList refreshMemories();
    // The list entry a user's memory name stands for ("m001", or "1" / "S1"
    // in the storage scheme); empty when the list has none.
    QString entryFor(const QString& memory) const;
    // Reads one memory: rows or trace, captions of the memory source, the
    // statistics of what is shown.
    MemoryReadResult readMemory(const QString& entry);
    // The last memory read; a trace stays shown until another memory is read,
    // a file is opened or the table is cleared.
    const MemoryReadResult& lastRead() const { return m_last; }
    bool traceShown() const { return m_traceShown; }
    void forgetTrace() { m_traceShown = false; }
    const MemoryHeader& traceHeader() const { return m_traceHeader; }
    // The trace memory's statistics list, in the current language.
    QStringList traceStatisticsLines() const;

    // ---- statistics and charts ----------------------------------------------
    // Chart data of what is shown: the trace memory's samples, else the
    // shown table under the material button.
    ChartData chartData() const;

Q_SIGNALS:
    // The session's reports, passed on to the front ends (the rules of this
    // layer already applied).
    void identified(const oxel::SessionView& view);
    void procedureStarted(oxel::SessionProcedure procedure);
    void procedureFinished(oxel::SessionProcedure procedure, oxel::SessionResult result);
    void memoryChosen(const oxel::ChosenMemory& memory);
    void batteryRead(double volts);
    // A readout began: the memory table and its statistics were cleared.
    void statisticsCleared();
    // The memory list changed (emptied when a listing starts, then the
    // listing; after a listing, refresh, reconnect or connect).
    void memoryListed(const oxel::MemoryList& list);
    // A memory was read (also when it was empty): the rows are in the store.
    void memoryReadDone(const oxel::MemoryReadResult& result);
    // A live reading was entered: rows first..last (a pair is two rows).
    void rowsAdded(const oxel::RowsAdded& rows);
    // A memory readout went on (from the first block or reading to the last).
    void readProgress(const oxel::ReadProgress& progress);
    // The memory source captions (ctx.captions) changed.
    void sourceCaptionsChanged();
    // A message for the user (the session's, and settings files that could
    // not be read).
    void messageRequested(int messageNumber, const QString& text);

private:
    void loadInstrumentSettings();

    AppContext& m_ctx;
    std::unique_ptr<Link> m_link;
    std::unique_ptr<Session> m_session;
    MemoryReadResult m_last;
    QString m_readingEntry;
    bool m_reading = false;
    ReadProgress m_progress;
    // The trace memory on show: its list entry and header.
    bool m_traceShown = false;
    QString m_traceName;
    MemoryHeader m_traceHeader;
};

} // namespace oxel

Q_DECLARE_METATYPE(oxel::MemoryReadResult)
