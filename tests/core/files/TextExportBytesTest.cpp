// The bytes of .mes and CSV files, compared with files written by an earlier
// version on a varied table: every model's rounding rules, numbers and values
// too long for their columns, values without a rule, huge values and halves,
// three decimal separators and characters outside Windows-1252. The writers are
// tuned for speed; this keeps them writing what they always wrote.
//
// OXEL_WRITE_TEXT_EXPORT_FIXTURES=1 writes the files instead (only after a
// change that is meant to change the output).
#include "app/TextCodec.h"
#include "app/Texts.h"
#include "files/CsvExport.h"
#include "reports/ReportText.h"
#include "table/Statistics.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace oxel;

namespace {

QString FixturePath(const QString& name) { return QStringLiteral(OXEL_TEST_FIXTURES "/text-exports/") + name; }

struct Case {
    const char* name;
    DeviceModel model;
    const char* profile;
    const char* probe;
    QLocale locale;
    std::vector<const char*> units;
};

// Values of many magnitudes and signs, decimal halves, rule band edges, and
// a few that no column holds.
double ValueAt(int i)
{
    static const double special[] = {0.0005, -0.04, 2.675, 9.996, 99.95, 100.0, 999.95, 1000.0, 9999.5, 10000.0,
                                     -123.456, 1234567.891, 1e15, 1e300, -1e-9, 0.125,
                                     std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    constexpr int n = int(sizeof special / sizeof special[0]);
    if (i % 3 == 0)
        return special[(i / 3) % n];
    const double base = std::pow(10.0, (i % 7) - 2);
    return ((i % 5 == 1) ? -1 : 1) * base * (1.0 + ((i * 37) % 101) / 100.0);
}

void Fill(MeasurementStore& store, const std::vector<const char*>& units)
{
    for (int i = 1; i <= 90; ++i) {
        MeasurementRow& r = store.row(i);
        r = MeasurementRow();
        // Row numbers beyond the five-digit column, and none at all.
        r.Number = i == 7 ? 1234567 : i == 8 ? 99999 : i == 9 ? 0 : i;
        r.Value = ValueAt(i);
        if (r.Value == 0.0)
            r.Value = 0.5;  // value 0 with number 0 would end the table here
        r.Unit = QString::fromUtf8(units[size_t(i) % units.size()]);
        r.TypeCode = i % 4 == 0 ? QString() : i % 4 == 1 ? QStringLiteral("FE") : QStringLiteral("NF\u20ac");
        r.Timestamp = QDateTime(QDate(2024, 7, 15), QTime(8, 0)).addSecs(i * 61);
        r.DateText = i == 11 ? QString() : i == 12 ? QStringLiteral("  7/15/2024 ") : QStringLiteral("15.07.2024");
        r.TimeText = i == 13 ? QStringLiteral("8:01") : r.Timestamp.time().toString(QStringLiteral("HH:mm:ss"));
    }
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TextExportBytes, MesAndCsvFilesAreWhatTheyWere)
{
    const std::vector<Case> cases = {
        {"thickness-de", DeviceModel::ThicknessB, "4LE2+-2", "", QLocale(QLocale::German, QLocale::Germany),
         {"\u00b5m", "mm", "mi", "\u00b5r", "FN", "Fe%", "xyz", "2", "Stat", " \u00b5m "}},
        {"thickness112-en", DeviceModel::ThicknessA, "5L02+ 3", "112", QLocale(QLocale::English, QLocale::UnitedStates),
         {"\u00b5m", "mm", "ym", "mils", "\u2126"}},
        {"field-level4-de", DeviceModel::FieldmeterA, "4-E2+-2", "", QLocale(QLocale::German, QLocale::Germany),
         {"mT", "A/cm", "Oe", "G", "kA/m", "kA/m "}},
        {"field-probe202-ar", DeviceModel::FieldmeterB, "5-E2+-2", " 202", QLocale(QLocale::Arabic, QLocale::Egypt),
         {"mT", "A/cm", "Oe", "kA/m", "G"}},
        {"field-other-fr", DeviceModel::FieldmeterD, "X-E2+-2", "17", QLocale(QLocale::French, QLocale::France),
         {"mT", "A/cm", "kA/m", "Oe"}},
        {"fieldC-de", DeviceModel::FieldmeterC, "5LE2+-2", "", QLocale(QLocale::German, QLocale::Germany),
         {"\u00b5T", "mG", "mT", "G", "A/m", "Gs"}},
        {"flux-en", DeviceModel::FluxmeterA, "5LE2++2", "", QLocale(QLocale::English, QLocale::UnitedStates),
         {"\u00b5Vs", "mT", "mWb", "\u00b5Vs\u00b7cm", "A\u00b7m", "Vs"}},
        {"thicklayer-de", DeviceModel::ThickLayerA, "", "", QLocale(QLocale::German, QLocale::Germany),
         {"mm", "", "\u00b5m"}},
    };
    const bool write = qEnvironmentVariableIntValue("OXEL_WRITE_TEXT_EXPORT_FIXTURES") == 1;
    if (write)
        QDir().mkpath(FixturePath(QString()));

    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        DeviceIdentity id;
        id.model = c.model;
        id.profile = QString::fromLatin1(c.profile);
        id.probeTypeCode = QString::fromLatin1(c.probe);
        Texts texts;
        Limits limits;
        limits.MinLimit = 5;
        limits.MaxLimit = 500;
        ProjectData project;
        MeasurementStore store;
        Fill(store, c.units);
        Statistics stats(limits, id, texts);
        stats.ListHead = QStringLiteral("M1");
        RecountStatistics(stats, store);
        Statistics shownStats = stats;
        ReportInputs in{store, stats, id, texts, limits, project};
        ReportInputs shown{store, shownStats, id, texts, limits, project};

        // As the writer saves them (its rows pass through blocks); the text
        // on screen is the same characters.
        QByteArray mes = ReportFileBytes(QLatin1Char('A'), in) + "\r\n";
        EXPECT_EQ(EncodeWindows1252(BuildReportText(QLatin1Char('A'), shown) + QStringLiteral("\r\n")), mes) << c.name;
        // Both row layouts, whichever the identity chose above.
        for (int i = 1; i <= 90; ++i) {
            mes += EncodeWindows1252(ReportValueRow(store.row(i), true, id) + QStringLiteral("\r\n"));
            mes += EncodeWindows1252(ReportValueRow(store.row(i), false, id) + QStringLiteral("\r\n"));
        }
        CsvOptions all;
        all.valuesPerLine = 7;
        all.minimum = all.maximum = all.mean = true;
        CsvOptions one;
        const QString source = QStringLiteral("Speicher M1 (90) (Serie)");
        const QByteArray csv = CsvFileBytes(store, id, texts, all, source) + CsvFileBytes(store, id, texts, one, source);
        EXPECT_EQ(EncodeWindows1252(BuildCsvText(store, id, texts, all, source)), CsvFileBytes(store, id, texts, all, source))
            << c.name;

        const QString base = QString::fromLatin1(c.name);
        for (const auto& [ext, bytes] : {std::pair{QStringLiteral(".mes"), mes}, std::pair{QStringLiteral(".csv"), csv}}) {
            const QString path = FixturePath(base + ext);
            if (write) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
                f.write(bytes);
                continue;
            }
            const QByteArray expected = ReadFile(path);
            ASSERT_FALSE(expected.isEmpty()) << path.toStdString();
            if (bytes != expected) {
                const QList<QByteArray> got = bytes.split('\n');
                const QList<QByteArray> want = expected.split('\n');
                qsizetype k = 0;
                while (k < got.size() && k < want.size() && got[k] == want[k])
                    ++k;
                ADD_FAILURE() << path.toStdString() << ": line " << k + 1 << " is\n  "
                              << got.value(k).toStdString() << "\ninstead of\n  " << want.value(k).toStdString();
            }
        }
    }
    QLocale::setDefault(QLocale::c());
    if (write)
        GTEST_SKIP() << "fixtures written to " << FixturePath(QString()).toStdString();
}
