/*
 * Turns a readout's progress into its text line, worded for blocks or readings as the progress
 * reports.
 */
#include "cli/CliProgress.h"

#include "app/FrontTexts.h"

namespace oxel::cli {

QString ProgressLine(const ReadProgress& p, int language)
{
    return FrontTextOf(p.blocks ? FrontText::ProgressBlocks : FrontText::ProgressReadings, language)
        .arg(p.done)
        .arg(p.total)
        .arg(p.percent());
}

} // namespace oxel::cli
