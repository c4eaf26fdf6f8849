#pragma once
// Files named on the command line, or handed over by a later start of the
// program: the window comes to the front and shows them as "Datei öffnen"
// does, once no readout runs and no dialog is open.
#include <QStringList>

namespace oxel::gui {

class frmTransfer;

void OpenFromOutside(frmTransfer& window, const QStringList& files, bool toFront = true);

} // namespace oxel::gui
