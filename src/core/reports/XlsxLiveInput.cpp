/*
 * Copies the running program's objects into a WorkbookInput: the mode "P" report text after its
 * source line, one statistics snapshot per material, the limits, display settings, the displayed
 * table's leading rows and, for a trace memory, its points. The statistics object is changed when
 * the material toggle is visible, so the first snapshot is taken before switching.
 */
#include "reports/XlsxLiveInput.h"

#include "model/Decode.h"
#include "reports/ReportText.h"
#include "table/SourceCaptions.h"
#include "table/Statistics.h"

#include <algorithm>

namespace oxel {

WorkbookStatistics WorkbookStatisticsFrom(const Statistics& stats)
{
    WorkbookStatistics w;
    w.unitsDiffer = stats.UnitsDiffer;
    w.count = stats.StatCount;
    w.minimum = stats.StatMinAbs;
    w.maximum = stats.StatMaxAbs;
    w.mean = stats.StatMeanAbs;
    w.stdDev = stats.StatStdDevAbs;
    w.unit = stats.StatUnit;
    w.rule8020Result = stats.Rule8020Result;
    return w;
}

WorkbookInput WorkbookInputFromLive(WorkbookLiveInputs& in, bool withChart)
{
    WorkbookInput w;
    ReportInputs report{in.store, in.stats, in.id, in.texts, in.limits, in.project, in.memoryEntryText,
                        in.memoryTitle};
    w.reportText = ReportSourceLine(in.memorySourceSelected, in.captions, in.memoryTitle, in.texts)
                   + BuildReportText(QLatin1Char('P'), report);
    w.memoryEntryText = in.memoryEntryText;
    w.memoryTitle = in.memoryTitle;
    // The first statistics line titles the chart; with no lines the title is empty.
    w.chartTitle = in.stats.Lines().value(0);
    w.decimals = in.id.decimals();
    w.noTypeCodes = in.id.lacksTypeCodes();
    w.gridHeaders = in.gridHeaders;
    w.materialToggleVisible = in.stats.MaterialButtonVisible;
    w.materialToggleCaption = in.stats.MaterialSelection;
    w.minLimit = in.limits.MinLimit;
    w.maxLimit = in.limits.MaxLimit;
    w.targetValue = in.limits.TargetValue;
    w.identity = in.id;
    w.withChart = withChart;

    // Taken before the switch, so this block holds the material shown now.
    w.statistics.push_back(WorkbookStatisticsFrom(in.stats));
    if (w.materialToggleVisible) {
        // Switched and recounted from the same store for the second block; nothing switches it
        // back.
        in.stats.SwitchMaterial();
        RecountStatistics(in.stats, in.store);
        w.statistics.push_back(WorkbookStatisticsFrom(in.stats));
    }

    const int table = in.store.TableIndex;
    // Rows count from 1, and copying stops at the first empty row.
    for (int i = 1; i <= MeasurementStore::MaxRows; ++i) {
        const MeasurementRow& row = in.store.row(table, i);
        if (row.isEmpty())
            break;
        w.rows.push_back(row);
    }

    // Without a header the trace stays unset, even for a trace entry.
    if (IsTraceMemoryEntry(in.memoryEntryText) && in.traceHeader) {
        WorkbookTrace t;
        t.values = in.store.TraceValues;
        // Points are values 1..size-1, so the count is capped there: 500 samples with 301 values
        // give 300 points.
        t.pointCount = std::min<int>(in.traceHeader->sampleCount, int(t.values.size()) - 1);
        t.samplingInterval = in.traceHeader->sampleIntervalMs;
        t.unit = in.id.currentUnit;
        t.pulseTime = in.traceHeader->pulseTimeMs;
        t.minimum = in.traceHeader->traceMin;
        t.maximum = in.traceHeader->traceMax;
        w.trace = t;
    }
    return w;
}

} // namespace oxel
