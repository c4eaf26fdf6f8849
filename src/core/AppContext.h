#pragma once
// The run's single instances, created once in main() and handed by reference
// to whatever needs them. No other globals.
#include "app/EventLog.h"
#include "app/Texts.h"
#include "config/Settings.h"
#include "files/LiveJournal.h"
#include "link/ProductData.h"
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"
#include "table/MeasurementTableModel.h"
#include "table/SourceCaptions.h"
#include "table/Statistics.h"

namespace oxel {

class AppContext {
public:
    // The window logs into EventLog::defaultPath(), the command line into its own file.
    explicit AppContext(const QString& logPath = EventLog::defaultPath());
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    EventLog log;
    Texts texts;
    DeviceIdentity identity;
    MeasurementStore store;
    Settings settings;
    // Declared before `products`: its loader writes the reason into it.
    QString productsError; // why the product data could not be read; empty when fine
    // Product data (name tokens, pictures, branding) from DataFolder().
    ProductData products;
    // Statistics of the shown table, source captions and the table model.
    Statistics statistics;
    SourceCaptions captions;
    MeasurementTableModel table;
    // The Online table's readings not saved yet (journal.unsaved()), kept in
    // the measurement folder where the session journals them (the window).
    LiveJournal journal;
};

} // namespace oxel
