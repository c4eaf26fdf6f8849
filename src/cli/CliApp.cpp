/*
 * Runs one command-line invocation of the instrument front end. Run parses the arguments;
 * Runner::run then checks the command and option combinations and builds the AppContext (language,
 * own event log). Except for "open", it then builds a client: the simulator for --demo, otherwise
 * the Bluetooth client after an adapter check. Application, link and session are built on that
 * client. Every command but scan then finds, connects and identifies the instrument before its own
 * step. Data goes to standard output, messages go to standard error through note(), and a Ctrl+C
 * or SIGTERM overrides the exit code at the end.
 */
#include "cli/CliApp.h"

#include "cli/CliJson.h"
#include "cli/CliInterrupt.h"
#include "cli/CliOutputs.h"
#include "cli/CliProgress.h"

#include "AppContext.h"
#include "Application.h"
#include "app/AppInfo.h"
#include "app/FrontTexts.h"
#include "link/Identification.h"
#include "link/QtBleClient.h"
#include "model/Format.h"
#include "sim/SimBleClient.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <memory>

namespace oxel::cli {

namespace {

// Any result not listed here, such as NoMemory, Empty or Cancelled, gives ExitFailure.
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

// The commands whose data --json prints.
const QStringList& JsonCommands()
{
    static const QStringList commands = {"info", "list", "read", "live", "open"};
    return commands;
}

// One run of the front end: the context, a client (radio or simulator), the
// link and the session.
class Runner {
public:
    Runner(const CliOptions& o, const Console& console)
        : m_o(o), m_console(console), m_out(console.out), m_err(console.err), m_json(o.has(QStringLiteral("json")))
    {
    }
    // Releases the Application before the client it was built on, whatever the members'
    // declaration order.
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
        // Every check that needs neither context nor radio comes first, so a mistake costs no
        // connection attempt.
        static const QStringList known = {"scan", "info", "list", "read", "live", "clock", "battery", "demo", "open"};
        if (!known.contains(c))
            return usage(QStringLiteral("unknown command %1").arg(c));
        if (c == QLatin1String("read") && m_o.arguments.isEmpty())
            return usage(QStringLiteral("read needs the name of a memory (see: list)"));
        if (c == QLatin1String("open") && m_o.arguments.isEmpty())
            return usage(QStringLiteral("open needs the path of a .mes file"));
        if (WantsOutputs(m_o) && c != QLatin1String("read") && c != QLatin1String("open"))
            return usage(QStringLiteral("file options (--mes, --csv, --report, --xlsx, --docx, --pdf) go with read or open"));
        if (m_json && !JsonCommands().contains(c))
            return usage(QStringLiteral("--json goes with %1").arg(JsonCommands().join(QStringLiteral(", "))));
        // Needs the context first: CheckOutputOptions takes its texts.
        if (int rc = setUpContext(); rc != ExitOk)
            return rc;
        if (const QString bad = CheckOutputOptions(m_o, m_ctx->texts, m_console.outIsTerminal); !bad.isEmpty())
            return usage(bad);
        // open needs no client and no link, so it returns before setUp.
        if (c == QLatin1String("open"))
            return openFile(m_o.arguments.first());
        if (int rc = setUp(); rc != ExitOk)
            return rc;
        int rc = ExitOk;
        // A Timeout from identification does not stop the command. It runs with what was learned,
        // and info, battery and demo receive r so that their exit code still reports the timeout.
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
        // Output is flushed before disconnecting, and BLEDisconnect is called only while the link
        // is still connected.
        m_out.flush();
        if (m_link && m_link->isConnected())
            m_link->BLEDisconnect(false);
        // An interrupt wins over any command result: the note is printed and the interrupt's own
        // exit code returned.
        if (interrupted()) {
            note(label(FrontText::Interrupted));
            return m_interrupt->exitCode();
        }
        return rc;
    }

private:
    // A mistake on the command line: one line, exit code 1.
    int usage(const QString& what)
    {
        note(UsageError(what));
        return ExitUsage;
    }

    // One line on standard error, at once (it may come between progress
    // lines and data).
    void note(const QString& line)
    {
        // Ends an open progress line first, so the message starts on a line of its own.
        endProgress();
        m_err << line << "\n";
        m_err.flush();
    }

    QString label(FrontText t) const { return FrontTextOf(t, m_ctx->texts); }

    void printJson(const QJsonObject& o)
    {
        m_out << QString::fromUtf8(JsonText(o));
        m_out.flush();
    }

    int setUpContext()
    {
        QDir().mkpath(AppDataPath());
        // -1 means no --lang; 0 is de and 1 is en, and the value is lower-cased first, so "EN" is
        // accepted.
        m_lang = -1;
        if (m_o.has(QStringLiteral("lang"))) {
            const QString l = m_o.value(QStringLiteral("lang")).toLower();
            if (l == QLatin1String("de"))
                m_lang = 0;
            else if (l == QLatin1String("en"))
                m_lang = 1;
            else
                return usage(QStringLiteral("--lang takes de or en"));
        }
        // Its own log, emptied at each start: the window's log stays untouched.
        m_ctx = std::make_unique<AppContext>(EventLog::cliPath());
        // The log at EventLog::cliPath() is emptied at each start.
        m_ctx->log.DeleteLog();
        // Without --lang the saved language counts, as in the window.
        if (m_lang < 0) {
            // A failure to load the saved settings is only reported; the run goes on.
            if (const auto error = m_ctx->settings.Voreinstellungen(QStringLiteral("SL")))
                note(error->trimmed());
        }
        // Runs after the saved settings are loaded, so a --lang value replaces the saved language.
        applyLanguage();
        if (!m_ctx->productsError.isEmpty())
            note(label(FrontText::ProductData).arg(m_ctx->productsError));
        return ExitOk;
    }

    int setUp()
    {
        if (m_o.has(QStringLiteral("demo"))) {
            const QString what = m_o.value(QStringLiteral("demo"));
            sim::InstrumentDefinition def;
            // A value ending in .json, or naming any existing file, is loaded as a definition. So
            // "--demo FerriteB" would load a file called FerriteB in the working directory if one
            // existed, rather than the built-in model.
            if (what.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) || QFileInfo::exists(what)) {
                QString error;
                if (!sim::loadInstrumentDefinition(what, &def, &error))
                    return usage(QStringLiteral("cannot load %1: %2").arg(what, error));
            } else if (auto d = sim::builtinInstrument(what)) {
                def = *d;
            } else {
                QStringList models;
                for (DeviceModel m : sim::simulatedModels())
                    models << modelName(m);
                // The message lists every simulated model, separated by spaces.
                return usage(QStringLiteral("unknown demo instrument %1; models: %2").arg(what, models.join(QLatin1Char(' '))));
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
            // A reported problem and a missing adapter both end with ExitNoAdapter, after the
            // explanation text.
            if (problem != BluetoothProblem::None || !QtBleClient::adapterAvailable()) {
                note(BluetoothProblemText(m_ctx->texts, problem, cause).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
                return ExitNoAdapter;
            }
            m_client = std::make_unique<QtBleClient>();
            // Colons are removed and letters upper-cased, so "a1:b2" and "A1B2" name the same
            // instrument.
            m_address = m_o.value(QStringLiteral("device")).remove(QLatin1Char(':')).toUpper();
            // Only scan may run without an address.
            if (m_o.command != QLatin1String("scan") && m_address.isEmpty())
                return usage(QStringLiteral("give --device ADDRESS (see: scan) or --demo MODEL"));
        }
        // Link and session belong to the Application; the raw pointers stay valid as long as m_app
        // lives.
        m_app = std::make_unique<Application>(*m_ctx, *m_client);
        m_link = &m_app->link();
        m_session = &m_app->session();
        // The int argument of the message signals is ignored; only the trimmed text is printed.
        auto toErr = [this](int, const QString& text) { note(text.trimmed()); };
        QObject::connect(m_link, &Link::messageRequested, toErr);
        // The session's messages come through the application layer.
        QObject::connect(m_app.get(), &Application::messageRequested, toErr);
        // The instrument's language file may switch the language: --lang stays.
        QObject::connect(&m_ctx->texts, &Texts::languageChanged, [this](int, int current) {
            // Restores the --lang language whenever the texts switch to another; a change back to
            // m_lang is not acted on, so resetting does not repeat.
            if (m_lang >= 0 && current != m_lang)
                applyLanguage();
        });
        // The progress line only where someone watches it: on a terminal.
        if (m_console.errIsTerminal)
            QObject::connect(m_app.get(), &Application::readProgress, [this](const ReadProgress& p) { showProgress(p); });
        // Ctrl+C or SIGTERM calls the running readout or listing off (it
        // cleans up as on a timeout); other steps are bounded and end first.
        m_interrupt = std::make_unique<InterruptWatch>();
        // Cancels the running session step; the watch itself stays set, so interrupted() reports
        // the signal afterwards.
        QObject::connect(m_interrupt.get(), &InterruptWatch::interrupted, [this] { m_session->cancel(); });
        // Started only after every handler is connected.
        m_link->start();
        return ExitOk;
    }

    void applyLanguage()
    {
        if (m_lang >= 0)
            m_ctx->texts.setLanguage(m_lang);
    }

    void showProgress(const ReadProgress& p)
    {
        // Carriage return and erase to the line's end: the line is redrawn in place.
        m_err << "\r" << ProgressLine(p, m_ctx->texts.language()) << "\x1b[K";
        m_err.flush();
        // Set so the next note or readout end closes the progress line with a newline.
        m_progressShown = true;
    }

    void endProgress()
    {
        if (!m_progressShown)
            return;
        m_progressShown = false;
        m_err << "\n";
        m_err.flush();
    }
    // False until setUp has created the watch, so "open" and the earlier checks never report an
    // interrupt.
    bool interrupted() const { return m_interrupt && m_interrupt->signalNumber() != 0; }

    // At least one second: "--wait 0" gives 1, and without --wait the caller's fallback is used.
    int waitSeconds(int fallback) const { return qMax(1, m_o.intValue(QStringLiteral("wait"), fallback)); }

    int scan()
    {
        // The first click starts scanning and the second stops it, and only if the scan is still
        // running after the wait.
        m_link->cmdScan_Click();
        m_link->pause(waitSeconds(5) * 1000);
        if (m_link->scanning())
            m_link->cmdScan_Click();
        for (const QString& line : m_link->deviceLines())
            m_out << line << "\n";
        if (m_link->deviceLines().isEmpty()) {
            note(label(FrontText::NoInstrumentFound));
            return ExitNoDevice;
        }
        return ExitOk;
    }

    // Finds the advertised name of a real instrument by scanning for it.
    bool findName()
    {
        // With the simulator the name came from the definition in setUp, so no scan is needed.
        if (m_sim)
            return true;
        // Scans for up to --wait seconds, 10 by default; no answer means the instrument was not
        // found.
        const auto name = m_app->findDevice(m_address, waitSeconds(10) * 1000);
        if (!name)
            return false;
        m_name = *name;
        return true;
    }

    int connectAndIdentify()
    {
        if (!findName()) {
            note(label(FrontText::InstrumentNotFound).arg(m_address));
            return ExitNoDevice;
        }
        if (m_app->connectTo(m_address, m_name) != WaitOutcome::Done) {
            note(m_ctx->texts.message(29) + QStringLiteral(" (") + m_address + QLatin1Char(')'));
            return ExitNoDevice;
        }
        // Kept for the "identification" field of the JSON output.
        const SessionResult r = m_app->identify();
        m_identified = r;
        // Identification may have loaded the instrument's language, so --lang is applied again.
        applyLanguage();
        if (r == SessionResult::Timeout) {
            note(label(FrontText::QuestionsUnanswered));
            return ExitTimeout;
        }
        return ExitFor(r);
    }

    QString batteryLevel(bool localised) const
    {
        // Glyphs J, K and L map to full, medium and low; any other glyph gives "-" in text and an
        // empty string in JSON.
        const QString glyph = BatteryGlyph(m_link->state().BatteryValue, m_ctx->identity.protocolLevel());
        const FrontText level = glyph == QLatin1String("J")   ? FrontText::BatteryFull
                                : glyph == QLatin1String("K") ? FrontText::BatteryMedium
                                : glyph == QLatin1String("L") ? FrontText::BatteryLow
                                                              : FrontText::NotIdentified;
        if (level == FrontText::NotIdentified)
            return localised ? QStringLiteral("-") : QString();
        // JSON uses the fixed language index 1 instead of the current language, so its value does
        // not vary with the language in use.
        return localised ? label(level) : FrontTextOf(level, 1);
    }

    QJsonObject instrumentJson() const
    {
        const DeviceIdentity& id = m_ctx->identity;
        const ProbeLine line = ProbeLineOf(id);
        QJsonObject probe;
        probe.insert(QStringLiteral("type"), line.type.trimmed());
        // Serial number and version of the probe appear only for a probe that is not built in.
        if (!line.builtIn) {
            probe.insert(QStringLiteral("serialNumber"), line.serialNumber.trimmed());
            probe.insert(QStringLiteral("version"), line.version.trimmed());
        }
        const QString battery = batteryLevel(false);
        // model and family are JSON null when their names are empty, such as for an instrument no
        // rule identified.
        return QJsonObject{
            {QStringLiteral("model"), modelName(id.model).isEmpty() ? QJsonValue() : QJsonValue(modelName(id.model))},
            {QStringLiteral("family"), familyName(id.family).isEmpty() ? QJsonValue() : QJsonValue(familyName(id.family))},
            {QStringLiteral("name"), m_link->state().DeviceName},
            {QStringLiteral("address"), m_link->state().DeviceAddress},
            {QStringLiteral("serialNumber"), id.deviceSerialNumber},
            {QStringLiteral("firmware"), id.deviceFirmwareVersion},
            {QStringLiteral("macAddress"), id.deviceMacText},
            {QStringLiteral("profile"), id.profile},
            {QStringLiteral("dataLayout"), id.unitsConvertedByDevice ? QStringLiteral("token") : QStringLiteral("column")},
            {QStringLiteral("unit"), id.currentUnit.trimmed()},
            {QStringLiteral("probe"), probe},
            {QStringLiteral("memoryChip"), id.memoryChipText},
            {QStringLiteral("branding"), m_session->view().companyCaption},
            {QStringLiteral("battery"),
             QJsonObject{{QStringLiteral("value"), m_link->state().BatteryValue},
                         {QStringLiteral("level"), battery.isEmpty() ? QJsonValue() : QJsonValue(battery)}}},
            {QStringLiteral("identification"), SessionResultName(m_identified)},
        };
    }

    int printInfo(int initResult)
    {
        // Returns initResult even after printing, so a timeout during identification still shows
        // in the exit code.
        if (m_json) {
            printJson(QJsonObject{
                {QStringLiteral("command"), QStringLiteral("info")},
                {QStringLiteral("instrument"), instrumentJson()},
            });
            return initResult;
        }
        const DeviceIdentity& id = m_ctx->identity;
        const SessionView& v = m_session->view();
        const Texts& t = m_ctx->texts;
        auto line = [this](const QString& label, const QString& value) {
            // Labels are padded to 18 characters so the values line up in one column.
            m_out << label.leftJustified(18) << " " << value << "\n";
        };
        // A name that matches no identification rule leaves the model unknown.
        line(label(FrontText::Model), modelName(id.model).isEmpty()
                                          ? label(FrontText::NotIdentified)
                                          : modelName(id.model) + QStringLiteral(" (") + familyName(id.family) + QLatin1Char(')'));
        line(t.message(43), m_link->state().DeviceName);
        line(label(FrontText::Address), m_link->state().DeviceAddress);
        line(label(FrontText::SerialNumber), id.deviceSerialNumber);
        line(t.message(44), id.deviceFirmwareVersion);
        line(label(FrontText::MacAddress), id.deviceMacText);
        line(label(FrontText::Profile), id.profile);
        line(label(FrontText::DataLayout),
             label(id.unitsConvertedByDevice ? FrontText::TokenLayout : FrontText::ColumnLayout));
        line(t.message(2), id.currentUnit);
        const ProbeLine probe = ProbeLineOf(id);
        line(probe.builtIn ? label(FrontText::Type) : t.message(74), probe.text());
        if (!probe.version.isEmpty())
            line(t.message(84), probe.version);
        line(label(FrontText::MemoryChip), id.memoryChipText);
        line(label(FrontText::Company), v.companyCaption);
        printBatteryLine();
        return initResult;
    }

    void printBatteryLine()
    {
        m_out << m_ctx->texts.message(73).leftJustified(18) << " " << FormatFixed(m_link->state().BatteryValue, 2)
              << " (" << batteryLevel(true) << ")\n";
    }

    int printBattery(int initResult)
    {
        printBatteryLine();
        return initResult;
    }

    SessionResult readList(MemoryList* list = nullptr)
    {
        // Instruments without memories never reach listMemories; the result is NoMemory.
        if (!m_app->hasMemories()) {
            note(m_ctx->texts.message(83));
            return SessionResult::NoMemory;
        }
        const MemoryList l = m_app->listMemories();
        // An incomplete list is reported with MemoryListNote's text, or with a general note when
        // that text is empty.
        if (!l.complete) {
            const QString cut = MemoryListNote(l, m_ctx->texts);
            note(cut.isEmpty() ? label(FrontText::MemoryListCut) : cut);
        }
        if (list)
            *list = l;
        return l.result;
    }

    int list()
    {
        MemoryList l;
        const SessionResult r = readList(&l);
        // An empty list with result Empty is a success; any other result goes through ExitFor, so
        // Empty with entries present gives ExitFailure.
        int rc = m_session->memoryEntries().isEmpty() && r == SessionResult::Empty ? ExitOk : ExitFor(r);
        // A cut-off list is printed, but a script must not take it for all.
        if (!l.complete && (r == SessionResult::Ok || r == SessionResult::Empty))
            rc = ExitFailure;
        if (m_json) {
            QJsonArray names;
            for (const QString& e : m_session->memoryEntries())
                names.append(e.trimmed());
            printJson(QJsonObject{
                {QStringLiteral("command"), QStringLiteral("list")},
                {QStringLiteral("instrument"), instrumentJson()},
                {QStringLiteral("memories"), names},
                {QStringLiteral("complete"), l.complete},
                {QStringLiteral("result"), SessionResultName(r)},
            });
            return rc;
        }
        for (const QString& e : m_session->memoryEntries())
            m_out << e.trimmed() << "\n";
        // An empty list prints the session's memory box text, or message 47 when that text is
        // empty.
        if (m_session->memoryEntries().isEmpty())
            m_out << (m_session->memoryBoxText().isEmpty() ? m_ctx->texts.message(47) : m_session->memoryBoxText())
                  << "\n";
        return rc;
    }

    // What the decoder could not take over as it stood: said, not dropped silently.
    void warnAbout(const MemoryReadResult& d)
    {
        if (d.malformed)
            note(label(FrontText::MemoryMalformed).arg(d.problem.isEmpty() ? QStringLiteral("?") : d.problem));
        if (d.itemsDropped > 0)
            note(label(d.kind == MemoryKind::Trace ? FrontText::SamplesDropped : FrontText::RowsDropped).arg(d.itemsDropped));
        if (d.itemsInvalid > 0)
            note(label(FrontText::ItemsInvalid).arg(d.itemsInvalid));
        if (d.invalidValues > 0)
            note(label(FrontText::ValuesInvalid).arg(d.invalidValues));
    }

    MemoryReadResult readMemory(const QString& entry)
    {
        const MemoryReadResult m = m_app->readMemory(entry);
        // The progress line is closed before the warnings, so each warning gets its own line.
        endProgress();
        warnAbout(m);
        return m;
    }

    int read(const QString& memory)
    {
        SessionResult r = readList();
        // An empty list is turned into NoMemory, which ExitFor maps to ExitFailure.
        if (r != SessionResult::Ok)
            return ExitFor(r == SessionResult::Empty ? SessionResult::NoMemory : r);
        // An empty entry means the given name matched no memory; the error lists every known name.
        const QString entry = m_app->entryFor(memory);
        if (entry.isEmpty()) {
            QStringList names;
            for (const QString& e : m_session->memoryEntries())
                names << e.trimmed();
            note(label(FrontText::NoSuchMemory).arg(memory) + QLatin1Char(' ') + names.join(QLatin1Char(' ')));
            return ExitFailure;
        }
        const MemoryReadResult m = readMemory(entry);
        if (m.result == SessionResult::Cancelled) {
            note(label(FrontText::ReadCancelled).arg(memory));
            // An interrupted readout returns the interrupt's exit code; any other cancellation
            // returns ExitFailure.
            return interrupted() ? m_interrupt->exitCode() : ExitFailure;
        }
        if (m.result == SessionResult::Empty) {
            if (m_json)
                printJson(readJson(m));
            else
                m_out << m_ctx->texts.message(33) << "\n";
            if (WantsOutputs(m_o)) {
                // The files asked for would hold nothing: none is written, and
                // a script must not take their absence for success.
                note(label(FrontText::EmptyNoFileWritten));
                return ExitFailure;
            }
            return ExitOk;
        }
        if (m.result != SessionResult::Ok)
            return ExitFor(m.result);
        if (m_json)
            printJson(readJson(m));
        else if (!StdoutTaken(m_o))
            printShown(m);
        const MemorySource source{entry, m.header.seriesName};
        // The trace header is passed only for trace memories; table memories pass null.
        return WriteOutputs(*m_ctx, m_o, source, m.trace ? &m.header : nullptr, channels());
    }

    QJsonObject readJson(const MemoryReadResult& m)
    {
        // The sample count is given only for traces and is 0 for tables.
        QJsonObject o = ShownJson(*m_ctx, MeasurementStore::MemoryTable, m.trace ? m.traceSamples : 0);
        o.insert(QStringLiteral("command"), QStringLiteral("read"));
        o.insert(QStringLiteral("instrument"), instrumentJson());
        o.insert(QStringLiteral("memory"), m.entry.trimmed());
        o.insert(QStringLiteral("empty"), m.result == SessionResult::Empty);
        o.insert(QStringLiteral("notRead"), NotReadJson(m));
        return o;
    }

    Channels channels() { return Channels{m_out, m_err, m_console.out}; }

    void printShown(const MemoryReadResult& m)
    {
        if (m.trace)
            printTrace(m.traceSamples);
        else
            printTable(MeasurementStore::MemoryTable);
        printStatistics();
    }

    // The statistics list as the main window shows it.
    void printStatistics()
    {
        for (const QString& line : m_ctx->statistics.Lines())
            m_out << line << "\n";
    }

    int openFile(const QString& path)
    {
        // The memory table is set as the target before opening; the code below reads TableIndex
        // back, since OpenMes may change it.
        m_ctx->store.TableIndex = MeasurementStore::MemoryTable;
        const MesOpenResult r = OpenMes(*m_ctx, QFileInfo(path).absoluteFilePath());
        if (!r.opened) {
            note(label(FrontText::CannotOpen).arg(path, r.error.isEmpty() ? label(FrontText::NoFile) : r.error));
            return ExitFailure;
        }
        if (!r.message.isEmpty()) // rows cut, dates not understood, no readable rows
            note(r.message);
        if (m_json) {
            QJsonObject o = ShownJson(*m_ctx, m_ctx->store.TableIndex, 0);
            o.insert(QStringLiteral("command"), QStringLiteral("open"));
            o.insert(QStringLiteral("file"), QFileInfo(path).absoluteFilePath());
            o.insert(QStringLiteral("notRead"), NotReadJson(r));
            printJson(o);
        } else if (!StdoutTaken(m_o)) {
            printTable(m_ctx->store.TableIndex);
            printStatistics();
        }
        // An empty MemorySource: the data comes from a file, not from an instrument memory.
        return WriteOutputs(*m_ctx, m_o, MemorySource{}, nullptr, channels());
    }

    void printTrace(int samples)
    {
        const MeasurementStore& s = m_ctx->store;
        m_out << label(FrontText::Trace) << ": " << samples << " " << m_ctx->texts.statistic(16) << "\n";
        // Bounded by both the sample count and the vector size, and index 0 is skipped. Example: 5
        // samples and TraceValues of size 4 print samples 1 to 3.
        for (int i = 1; i <= samples && i < s.TraceValues.size(); ++i)
            m_out << QString::number(i).rightJustified(5) << "  "
                  << QString::number(s.TraceValues.at(i)).replace(QLatin1Char('.'), DecimalSeparator()) << "\n";
    }

    void printTable(int table)
    {
        const MeasurementStore& s = m_ctx->store;
        const Texts& t = m_ctx->texts;
        const DeviceIdentity& id = m_ctx->identity;
        // Rows are numbered from 1, so the loop runs 1 to n.
        const int n = s.countRows(table);
        m_out << t.message(0).rightJustified(6) << "  " << t.message(1).rightJustified(11) << "  "
              << t.message(2).leftJustified(8) << "  " << label(FrontText::Type).leftJustified(4) << "  "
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
        // At least one reading; 10 without --count.
        const int count = qMax(1, m_o.intValue(QStringLiteral("count"), 10));
        int seen = 0;
        QJsonArray readings;
        // Disconnects the handler when this command ends: it refers to its locals.
        QObject scope;
        QObject::connect(m_app.get(), &Application::rowsAdded, &scope, [&](const RowsAdded& rows) {
            // A row count of 0 means a reading that was not stored; it counts as one and is shown
            // from rows.last and the display text.
            if (rows.count() == 0) {
                ++seen;
                if (m_json) {
                    readings.append(QJsonObject{{QStringLiteral("number"), rows.last},
                                                {QStringLiteral("stored"), false},
                                                {QStringLiteral("text"), rows.displayText.trimmed()}});
                } else {
                    m_out << QString::number(rows.last).rightJustified(5) << " " << rows.displayText.trimmed() << "  ("
                          << label(FrontText::NotStored) << ")\n";
                }
            }
            // A paired reading (Fe and NFe of one measurement) is two rows.
            for (int r = rows.first; r <= rows.last && rows.count() > 0; ++r) {
                ++seen;
                // A stored reading is shown as its table row holds it
                // (converted to the instrument's unit).
                const MeasurementRow& m = m_ctx->store.row(rows.table, r);
                if (m_json) {
                    QJsonObject o = RowJson(m, m_ctx->identity);
                    o.insert(QStringLiteral("stored"), true);
                    readings.append(o);
                } else {
                    m_out << QString::number(r).rightJustified(5) << " "
                          << FormatValue(m.Value, m.Unit, m_ctx->identity).FormattedValue.trimmed() << " " << m.Unit
                          << "\n";
                }
            }
            m_out.flush();
        });
        // seen is passed by reference, so the waiting loop sees the handler's increments.
        const int rc = waitForReadings(count, seen);
        if (m_json) {
            printJson(QJsonObject{
                {QStringLiteral("command"), QStringLiteral("live")},
                {QStringLiteral("instrument"), instrumentJson()},
                {QStringLiteral("readings"), readings},
                {QStringLiteral("complete"), rc == ExitOk},
            });
        }
        return rc;
    }

    int waitForReadings(int count, const int& seen)
    {
        // Subscribes first; a failure is printed at once and returned as its exit code.
        const SessionResult r = m_session->SubscribeLive();
        if (r != SessionResult::Ok) {
            // Said, not only in the exit code.
            m_err << (r == SessionResult::LinkLost ? m_ctx->texts.message(72)
                                                   : QStringLiteral("live readings could not be switched on: ") +
                                                         SessionResultName(r))
                  << "\n";
            return ExitFor(r);
        }
        // The simulator plays readings only after the subscription and stops before it is undone.
        if (m_sim)
            m_sim->startLivePlayback(300);
        // Each round waits up to --wait seconds (60 by default) for seen to grow or an interrupt.
        // Paired readings add two, so seen can pass count: with count 3, two pairs end it at 4.
        while (seen < count && !interrupted()) {
            const int before = seen;
            const WaitOutcome o =
                m_link->waitFor([&] { return seen > before || interrupted(); }, waitSeconds(60) * 1000);
            // A lost link is checked before the timeout, so it wins when both apply.
            if (o == WaitOutcome::LinkLost || !m_link->isConnected()) {
                note(m_ctx->texts.message(72));
                return ExitLinkLost;
            }
            if (o == WaitOutcome::Timeout) {
                note(label(FrontText::NoReadingWithin).arg(waitSeconds(60)));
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
        // With --set the time is written first and then read back below, so the output shows both
        // the sent and the current time.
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
        // Runs info, list and a readout of the first memory in turn; a failing list ends the
        // sequence with its code.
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
        m_out.flush();
        // Reads the entry as the list gave it, without looking up a user-given name.
        const MemoryReadResult m = readMemory(first);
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

    // References into the caller's objects: they must outlive the Runner, which Run keeps within
    // one call.
    const CliOptions& m_o;
    const Console& m_console;
    QTextStream m_out;
    QTextStream m_err;
    const bool m_json;
    bool m_progressShown = false;
    // NotConnected until identify has run, which is what info shows when connecting failed.
    SessionResult m_identified = SessionResult::NotConnected;
    int m_lang = -1;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<BleClient> m_client;
    // Not owning: points into m_client when --demo is used and is null otherwise.
    sim::SimBleClient* m_sim = nullptr;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<InterruptWatch> m_interrupt;
    // Both point into m_app and are null before setUp, such as for "open".
    Link* m_link = nullptr;
    Session* m_session = nullptr;
    QString m_address;
    QString m_name;
};

} // namespace

int Run(const CliOptions& options, const Console& console)
{
    Runner r(options, console);
    return r.run();
}

int Run(const QStringList& args, const Console& console)
{
    CliOptions o;
    QString error;
    // A parse error is printed to the console's error device and returns ExitUsage without
    // building a Runner.
    if (!ParseArguments(args, &o, &error)) {
        QTextStream err(console.err);
        err << error << "\n";
        return ExitUsage;
    }
    return Run(o, console);
}

} // namespace oxel::cli
