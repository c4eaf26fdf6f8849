#pragma once
// One-call operations over the run's context for the windows and the command
// line: report text, clipboard text, .mes save and open, CSV export.
#include "AppContext.h"
#include "files/CsvExport.h"
#include "files/MesFile.h"
#include "reports/ReportText.h"

namespace oxel {

// What the memory list says about the shown table.
struct MemorySource {
    QString entryText; // entry selected in the memory list ("t..." for a trace memory)
    QString title;     // memory title
};

// The report's inputs over the context. Loads the project labels (PI) and
// data (PL) first unless loadProject is false; failures there are skipped.
ReportInputs MakeReportInputs(AppContext& ctx, const MemorySource& source = {}, bool loadProject = true);

// True when the memory source (optFE, table 0) is shown.
bool MemorySourceSelected(const AppContext& ctx);

QString ReportTextFor(AppContext& ctx, QChar mode = QLatin1Char('A'), const MemorySource& source = {});
QString ClipboardTextFor(AppContext& ctx, const MemorySource& source = {});
// The CSV / clipboard source line without its line end.
QString SourceLineFor(const AppContext& ctx, const MemorySource& source = {});

MesSaveResult SaveMes(AppContext& ctx, const QString& chosenName, const MemorySource& source = {});
// Opens into the current table (TableIndex); the statistics list is then
// ctx.statistics.Lines().
MesOpenResult OpenMes(AppContext& ctx, const QString& path);

CsvSaveResult SaveCsv(AppContext& ctx, const QString& chosenName, const CsvOptions& options,
                      const MemorySource& source = {});

// What is shown was written to a file (report, document, workbook) or cleared
// on purpose: live readings on show count as kept and their journal goes.
// SaveMes and SaveCsv do this themselves.
void ShownTableKept(AppContext& ctx);
// The question before the Online table's unsaved readings are emptied
// (reconnect, memory readout).
QString DiscardUnsavedReadingsQuestion(const Texts& texts);

} // namespace oxel
