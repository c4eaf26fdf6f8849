// The journal reader under arbitrary file contents: what it returns is
// bounded, finite and never an empty row (one would hide the rows after it).
#include "files/LiveJournal.h"
#include "model/DeviceIdentity.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace oxel;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DeviceIdentity id;
    const QVector<MeasurementRow> rows = LiveJournal::parse(bytes, &id);
    Check(rows.size() <= MeasurementStore::MaxRows);
    for (const MeasurementRow& r : rows) {
        Check(std::isfinite(r.Value));
        Check(!r.isEmpty());
        for (const QString* text : {&r.Unit, &r.TypeCode, &r.MismatchMark, &r.DateText, &r.TimeText})
            Check(text->size() <= 64);
    }
    Check(id.profile.size() <= 64 && id.deviceSerialNumber.size() <= 64);
    return 0;
}
