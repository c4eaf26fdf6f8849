#include "Application.h"

#include "link/BleClient.h"
#include "table/Statistics.h"

#include <QRegularExpression>

namespace oxel {

namespace {

// The memory source's name is the caption before its count "(n)".
QString CaptionBase(const QString& caption)
{
    QString base = caption;
    const int open = base.lastIndexOf(QLatin1Char('('));
    if (open > 0)
        base = base.left(open).trimmed();
    return base;
}

} // namespace

Application::Application(AppContext& ctx, BleClient& client, QObject* parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_link(std::make_unique<Link>(client, ctx.identity, ctx.texts, ctx.log, ctx.products))
    , m_session(std::make_unique<Session>(
          SessionParts{*m_link, ctx.identity, ctx.store, ctx.texts, ctx.log, &ctx.settings}, ctx.products))
{
    qRegisterMetaType<oxel::MemoryReadResult>();
    Session* s = m_session.get();
    // These handlers are connected before any front end's: the rules are
    // applied before a window shows the outcome.
    connect(s, &Session::identified, this, &Application::identified);
    connect(s, &Session::procedureStarted, this, &Application::procedureStarted);
    connect(s, &Session::procedureFinished, this, &Application::procedureFinished);
    connect(s, &Session::memoryListChanged, this, &Application::memoryListed);
    connect(s, &Session::batteryRead, this, &Application::batteryRead);
    connect(s, &Session::messageRequested, this, &Application::messageRequested);
    connect(s, &Session::memoryChosen, this, [this](const ChosenMemory& m) {
        // Storage scheme: the memory source is named after the memory and
        // its count, as the directory gave them.
        const QString caption = m_ctx.texts.message(32) + QLatin1Char(' ') + m.name + QLatin1Char(' ') +
                                QLatin1Char('(') + QString::number(m.count) + QLatin1Char(')');
        m_ctx.captions.MemorySourceName = CaptionBase(caption);
        m_ctx.captions.OptFECaption = caption;
        Q_EMIT memoryChosen(m);
        Q_EMIT sourceCaptionsChanged();
    });
    connect(s, &Session::dumpDecoded, this, [this](const DumpResult& d) {
        m_traceShown = d.kind == MemoryKind::Trace && !d.memoryEmpty;
        m_traceName = m_readingEntry;
        m_traceHeader = d.header;
        m_last.trace = m_traceShown;
        m_last.traceSamples = d.traceSamples;
        m_last.header = d.header;
        m_last.kind = d.kind;
        // An empty memory is said to be empty; what its short header lacks
        // loses no reading.
        m_last.malformed = d.malformed && !d.memoryEmpty;
        m_last.problem = d.problem;
        m_last.itemsDropped = d.itemsDropped;
        m_last.itemsInvalid = d.itemsInvalid;
        m_last.invalidValues = d.invalidValues;
        // Value and trace memories keep the material button hidden.
        m_ctx.statistics.MaterialAllowed = d.kind == MemoryKind::Series;
        if (m_traceShown)
            m_ctx.statistics.SetLines(traceStatisticsLines());
    });
    connect(s, &Session::memoryRead, this, [this](int table, const QString& memoryName, int) {
        if (table != MeasurementStore::MemoryTable)
            return;
        m_last.memoryName = memoryName;
        if (m_ctx.identity.memoryScheme() == MemoryScheme::File) {
            // File scheme: the memory source is named after the memory file.
            m_ctx.captions.MemorySourceName = m_ctx.texts.message(32) + QLatin1Char(' ') + memoryName.trimmed();
            m_ctx.captions.OptFECaption = m_ctx.captions.MemorySourceName + QStringLiteral(" (0)");
            Q_EMIT sourceCaptionsChanged();
        }
        m_ctx.store.TableIndex = MeasurementStore::MemoryTable;
        const auto fill = m_ctx.table.FillMSFlexOne();
        m_last.tableEmpty = fill.empty;
        m_last.scrollToRow = fill.scrollToRow;
        // A trace memory has no table rows: the fill emptied the statistics
        // list, the header gives it back.
        if (m_traceShown)
            m_ctx.statistics.SetLines(traceStatisticsLines());
        m_last.result = SessionResult::Ok;
        Q_EMIT memoryReadDone(m_last);
    });
    connect(s, &Session::rowsAdded, this, [this](const RowsAdded& rows) {
        Q_EMIT rowsAdded(rows);
    });
    // Each step of a readout once (a repeated figure says nothing new).
    connect(s, &Session::readProgress, this, [this](const ReadProgress& p) {
        if (!m_reading || p.total <= 0 || (p.done == m_progress.done && p.total == m_progress.total))
            return;
        m_progress = p;
        Q_EMIT readProgress(p);
    });
    // A readout starts on cleared statistics.
    connect(s, &Session::memoryTableCleared, this, [this] {
        m_ctx.table.Reset_Statistic();
        Q_EMIT statisticsCleared();
    });
}

Application::~Application()
{
    m_session.reset();
    m_link.reset();
}

// ---------------------------------------------------------------- connect and identify

std::optional<QString> Application::findDevice(const QString& address, int waitMs)
{
    auto listed = [this, &address]() -> std::optional<QString> {
        for (const QString& l : m_link->deviceLines()) {
            const ScanLine s = ParseScanLine(l);
            if (s.address == address)
                return s.name;
        }
        return std::nullopt;
    };
    if (auto name = listed())
        return name;
    if (!m_link->scanning())
        m_link->cmdScan_Click();
    m_link->waitFor([&] { return listed().has_value(); }, waitMs);
    if (m_link->scanning())
        m_link->cmdScan_Click();
    return listed();
}

WaitOutcome Application::connectTo(const QString& address, const QString& name)
{
    m_link->connectTo(address, name);
    return m_link->waitConnected(m_link->limits().connectWaitMs);
}

void Application::loadInstrumentSettings()
{
    for (const char* code : {"PI", "LL"})
        if (const auto error = m_ctx.settings.Voreinstellungen(QLatin1String(code)))
            Q_EMIT messageRequested(-1, *error);
}

SessionResult Application::identify()
{
    // A new instrument: no trace of the one before stays on show.
    m_traceShown = false;
    const SessionResult r = m_session->Initialisierung();
    // The tables start afresh with the connection (the user agreed to drop
    // unsaved readings): the journal follows the emptied Online table.
    if (m_ctx.store.countRows(MeasurementStore::OnlineTable) == 0 && m_ctx.journal.unsaved())
        m_ctx.journal.close();
    loadInstrumentSettings();
    return r;
}

SessionResult Application::startReadings()
{
    return m_session->afterConnect();
}

SessionResult Application::resumeAfterReconnect()
{
    if (!hasMemories())
        return m_session->SubscribeLive();
    return listMemories().result;
}

ReconnectResult Application::reconnect()
{
    ReconnectResult r;
    if (m_link->state().DeviceAddress.isEmpty())
        return r;
    m_link->Reconnect();
    // Reconnect disconnects, pauses and connects again: its pause is part of the bound.
    const LinkLimits& limits = m_link->limits();
    const WaitOutcome o = m_link->waitConnected(limits.reconnectPauseMs + limits.connectWaitMs);
    if (o != WaitOutcome::Done) {
        r.outcome = o == WaitOutcome::Timeout     ? ReconnectOutcome::Timeout
                    : o == WaitOutcome::Cancelled ? ReconnectOutcome::Cancelled
                                                  : ReconnectOutcome::Failed;
        return r;
    }
    // A scan left running would hold the radio.
    if (m_link->scanning())
        m_link->cmdScan_Click();
    r.resumed = resumeAfterReconnect();
    r.outcome = m_link->isConnected() ? ReconnectOutcome::Ready : ReconnectOutcome::Failed;
    return r;
}

// ---------------------------------------------------------------- memories

bool Application::hasMemories() const
{
    return m_ctx.identity.hasMemories();
}

QString MemoryListNote(const MemoryList& list, const Texts& texts)
{
    if (list.complete)
        return {};
    return texts.language() == 1
               ? QStringLiteral("Memory list incomplete: the instrument did not send all of its memories.")
               : QStringLiteral("Speicherliste unvollständig: das Gerät hat nicht alle Speicher gesendet.");
}

MemoryList Application::listMemories()
{
    const SessionResult r = m_session->listMemories();
    return m_session->memoryList(r);
}

MemoryList Application::refreshMemories()
{
    const SessionResult r = m_session->cmdRefresh();
    return m_session->memoryList(r);
}

QString Application::entryFor(const QString& memory) const
{
    const QString letter = m_ctx.texts.message(76);
    for (const QString& e : m_session->memoryEntries()) {
        if (e.trimmed() == memory)
            return e;
        QString rest = e.mid(letter.size());
        const int cut = rest.indexOf(QRegularExpression(QStringLiteral("[ (]")));
        if (cut >= 0)
            rest.truncate(cut);
        // "1" or, as the list shows it, "S1" (the letter of the language).
        if (e.startsWith(letter) && (rest.trimmed() == memory || letter + rest.trimmed() == memory))
            return e;
    }
    return {};
}

MemoryReadResult Application::readMemory(const QString& entry)
{
    m_last = MemoryReadResult{};
    m_last.entry = entry;
    m_readingEntry = entry.trimmed();
    // The handlers of the session's reports fill m_last while it reads.
    m_reading = true;
    m_progress = ReadProgress{};
    const SessionResult r = m_session->cmdLesen(entry);
    m_reading = false;
    m_last.result = r;
    m_last.entry = entry;
    return m_last;
}

QStringList Application::traceStatisticsLines() const
{
    return TraceStatisticsLines(m_traceName, m_traceHeader, m_ctx.identity.currentUnit, m_ctx.texts);
}

// ---------------------------------------------------------------- statistics and charts

QString StatisticsSummary(const Statistics& s, const Texts& t)
{
    QString line = t.statistic(1) + QLatin1Char(' ') + QString::number(s.StatCount);
    if (s.UnitsDiffer) {
        // Minimum, maximum and mean over different units would mean nothing.
        line += QLatin1Char(' ') + t.statistic(7).trimmed();
    } else if (s.StatCount > 0) {
        line += QStringLiteral("  ") + t.statistic(3) + QLatin1Char(' ') + s.MinText.trimmed() + QStringLiteral("  ")
                + t.statistic(2) + QLatin1Char(' ') + s.MaxText.trimmed() + QStringLiteral("  ") + t.statistic(4)
                + QLatin1Char(' ') + s.MeanText.trimmed() + QLatin1Char(' ') + s.StatUnit;
    }
    return line;
}

ChartData Application::chartData() const
{
    if (m_traceShown)
        return BuildTraceChartData(ChartTraceFrom(m_ctx.store, m_traceHeader, m_ctx.identity.currentUnit),
                                   m_ctx.settings.limits);
    return BuildChartData(m_ctx.store, m_ctx.store.TableIndex, m_ctx.settings.limits,
                          MaterialFilterFrom(m_ctx.statistics), ChartStatisticsFrom(m_ctx.statistics));
}

} // namespace oxel
