// The journal of live readings under arbitrary file contents: what is
// restored is bounded, finite and exactly what the reader counted.
#include "files/LiveJournal.h"
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"

#include <QFile>
#include <QTemporaryDir>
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
    static QTemporaryDir dir;
    static MeasurementStore store; // one store for every input: building one costs more than a run
    LiveJournal journal(dir.path());
    {
        QFile f(journal.path());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const int counted = journal.leftoverRows();
    Check(counted >= 0 && counted <= MeasurementStore::MaxRows);
    DeviceIdentity id;
    store.ClearTable(MeasurementStore::OnlineTable);
    const int restored = journal.restore(store, id);
    Check(restored == counted);
    if (restored > 0) {
        Check(store.countRows(MeasurementStore::OnlineTable) == restored);
        Check(store.OnlineCounter == restored + 1);
        for (int r = 1; r <= restored; ++r)
            Check(std::isfinite(store.row(MeasurementStore::OnlineTable, r).Value));
        // Written anew, the journal reads back the same rows.
        Check(journal.leftoverRows() == restored);
    }
    return 0;
}
