/*
 * Members initialize in declaration order, so every member passed here by reference, such as
 * texts, settings.limits, productsError and captions, is already constructed.
 */
#include "AppContext.h"

#include "app/AppInfo.h"

namespace oxel {

AppContext::AppContext(const QString& logPath)
    : log(logPath)
    , settings(texts, log, identity)
    , products(ProductData::loadDefault(&productsError))
    , statistics(settings.limits, identity, texts)
    , table(store, identity, texts, settings.limits, statistics, captions)
{
}

} // namespace oxel
