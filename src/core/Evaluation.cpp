#include "Evaluation.h"

namespace oxel {

ReportInputs MakeReportInputs(AppContext& ctx, const MemorySource& source, bool loadProject)
{
    if (loadProject) {
        ctx.settings.Voreinstellungen(QStringLiteral("PI"));
        ctx.settings.Voreinstellungen(QStringLiteral("PL"));
    }
    return ReportInputs{ctx.store,  ctx.statistics,         ctx.identity,   ctx.texts,
                        ctx.settings.limits, ctx.settings.project, source.entryText, source.title};
}

bool MemorySourceSelected(const AppContext& ctx) { return ctx.store.TableIndex == MeasurementStore::MemoryTable; }

QString ReportTextFor(AppContext& ctx, QChar mode, const MemorySource& source)
{
    ReportInputs in = MakeReportInputs(ctx, source);
    return BuildReportText(mode, in);
}

QString ClipboardTextFor(AppContext& ctx, const MemorySource& source)
{
    ReportInputs in = MakeReportInputs(ctx, source);
    return ClipboardText(MemorySourceSelected(ctx), ctx.captions, in);
}

QString SourceLineFor(const AppContext& ctx, const MemorySource& source)
{
    QString line = ReportSourceLine(MemorySourceSelected(ctx), ctx.captions, source.title, ctx.texts);
    line.chop(2);
    return line;
}

MesSaveResult SaveMes(AppContext& ctx, const QString& chosenName, const MemorySource& source)
{
    ReportInputs in = MakeReportInputs(ctx, source);
    return SaveMesFile(chosenName, in);
}

MesOpenResult OpenMes(AppContext& ctx, const QString& path) { return OpenMesFile(path, ctx.table); }

CsvSaveResult SaveCsv(AppContext& ctx, const QString& chosenName, const CsvOptions& options, const MemorySource& source)
{
    return CSVSpeichern(chosenName, ctx.store, ctx.identity, ctx.texts, options, SourceLineFor(ctx, source));
}

} // namespace oxel
