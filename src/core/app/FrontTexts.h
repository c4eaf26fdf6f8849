#pragma once
// Labels and messages of the front ends that the three original text tables
// do not hold (device information rows, the command line's labels, progress
// and messages), kept bilingual in the same way: one row per text, German
// and English side by side. Texts with "%1" take arguments (QString::arg).
#include <QString>

namespace oxel {

class Texts;

enum class FrontText {
    Model,
    NotIdentified,
    Address,
    SerialNumber,
    MacAddress,
    Profile,
    DataLayout,
    TokenLayout,
    ColumnLayout,
    Type,
    MemoryChip,
    Company,
    BatteryFull,
    BatteryMedium,
    BatteryLow,
    Trace,
    NotStored,
    Written,
    ProgressBlocks,
    ProgressReadings,
    NoInstrumentFound,
    InstrumentNotFound,
    QuestionsUnanswered,
    MemoryListCut,
    MemoryMalformed,
    SamplesDropped,
    RowsDropped,
    ItemsInvalid,
    ValuesInvalid,
    NoSuchMemory,
    EmptyNoFileWritten,
    CannotOpen,
    NoFile,
    NoReadingWithin,
    NoChartUnitsDiffer,
    ProductData,
    Interrupted,
    ReadCancelled,
};

QString FrontTextOf(FrontText text, int language);
// In the current language of the tables.
QString FrontTextOf(FrontText text, const Texts& texts);

} // namespace oxel
