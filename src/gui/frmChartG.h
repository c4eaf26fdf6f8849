#pragma once
// The large chart window: the shared chart data as a line chart with target
// and limit lines, or as a bar chart of the readings, with the statistics in
// labels below.
#include "ChartView.h"
#include "charts/ChartData.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace oxel {

class AppContext;

class frmChartG : public QDialog {
    Q_OBJECT
public:
    // data: the table built when the compact chart was last shown (it is
    // only read). yTitle: the unit shown on the Y axis for table data.
    frmChartG(AppContext& ctx, const ChartData& data, const QString& yTitle, QWidget* parent = nullptr);

    void DrawChart();

    ChartView* MSChartG;
    QPushButton* cmdChartType;
    QLabel* lblMinMax;
    QLabel* lblMean;
    QLabel* lblStrich;
    QLabel* lblImpulszeit;

private:
    void cmdChartType_Click();

    AppContext& m_ctx;
    const ChartData& m_data;
    QString m_yTitle;
};

} // namespace oxel
