/*
 * Validates and writes the command line's outputs from the shown table. CheckOutputOptions rejects
 * bad option combinations before anything is read, and WantsOutputs and StdoutTaken let the caller
 * decide whether to write outputs and whether to print the table. WriteOutputs runs each requested
 * output in a fixed order: .mes, CSV, report text, xlsx, docx, pdf. Each file output goes through
 * a Target, which is either the absolute file path or a temporary file whose bytes are then copied
 * to standard output. A failed output is reported on standard error and sets the exit code, and
 * the outputs after it are still attempted.
 */
#include "cli/CliOutputs.h"

#include "AppContext.h"
#include "app/FrontTexts.h"
#include "cli/CliApp.h"
#include "model/Decode.h"
#include "reports/DocxDocument.h"
#include "reports/PdfReport.h"
#include "reports/XlsxLiveInput.h"
#include "reports/XlsxWorkbook.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace oxel::cli {

namespace {

// These options take a path that may be "-". --report has no path because it always prints, and
// the binary ones are also refused on a terminal.
constexpr const char* kFileOptions[] = {"mes", "csv", "xlsx", "docx", "pdf"};
constexpr const char* kBinaryOptions[] = {"xlsx", "docx", "pdf"};

// Only a value of exactly "-" counts. An absent option gives an empty value, so it is false.
bool ToStdout(const CliOptions& o, const char* name) { return o.value(QLatin1String(name)) == QLatin1String("-"); }

// Paths on the command line are relative to the working folder, not to the
// instrument folder the windows use.
QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// One output: written to its file, or for "-" through a temporary file (the
// exporters save atomically to a path) whose bytes then go to standard
// output, so that both give the same bytes.
class Target {
public:
    Target(const CliOptions& o, const char* name) : m_toStdout(ToStdout(o, name))
    {
        if (!m_toStdout) {
            m_path = absolute(o.value(QLatin1String(name)));
            return;
        }
        // The temporary folder lives as long as the Target, so the saved file is still there when
        // finish copies it. If the folder cannot be made, m_path stays empty and WriteOutputs
        // reports no file. For example, "--xlsx -" gives "<temp>/standard-output.xlsx".
        m_dir = std::make_unique<QTemporaryDir>();
        if (m_dir->isValid())
            m_path = m_dir->filePath(QStringLiteral("standard-output.") + QLatin1String(name));
    }
    QString path() const { return m_path; }
    // After a successful save to writtenPath: the "written" line, or the bytes to standard output.
    bool finish(const QString& writtenPath, const Channels& io, const Texts& texts, QString* error) const
    {
        if (!m_toStdout) {
            io.err << FrontTextOf(FrontText::Written, texts).arg(writtenPath) << "\n";
            io.err.flush();
            return true;
        }
        QFile f(writtenPath);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = f.errorString();
            return false;
        }
        // Text still buffered in io.out is flushed first, so it reaches standard output before the
        // raw file bytes written to the device.
        io.out.flush();
        const QByteArray bytes = f.readAll();
        // A short write counts as a failure, not only an error.
        if (io.outDevice->write(bytes) != bytes.size()) {
            *error = io.outDevice->errorString();
            return false;
        }
        return true;
    }

private:
    bool m_toStdout;
    // This is null for a file target. It owns the temporary folder for a "-" target.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

} // namespace

// --report counts here even though it writes no file.
bool WantsOutputs(const CliOptions& o)
{
    for (const char* name : {"mes", "csv", "report", "xlsx", "docx", "pdf"})
        if (o.has(QLatin1String(name)))
            return true;
    return false;
}

// --json takes standard output as well, although WriteOutputs does not handle it.
bool StdoutTaken(const CliOptions& o)
{
    if (o.has(QStringLiteral("report")) || o.has(QStringLiteral("json")))
        return true;
    for (const char* name : kFileOptions)
        if (ToStdout(o, name))
            return true;
    return false;
}

// The checks run in order and the first one that fails gives the message. For example, "--report
// --csv -" gives "only one output can go to standard output, not --report, --csv -".
QString CheckOutputOptions(const CliOptions& o, const Texts& texts, bool outIsTerminal)
{
    if (o.has(QStringLiteral("per-line")) && !o.has(QStringLiteral("csv")))
        return QStringLiteral("--per-line belongs to --csv");
    if (o.has(QStringLiteral("csv"))) {
        // --per-line defaults to "1" when absent. An earlier check already rejected --per-line
        // without --csv.
        const CsvCountCheck n = ValidateCsvCount(o.value(QStringLiteral("per-line"), QStringLiteral("1")), texts);
        if (!n.ok)
            return QStringLiteral("--per-line: ") + n.message.trimmed();
    }
    if (o.has(QStringLiteral("chart")) && !o.has(QStringLiteral("xlsx")))
        return QStringLiteral("--chart belongs to --xlsx");
    QStringList toStdout;
    for (const char* name : {"report", "json"})
        if (o.has(QLatin1String(name)))
            toStdout << QStringLiteral("--") + QLatin1String(name);
    for (const char* name : kFileOptions)
        if (ToStdout(o, name))
            toStdout << QStringLiteral("--%1 -").arg(QLatin1String(name));
    if (toStdout.size() > 1)
        return QStringLiteral("only one output can go to standard output, not %1").arg(toStdout.join(QStringLiteral(", ")));
    for (const char* name : kBinaryOptions)
        if (ToStdout(o, name) && outIsTerminal)
            return QStringLiteral("--%1 -: a binary file is not written to a terminal; redirect standard output")
                .arg(QLatin1String(name));
    // qobject_cast gives null when the instance is a plain QCoreApplication. main creates a
    // QGuiApplication only when some argument starts with "--pdf".
    if (o.has(QStringLiteral("pdf")) && !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QStringLiteral("--pdf needs the font system; start the program normally");
    return {};
}

int WriteOutputs(AppContext& ctx, const CliOptions& o, const MemorySource& source,
                 const MemoryHeader* traceHeader, const Channels& io)
{
    int rc = ExitOk;
    // Prints one "what: why" line and marks the run as failed, without stopping the later outputs.
    auto fail = [&](const QString& what, const QString& why) {
        io.err << what << ": " << why << "\n";
        io.err.flush();
        rc = ExitFailure;
    };
    // Saves through `save` (which returns the written path, or nothing with the reason).
    auto output = [&](const char* name, const QString& what,
                      const std::function<std::optional<QString>(const QString& path, QString* error)>& save) {
        if (!o.has(QLatin1String(name)))
            return;
        const Target target(o, name);
        QString error;
        // An empty path means the temporary folder failed. save is then skipped and, with error
        // empty, the NoFile text is reported.
        const std::optional<QString> written = target.path().isEmpty()
                                                   ? std::nullopt
                                                   : save(target.path(), &error);
        // finish runs only after a successful save. Its error, such as a failed copy to standard
        // output, is reported the same way.
        if (!written || !target.finish(*written, io, ctx.texts, &error))
            fail(what, error.isEmpty() ? FrontTextOf(FrontText::NoFile, ctx.texts) : error);
    };

    output("mes", QStringLiteral(".mes"), [&](const QString& path, QString* error) -> std::optional<QString> {
        const MesSaveResult r = SaveMes(ctx, path, source);
        *error = r.error;
        return r.written ? std::optional<QString>(r.path) : std::nullopt;
    });
    output("csv", QStringLiteral("CSV"), [&](const QString& path, QString* error) -> std::optional<QString> {
        CsvOptions options;
        // This uses the same validation and default as CheckOutputOptions, so the count matches
        // what was checked there.
        options.valuesPerLine =
            ValidateCsvCount(o.value(QStringLiteral("per-line"), QStringLiteral("1")), ctx.texts).count;
        options.minimum = o.has(QStringLiteral("min"));
        options.maximum = o.has(QStringLiteral("max"));
        options.mean = o.has(QStringLiteral("mean"));
        const CsvSaveResult r = SaveCsv(ctx, path, options, source);
        *error = r.error;
        return r.written ? std::optional<QString>(r.path) : std::nullopt;
    });
    // The report goes straight to io.out with CRLF turned into LF and a final newline ensured. For
    // example, "A\r\nB" prints "A\nB\n".
    if (o.has(QStringLiteral("report"))) {
        QString text = ReportTextFor(ctx, QLatin1Char('A'), source);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        io.out << text;
        if (!text.endsWith(QLatin1Char('\n')))
            io.out << "\n";
    }
    output("xlsx", QStringLiteral("xlsx"), [&](const QString& path, QString* error) -> std::optional<QString> {
        // A chart is added only when WorkbookWithChart allows it. If --chart was asked for and
        // refused, a note goes to standard error and the workbook is still written without the
        // chart.
        const bool chart = WorkbookWithChart(ctx.statistics.UnitsDiffer, o.has(QStringLiteral("chart")));
        if (o.has(QStringLiteral("chart")) && !chart)
            io.err << FrontTextOf(FrontText::NoChartUnitsDiffer, ctx.texts) << "\n";
        // The workbook's header lines are the project block: labels and data first.
        ctx.settings.Voreinstellungen(QStringLiteral("PI"));
        // Both loads run before `in` is built, so the limits and project it takes reflect them.
        ctx.settings.Voreinstellungen(QStringLiteral("PL"));
        std::array<QString, 4> headers;
        // These are the first four column captions of the shown table model.
        for (int c = 0; c < 4; ++c)
            headers[static_cast<size_t>(c)] = ctx.table.headerData(c, Qt::Horizontal).toString();
        WorkbookLiveInputs in{ctx.store,
                              ctx.statistics,
                              ctx.identity,
                              ctx.texts,
                              ctx.settings.limits,
                              ctx.settings.project,
                              ctx.captions,
                              MemorySourceSelected(ctx),
                              source.entryText,
                              source.title,
                              headers,
                              traceHeader};
        const ExportResult r = ExportWorkbook(WorkbookInputFromLive(in, chart), ctx.texts, path);
        if (!r.ok) {
            // The exporter's log line goes to the event log, and only its error text reaches the
            // user.
            ctx.log.WriteLog(r.logLine);
            *error = r.error;
            return std::nullopt;
        }
        return r.path;
    });
    output("docx", QStringLiteral("docx"), [&](const QString& path, QString* error) -> std::optional<QString> {
        // The document carries the same report text as --report, preceded by the source line.
        const QString text = DocumentText(SourceLineFor(ctx, source), ReportTextFor(ctx, QLatin1Char('A'), source));
        const ExportResult r = ExportDocument(text, path);
        if (!r.ok) {
            ctx.log.WriteLog(r.logLine);
            *error = r.error;
            return std::nullopt;
        }
        return r.path;
    });
    output("pdf", QStringLiteral("pdf"), [&](const QString& path, QString* error) -> std::optional<QString> {
        *error = WriteReportPdf(path, ReportTextFor(ctx, QLatin1Char('A'), source));
        return error->isEmpty() ? std::optional<QString>(path) : std::nullopt;
    });
    // This flushes the report text so it is out before the exit code is returned.
    io.out.flush();
    return rc;
}

} // namespace oxel::cli
