#pragma once
// Where the files of one instrument go, and how a name from a save dialog
// becomes a path: shared by the .mes files and the CSV export.
#include "model/DeviceIdentity.h"

#include <QString>

namespace oxel {

// base + "/" + the instrument's serial number made safe for a path (nothing
// appended without a serial), created when missing; empty on failure.
QString InstrumentFolder(const QString& base, const DeviceIdentity& id, QString* error = nullptr);

// Empty for an empty name or a single blank. `extension` (".mes", ".csv") is
// appended when the name does not contain it (case-sensitive, so "A.MES"
// becomes "A.MES.mes"); relative names lie in `folder`.
QString ChosenFilePath(const QString& chosenName, const QString& extension, const QString& folder);

} // namespace oxel
