#pragma once
// Gathers the workbook's inputs from the running program's objects: the
// report text (mode "P") with its source line, the statistics of one or both
// materials, the limits, the rows of the displayed table and the trace data.
#include "reports/XlsxWorkbook.h"

#include "config/Settings.h"
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"

#include <QString>

#include <array>

namespace oxel {

class Statistics;
class Texts;
struct MemoryHeader;
struct SourceCaptions;

struct WorkbookLiveInputs {
    MeasurementStore& store;  // displayed table = TableIndex
    Statistics& stats;        // recounted for the second material
    const DeviceIdentity& id;
    const Texts& texts;
    const Limits& limits;
    const ProjectData& project; // loaded (PL) and labelled (PI) by the caller
    const SourceCaptions& captions;
    bool memorySourceSelected = true; // optFE selected (else optOnline)
    QString memoryEntryText = {};     // selected entry of cmbSpeicher
    QString memoryTitle = {};         // title of the memory read
    std::array<QString, 4> gridHeaders = {}; // header texts of grid columns 0..3
    const MemoryHeader* traceHeader = nullptr; // header of a trace memory, when one was read
};

// Statistics of the current material set as the workbook shows them (the
// absolute values the statistics list shows).
WorkbookStatistics WorkbookStatisticsFrom(const Statistics& stats);

// Builds the workbook input. With the material toggle visible the material is
// switched and the statistics recounted for the second block; the toggle and
// the statistics stay switched afterwards (the window refreshes its list and
// the toggle caption).
WorkbookInput WorkbookInputFromLive(WorkbookLiveInputs& in, bool withChart);

} // namespace oxel
