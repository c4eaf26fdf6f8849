#pragma once
// A series memory of the file scheme with the given number of readings, for
// the readout benchmarks.
#include "sim/MemoryImage.h"

#include <QDateTime>

namespace oxel {

inline QByteArray SeriesImage(int readings)
{
    sim::MemoryHeader h;
    h.seriesName = QStringLiteral("Bench");
    h.date = QDateTime(QDate(2024, 7, 15), QTime(12, 30, 10));
    QList<sim::SeriesItem> items;
    for (int i = 0; i < readings; ++i) {
        sim::SeriesItem it;
        it.flag = sim::MemoryImage::flagByte(QStringLiteral("FE"));
        it.time = h.date.addSecs(i);
        it.value = 80.0f + float(i % 20);
        it.number = i + 1;
        items << it;
    }
    return sim::MemoryImage::seriesMemory(h, items);
}

} // namespace oxel
