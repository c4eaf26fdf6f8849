// The main window's table side: source buttons, the grid fill, the statistics
// list, table editing and the compact chart toggle.
#include "frmTransfer.h"

#include "ChartView.h"
#include "FlexGrid.h"
#include "frmChartG.h"

#include "AppContext.h"
#include "Application.h"
#include "Evaluation.h"
#include "charts/ChartData.h"
#include "model/Format.h"
#include "link/Link.h"
#include "link/Session.h"
#include "table/Statistics.h"
#include "table/TableEditing.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace oxel::gui {

// The list is rebuilt from the statistics' lines; the material button's caption is set only while
// it is visible.
void frmTransfer::showStatistics()
{
    lstStat->clear();
    lstStat->addItems(m_ctx.statistics.Lines());
    const auto& stats = m_ctx.statistics;
    cmdMaterial->setVisible(stats.MaterialButtonVisible);
    if (stats.MaterialButtonVisible)
        cmdMaterial->setText(stats.MaterialSelection);
}

void frmTransfer::showCaptions()
{
    optFE->setText(m_ctx.captions.OptFECaption);
    optOnline->setText(m_ctx.captions.OptOnlineCaption);
}

// The list shows only when asked and no chart covers it; the picture shows only when statistics
// are hidden and it has a pixmap.
void frmTransfer::setStatisticsVisible(bool visible)
{
    const bool chartShown = MSChart1->isVisible();
    lstStat->setVisible(visible && !chartShown);
    picOxel->setVisible(!visible && !picOxel->pixmap().isNull());
}

void frmTransfer::showFill(bool empty, int scrollToRow)
{
    // An empty table hides every chart control and resets the toggle to "Chart", so the next click
    // draws again.
    if (empty) {
        setStatisticsVisible(false);
        MSChart1->hide();
        cmdGross->hide();
        cmdMaterial->hide();
        cmdChart->hide();
        txtMittelwert->hide();
        cmdChart->setText(QStringLiteral("Chart"));
    } else {
        setStatisticsVisible(true);
        cmdChart->show();
    }
    if (scrollToRow >= 0)
        MSFlex->setTopRow(scrollToRow);
    MSFlex->show();
}

void frmTransfer::FillMSFlexOne()
{
    const auto result = m_ctx.table.FillMSFlexOne();
    showFill(result.empty, result.scrollToRow);
}

// Re-runs the current source's click handler; any other source value does nothing.
void frmTransfer::Focus_setzen()
{
    if (m_source == SourceMemory)
        optFE_Click();
    else if (m_source == SourceOnline)
        optOnline_Click();
}

void frmTransfer::Button_setzen_Init()
{
    m_ctx.captions.Button_setzen_Init(m_ctx.store.TableIndex, m_ctx.texts);
    showCaptions();
}

void frmTransfer::Button_setzen()
{
    m_ctx.captions.Button_setzen(m_ctx.store.TableIndex, m_ctx.texts);
    showCaptions();
}

void frmTransfer::OptButton_setzen()
{
    // Without a memory scheme the online option takes the focus whatever the source.
    if (m_ctx.identity.memoryScheme() == MemoryScheme::None)
        optOnline->setFocus();
    else if (m_source == SourceOnline)
        optOnline->setFocus();
    else
        optFE->setFocus();
}

void frmTransfer::optFE_Click()
{
    // Live updates stop while the memory table is loaded and are subscribed again below if the
    // link reports none.
    m_session->UnsubscribeLive();
    txtSpeicher->setText(m_ctx.texts.message(42));
    // Read before hideChart, which hides it, so the chart can be redrawn for a trace.
    const bool chartWasShown = MSChart1->isVisible();
    hideChart();
    for (QWidget* w : {cmdprint, cmdWord, cmdClipboard, cmdExcel})
        w->show();
    m_source = SourceMemory;
    const auto result = m_ctx.table.SelectTable(MeasurementStore::MemoryTable);
    showFill(result.empty, result.scrollToRow);
    showTraceIfNoRows(result.empty, chartWasShown);
    if (!m_link->state().MeasureSubscribed)
        m_session->SubscribeLive();
    optFE->setChecked(true);
}

void frmTransfer::showTraceIfNoRows(bool tableEmpty, bool chartWasShown)
{
    // Only an empty table with a trace on show is replaced by the trace's statistics.
    if (!m_app->traceShown() || !tableEmpty)
        return;
    // Its statistics in the current language, its chart if it was on show.
    m_ctx.statistics.SetLines(m_app->traceStatisticsLines());
    showStatistics();
    picOxel->hide();
    lstStat->show();
    cmdChart->show();
    // cmdChart_Click toggles; callers hid the chart beforehand, so this click draws it.
    if (chartWasShown)
        cmdChart_Click();
}

void frmTransfer::refreshShownTable()
{
    const bool chartWasShown = MSChart1->isVisible();
    hideChart();
    const auto result = m_ctx.table.SelectTable(m_ctx.store.TableIndex);
    showFill(result.empty, result.scrollToRow);
    // An empty memory table falls back to the trace; an empty online table leaves the chart
    // hidden.
    if (m_source == SourceMemory && result.empty)
        showTraceIfNoRows(true, chartWasShown);
    else if (chartWasShown && !result.empty)
        cmdChart_Click();
}

void frmTransfer::optOnline_Click()
{
    // Unlike optFE_Click, the live subscription and any trace are left untouched here.
    if (txtSpeicher->text().isEmpty())
        txtSpeicher->setText(m_ctx.texts.message(42));
    hideChart();
    m_source = SourceOnline;
    const auto result = m_ctx.table.SelectTable(MeasurementStore::OnlineTable);
    showFill(result.empty, result.scrollToRow);
    for (QWidget* w : {cmdprint, cmdWord, cmdClipboard, cmdExcel})
        w->show();
    optOnline->setChecked(true);
}

void frmTransfer::cmdFlexTabelleloeschen_Click()
{
    // The editor returns false when nothing was cleared, and then nothing else changes.
    if (m_editor->cmdFlexTabelleloeschen_Click()) {
        journalFollowsTable();
        // Emptied on purpose: nothing unsaved is left to ask about.
        ShownTableKept(m_ctx);
        hideChart();
        cmdChart->hide();
        showFill(true, -1);
    }
}

void frmTransfer::cmdFlexZeileLoeschen_Click()
{
    // The journal follows only when at least one row was deleted.
    if (m_editor->cmdFlexZeileLoeschen_Click() > 0)
        journalFollowsTable();
    showFill(m_ctx.table.rowCount() == 0, -1);
    // A chart on show is drawn again without the deleted reading.
    if (MSChart1->isVisible()) {
        // Hidden first because cmdChart_Click toggles and would otherwise just close the chart.
        hideChart();
        cmdChart_Click();
    }
    MSFlex->setFocus();
}

void frmTransfer::cmdSort_Click()
{
    m_editor->cmdSort_Click();
    // The journal follows after every sort request, whatever the editor did.
    journalFollowsTable();
}

void frmTransfer::cmdMaterial_Click()
{
    m_editor->cmdMaterial_Click();
    showStatistics();
}

void frmTransfer::hideChart()
{
    MSChart1->hide();
    cmdGross->hide();
    txtMittelwert->hide();
    cmdChart->setText(QStringLiteral("Chart"));
    // A trace memory has no table rows, but its statistics list is filled.
    if (m_ctx.table.rowCount() > 0 || m_app->traceShown())
        lstStat->show();
}

void frmTransfer::cmdChart_Click()
{
    // Absolute statistics are switched off on every click, including the one that hides the chart.
    m_ctx.statistics.AbsoluteStatistics = false;
    if (MSChart1->isVisible()) {
        hideChart();
        return;
    }
    // With differing units no chart is drawn, and only the reset above takes effect.
    if (m_ctx.statistics.UnitsDiffer)
        return;
    picOxel->hide();
    lstStat->hide();
    MSChart1->show();
    cmdChart->setText(QStringLiteral("Stat"));
    cmdGross->show();
    // A copy of the app's chart data is kept in m_chartData, which the large chart dialog also
    // reads.
    m_chartData = std::make_unique<ChartData>(m_app->chartData());
    txtMittelwert->setText(CompactChartCaption(*m_chartData, m_ctx.texts, m_ctx.identity));
    txtMittelwert->show();
    MSChart1->drawCompact(*m_chartData);
}

void frmTransfer::cmdGross_Click()
{
    // The enlarge button is shown only with the compact chart, so this call hides it; m_chartData
    // stays from the last draw.
    cmdChart_Click();
    if (!m_chartData)
        return;
    auto* dlg = new frmChartG(m_ctx, *m_chartData, m_ctx.statistics.StatUnit, this);
    // open() returns at once; the dialog deletes itself when closed.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->open();
}

} // namespace oxel::gui
