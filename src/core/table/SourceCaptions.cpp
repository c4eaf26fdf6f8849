/*
 * Builds the captions of the memory and online source buttons, each a base text followed by a
 * count suffix. Button_setzen_Init writes the base with " (0)". Button_setzen swaps in
 * PendingSuffix and then resets it, so each pending suffix is used only once.
 */
#include "table/SourceCaptions.h"

#include "app/Texts.h"
#include "model/MeasurementStore.h"

namespace oxel {

void SourceCaptions::Button_setzen_Init(int tableIndex, const Texts& texts)
{
    if (tableIndex == MeasurementStore::OnlineTable)
        OptOnlineCaption = texts.message(8) + QStringLiteral(" (0)");
    else if (tableIndex == MeasurementStore::MemoryTable)
        OptFECaption = MemorySourceName + QStringLiteral(" (0)");
}

void SourceCaptions::Button_setzen(int tableIndex, const Texts& texts)
{
    if (tableIndex == MeasurementStore::OnlineTable) {
        OptOnlineCaption = texts.message(8) + PendingSuffix;
    } else if (tableIndex == MeasurementStore::MemoryTable) {
        // The suffix is the last "(": a file title may hold parentheses itself.
        QString base = OptFECaption;
        // Example: "Probe (2) (5)" is cut at its last "(" to "Probe (2) ". The trailing blank is
        // then chopped, giving "Probe (2)" followed by the pending suffix.
        const int open = base.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            base = base.left(open);
        while (base.endsWith(QLatin1Char(' ')))
            base.chop(1);
        OptFECaption = base + PendingSuffix;
    }
    PendingSuffix = QStringLiteral(" (0)");
}

} // namespace oxel
