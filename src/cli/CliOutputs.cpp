#include "cli/CliOutputs.h"

#include "AppContext.h"
#include "cli/CliApp.h"
#include "model/Decode.h"
#include "reports/DocxDocument.h"
#include "reports/PdfReport.h"
#include "reports/XlsxLiveInput.h"
#include "reports/XlsxWorkbook.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace oxel::cli {

namespace {
// Paths on the command line are relative to the working folder, not to the
// instrument folder the windows use.
QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }
} // namespace

bool WantsOutputs(const CliOptions& o)
{
    for (const char* name : {"mes", "csv", "report", "xlsx", "docx", "pdf"})
        if (o.has(QLatin1String(name)))
            return true;
    return false;
}

QString CheckOutputOptions(const CliOptions& o, const Texts& texts)
{
    if (o.has(QStringLiteral("per-line")) && !o.has(QStringLiteral("csv")))
        return QStringLiteral("--per-line belongs to --csv");
    if (o.has(QStringLiteral("csv"))) {
        const CsvCountCheck n = ValidateCsvCount(o.value(QStringLiteral("per-line"), QStringLiteral("1")), texts);
        if (!n.ok)
            return QStringLiteral("--per-line: ") + n.message.trimmed();
    }
    if (o.has(QStringLiteral("chart")) && !o.has(QStringLiteral("xlsx")))
        return QStringLiteral("--chart belongs to --xlsx");
    if (o.has(QStringLiteral("pdf")) && !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QStringLiteral("--pdf needs the font system; start the program normally");
    return {};
}

int WriteOutputs(AppContext& ctx, const CliOptions& o, const MemorySource& source,
                 const MemoryHeader* traceHeader, QTextStream& out, QTextStream& err)
{
    int rc = ExitOk;
    auto fail = [&](const QString& what, const QString& why) {
        err << what << ": " << why << "\n";
        rc = ExitFailure;
    };

    if (o.has(QStringLiteral("mes"))) {
        const MesSaveResult r = SaveMes(ctx, absolute(o.value(QStringLiteral("mes"))), source);
        if (r.written)
            out << "written " << r.path << "\n";
        else
            fail(QStringLiteral(".mes"), r.error.isEmpty() ? QStringLiteral("no file name") : r.error);
    }
    if (o.has(QStringLiteral("csv"))) {
        CsvOptions options;
        options.valuesPerLine =
            ValidateCsvCount(o.value(QStringLiteral("per-line"), QStringLiteral("1")), ctx.texts).count;
        options.minimum = o.has(QStringLiteral("min"));
        options.maximum = o.has(QStringLiteral("max"));
        options.mean = o.has(QStringLiteral("mean"));
        const CsvSaveResult r = SaveCsv(ctx, absolute(o.value(QStringLiteral("csv"))), options, source);
        if (r.written)
            out << "written " << r.path << "\n";
        else
            fail(QStringLiteral("CSV"), r.error.isEmpty() ? QStringLiteral("no file name") : r.error);
    }
    if (o.has(QStringLiteral("report"))) {
        QString text = ReportTextFor(ctx, QLatin1Char('A'), source);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        out << text;
        if (!text.endsWith(QLatin1Char('\n')))
            out << "\n";
    }
    if (o.has(QStringLiteral("xlsx"))) {
        const bool chart = WorkbookWithChart(ctx.statistics.UnitsDiffer, o.has(QStringLiteral("chart")));
        if (o.has(QStringLiteral("chart")) && !chart)
            err << "no chart: the table holds readings in different units\n";
        // The workbook's header lines are the project block: labels and data first.
        ctx.settings.Voreinstellungen(QStringLiteral("PI"));
        ctx.settings.Voreinstellungen(QStringLiteral("PL"));
        std::array<QString, 4> headers;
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
        const ExportResult r = ExportWorkbook(WorkbookInputFromLive(in, chart), ctx.texts,
                                              absolute(o.value(QStringLiteral("xlsx"))));
        if (r.ok) {
            out << "written " << r.path << "\n";
        } else {
            ctx.log.WriteLog(r.logLine);
            fail(QStringLiteral("xlsx"), r.error);
        }
    }
    if (o.has(QStringLiteral("docx"))) {
        const QString text = DocumentText(SourceLineFor(ctx, source), ReportTextFor(ctx, QLatin1Char('A'), source));
        const ExportResult r = ExportDocument(text, absolute(o.value(QStringLiteral("docx"))));
        if (r.ok) {
            out << "written " << r.path << "\n";
        } else {
            ctx.log.WriteLog(r.logLine);
            fail(QStringLiteral("docx"), r.error);
        }
    }
    if (o.has(QStringLiteral("pdf"))) {
        const QString path = absolute(o.value(QStringLiteral("pdf")));
        const QString error = WriteReportPdf(path, ReportTextFor(ctx, QLatin1Char('A'), source));
        if (error.isEmpty())
            out << "written " << path << "\n";
        else
            fail(QStringLiteral("pdf"), error);
    }
    return rc;
}

} // namespace oxel::cli
