// The main window's instrument side: the connect button, the connection
// indicators, identification, memories and live readings.
#include "frmTransfer.h"

#include "BLE.h"
#include "LinkIcon.h"

#include "app/AppContext.h"
#include "link/Link.h"

#include <QLabel>
#include <QPushButton>

namespace oxel::gui {

void frmTransfer::showLinkView(const LinkView& view)
{
    if (!view.mainConnectCaption.isEmpty())
        cmdConnect->setText(view.mainConnectCaption);
    cmdConnect->setVisible(view.mainConnectShown);
    if (!view.waitText.isEmpty())
        txtWait->setText(view.waitText);
    txtWait->setVisible(view.waitTextShown);
    picBth->setVisible(view.picBthShown);
    picBthBlitz->setVisible(view.picBthBlitzShown);
    if (!view.refreshShown)
        cmdRefresh->hide();
}

void frmTransfer::cmdConnect_Click()
{
    const QString caption = cmdConnect->text();
    if (caption == m_ctx.texts.caption(52)) {
        m_link->BLEDisconnect(true);
        Verbindungscheck();
        return;
    }
    if (caption == m_ctx.texts.caption(54)) {
        m_link->Reconnect();
        // The memory list follows when the link is up again (afterConnected).
        m_awaitingConnection = true;
        return;
    }
    m_ble->cmdReconnect->hide();
    m_awaitingConnection = true;
    // Modal, but without a nested loop: the rest of the connect command runs
    // when the link reports itself up.
    m_ble->open();
}

void frmTransfer::Verbindungscheck()
{
    const bool connected = m_link->Verbindungscheck();
    if (connected) {
        txtWait->setText(m_ctx.texts.caption(53));
    } else {
        cmdConnect->setText(m_ctx.texts.caption(50));
        txtWait->setText(m_ctx.texts.caption(55));
    }
}

void frmTransfer::pauseLiveReadings()
{
    if (!m_link->isConnected() || !m_link->state().MeasureSubscribed)
        return;
    m_link->UnsubMeasure();
    m_link->waitFor([this] { return !m_link->state().MeasureSubscribed; }, m_link->limits().subscribeWaitMs);
}

void frmTransfer::resumeLiveReadings()
{
    if (!m_link->isConnected() || m_link->state().MeasureSubscribed)
        return;
    m_link->SubMeasure();
    m_link->waitFor([this] { return m_link->state().MeasureSubscribed; }, m_link->limits().subscribeWaitMs);
}

void frmTransfer::afterConnected()
{
    m_awaitingConnection = false;
    // TODO(session): Initialisierung, read controls by profile, PI/LL, memory list.
    Unblock_Buttons();
    Verbindungscheck();
}

} // namespace oxel::gui
