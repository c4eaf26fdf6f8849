// Simulator instrument definitions under arbitrary JSON: a definition is
// either refused with a reason or loads, and what loads saves back to JSON
// that loads again.
#include "sim/InstrumentDefinition.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>

using namespace oxel;
using namespace oxel::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    InstrumentDefinition d;
    QString error;
    if (!definitionFromJson(doc.object(), &d, &error)) {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    InstrumentDefinition back;
    if (!definitionFromJson(definitionToJson(d), &back, &error))
        std::abort(); // what was accepted must survive its own save
    return 0;
}
