// Chart window and compact chart: series, pens, axis range, labels, bar mode.
#include "TempEnv.h"

#include "ChartView.h"
#include "frmChartG.h"

#include "AppContext.h"

#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>
#include <memory>

using namespace oxel;

namespace {

// Builds chart input from six readings (42, 48, 51, 39, 55, 47) in table 0, rows 1 to 6, all in
// µm. With limits set, it adds minimum 40, maximum 60 and target 50, which gives the line chart
// four series instead of one. The statistics texts carry leading blanks, and the window labels
// show them without those blanks, for example "Minimum 39,0".
ChartData Sample(bool limits)
{
    MeasurementStore store;
    // Index 4 holds 55, the largest reading; the bar test reads it back as the fifth bar.
    const double values[] = {42, 48, 51, 39, 55, 47};
    for (int i = 0; i < 6; ++i) {
        store.row(0, i + 1).Number = i + 1;
        store.row(0, i + 1).Value = values[i];
        store.row(0, i + 1).Unit = QStringLiteral("\u00B5m");
    }
    Limits l;
    if (limits) {
        l.MinLimit = 40;
        l.MaxLimit = 60;
        l.TargetValue = 50;
    }
    ChartStatistics st;
    // These extremes match the readings: 39 is the smallest and 55 the largest.
    st.minimum = 39;
    st.maximum = 55;
    st.minText = QStringLiteral("       39,0");
    st.maxText = QStringLiteral("       55,0");
    st.meanText = QStringLiteral("      47,00");
    return BuildChartData(store, 0, l, {}, st);
}

// Keeps only the line series, in the chart's own order, so tests can index them as data, target,
// minimum and maximum; bar series are skipped.
QList<QLineSeries*> Lines(QChart* c)
{
    QList<QLineSeries*> out;
    for (QAbstractSeries* s : c->series())
        if (auto* l = qobject_cast<QLineSeries*>(s))
            out << l;
    return out;
}

} // namespace

class tst_frmChartG : public QObject {
    Q_OBJECT

    std::unique_ptr<TempEnv> env;
    // The context is built after the temporary environment and reset before it in cleanup, so it
    // never outlives that environment.
    std::unique_ptr<AppContext> ctx;

private slots:
    void init()
    {
        // The German default locale gives decimal commas, as the expected "55,0" and "47,00" need;
        // cleanup sets C again so later tests start neutral.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        env = std::make_unique<TempEnv>();
        ctx = std::make_unique<AppContext>();
    }
    void cleanup()
    {
        ctx.reset();
        env.reset();
        QLocale::setDefault(QLocale::c());
    }

    void lineChartWithTargetAndLimits()
    {
        const ChartData data = Sample(true);
        frmChartG w(*ctx, data, QStringLiteral("\u00B5m"));
        QCOMPARE(w.cmdChartType->text(), QStringLiteral("Linie / Balken"));
        // A new window starts in line mode, and the type button offers the switch to bars.
        QCOMPARE(w.MSChartG->chartType(), int(ChartView::Line));
        const QList<QLineSeries*> lines = Lines(w.MSChartG->chart());
        // There are four lines because Sample(true) sets target, minimum and maximum; without
        // limits only the data line is drawn.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0]->name(), QStringLiteral("Daten"));
        QCOMPARE(lines[0]->count(), 6);
        QCOMPARE(lines[0]->pen().color(), QColor(0, 0, 153));
        QCOMPARE(lines[0]->pen().style(), Qt::SolidLine);
        // The target name has extra blanks between the word and the value; the limit names have a
        // single blank.
        QCOMPARE(lines[1]->name(), QStringLiteral("Sollwert     50"));
        QCOMPARE(lines[1]->pen().color(), QColor(150, 0, 0));
        QCOMPARE(lines[1]->pen().style(), Qt::DotLine);
        QCOMPARE(lines[2]->name(), QStringLiteral("Minimum 40"));
        QCOMPARE(lines[3]->name(), QStringLiteral("Maximum 60"));
        QCOMPARE(lines[2]->pen().color(), QColor(0, 130, 0));
        QCOMPARE(lines[3]->pen().style(), Qt::DotLine);
        // Wider control widths give wider pens, all a few pixels.
        QVERIFY(lines[0]->pen().widthF() > lines[2]->pen().widthF());
        // Pen width order: the data pen is widest, the limit pens are narrower and the target pen
        // is thinnest.
        QVERIFY(lines[2]->pen().widthF() > lines[1]->pen().widthF());
        QVERIFY(lines[0]->pen().widthF() <= 4.0);

        // value(0) returns null when there is no vertical axis, so QVERIFY fails cleanly instead
        // of crashing.
        auto* y = qobject_cast<QValueAxis*>(w.MSChartG->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(y);
        // The range holds the readings and every line in the legend (max limit 60).
        QVERIFY(y->min() <= 39 && y->max() >= 60);
        QCOMPARE(y->titleText(), QStringLiteral("\u00B5m"));
        auto* x = qobject_cast<QCategoryAxis*>(w.MSChartG->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(x);
        // The x axis carries one category label, the number of the last reading.
        QCOMPARE(x->categoriesLabels(), QStringList{QStringLiteral("6")});

        // Maximum comes first; the statistics texts appear here without their leading blanks.
        QCOMPARE(w.lblMinMax->text(), QStringLiteral("Maximum 55,0   Minimum 39,0"));
        QCOMPARE(w.lblMean->text(), QStringLiteral("Mittel 47,00"));
        QCOMPARE(w.lblStrich->text(), QStringLiteral("__ __ __"));
        // Reading charts show the mean and the dashed legend mark and hide the pulse time, the
        // reverse of traceLabels.
        QVERIFY(!w.lblMean->isHidden());
        QVERIFY(w.lblImpulszeit->isHidden());
    }

    void barModeDropsLinesAndSaysDataInBothLanguages_data()
    {
        QTest::addColumn<int>("language");
        // Rows 0 and 1 are the two interface languages passed to setLanguage.
        QTest::newRow("de") << 0;
        QTest::newRow("en") << 1;
    }
    void barModeDropsLinesAndSaysDataInBothLanguages()
    {
        QFETCH(int, language);
        // The language is set before the window is built, so the bars are drawn with it.
        ctx->texts.setLanguage(language);
        const ChartData data = Sample(true);
        frmChartG w(*ctx, data, QStringLiteral("\u00B5m"));
        w.cmdChartType->click();
        QCOMPARE(w.MSChartG->chartType(), int(ChartView::Bar));
        QChart* c = w.MSChartG->chart();
        QCOMPARE(c->series().size(), 1);
        auto* bars = qobject_cast<QBarSeries*>(c->series().first());
        QVERIFY(bars);
        QCOMPARE(bars->barSets().size(), 1);
        // The bar set is labelled "Data" in both languages, while the line-mode data series is
        // called "Daten" under the default language.
        QCOMPARE(bars->barSets().first()->label(), QStringLiteral("Data"));
        QCOMPARE(bars->barSets().first()->count(), 6);
        // at(4) is the fifth reading, 55, so the bars keep the reading order.
        QCOMPARE(bars->barSets().first()->at(4), 55.0);
        // And back: the lines return.
        w.cmdChartType->click();
        QCOMPARE(w.MSChartG->chartType(), int(ChartView::Line));
        // Switching back rebuilds all four lines, so the limit lines are not lost in bar mode.
        QCOMPARE(Lines(w.MSChartG->chart()).size(), 4);
    }

    void compactChartWithoutLimitsHasOneSeries()
    {
        const ChartData data = Sample(false);
        QCOMPARE(data.C, 1);
        ChartView v;
        // A bare ChartView already has the object name "MSChart1", the same name the main-window
        // tests look up.
        QCOMPARE(v.objectName(), QStringLiteral("MSChart1"));
        v.drawCompact(data);
        const QList<QLineSeries*> lines = Lines(v.chart());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0]->pen().color(), QColor(0, 0, 153));
        // The compact pen width equals what PenWidthPx returns for 40.
        QCOMPARE(lines[0]->pen().widthF(), ChartView::PenWidthPx(40));
        // Drawing again replaces, never piles up series or axes.
        v.drawCompact(Sample(true));
        QCOMPARE(Lines(v.chart()).size(), 4);
        // A redraw leaves exactly one horizontal and one vertical axis.
        QCOMPARE(v.chart()->axes().size(), 2);
    }

    void traceLabels()
    {
        ChartTrace t;
        t.values = {1, 3, 2, 5, 4};
        t.unit = QStringLiteral("mT");
        t.minimum = 1;
        t.maximum = 5;
        // 3.5 ms is shown as "3,50 ms", with two decimals and the German decimal comma.
        t.pulseTimeMs = 3.5;
        // Limits{} means the trace is drawn without target or limit lines.
        const ChartData data = BuildTraceChartData(t, Limits{});
        ctx->texts.setLanguage(1);
        // The unit argument is not used for trace data; the y-axis title "mT" comes from the trace
        // itself.
        frmChartG w(*ctx, data, QStringLiteral("ignored"));
        QCOMPARE(w.lblImpulszeit->text(), QStringLiteral("pulse time 3,50 ms"));
        QVERIFY(!w.lblImpulszeit->isHidden());
        // Trace charts hide the mean and the dashed mark and show the pulse time instead.
        QVERIFY(w.lblMean->isHidden());
        QVERIFY(w.lblStrich->isHidden());
        auto* y = qobject_cast<QValueAxis*>(w.MSChartG->chart()->axes(Qt::Vertical).value(0));
        QCOMPARE(y->titleText(), QStringLiteral("mT"));
    }

    void emptyDataDrawsAnEmptyChart()
    {
        // A default-built ChartData has no readings.
        const ChartData empty;
        frmChartG w(*ctx, empty, QString());
        // value(0) would give null without a line series, so this also checks that an empty data
        // series exists.
        QCOMPARE(Lines(w.MSChartG->chart()).value(0)->count(), 0);
        w.cmdChartType->click();
        // Bar mode with no data still creates its single series.
        QCOMPARE(w.MSChartG->chart()->series().size(), 1);
    }
};

QTEST_MAIN(tst_frmChartG)
#include "tst_frmChartG.moc"
