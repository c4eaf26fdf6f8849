/*
 * Draws ChartData into a Qt Charts view. Every draw first replaces the whole chart through
 * freshChart. It then adds the series: the readings as a line with optional target and limit
 * lines, or the readings as bars. addAxes comes last, because it attaches both new axes to every
 * series already in the chart; series added later would have no axes. drawCompact and drawLarge
 * choose margins, legend and pens. Only drawLarge picks bars or lines by m_type.
 */
#include "ChartView.h"

#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QLocale>

namespace oxel {

namespace {

const QColor kDataColour(0, 0, 153);
const QColor kTargetColour(150, 0, 0);
const QColor kLimitColour(0, 130, 0);

QPen MakePen(const QColor& c, int units, Qt::PenStyle style)
{
    QPen pen(c);
    pen.setWidthF(ChartView::PenWidthPx(units));
    pen.setStyle(style);
    // Solid lines get round caps; dotted target and limit lines get flat caps.
    pen.setCapStyle(style == Qt::SolidLine ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A horizontal two-point series from x0 to x1 at height y.
QLineSeries* ConstantLine(const QString& name, double y, double x0, double x1, const QPen& pen)
{
    auto* s = new QLineSeries;
    s->setName(name);
    s->append(x0, y);
    s->append(x1, y);
    s->setPen(pen);
    return s;
}

} // namespace

ChartView::ChartView(QWidget* parent, const QString& name) : QChartView(parent)
{
    setObjectName(name);
    setRenderHint(QPainter::Antialiasing);
    freshChart();
    setMinimumSize(160, 120);
}

QChart* ChartView::freshChart()
{
    // A new chart for every drawing: axes removed from a chart can leave
    // their labels painted behind the new ones.
    auto* c = new QChart;
    c->setAnimationOptions(QChart::NoAnimation);
    c->legend()->hide();
    c->setBackgroundRoundness(0);
    // Axis numbers with the user's decimal separator.
    c->setLocalizeNumbers(true);
    c->setLocale(QLocale());
    QChart* old = chart();
    setChart(c);
    // The old chart is deleted only after the view holds the new one.
    delete old;
    return c;
}

double ChartView::PenWidthPx(int controlUnits)
{
    // Negative widths count as 0. For example, 40 gives 3.0 px, 10 gives 1.5 px and 0 gives 1.0
    // px.
    return 1.0 + std::max(0, controlUnits) / 20.0;
}

void ChartView::addAxes(const ChartData& data, double xMin, double xMax, int labelAt, const QString& yTitle,
                        bool withLines)
{
    QChart* c = chart();
    auto* x = new QCategoryAxis;
    x->setRange(xMin, xMax);
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Only the last point carries its number.
    if (data.N > 0)
        x->append(data.label(data.N).trimmed(), labelAt);
    x->setGridLineVisible(false);
    x->setMinorGridLineVisible(false);
    x->setLineVisible(true);

    // The statistics range, widened to the target and limit lines drawn, so
    // that no line named in the legend lies outside the plot.
    double lo = data.axisMinimum();
    double hi = data.axisMaximum();
    if (withLines) {
        if (data.hasTarget) {
            lo = std::min(lo, data.target);
            hi = std::max(hi, data.target);
        }
        if (data.hasLimits) {
            lo = std::min(lo, data.minLimit);
            hi = std::max(hi, data.maxLimit);
        }
    }
    auto* y = new QValueAxis;
    y->setRange(lo, hi);
    y->setGridLineVisible(false);
    y->setMinorGridLineVisible(false);
    y->setTickCount(5);
    y->applyNiceNumbers();
    // Nice numbers may widen the range; never narrow it below the data.
    if (y->min() > lo || y->max() < hi)
        y->setRange(lo, hi);
    const double span = y->max() - y->min();
    // Label decimals come from the visible span. For example, a span of 50 gives "%.0f", 5 gives
    // "%.1f", 0.5 gives "%.2f" and 0.05 gives "%.3f".
    const int decimals = span >= 20 ? 0 : span >= 2 ? 1 : span >= 0.2 ? 2 : 3;
    y->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
    if (!yTitle.isEmpty()) {
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(16);
        y->setTitleFont(f);
        y->setTitleText(yTitle);
    }
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    // Every series present gets both axes, which is why callers add all series before calling
    // addAxes.
    for (QAbstractSeries* s : c->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

void ChartView::drawLines(const ChartData& data, const ChartLabels* labels, Pens pens)
{
    QChart* c = chart();
    const double x0 = 0.5;
    // Readings sit at x = 1..N with half a step of room on each side. With no readings the range
    // is 0.5 to 1.5.
    const double x1 = std::max(1, data.N) + 0.5;

    auto* values = new QLineSeries;
    values->setName(labels ? labels->dataSeries : QString());
    QList<QPointF> pts;
    pts.reserve(data.N);
    for (int p = 1; p <= data.N; ++p)
        pts.append(QPointF(p, data.value(p, 1)));
    values->replace(pts);
    values->setPen(MakePen(kDataColour, pens.data, Qt::SolidLine));
    // A single reading is no line: show it as a point.
    values->setPointsVisible(data.N == 1);
    c->addSeries(values);

    if (data.hasTarget)
        c->addSeries(ConstantLine(labels ? labels->targetSeries : QString(), data.target, x0, x1,
                                  MakePen(kTargetColour, pens.target, Qt::DotLine)));
    if (data.hasLimits) {
        c->addSeries(ConstantLine(labels ? labels->minSeries : QString(), data.minLimit, x0, x1,
                                  MakePen(kLimitColour, pens.limits, Qt::DotLine)));
        c->addSeries(ConstantLine(labels ? labels->maxSeries : QString(), data.maxLimit, x0, x1,
                                  MakePen(kLimitColour, pens.limits, Qt::DotLine)));
    }
    // The x label goes on the last point N, and the y range is widened to the drawn lines.
    addAxes(data, x0, x1, data.N, labels ? labels->yTitle : QString(), true);
}

void ChartView::drawBars(const ChartData& data)
{
    QChart* c = chart();
    auto* set = new QBarSet(BarSeriesLabel());
    set->setColor(kDataColour);
    set->setBorderColor(kDataColour);
    QList<qreal> v;
    v.reserve(data.N);
    for (int p = 1; p <= data.N; ++p)
        v.append(data.value(p, 1));
    set->append(v);
    auto* bars = new QBarSeries;
    bars->setName(BarSeriesLabel());
    bars->setBarWidth(0.7);
    bars->append(set);
    c->addSeries(bars);
    // Bars sit at 0..N-1; the last one carries the point number.
    addAxes(data, -0.5, std::max(1, data.N) - 0.5, data.N - 1, QString(), false);
}

void ChartView::drawCompact(const ChartData& data)
{
    QChart* c = freshChart();
    c->setMargins(QMargins(2, 2, 2, 2));
    // The compact chart always draws lines and sets this view's type back to Line.
    m_type = Line;
    drawLines(data, nullptr, Pens{40, 10, 10});
}

void ChartView::drawLarge(const ChartData& data, const ChartLabels& labels)
{
    QChart* c = freshChart();
    c->legend()->show();
    c->legend()->setAlignment(Qt::AlignBottom);
    if (m_type == Bar) {
        drawBars(data);
        // Bars carry the readings only; the Y title stays.
        if (!labels.yTitle.isEmpty())
            for (QAbstractAxis* a : c->axes(Qt::Vertical)) {
                QFont f(QStringLiteral("Arial"));
                f.setPointSize(16);
                a->setTitleFont(f);
                a->setTitleText(labels.yTitle);
            }
    } else {
        // Large line charts use pens of 35, 20 and 30 units for readings, target and limits.
        drawLines(data, &labels, Pens{35, 20, 30});
    }
}

} // namespace oxel
