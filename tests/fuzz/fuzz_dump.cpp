// Memory-dump decoder under arbitrary input. The first bytes choose the memory
// kind, the instrument and its unit; the rest is the dump: hex-encoded (so the
// decoder gets past validation into headers, records and conversions) or, when
// the mode bit is set, taken as raw characters (non-hex, odd lengths).
#include "model/Decode.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace oxel;

namespace {

const char* const kUnits[] = {"", "\xC2\xB5m", "mils", "mm", "inch", "mT", "\xC2\xB5T", "kA/m", "A/cm", "G",
                              "mVs", "\xC2\xB5Vs", "mVs/n", "A\xC2\xB7m\xC2\xB2", "A", "FN", "Fe%",
                              "\xC2\xB5r", "Oe", "mG", "xyz"};
const char* const kProfiles[] = {"", "4LE2+-2", "5LE2+-2", "5LE2--2", "5LE---3", "4LE2--2", "5LE2+-1",
                                 "5LE2--3", "5LE0--3"};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t mode = data[0];
    DeviceIdentity id;
    id.model = static_cast<DeviceModel>(data[1] % 12);
    id.family = static_cast<DeviceFamily>((data[1] / 12) % 7);
    id.profile = QString::fromLatin1(kProfiles[(data[1] >> 4) % (sizeof kProfiles / sizeof *kProfiles)]);
    id.unitsConvertedByDevice = (mode & 0x08) != 0;
    id.currentUnit = QString::fromUtf8(kUnits[data[2] % (sizeof kUnits / sizeof *kUnits)]);
    id.probeTypeCode = (mode & 0x10) ? QStringLiteral("112") : QStringLiteral("202");
    id.fluxUnit = (mode & 0x20) ? QStringLiteral("mVs") : QString();
    const char* const names[] = {"s01", "t01", "m01", "zz"};
    const QString memory = QString::fromLatin1(names[mode & 3]);

    QString buffer;
    if (mode & 0x04) {
        buffer = QString::fromLatin1(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3));
    } else {
        static const char digits[] = "0123456789ABCDEF";
        buffer.reserve(static_cast<qsizetype>(2 * (size - 3)));
        for (size_t i = 3; i < size; ++i) {
            buffer += QLatin1Char(digits[data[i] >> 4]);
            buffer += QLatin1Char(digits[data[i] & 15]);
        }
    }

    // One store for the whole run (building 3 x 5001 rows per input cost
    // most of the time); what an input wrote is cleared before the next.
    static MeasurementStore store;
    DecodeContext ctx{id, store};
    const DumpResult r = FillMessdatenDatei(buffer, memory, ctx);
    struct Reset {
        ~Reset()
        {
            store.ClearAll(); // clears only the rows an input touched
            store.TableIndex = MeasurementStore::MemoryTable;
            store.RowCounter = 1;
            store.OnlineCounter = 1;
            store.LastValue = 0;
            store.LastUnit.clear();
            store.LastTypeCode.clear();
            store.TraceValues.clear();
        }
    } reset;

    Check(r.rowsAdded >= 0 && r.rowsAdded <= MeasurementStore::MaxRows);
    Check(store.countRows(MeasurementStore::MemoryTable) <= MeasurementStore::MaxRows);
    Check(store.RowCounter >= 1);
    if (r.kind != MemoryKind::Trace)
        Check(store.RowCounter <= MeasurementStore::MaxRows + 1);
    for (int i = 1; i <= r.rowsAdded; ++i)
        Check(std::isfinite(store.row(MeasurementStore::MemoryTable, i).Value));
    for (double v : store.TraceValues)
        Check(std::isfinite(v));
    Check(std::isfinite(r.header.traceMin) && std::isfinite(r.header.traceMax) && std::isfinite(r.header.traceMean)
          && std::isfinite(r.header.traceStdDev) && std::isfinite(r.header.pulseTimeMs));
    Check(!r.memoryEmpty || r.rowsAdded == 0);
    return 0;
}
