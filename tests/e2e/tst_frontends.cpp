// The window and the command line over the one application layer: the same
// simulated instrument read through the window (offscreen), through the
// calls the command line makes, and through the command line itself gives
// the same rows, statistics texts and chart data.
#include "WindowDriver.h"

#include "ChartView.h"

#include "Application.h"
#include "cli/CliApp.h"

#include <QBuffer>
#include <QComboBox>
#include <QtCharts/QChart>
#include <QtCharts/QXYSeries>
#include <QtTest>

using namespace oxel;

namespace {

// What a front end shows of one memory read.
struct Shown {
    bool ok = false;
    QStringList rows;        // number, value, unit, type code of every memory row
    QStringList statistics;  // the statistics list
    QList<double> chart;     // the chart's points, in order
};

QStringList RowsOf(const MeasurementStore& store)
{
    QStringList rows;
    for (int i = 1; i <= store.countRows(MeasurementStore::MemoryTable); ++i) {
        const MeasurementRow& r = store.row(MeasurementStore::MemoryTable, i);
        rows << QStringLiteral("%1|%2|%3|%4").arg(r.Number).arg(r.Value, 0, 'g', 12).arg(r.Unit, r.TypeCode);
    }
    return rows;
}

QList<double> PointsOf(const ChartData& data)
{
    QList<double> points;
    for (int p = 1; p <= data.N; ++p)
        points << data.value(p, 1);
    return points;
}

// The command line's sequence of application-layer calls, without its printing.
Shown ThroughCliCalls(const sim::InstrumentDefinition& def, const QString& memory)
{
    Shown s;
    AppContext ctx;
    sim::SimBleClient client;
    client.addInstrument(def);
    Application app(ctx, client);
    app.link().start();
    if (app.connectTo(def.address, def.name) != WaitOutcome::Done)
        return s;
    if (app.identify() != SessionResult::Ok || app.listMemories().result != SessionResult::Ok)
        return s;
    const QString entry = app.entryFor(memory);
    if (entry.isEmpty() || app.readMemory(entry).result != SessionResult::Ok)
        return s;
    s.ok = true;
    s.rows = RowsOf(ctx.store);
    s.statistics = ctx.statistics.Lines();
    s.chart = PointsOf(app.chartData());
    app.link().BLEDisconnect(false);
    return s;
}

} // namespace

class tst_frontends : public QObject {
    Q_OBJECT
private slots:
    void sameMemoryThroughBothFrontEnds_data();
    void sameMemoryThroughBothFrontEnds();
};

void tst_frontends::sameMemoryThroughBothFrontEnds_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("memory");
    QTest::newRow("file scheme, series") << "ThicknessA" << "m001";
    QTest::newRow("file scheme, trace") << "ThicknessA" << "t001";
    QTest::newRow("storage scheme") << "ThicknessB" << "1";
    QTest::newRow("flux readings, one unit void") << "FluxmeterA" << "m001";
}

void tst_frontends::sameMemoryThroughBothFrontEnds()
{
    QFETCH(QString, model);
    QFETCH(QString, memory);
    const sim::InstrumentDefinition def = *sim::builtinInstrument(model);

    // The window.
    TestApp app({def});
    QVERIFY(app.connectThroughWindows());
    Application& layer = app.window->application();
    const QString entry = layer.entryFor(memory);
    QVERIFY2(!entry.isEmpty(), qPrintable(memory));
    auto* box = app.get<QComboBox>("cmbSpeicher");
    box->setCurrentIndex(box->findText(entry));
    QVERIFY(box->currentIndex() >= 0);
    QSignalSpy read(&layer, &Application::memoryReadDone);
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    QVERIFY(read.count() == 1 || read.wait(10000));
    Shown window;
    window.rows = RowsOf(app.ctx->store);
    if (!app.window->MSChart1->isVisible() && app.get<QWidget>("cmdChart")->isVisible())
        app.click("cmdChart");
    if (app.window->MSChart1->isVisible()) {
        // The chart as drawn.
        auto* line = qobject_cast<QXYSeries*>(app.window->MSChart1->chart()->series().value(0));
        QVERIFY(line);
        for (const QPointF& p : line->points())
            window.chart << p.y();
        app.click("cmdChart"); // back to the statistics list
    }
    auto* list = app.get<QListWidget>("lstStat");
    for (int i = 0; i < list->count(); ++i)
        window.statistics << list->item(i)->text();
    QVERIFY(!window.rows.isEmpty() || !window.chart.isEmpty());
    QVERIFY(!window.statistics.isEmpty());

    // The command line's calls to the same layer.
    const Shown cli = ThroughCliCalls(def, memory);
    QVERIFY(cli.ok);
    QCOMPARE(cli.rows, window.rows);
    QCOMPARE(cli.statistics, window.statistics);
    QCOMPARE(cli.chart, window.chart);

    // And the command line itself prints the same statistics list.
    QBuffer outBuffer, errBuffer;
    outBuffer.open(QIODevice::WriteOnly);
    errBuffer.open(QIODevice::WriteOnly);
    cli::Console console;
    console.out = &outBuffer;
    console.err = &errBuffer;
    QCOMPARE(cli::Run(QStringList{QStringLiteral("--demo"), model, QStringLiteral("read"), memory}, console), 0);
    const QString out = QString::fromUtf8(outBuffer.data());
    for (const QString& line : window.statistics)
        QVERIFY2(out.contains(QLatin1Char('\n') + line + QLatin1Char('\n')), qPrintable(line + QStringLiteral(" | ") + out));
}

QTEST_MAIN(tst_frontends)
#include "tst_frontends.moc"
