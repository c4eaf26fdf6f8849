#pragma once
// The progress line of a memory readout on standard error.
#include "Application.h"

#include <QString>

namespace oxel::cli {

// "Reading memory: 12 of 40 blocks (30 %)" in the given language (0 German, 1 English).
QString ProgressLine(const ReadProgress& progress, int language);

} // namespace oxel::cli
