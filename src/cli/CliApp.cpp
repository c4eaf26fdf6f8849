#include "cli/CliApp.h"

#include "cli/CliInterrupt.h"
#include "cli/CliOutputs.h"

#include "AppContext.h"
#include "Application.h"
#include "app/AppInfo.h"
#include "link/QtBleClient.h"
#include "model/Format.h"
#include "sim/SimBleClient.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

namespace oxel::cli {

namespace {

int ExitFor(SessionResult r)
{
    switch (r) {
    case SessionResult::Ok: return ExitOk;
    case SessionResult::Timeout: return ExitTimeout;
    case SessionResult::LinkLost: return ExitLinkLost;
    case SessionResult::NotConnected: return ExitNoDevice;
    default: return ExitFailure;
    }
}

// One run of the front end: the context, a client (radio or simulator), the
// link and the session.
class Runner {
public:
    Runner(const CliOptions& o, QTextStream& out, QTextStream& err) : m_o(o), m_out(out), m_err(err) {}
    ~Runner()
    {
        m_app.reset();
        m_client.reset();
    }

    int run()
    {
        const QString c = m_o.command;
        if (c == QLatin1String("help")) {
            m_out << UsageText();
            return ExitOk;
        }
        if (c == QLatin1String("version")) {
            m_out << "oxel-connect-cli " << ProgramVersion() << "\n";
            return ExitOk;
        }
        static const QStringList known = {"scan", "info", "list", "read", "live", "clock", "battery", "demo", "open"};
        if (!known.contains(c)) {
            m_err << "unknown command " << c << "\n" << UsageText();
            return ExitUsage;
        }
        if (c == QLatin1String("read") && m_o.arguments.isEmpty()) {
            m_err << "read needs the name of a memory (see: list)\n";
            return ExitUsage;
        }
        if (c == QLatin1String("open") && m_o.arguments.isEmpty()) {
            m_err << "open needs the path of a .mes file\n";
            return ExitUsage;
        }
        if (WantsOutputs(m_o) && c != QLatin1String("read") && c != QLatin1String("open")) {
            m_err << "file options (--mes, --csv, --report, --xlsx, --docx, --pdf) go with read or open\n";
            return ExitUsage;
        }
        if (int rc = setUpContext(); rc != ExitOk)
            return rc;
        if (const QString bad = CheckOutputOptions(m_o, m_ctx->texts); !bad.isEmpty()) {
            m_err << bad << "\n";
            return ExitUsage;
        }
        if (c == QLatin1String("open"))
            return openFile(m_o.arguments.first());
        if (int rc = setUp(); rc != ExitOk)
            return rc;
        int rc = ExitOk;
        if (c == QLatin1String("scan"))
            rc = scan();
        else if (int r = connectAndIdentify(); r != ExitOk && r != ExitTimeout)
            rc = r;
        else if (interrupted())
            rc = m_interrupt->exitCode(); // Ctrl+C during the connection: nothing more is asked
        else if (c == QLatin1String("info"))
            rc = printInfo(r);
        else if (c == QLatin1String("battery"))
            rc = printBattery(r);
        else if (c == QLatin1String("list"))
            rc = list();
        else if (c == QLatin1String("read"))
            rc = read(m_o.arguments.first());
        else if (c == QLatin1String("live"))
            rc = live();
        else if (c == QLatin1String("clock"))
            rc = clock();
        else if (c == QLatin1String("demo"))
            rc = demo(r);
        m_out.flush();
        if (m_link && m_link->isConnected())
            m_link->BLEDisconnect(false);
        if (interrupted()) {
            m_err << "interrupted\n";
            return m_interrupt->exitCode();
        }
        return rc;
    }

private:
    int setUpContext()
    {
        QDir().mkpath(AppDataPath());
        m_lang = -1;
        if (m_o.has(QStringLiteral("lang"))) {
            const QString l = m_o.value(QStringLiteral("lang")).toLower();
            if (l == QLatin1String("de"))
                m_lang = 0;
            else if (l == QLatin1String("en"))
                m_lang = 1;
            else {
                m_err << "--lang takes de or en\n";
                return ExitUsage;
            }
        }
        // Its own log, emptied at each start: the window's log stays untouched.
        m_ctx = std::make_unique<AppContext>(EventLog::cliPath());
        m_ctx->log.DeleteLog();
        if (!m_ctx->productsError.isEmpty())
            m_err << "product data: " << m_ctx->productsError << "\n";
        applyLanguage();
        return ExitOk;
    }

    int setUp()
    {

        if (m_o.has(QStringLiteral("demo"))) {
            const QString what = m_o.value(QStringLiteral("demo"));
            sim::InstrumentDefinition def;
            if (what.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) || QFileInfo::exists(what)) {
                QString error;
                if (!sim::loadInstrumentDefinition(what, &def, &error)) {
                    m_err << "cannot load " << what << ": " << error << "\n";
                    return ExitUsage;
                }
            } else if (auto d = sim::builtinInstrument(what)) {
                def = *d;
            } else {
                m_err << "unknown demo instrument " << what << "; models:";
                for (DeviceModel m : sim::simulatedModels())
                    m_err << " " << modelName(m);
                m_err << "\n";
                return ExitUsage;
            }
            auto sim = std::make_unique<sim::SimBleClient>();
            sim->addInstrument(def);
            m_sim = sim.get();
            m_client = std::move(sim);
            m_address = def.address;
            m_name = def.name;
        } else {
            QString cause;
            const BluetoothProblem problem = QtBleClient::checkBluetooth(&cause);
            if (problem != BluetoothProblem::None || !QtBleClient::adapterAvailable()) {
                m_err << BluetoothProblemText(m_ctx->texts, problem, cause).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                      << "\n";
                return ExitNoAdapter;
            }
            m_client = std::make_unique<QtBleClient>();
            m_address = m_o.value(QStringLiteral("device")).remove(QLatin1Char(':')).toUpper();
            if (m_o.command != QLatin1String("scan") && m_address.isEmpty()) {
                m_err << "give --device ADDRESS (see: scan) or --demo MODEL\n";
                return ExitUsage;
            }
        }
        m_app = std::make_unique<Application>(*m_ctx, *m_client);
        m_link = &m_app->link();
        m_session = &m_app->session();
        auto toErr = [this](int, const QString& text) { m_err << text.trimmed() << "\n"; };
        QObject::connect(m_link, &Link::messageRequested, toErr);
        QObject::connect(m_session, &Session::messageRequested, toErr);
        QObject::connect(m_app.get(), &Application::messageRequested, toErr);
        QObject::connect(m_session, &Session::languageReloaded, [this] { applyLanguage(); });
        // Ctrl+C or SIGTERM calls the running readout or listing off (it
        // cleans up as on a timeout); other steps are bounded and end first.
        m_interrupt = std::make_unique<InterruptWatch>();
        QObject::connect(m_interrupt.get(), &InterruptWatch::interrupted, [this] { m_session->cancel(); });
        m_link->start();
        return ExitOk;
    }

    void applyLanguage()
    {
        if (m_lang >= 0)
            m_ctx->texts.setLanguage(m_lang);
    }

    bool interrupted() const { return m_interrupt && m_interrupt->signalNumber() != 0; }

    int waitSeconds(int fallback) const { return qMax(1, m_o.intValue(QStringLiteral("wait"), fallback)); }

    int scan()
    {
        m_link->cmdScan_Click();
        m_link->pause(waitSeconds(5) * 1000);
        if (m_link->scanning())
            m_link->cmdScan_Click();
        for (const QString& line : m_link->deviceLines())
            m_out << line << "\n";
        if (m_link->deviceLines().isEmpty()) {
            m_err << "no instrument found\n";
            return ExitNoDevice;
        }
        return ExitOk;
    }

    // Finds the advertised name of a real instrument by scanning for it.
    bool findName()
    {
        if (m_sim)
            return true;
        const auto name = m_app->findDevice(m_address, waitSeconds(10) * 1000);
        if (!name)
            return false;
        m_name = *name;
        return true;
    }

    int connectAndIdentify()
    {
        if (!findName()) {
            m_err << "instrument " << m_address << " not found\n";
            return ExitNoDevice;
        }
        if (m_app->connectTo(m_address, m_name) != WaitOutcome::Done) {
            m_err << m_ctx->texts.message(29) << " (" << m_address << ")\n";
            return ExitNoDevice;
        }
        const SessionResult r = m_app->identify();
        applyLanguage();
        if (r == SessionResult::Timeout) {
            m_err << "the instrument left some questions unanswered\n";
            return ExitTimeout;
        }
        return ExitFor(r);
    }

    int printInfo(int initResult)
    {
        const DeviceIdentity& id = m_ctx->identity;
        const SessionView& v = m_session->view();
        const Texts& t = m_ctx->texts;
        auto line = [this](const QString& label, const QString& value) {
            m_out << label.leftJustified(18) << " " << value << "\n";
        };
        // A name that matches no identification rule leaves the model unknown.
        line(QStringLiteral("Model"), modelName(id.model).isEmpty()
                                          ? QStringLiteral("not identified")
                                          : modelName(id.model) + QStringLiteral(" (") + familyName(id.family) + QLatin1Char(')'));
        line(t.message(43), m_link->state().DeviceName);
        line(QStringLiteral("Address"), m_link->state().DeviceAddress);
        line(QStringLiteral("SNR"), id.deviceSerialNumber);
        line(t.message(44), id.deviceFirmwareVersion);
        line(QStringLiteral("MAC"), id.deviceMacText);
        line(QStringLiteral("Profile"), id.profile);
        line(QStringLiteral("Data layout"), id.unitsConvertedByDevice ? QStringLiteral("token") : QStringLiteral("column"));
        line(QStringLiteral("Unit"), id.currentUnit);
        if (id.memoryScheme() == MemoryScheme::Storage)
            line(QStringLiteral("Type"), id.probeKind);
        else
            line(t.message(74), id.probeTypeCode + QStringLiteral(" / ") + id.probeSerialNumber);
        if (!id.probeVersion.isEmpty())
            line(t.message(84), id.probeVersion);
        line(QStringLiteral("Memory chip"), id.memoryChipText);
        line(QStringLiteral("Branding"), v.companyCaption);
        printBatteryLine();
        return initResult;
    }

    void printBatteryLine()
    {
        const double b = m_link->state().BatteryValue;
        const QString glyph = BatteryGlyph(b, m_ctx->identity.protocolLevel());
        QString word = glyph == QLatin1String("J") ? QStringLiteral("full")
                       : glyph == QLatin1String("K") ? QStringLiteral("medium")
                       : glyph == QLatin1String("L") ? QStringLiteral("low")
                                                     : QStringLiteral("-");
        m_out << m_ctx->texts.message(73).leftJustified(18) << " " << FormatFixed(b, 2) << " (" << word << ")\n";
    }

    int printBattery(int initResult)
    {
        printBatteryLine();
        return initResult;
    }

    SessionResult readList()
    {
        if (!m_app->hasMemories()) {
            m_err << "this instrument keeps no memories\n";
            return SessionResult::NoMemory;
        }
        const MemoryList l = m_app->listMemories();
        if (!l.complete)
            m_err << l.note << "\n";
        m_listComplete = l.complete;
        return l.result;
    }

    int list()
    {
        const SessionResult r = readList();
        // A cut-off list is printed, but a script must not take it for all.
        if (!m_listComplete && (r == SessionResult::Ok || r == SessionResult::Empty)) {
            for (const QString& e : m_session->memoryEntries())
                m_out << e.trimmed() << "\n";
            return ExitFailure;
        }
        for (const QString& e : m_session->memoryEntries())
            m_out << e.trimmed() << "\n";
        if (m_session->memoryEntries().isEmpty()) {
            m_out << (m_session->memoryBoxText().isEmpty() ? m_ctx->texts.message(47) : m_session->memoryBoxText())
                  << "\n";
            return r == SessionResult::Empty ? ExitOk : ExitFor(r);
        }
        return ExitFor(r);
    }

    // What the decoder could not take over as it stood: said, not dropped silently.
    void warnAbout(const MemoryReadResult& d)
    {
        if (d.malformed)
            m_err << "memory data malformed: " << (d.problem.isEmpty() ? QStringLiteral("?") : d.problem) << "\n";
        if (d.itemsDropped > 0) {
            m_err << d.itemsDropped
                  << (d.kind == MemoryKind::Trace ? " samples beyond the header's sample count were not read\n"
                                                  : " readings beyond row 5000 were not read\n");
        }
        if (d.itemsInvalid > 0)
            m_err << d.itemsInvalid << " items held no hex digits and were not read\n";
        if (d.invalidValues > 0)
            m_err << d.invalidValues << " values were not numbers and are shown as 0\n";
    }

    int read(const QString& memory)
    {
        SessionResult r = readList();
        if (r != SessionResult::Ok)
            return ExitFor(r == SessionResult::Empty ? SessionResult::NoMemory : r);
        const QString entry = m_app->entryFor(memory);
        if (entry.isEmpty()) {
            m_err << "no memory " << memory << "; the instrument lists:";
            for (const QString& e : m_session->memoryEntries())
                m_err << " " << e.trimmed();
            m_err << "\n";
            return ExitFailure;
        }
        const MemoryReadResult m = m_app->readMemory(entry);
        if (m.result == SessionResult::Cancelled) {
            m_err << "reading " << memory << " was cancelled: nothing was kept\n";
            return interrupted() ? m_interrupt->exitCode() : ExitFailure;
        }
        warnAbout(m);
        if (m.result == SessionResult::Empty) {
            m_out << m_ctx->texts.message(33) << "\n";
            if (WantsOutputs(m_o)) {
                // The files asked for would hold nothing: none is written, and
                // a script must not take their absence for success.
                m_err << "the memory is empty: no file written\n";
                return ExitFailure;
            }
            return ExitOk;
        }
        if (m.result != SessionResult::Ok)
            return ExitFor(m.result);
        if (m.trace)
            printTrace(m.traceSamples);
        else
            printTable(MeasurementStore::MemoryTable);
        printStatistics();
        const MemorySource source{entry, m.header.seriesName};
        return WriteOutputs(*m_ctx, m_o, source, m.trace ? &m.header : nullptr, m_out, m_err);
    }

    // The statistics list as the main window shows it.
    void printStatistics()
    {
        for (const QString& line : m_ctx->statistics.Lines())
            m_out << line << "\n";
    }

    int openFile(const QString& path)
    {
        m_ctx->store.TableIndex = MeasurementStore::MemoryTable;
        const MesOpenResult r = OpenMes(*m_ctx, QFileInfo(path).absoluteFilePath());
        if (!r.opened) {
            m_err << "cannot open " << path << ": " << (r.error.isEmpty() ? QStringLiteral("no file") : r.error)
                  << "\n";
            return ExitFailure;
        }
        if (!r.message.isEmpty()) // rows cut, dates not understood, no readable rows
            m_err << r.message << "\n";
        printTable(m_ctx->store.TableIndex);
        printStatistics();
        return WriteOutputs(*m_ctx, m_o, MemorySource{}, nullptr, m_out, m_err);
    }

    void printTrace(int samples)
    {
        const MeasurementStore& s = m_ctx->store;
        m_out << "Trace: " << samples << " " << m_ctx->texts.statistic(16) << "\n";
        for (int i = 1; i <= samples && i < s.TraceValues.size(); ++i)
            m_out << QString::number(i).rightJustified(5) << "  "
                  << QString::number(s.TraceValues.at(i)).replace(QLatin1Char('.'), DecimalSeparator()) << "\n";
    }

    void printTable(int table)
    {
        const MeasurementStore& s = m_ctx->store;
        const Texts& t = m_ctx->texts;
        DeviceIdentity& id = m_ctx->identity;
        const int n = s.countRows(table);
        m_out << t.message(0).rightJustified(6) << "  " << t.message(1).rightJustified(11) << "  "
              << t.message(2).leftJustified(8) << "  " << QStringLiteral("Type").leftJustified(4) << "  "
              << t.message(71) << "\n";
        for (int i = 1; i <= n; ++i) {
            const MeasurementRow& row = s.row(table, i);
            const FormatResult f = FormatValue(row.Value, row.Unit, id);
            // A reading marked "X" does not fit the unit the instrument is set
            // to: its value is void and the statistics leave it out.
            const bool mismatch = row.MismatchMark == QLatin1String("X");
            m_out << QString::number(row.Number).rightJustified(6) << "  " << f.FormattedValue << "  "
                  << row.Unit.leftJustified(8) << "  " << row.TypeCode.leftJustified(4) << "  " << row.DateText
                  << " " << row.TimeText << (mismatch ? "  X" : "") << "\n";
        }
        // The statistics list's own figures, over the rows it counts.
        m_out << StatisticsSummary(m_ctx->statistics, m_ctx->texts) << "\n";
    }

    int live()
    {
        const int count = qMax(1, m_o.intValue(QStringLiteral("count"), 10));
        int seen = 0;
        // A stored reading is shown as its table row holds it (converted to the
        // instrument's unit); the display text of the answer serves the rest.
        auto rowText = [this](int table, int r) {
            const MeasurementRow& m = m_ctx->store.row(table, r);
            return FormatValue(m.Value, m.Unit, m_ctx->identity).FormattedValue.trimmed() + QLatin1Char(' ') + m.Unit;
        };
        QObject::connect(m_app.get(), &Application::rowsAdded, [&](const RowsAdded& rows) {
            if (rows.count() == 0) {
                ++seen;
                m_out << QString::number(rows.last).rightJustified(5) << " " << rows.displayText.trimmed()
                      << "  (not stored)\n";
            }
            // A paired reading (Fe and NFe of one measurement) is two rows.
            for (int r = rows.first; r <= rows.last && rows.count() > 0; ++r) {
                ++seen;
                m_out << QString::number(r).rightJustified(5) << " " << rowText(rows.table, r) << "\n";
            }
            m_out.flush();
        });
        const SessionResult r = m_session->SubscribeLive();
        if (r != SessionResult::Ok) {
            // Said, not only in the exit code.
            m_err << (r == SessionResult::LinkLost ? m_ctx->texts.message(72)
                                                   : QStringLiteral("live readings could not be switched on: ") +
                                                         SessionResultName(r))
                  << "\n";
            return ExitFor(r);
        }
        if (m_sim)
            m_sim->startLivePlayback(300);
        while (seen < count && !interrupted()) {
            const int before = seen;
            const WaitOutcome o =
                m_link->waitFor([&] { return seen > before || interrupted(); }, waitSeconds(60) * 1000);
            if (o == WaitOutcome::LinkLost || !m_link->isConnected()) {
                m_err << m_ctx->texts.message(72) << "\n";
                return ExitLinkLost;
            }
            if (o == WaitOutcome::Timeout) {
                m_err << "no reading within " << waitSeconds(60) << " s\n";
                return ExitTimeout;
            }
        }
        if (m_sim)
            m_sim->stopLivePlayback();
        m_session->UnsubscribeLive();
        return ExitOk;
    }

    int clock()
    {
        if (m_o.has(QStringLiteral("set"))) {
            QString sent;
            const SessionResult w = m_session->WriteTime(&sent);
            if (w != SessionResult::Ok)
                return ExitFor(w);
            m_out << m_ctx->texts.message(80) << ": " << sent << "\n";
        }
        QString text;
        const SessionResult r = m_session->ReadTime(&text);
        if (r != SessionResult::Ok)
            return ExitFor(r);
        m_out << m_ctx->texts.message(46) << ": " << text << "\n";
        return ExitOk;
    }

    int demo(int initResult)
    {
        m_out << "== info\n";
        printInfo(initResult);
        m_out << "== list\n";
        const int rc = list();
        if (rc != ExitOk)
            return rc;
        if (m_session->memoryEntries().isEmpty())
            return ExitOk;
        QString first = m_session->memoryEntries().first();
        m_out << "== read " << first.trimmed() << "\n";
        const MemoryReadResult m = m_app->readMemory(first);
        warnAbout(m);
        if (m.result == SessionResult::Empty) {
            m_out << m_ctx->texts.message(33) << "\n";
            return ExitOk;
        }
        if (m.result != SessionResult::Ok)
            return ExitFor(m.result);
        if (m.trace)
            printTrace(m.traceSamples);
        else
            printTable(MeasurementStore::MemoryTable);
        return ExitOk;
    }

    const CliOptions& m_o;
    QTextStream& m_out;
    QTextStream& m_err;
    int m_lang = -1;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<BleClient> m_client;
    sim::SimBleClient* m_sim = nullptr;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<InterruptWatch> m_interrupt;
    bool m_listComplete = true;
    Link* m_link = nullptr;
    Session* m_session = nullptr;
    QString m_address;
    QString m_name;
};

} // namespace

int Run(const CliOptions& options, QTextStream& out, QTextStream& err)
{
    Runner r(options, out, err);
    const int rc = r.run();
    out.flush();
    err.flush();
    return rc;
}

int Run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    CliOptions o;
    QString error;
    if (!ParseArguments(args, &o, &error)) {
        err << error << "\n" << UsageText();
        err.flush();
        return ExitUsage;
    }
    return Run(o, out, err);
}

} // namespace oxel::cli
