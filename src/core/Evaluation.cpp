#include "Evaluation.h"

namespace oxel {

ReportInputs MakeReportInputs(AppContext& ctx, const MemorySource& source, bool loadProject)
{
    if (loadProject) {
        ctx.settings.Voreinstellungen(QStringLiteral("PI"));
        ctx.settings.Voreinstellungen(QStringLiteral("PL"));
    }
    // The memory box may still name a trace memory while the Online table is
    // shown: what is written is what is shown, so the box counts only for
    // the memory table.
    const QString entry = ctx.store.TableIndex == MeasurementStore::MemoryTable ? source.entryText : QString();
    return ReportInputs{ctx.store,  ctx.statistics,         ctx.identity,   ctx.texts,
                        ctx.settings.limits, ctx.settings.project, entry, source.title};
}

void ShownTableKept(AppContext& ctx)
{
    // Only this run's readings: a journal left by an earlier run and not yet
    // offered for restore is not this table's.
    if (ctx.store.TableIndex == MeasurementStore::OnlineTable && ctx.journal.unsaved())
        ctx.journal.close();
}

QString DiscardUnsavedReadingsQuestion(const Texts& texts)
{
    return texts.language() == 1
               ? QStringLiteral("The Online table holds readings that were not saved. Discard unsaved readings?")
               : QStringLiteral("Die Online-Tabelle enthält Messwerte, die nicht gespeichert wurden. "
                                "Ungespeicherte Messwerte verwerfen?");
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
    MesSaveResult r = SaveMesFile(chosenName, in);
    if (r.written)
        ShownTableKept(ctx);
    return r;
}

MesOpenResult OpenMes(AppContext& ctx, const QString& path) { return OpenMesFile(path, ctx.table); }

CsvSaveResult SaveCsv(AppContext& ctx, const QString& chosenName, const CsvOptions& options, const MemorySource& source)
{
    CsvSaveResult r = CSVSpeichern(chosenName, ctx.store, ctx.identity, ctx.texts, options, SourceLineFor(ctx, source));
    if (r.written)
        ShownTableKept(ctx);
    return r;
}

} // namespace oxel
