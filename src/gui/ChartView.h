#pragma once
// Chart widget for the shared chart data: the compact chart of the main
// window (MSChart1) and the chart of the large chart window (MSChartG).
// Line mode draws the readings and the target and limit lines; bar mode draws
// the readings only.
#include "charts/ChartData.h"

#include <QtCharts/QChartView>

namespace oxel {

class ChartView : public QChartView {
    Q_OBJECT
public:
    // Chart types as the chart control numbers them.
    enum Type { Bar = 1, Line = 3 };

    explicit ChartView(QWidget* parent = nullptr, const QString& name = QStringLiteral("MSChart1"));

    int chartType() const { return m_type; }
    void setChartType(int type) { m_type = type == Bar ? Bar : Line; }

    // The compact chart: line chart, no legend, pens of the main window.
    void drawCompact(const ChartData& data);
    // The large chart: line or bar by chartType(), legend, axis title.
    void drawLarge(const ChartData& data, const ChartLabels& labels);

    // Pen width in device-independent pixels for a width in the chart
    // control's units (10..40 give 1.5..3 px).
    static double PenWidthPx(int controlUnits);

private:
    QChart* freshChart();
    struct Pens {
        int data, target, limits;
    };
    void drawLines(const ChartData& data, const ChartLabels* labels, Pens pens);
    void drawBars(const ChartData& data);
    void addAxes(const ChartData& data, double xMin, double xMax, int labelAt, const QString& yTitle,
                 bool withLines);

    int m_type = Line;
};

} // namespace oxel
