#pragma once
// A series memory "m090" of 3000 readings (about 48 KB: 1500 blocks): long
// enough that a readout can be called off or interrupted halfway.
#include "sim/InstrumentDefinition.h"
#include "sim/MemoryImage.h"

#include <QDateTime>

inline oxel::sim::SimMemory LongMemory(bool withHeader)
{
    oxel::sim::SimMemory mem;
    mem.name = QStringLiteral("m090");
    const QDateTime t(QDate(2024, 7, 15), QTime(12, 30, 10));
    QList<oxel::sim::SeriesItem> items;
    for (int i = 1; i <= 3000; ++i)
        items.append({0, t.addSecs(i), float(40 + i % 50), i, 0});
    oxel::sim::MemoryHeader h;
    if (withHeader) {
        h.seriesName = QStringLiteral("long");
        h.date = t;
    }
    mem.image = oxel::sim::MemoryImage::seriesMemory(h, items);
    return mem;
}
