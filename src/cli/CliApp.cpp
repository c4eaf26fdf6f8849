#include "cli/CliApp.h"

#include "cli/CliOutputs.h"

#include "app/AppContext.h"
#include "app/AppInfo.h"
#include "link/Link.h"
#include "link/QtBleClient.h"
#include "link/Session.h"
#include "model/Decode.h"
#include "model/Format.h"
#include "sim/SimBleClient.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTimer>
#include <cmath>
#include <limits>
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
        m_session.reset();
        m_link.reset();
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
        m_link = std::make_unique<Link>(*m_client, m_ctx->identity, m_ctx->texts, m_ctx->log, m_ctx->products);
        m_session = std::make_unique<Session>(
            SessionParts{*m_link, m_ctx->identity, m_ctx->store, m_ctx->texts, m_ctx->log, &m_ctx->settings},
            m_ctx->products);
        QObject::connect(m_link.get(), &Link::messageRequested,
                         [this](int, const QString& text) { m_err << text.trimmed() << "\n"; });
        QObject::connect(m_session.get(), &Session::messageRequested,
                         [this](int, const QString& text) { m_err << text.trimmed() << "\n"; });
        QObject::connect(m_session.get(), &Session::languageReloaded, [this] { applyLanguage(); });
        m_link->start();
        return ExitOk;
    }

    void applyLanguage()
    {
        if (m_lang >= 0)
            m_ctx->texts.setLanguage(m_lang);
    }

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
        m_link->cmdScan_Click();
        m_link->waitFor(
            [this] {
                for (const QString& l : m_link->deviceLines())
                    if (l.contains(m_address))
                        return true;
                return false;
            },
            waitSeconds(10) * 1000);
        if (m_link->scanning())
            m_link->cmdScan_Click();
        for (const QString& l : m_link->deviceLines()) {
            if (!l.contains(m_address))
                continue;
            QString name = l.mid(24);
            const int rssi = name.lastIndexOf(QStringLiteral("       RSSI: "));
            if (rssi >= 0)
                name.truncate(rssi);
            m_name = name.left(20);
            return true;
        }
        return false;
    }

    int connectAndIdentify()
    {
        if (!findName()) {
            m_err << "instrument " << m_address << " not found\n";
            return ExitNoDevice;
        }
        m_link->connectTo(m_address, m_name);
        const WaitOutcome o = m_link->waitConnected(m_link->limits().connectWaitMs);
        if (o != WaitOutcome::Done) {
            m_err << m_ctx->texts.message(29) << " (" << m_address << ")\n";
            return ExitNoDevice;
        }
        const SessionResult r = m_session->Initialisierung();
        applyLanguage();
        // This instrument's project labels and limits (with its 80/20 rule), as
        // the main window loads them after connecting: statistics, reports and
        // workbooks evaluate against them.
        for (const char* code : {"PI", "LL"})
            if (const auto error = m_ctx->settings.Voreinstellungen(QLatin1String(code)))
                m_err << error->trimmed() << "\n";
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
        if (id.flag(1) == QLatin1String("4"))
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
        const QString glyph = BatteryGlyph(b, m_ctx->identity.flag(1));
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
        const QString f1 = m_ctx->identity.flag(1).trimmed();
        if (f1 == QLatin1String("5"))
            return m_session->SpeicherInfoDatei();
        if (f1 == QLatin1String("4"))
            return m_session->SpeicherInfoLesen(true);
        m_err << "this instrument keeps no memories\n";
        return SessionResult::NoMemory;
    }

    int list()
    {
        const SessionResult r = readList();
        for (const QString& e : m_session->memoryEntries())
            m_out << e.trimmed() << "\n";
        if (m_session->memoryEntries().isEmpty()) {
            m_out << (m_session->memoryBoxText().isEmpty() ? m_ctx->texts.message(47) : m_session->memoryBoxText())
                  << "\n";
            return r == SessionResult::Empty ? ExitOk : ExitFor(r);
        }
        return ExitFor(r);
    }

    // The list entry of a memory name ("m001", or "1" / "S1" in the storage scheme).
    QString entryFor(const QString& memory) const
    {
        const QString letter = m_ctx->texts.message(76);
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

    // Reads one memory the way the main window does: the memory source
    // caption (optFE) is named after the memory, value and trace memories keep
    // the material button hidden, and the table is refilled with its
    // statistics. The trace header comes back for trace memories.
    struct MemoryRead {
        SessionResult result = SessionResult::Ok;
        bool trace = false;
        int traceSamples = 0;
        MemoryHeader header;
    };
    MemoryRead readMemory(const QString& entry)
    {
        MemoryRead m;
        QString readName = entry;
        SourceCaptions& captions = m_ctx->captions;
        const auto decoded = QObject::connect(m_session.get(), &Session::dumpDecoded, [&](const DumpResult& d) {
            m.trace = d.kind == MemoryKind::Trace && !d.memoryEmpty;
            m.traceSamples = d.traceSamples;
            m.header = d.header;
            m_ctx->statistics.MaterialAllowed = d.kind == MemoryKind::Series;
            warnAbout(d);
        });
        const auto caption = QObject::connect(m_session.get(), &Session::memoryCaptionChanged,
                                              [&](const QString& text) {
                                                  QString base = text;
                                                  const int open = base.lastIndexOf(QLatin1Char('('));
                                                  if (open > 0)
                                                      base = base.left(open).trimmed();
                                                  captions.MemorySourceName = base;
                                                  captions.OptFECaption = text;
                                              });
        const auto read = QObject::connect(m_session.get(), &Session::memoryRead,
                                           [&](int, const QString& name, int) { readName = name; });
        m.result = m_session->cmdLesen(entry);
        QObject::disconnect(decoded);
        QObject::disconnect(caption);
        QObject::disconnect(read);
        if (m.result != SessionResult::Ok)
            return m;
        if (m_ctx->identity.flag(1).trimmed() == QLatin1String("5")) {
            // File scheme: the memory source is named after the memory file.
            captions.MemorySourceName = m_ctx->texts.message(32) + QLatin1Char(' ') + readName.trimmed();
            captions.OptFECaption = captions.MemorySourceName + QStringLiteral(" (0)");
        }
        if (m.trace) {
            m_ctx->statistics.SetLines(TraceStatisticsLines(entry.trimmed(), m.header, m_ctx->identity.currentUnit,
                                                           m_ctx->texts));
        } else {
            m_ctx->table.SelectTable(MeasurementStore::MemoryTable);
        }
        return m;
    }

    // What the decoder could not take over as it stood: said, not dropped silently.
    void warnAbout(const DumpResult& d)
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
        const QString entry = entryFor(memory);
        if (entry.isEmpty()) {
            m_err << "no memory " << memory << "; the instrument lists:";
            for (const QString& e : m_session->memoryEntries())
                m_err << " " << e.trimmed();
            m_err << "\n";
            return ExitFailure;
        }
        const MemoryRead m = readMemory(entry);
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
        double min = std::numeric_limits<double>::max(), max = -std::numeric_limits<double>::max(), sum = 0;
        int counted = 0;
        bool mixedUnits = false;
        QString unit;
        for (int i = 1; i <= n; ++i) {
            const MeasurementRow& row = s.row(table, i);
            const FormatResult f = FormatValue(row.Value, row.Unit, id);
            // A reading marked "X" does not fit the unit the instrument is set
            // to: its value is void and the statistics leave it out.
            const bool mismatch = row.MismatchMark == QLatin1String("X");
            m_out << QString::number(row.Number).rightJustified(6) << "  " << f.FormattedValue << "  "
                  << row.Unit.leftJustified(8) << "  " << row.TypeCode.leftJustified(4) << "  " << row.DateText
                  << " " << row.TimeText << (mismatch ? "  X" : "") << "\n";
            if (mismatch)
                continue;
            ++counted;
            // "+" profiles count absolute values, as the statistics list does.
            const double v = id.flag(5) == QLatin1String("+") ? std::fabs(row.Value) : row.Value;
            min = qMin(min, v);
            max = qMax(max, v);
            sum += v;
            if (counted > 1 && row.Unit != unit)
                mixedUnits = true;
            unit = row.Unit;
        }
        m_out << t.statistic(1) << " " << counted;
        if (mixedUnits) {
            // Minimum, maximum and mean over different units would mean nothing.
            m_out << " " << t.statistic(7).trimmed();
        } else if (counted > 0) {
            auto v = [&](double x, const QString& u) { return FormatValue(x, u, id).FormattedValue.trimmed(); };
            // The mean has the decimals of the statistics list, not of a reading.
            m_out << "  " << t.statistic(3) << " " << v(min, unit) << "  " << t.statistic(2) << " " << v(max, unit)
                  << "  " << t.statistic(4) << " " << v(sum / counted, QStringLiteral("Stat")) << " " << unit;
        }
        m_out << "\n";
    }

    int live()
    {
        const int count = qMax(1, m_o.intValue(QStringLiteral("count"), 10));
        int seen = 0;
        int lastRow = m_ctx->store.OnlineCounter - 1; // the Online row written last
        // A stored reading is shown as its table row holds it (converted to the
        // instrument's unit); the display text of the answer serves the rest.
        auto rowText = [this](int table, int r) {
            const MeasurementRow& m = m_ctx->store.row(table, r);
            return FormatValue(m.Value, m.Unit, m_ctx->identity).FormattedValue.trimmed() + QLatin1Char(' ') + m.Unit;
        };
        QObject::connect(m_session.get(), &Session::readingAdded,
                         [&](int table, int row, const QString& display, bool stored) {
                             // A paired reading (Fe and NFe of one measurement) arrives as one
                             // answer and fills two rows; the signal names the last one.
                             if (stored && row > lastRow + 1) {
                                 for (int r = lastRow + 1; r < row; ++r) {
                                     ++seen;
                                     m_out << QString::number(r).rightJustified(5) << " " << rowText(table, r) << "\n";
                                 }
                             }
                             ++seen;
                             if (stored)
                                 lastRow = row;
                             m_out << QString::number(row).rightJustified(5) << " "
                                   << (stored && row >= 1 ? rowText(table, row) : display.trimmed() + QStringLiteral("  (not stored)"))
                                   << "\n";
                             m_out.flush();
                         });
        const SessionResult r = m_session->SubscribeLive();
        if (r != SessionResult::Ok)
            return ExitFor(r);
        if (m_sim)
            m_sim->startLivePlayback(300);
        while (seen < count) {
            const int before = seen;
            const WaitOutcome o =
                m_link->waitFor([&] { return seen > before; }, waitSeconds(60) * 1000);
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
        const MemoryRead m = readMemory(first);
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
    std::unique_ptr<Link> m_link;
    std::unique_ptr<Session> m_session;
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
