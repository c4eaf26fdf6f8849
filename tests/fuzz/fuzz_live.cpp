// Live-answer decoder under arbitrary input. The first bytes choose the
// instrument, the layout, the table and where the counters stand (near the
// 5000-row limit on purpose); the rest is the answer as instrument bytes.
#include "app/TextCodec.h"
#include "model/Decode.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace oxel;

namespace {

const char* const kUnits[] = {"", "\xC2\xB5m", "mils", "mm", "mT", "\xC2\xB5T", "kA/m", "A/cm",
                              "mVs", "\xC2\xB5Vs", "FN", "Fe%", "\xC2\xB5r", "xyz"};
const char* const kProfiles[] = {"", "4LE2+-2", "5LE2+-2", "5LE2--2", "5LE---3", "4LE2--2", "5LE2+-1",
                                 "5LE2--3", "5LE0--3", "4L 2+ 2"};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    DeviceIdentity id;
    id.model = static_cast<DeviceModel>(data[0] % 12);
    id.family = static_cast<DeviceFamily>((data[0] / 12) % 7);
    id.profile = QString::fromLatin1(kProfiles[data[1] % (sizeof kProfiles / sizeof *kProfiles)]);
    id.unitsConvertedByDevice = (data[2] & 1) != 0;
    id.currentUnit = QString::fromUtf8(kUnits[(data[2] >> 1) % (sizeof kUnits / sizeof *kUnits)]);
    id.probeKind = (data[2] & 0x80) ? QStringLiteral("1") : QString();

    // One store for the whole run, cleared of what each input wrote.
    static MeasurementStore store;
    struct Reset {
        ~Reset()
        {
            store.ClearAll(); // clears only the rows an input touched
            store.LastValue = 0;
            store.LastUnit.clear();
            store.LastTypeCode.clear();
        }
    } reset;
    store.TableIndex = (data[3] & 1) ? MeasurementStore::OnlineTable : MeasurementStore::MemoryTable;
    const int start = (data[3] & 2) ? 4995 + (data[3] >> 2) % 7 : 1 + (data[3] >> 2);
    store.RowCounter = start;
    store.OnlineCounter = start;
    DecodeContext ctx{id, store};
    ctx.now = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); };

    // Several answers in one input, split where the instrument would end one.
    const QByteArray bytes(reinterpret_cast<const char*>(data + 4), static_cast<qsizetype>(size - 4));
    for (const QByteArray& part : bytes.split('\n')) {
        const int rowBefore = store.TableIndex == MeasurementStore::OnlineTable ? store.OnlineCounter : store.RowCounter;
        const LiveResult r = FillMessdaten(DecodeDeviceBytes(part), ctx);
        Check(!(r.tableFull && r.counted));
        Check(r.parsed || !r.counted);
        if (r.counted) {
            Check(r.row >= 1 && r.row <= MeasurementStore::MaxRows);
            Check(std::isfinite(store.row(r.row).Value));
            Check(store.RowCounter == rowBefore + 1);
        } else if (store.TableIndex != MeasurementStore::OnlineTable) {
            Check(store.RowCounter == rowBefore);
        }
        Check(store.RowCounter <= MeasurementStore::MaxRows + 1);
        Check(store.OnlineCounter <= MeasurementStore::MaxRows + 1);
        Check(std::isfinite(store.LastValue));
    }
    return 0;
}
