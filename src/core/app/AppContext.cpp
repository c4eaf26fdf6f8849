/*
 * Builds the run's context, opening the event log at its default path.
 */
#include "app/AppContext.h"

#include "app/AppInfo.h"

namespace oxel {

// Settings is declared last, so log, texts and identity already exist when it receives them.
AppContext::AppContext()
    : log(EventLog::defaultPath())
    , settings(texts, log, identity)
{
}

} // namespace oxel
