/*
 * Builds a resizable dialog around a ChartView that starts as a line chart, with four statistic
 * labels and a chart-type button below it. The constructor lays out the widgets, fits the window
 * to the screen and draws once. Each click on the button flips the view between line and bar and
 * draws again. DrawChart rebuilds every label text from m_data on each call. m_data is held by
 * reference, so the data given to the constructor must outlive the dialog.
 */
#include "frmChartG.h"

#include "AppContext.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace oxel {

frmChartG::frmChartG(AppContext& ctx, const ChartData& data, const QString& yTitle, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_data(data), m_yTitle(yTitle)
{
    setObjectName(QStringLiteral("frmChartG"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    setWindowTitle(ctx.texts.message(14));

    MSChartG = new ChartView(this, QStringLiteral("MSChartG"));
    MSChartG->setChartType(ChartView::Line);
    MSChartG->setMinimumSize(560, 340);

    cmdChartType = new QPushButton(ctx.texts.statistic(12), this);
    cmdChartType->setObjectName(QStringLiteral("cmdChartType"));
    cmdChartType->setAutoDefault(false);

    lblStrich = new QLabel(this);
    lblStrich->setObjectName(QStringLiteral("lblStrich"));
    lblMean = new QLabel(this);
    lblMean->setObjectName(QStringLiteral("lblMean"));
    lblMinMax = new QLabel(this);
    lblMinMax->setObjectName(QStringLiteral("lblMinMax"));
    lblImpulszeit = new QLabel(this);
    lblImpulszeit->setObjectName(QStringLiteral("lblImpulszeit"));

    auto* stats = new QHBoxLayout;
    stats->addWidget(lblMinMax);
    stats->addSpacing(24);
    stats->addWidget(lblStrich);
    stats->addWidget(lblMean);
    stats->addSpacing(24);
    stats->addWidget(lblImpulszeit);
    stats->addStretch(1);
    stats->addWidget(cmdChartType);

    auto* main = new QVBoxLayout(this);
    main->addWidget(MSChartG, 1);
    main->addLayout(stats);

    connect(cmdChartType, &QPushButton::clicked, this, &frmChartG::cmdChartType_Click);
    // Large, but never beyond the screen (960 x 540 logical at 200 %): room
    // for the frame and a panel.
    QSize size(820, 520);
    // Starts at 820 x 520, shrinks to the available screen area less a 16 x 48 margin, then grows
    // back to at least minimumSizeHint so the layout minimum beats the screen bound; an available
    // 960 x 540 gives 944 x 492 as the bound and so 820 x 492.
    if (const QScreen* s = screen())
        size = size.boundedTo(s->availableGeometry().size() - QSize(16, 48)).expandedTo(minimumSizeHint());
    resize(size);
    // The first draw happens only after the layout exists, with the line type set above.
    DrawChart();
}

void frmChartG::DrawChart()
{
    // The labels are built again on every draw, so the button text is refreshed each time.
    const ChartLabels l = MakeChartLabels(m_data, m_ctx.texts, m_yTitle);
    cmdChartType->setText(l.typeButton);
    // The statistic labels change only in line mode; in bar mode they keep the texts and
    // visibility from the last line draw.
    if (MSChartG->chartType() == ChartView::Line) {
        lblMinMax->setText(l.minMax);
        lblMean->setText(l.mean);
        lblStrich->setText(l.strich);
        lblImpulszeit->setText(l.impulszeit);
        lblMean->setVisible(l.meanVisible);
        lblStrich->setVisible(l.strichVisible);
        lblImpulszeit->setVisible(l.impulszeitVisible);
    }
    MSChartG->drawLarge(m_data, l);
}

void frmChartG::cmdChartType_Click()
{
    // Only Bar turns into Line; any other type becomes Bar.
    MSChartG->setChartType(MSChartG->chartType() == ChartView::Bar ? ChartView::Line : ChartView::Bar);
    DrawChart();
}

} // namespace oxel
