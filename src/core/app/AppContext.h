#pragma once
// The run's single instances, created once in main() and handed by reference
// to whatever needs them. No other globals.
#include "app/EventLog.h"
#include "app/Texts.h"
#include "config/Settings.h"
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"

namespace oxel {

class AppContext {
public:
    AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    EventLog log;
    Texts texts;
    DeviceIdentity identity;
    MeasurementStore store;
    Settings settings;
};

} // namespace oxel
