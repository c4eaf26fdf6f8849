/*
 * Provides TableContext, a gtest fixture whose members are built in declaration order. Statistics
 * and the table model receive references to the identity, texts, limits, store and captions
 * declared above them, so reordering the members would hand them unbuilt objects. The default
 * locale is German for every test. The helpers write rows straight into the store, and refill()
 * rebuilds the statistics and the grid from it.
 */
#pragma once
// Small fixture for the table tests: a context of identity, texts, limits,
// store, statistics and table model, with helpers to put rows into the store.
#include "app/Texts.h"
#include "config/Settings.h"
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"
#include "table/MeasurementTableModel.h"
#include "table/SourceCaptions.h"
#include "table/Statistics.h"

#include <QLocale>
#include <gtest/gtest.h>

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace oxel::test {

// The fixture's default identity: a µm thickness gauge with its own profile string.
inline DeviceIdentity ThicknessB()
{
    DeviceIdentity id;
    id.model = DeviceModel::ThicknessB;
    id.family = DeviceFamily::ThicknessGauge;
    id.profile = QStringLiteral("4LE2+-2");
    id.currentUnit = QStringLiteral("µm");
    return id;
}

inline DeviceIdentity ThicknessA()
{
    // ThicknessA copies ThicknessB and changes only the model and the profile.
    DeviceIdentity id = ThicknessB();
    id.model = DeviceModel::ThicknessA;
    id.profile = QStringLiteral("5LE2+-2");
    return id;
}

struct TableContext : ::testing::Test {
    DeviceIdentity id = ThicknessB();
    Texts texts;
    Limits limits;
    MeasurementStore store;
    Statistics stats{limits, id, texts};
    SourceCaptions captions;
    MeasurementTableModel model{store, id, texts, limits, stats, captions};

    // Number and date formatting in the table follow the German locale during a test. TearDown
    // restores the C locale so later tests are unaffected.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void put(int row, int number, double value, const QString& unit = QStringLiteral("µm"),
             const QString& type = QString(), const QString& mark = QString())
    {
        // row is a store row index; fill uses 1-based rows. The seconds come from row % 60 as two
        // digits, so row 5 gives "12:30:05".
        MeasurementRow& r = store.row(row);
        r.Number = number;
        r.Value = value;
        r.Unit = unit;
        r.TypeCode = type;
        r.MismatchMark = mark;
        r.DateText = QStringLiteral("15.07.2024");
        r.TimeText = QStringLiteral("12:30:%1").arg(row % 60, 2, 10, QLatin1Char('0'));
    }
    void fill(std::initializer_list<double> values)
    {
        // Each value goes into store row i with Number i, starting at 1.
        int i = 1;
        for (double v : values) {
            put(i, i, v);
            ++i;
        }
    }
    void refill()
    {
        // The statistics are reset before the grid is refilled, so they cover only what the store
        // now holds.
        model.Reset_Statistic();
        model.FillMSFlexOne();
    }
};

} // namespace oxel::test
