// The simulator's memory images, storage lines and live texts must decode
// with the program's own decoders into the readings they were built from.
#include "app/TextCodec.h"
#include "link/Identification.h"
#include "link/ProductData.h"
#include "model/Decode.h"
#include "model/Units.h"
#include "sim/InstrumentDefinition.h"
#include "sim/MemoryImage.h"
#include "sim/SimInstrument.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace oxel;
using namespace oxel::sim;

namespace {

// Builds the identity and store the program's decoders expect for a simulated instrument. ctx is
// initialised from id and store, which are declared before it and so are constructed first.
struct Decoding {
    DeviceIdentity id;
    MeasurementStore store;
    DecodeContext ctx{id, store};

    // tokenLayout becomes unitsConvertedByDevice. Callers derive it from the same firmware rule,
    // so the decoder expects the layout the simulator sends.
    explicit Decoding(const InstrumentDefinition& d, bool tokenLayout)
    {
        QString error;
        const ProductData products = ProductData::loadDefault(&error);
        const IdentificationResult who = IdentifyDevice(d.name, products);
        id.model = who.model;
        id.family = who.family;
        id.profile = ProfileForModel(who.model);
        id.deviceName = d.name;
        id.probeKind = d.probeKind;
        id.probeTypeCode = d.probeType;
        id.unitsConvertedByDevice = tokenLayout;
        // Normalised last because NormaliseUnit receives the identity already filled in above.
        id.currentUnit = NormaliseUnit(d.unit, id);
        // A fixed clock keeps any time the decoders take from ctx.now identical on every run.
        ctx.now = [] { return QDateTime(QDate(2025, 1, 1), QTime(8, 0)); };
    }
};

// A 2 % relative tolerance plus 0.011 absolute lets display rounding pass. For b = 12.3 the
// allowed gap is 0.246 + 0.011 = 0.257; for b = 0 it is 0.011.
bool close(double a, double b) { return std::abs(a - b) <= 0.02 * std::abs(b) + 0.011; }

} // namespace

TEST(SimDecodeCompat, FileMemoriesDecodeToTheirReadings)
{
    for (DeviceModel model : simulatedModels()) {
        const InstrumentDefinition d = builtinInstrument(model);
        if (d.scheme != sim::MemoryScheme::File)
            continue;
        SCOPED_TRACE(modelName(model).toStdString());
        // An integer firmware of 832 or more selects the token layout, the same rule the live test
        // below uses.
        Decoding dec(d, d.firmware.toInt() >= 832);
        ASSERT_EQ(dec.id.model, model);

        const SimMemory* series = d.memory(QStringLiteral("m001"));
        ASSERT_NE(series, nullptr);
        const DumpResult r = FillMessdatenDatei(MemoryImage::toHex(series->image), series->name, dec.ctx);
        EXPECT_FALSE(r.malformed) << r.problem.toStdString();
        EXPECT_EQ(r.kind, MemoryKind::Series);
        EXPECT_FALSE(r.header.seriesName.isEmpty());
        if (model == DeviceModel::ThicknessA)
            EXPECT_EQ(r.header.seriesName, QStringLiteral("Bridge girder 4"));
        EXPECT_EQ(r.header.date, QDateTime(QDate(2024, 7, 15), QTime(12, 30, 10)));
        // Records are the bytes after the first 160, at 16 each. A 240-byte image holds 5 records;
        // with the one skipped record, 4 rows are added.
        const int records = int((series->image.size() - 160) / 16);
        EXPECT_EQ(r.recordsSkipped, 1);
        EXPECT_EQ(r.rowsAdded, records - 1);
        EXPECT_EQ(dec.store.row(0, 1).Number, 1);
        if (model != DeviceModel::FluxmeterA && model != DeviceModel::FieldmeterC) {
            // Same unit on both sides: the value comes back (rounded for display).
            const float first = qFromLittleEndian<float>(series->image.constData() + 160 + 8);
            // The first record starts at offset 160, and its value is the little-endian float 8
            // bytes into it.
            EXPECT_TRUE(close(dec.store.row(0, 1).Value, first)) << dec.store.row(0, 1).Value << " vs " << first;
        }

        const SimMemory* values = d.memory(QStringLiteral("s001"));
        ASSERT_NE(values, nullptr);
        const DumpResult v = FillMessdatenDatei(MemoryImage::toHex(values->image), values->name, dec.ctx);
        EXPECT_EQ(v.kind, MemoryKind::Value);
        // Value memories hold 4 bytes per reading after the same 160-byte lead, and every reading
        // becomes a row.
        EXPECT_EQ(v.rowsAdded, int((values->image.size() - 160) / 4));

        // Trace memories are optional. When one is present, its sample count is derived the same
        // way and its range must not be flat.
        if (const SimMemory* trace = d.memory(QStringLiteral("t001"))) {
            const DumpResult t = FillMessdatenDatei(MemoryImage::toHex(trace->image), trace->name, dec.ctx);
            EXPECT_EQ(t.kind, MemoryKind::Trace);
            EXPECT_EQ(t.header.sampleCount, int((trace->image.size() - 160) / 4));
            EXPECT_GT(t.header.traceMax, t.header.traceMin);
        }
    }
}

TEST(SimDecodeCompat, StorageLinesAndLiveTextsDecode)
{
    for (DeviceModel model : simulatedModels()) {
        const InstrumentDefinition d = builtinInstrument(model);
        SCOPED_TRACE(modelName(model).toStdString());
        // Instruments of the file scheme with newer firmware are switched to
        // the token layout during the session start.
        const bool token = d.scheme == sim::MemoryScheme::File && d.firmware.toInt() >= 832;
        SimInstrument inst(d);
        inst.setTokenLayout(token);

        // Storage lines go into the memory table with RowCounter starting at 1. Each counted line
        // raises it once, so n lines end at n + 1.
        if (d.scheme == sim::MemoryScheme::Storage) {
            Decoding dec(d, false);
            dec.store.TableIndex = MeasurementStore::MemoryTable;
            dec.store.RowCounter = 1;
            const QStringList lines = d.memories.first().lines;
            for (const QString& line : lines) {
                const LiveResult r = FillMessdaten(line, dec.ctx);
                EXPECT_TRUE(r.parsed && r.counted) << line.toStdString();
            }
            EXPECT_EQ(dec.store.RowCounter, lines.size() + 1);
            EXPECT_EQ(dec.store.row(0, 2).Number, 2);
        }

        // A fresh store for the live part, so counts from the storage lines don't carry over.
        Decoding dec(d, token);
        dec.store.TableIndex = MeasurementStore::OnlineTable;
        int expectedRows = 0;
        for (const LiveEntry& e : d.live) {
            QString text = DecodeDeviceBytes(inst.liveText(e));
            if (e.rear) {
                // Dual reading: the front half up to the first LF, then the rear half.
                const QString front = text.left(text.indexOf(QLatin1Char('\n')) + 1);
                const int len = int(text.size());
                // For a 20-character dual text, the token layout keeps the last 11 characters as
                // the rear half, the other layout the last 10 plus one space.
                const QString rear = token ? text.right(len / 2 + 1) : text.right(len / 2) + QLatin1Char(' ');
                EXPECT_TRUE(FillMessdaten(front, dec.ctx).counted) << front.toStdString();
                text = rear;
                ++expectedRows;
            }
            const LiveResult r = FillMessdaten(text, dec.ctx);
            EXPECT_TRUE(r.parsed && r.counted) << text.toStdString();
            ++expectedRows;
            if (model == DeviceModel::ThicknessA || model == DeviceModel::ThicknessB) {
                // For dual entries, text holds the rear half, so the rear value is expected in the
                // row that r.row reports.
                const double want = e.rear ? e.rear->value : e.reading.value;
                EXPECT_TRUE(close(dec.store.row(2, r.row).Value, want)) << text.toStdString();
            }
        }
        // Online numbering by the program needs profile flag 3 "E"; FieldmeterA has no profile.
        if (dec.id.numbersOnlineRows())
            EXPECT_EQ(dec.store.OnlineCounter, expectedRows + 1);
    }
}
