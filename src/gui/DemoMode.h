#pragma once
// The demo mode: a simulated instrument instead of the radio, and a small
// menu that makes the instrument take a reading or go out of range.
#include <QString>

namespace oxel::sim {
class SimBleClient;
}

namespace oxel::gui {

class frmTransfer;

// choice: a model code ("ThicknessA", default when empty) or a .json definition file.
bool AddDemoInstrument(sim::SimBleClient& simulator, const QString& choice, QString* problem);
// Gives the demo instrument limits when it has none yet, so the table shows
// its evaluation colours from the first readout on.
void PrepareDemoSettings(const sim::SimBleClient& simulator);
void AddDemoMenu(frmTransfer& window, sim::SimBleClient& simulator);

} // namespace oxel::gui
