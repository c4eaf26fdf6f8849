// The main window's report buttons: print, PDF, Word, Excel and clipboard.
// The texts, documents and workbooks are made by the core; this file asks the
// questions, picks the printer or file and opens the result with the desktop.
// A handler set with setReportHandler replaces the built-in one.
#include "frmTransfer.h"

#include "AppContext.h"
#include "Application.h"
#include "app/AppInfo.h"
#include "Evaluation.h"
#include "reports/DocxDocument.h"
#include "reports/PdfReport.h"
#include "reports/XlsxLiveInput.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableView>

namespace oxel::gui {

void frmTransfer::runReport(Report kind)
{
    // The kind's enum value indexes m_reportHandlers, so every Report value must be a valid index
    // there; an empty handler falls through to the built-in report.
    if (const auto& handler = m_reportHandlers[int(kind)]) {
        handler(*this);
        return;
    }
    // The switch has no default, so a kind outside these four does nothing.
    switch (kind) {
    case Report::Print:
        printReport();
        break;
    case Report::Pdf:
        pdfReport();
        break;
    case Report::Word:
        wordReport();
        break;
    case Report::Excel:
        excelReport();
        break;
    }
}

// The four report buttons go through runReport so a handler set for their kind takes over; the
// clipboard button has no such hook.
void frmTransfer::cmdprint_Click() { runReport(Report::Print); }
void frmTransfer::cmdPDF_Click() { runReport(Report::Pdf); }
void frmTransfer::cmdWord_Click() { runReport(Report::Word); }
void frmTransfer::cmdExcel_Click() { runReport(Report::Excel); }

void frmTransfer::cmdClipboard_Click()
{
    QGuiApplication::clipboard()->setText(ClipboardTextFor(m_ctx, memorySource()));
}

void frmTransfer::printReport()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Cancelling the printer dialog ends here, before any report text is built.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    // The memory-source text is built only after a printer is chosen; a false return leaves its
    // reason in error.
    if (!PrintReportText(printer, ReportTextFor(m_ctx, QLatin1Char('A'), memorySource()), &error))
        reportFailure(error);
}

void frmTransfer::pdfReport()
{
    // No PDF printer is needed: the report is written as a PDF file.
    const QString folder = MessDataPath();
    QDir().mkpath(folder);
    QString chosen = m_prompts.saveFile(this, QStringLiteral("PDF"), folder, QStringLiteral("PDF (*.pdf)"));
    // An empty or single-space answer counts as cancelled.
    if (chosen.isEmpty() || chosen == QLatin1String(" "))
        return;
    // The extension is added unless present in any case: "report" becomes "report.pdf", "Q1.PDF"
    // stays as typed.
    if (!chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".pdf");
    // A bare name is placed in the data folder, so "x.pdf" becomes folder/x.pdf.
    if (QDir::isRelativePath(chosen))
        chosen = QDir(folder).filePath(chosen);
    const QString error = WriteReportPdf(chosen, ReportTextFor(m_ctx, QLatin1Char('A'), memorySource()));
    if (!error.isEmpty()) {
        reportFailure(error);
        return;
    }
    reportWritten(chosen);
    // As after clearing the table, the shown table is marked kept, but only once the file is
    // written.
    ShownTableKept(m_ctx);
    // Without m_openUrl the file is only written; a failed open is not reported here.
    if (m_openUrl)
        m_openUrl(chosen);
}

void frmTransfer::wordReport()
{
    Block_Buttons();
    // The source is read once so the source line and the report text describe the same source.
    const MemorySource source = memorySource();
    const QString text = DocumentText(SourceLineFor(m_ctx, source), ReportTextFor(m_ctx, QLatin1Char('A'), source));
    const ExportResult r = ExportDocument(text);
    // Released before the result is checked, so both paths leave the buttons usable.
    Unblock_Buttons();
    if (!r.ok) {
        const QString message = QStringLiteral("Open Word:") + r.error;
        m_ctx.log.WriteLog(message);
        reportFailure(message);
        return;
    }
    reportWritten(r.path);
    ShownTableKept(m_ctx);
    // Unlike the PDF report, a false return from the opener is shown with the path.
    if (m_openUrl && !m_openUrl(r.path))
        reportFailure(QStringLiteral("Open Word:") + r.path);
}

void frmTransfer::excelReport()
{
    Block_Buttons();
    bool answeredYes = false;
    // The chart question is asked only when AskForWorkbookChart says so for the units state;
    // otherwise answeredYes stays false.
    if (AskForWorkbookChart(m_ctx.statistics.UnitsDiffer))
        answeredYes = m_prompts.message(this, QMessageBox::Question, QString(), m_ctx.texts.message(49),
                                        QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    const bool withChart = WorkbookWithChart(m_ctx.statistics.UnitsDiffer, answeredYes);
    // The report carries the project block: labels (PI) and data (PL) first.
    m_ctx.settings.Voreinstellungen(QStringLiteral("PI"));
    m_ctx.settings.Voreinstellungen(QStringLiteral("PL"));
    WorkbookLiveInputs in{m_ctx.store,    m_ctx.statistics, m_ctx.identity,        m_ctx.texts,
                          m_ctx.settings.limits, m_ctx.settings.project, m_ctx.captions};
    in.memorySourceSelected = m_source == SourceMemory;
    in.memoryEntryText = memoryEntryText();
    in.memoryTitle = m_lastMemoryName;
    for (int c = 0; c < 4; ++c)
        in.gridHeaders[c] = m_ctx.table.headerData(c, Qt::Horizontal).toString();
    in.traceHeader = m_app->traceShown() ? &m_app->traceHeader() : nullptr;
    const WorkbookInput input = WorkbookInputFromLive(in, withChart);
    const ExportResult r = ExportWorkbook(input, m_ctx.texts);
    // The material toggle may have been switched for the second block.
    showStatistics();
    // Statistics are redrawn and buttons released on both success and failure, before the result
    // is checked.
    Unblock_Buttons();
    if (!r.ok) {
        const QString message = QStringLiteral("Open Excel:") + r.error;
        m_ctx.log.WriteLog(message);
        // The log line carries the prefix; the message box shows the core's error alone.
        reportFailure(r.error);
        return;
    }
    reportWritten(r.path);
    ShownTableKept(m_ctx);
    if (m_openUrl && !m_openUrl(r.path))
        reportFailure(QStringLiteral("Open Excel:") + r.path);
}

} // namespace oxel::gui
