/*
 * Keeps one LinkView and rebuilds parts of it from Link's events, connection states and language
 * switches. After each change it emits the whole view through viewChanged, and the dialog and main
 * window display it. Initial captions come from the text tables in the constructor.
 * cmdConnectB_Click either disconnects or asks Link to connect the chosen row. Verbindungscheck,
 * languageCaptions and failedAttemptCaptions answer the main window's questions from Link's
 * current state.
 */
#include "LinkPresenter.h"

#include "app/Texts.h"
#include "link/Link.h"

namespace oxel::gui {

LinkPresenter::LinkPresenter(Link& link, const Texts& texts, QObject* parent)
    : QObject(parent), m_link(link), m_texts(texts)
{
    // Registers LinkView as a meta type so it can travel in signals across queued connections.
    qRegisterMetaType<oxel::gui::LinkView>();
    m_view.connectBCaption = caption(50);
    m_view.mainConnectCaption = caption(50);
    m_view.label1Text = message(79);
    m_view.windowTitle = message(93);
    m_view.waitText = caption(55);
    connect(&m_link, &Link::linkEvent, this, &LinkPresenter::onEvent);
    connect(&m_link, &Link::connectionStateChanged, this, &LinkPresenter::onState);
    connect(&m_texts, &Texts::languageChanged, this, &LinkPresenter::retranslate);
}

QString LinkPresenter::caption(int entry) const { return m_texts.caption(entry); }
QString LinkPresenter::message(int entry) const { return m_texts.message(entry); }
void LinkPresenter::emitView() { Q_EMIT viewChanged(m_view); }

// Caption 51 after the user's own disconnect, caption 55 otherwise.
QString LinkPresenter::notConnectedText() const { return caption(m_link.userDisconnected() ? 51 : 55); }

void LinkPresenter::onState(ConnectionState state)
{
    // The scan button stops a running scan.
    const QString scan = state == ConnectionState::Scanning ? QStringLiteral("Stop") : QStringLiteral("Scan");
    // Emits only when the caption changes; repeated Scanning states emit once.
    if (scan == m_view.scanCaption)
        return;
    m_view.scanCaption = scan;
    emitView();
}

void LinkPresenter::onEvent(const LinkEvent& e)
{
    using K = LinkEvent::Kind;
    switch (e.kind) {
    case K::Started:
        m_view.windowTitle = message(93);
        m_view.connectBCaption = caption(50);
        m_view.label1Text = message(79);
        m_view.reconnectShown = false;
        break;
    case K::ScanStarted:
        m_view.logText = QStringLiteral("Scanning ...");
        break;
    case K::ScanStopped:
        m_view.logText = QStringLiteral("STOP Scanning ...");
        break;
    case K::DeviceChosen:
        // No field changes here, but the view is still emitted after the switch.
        break; // the busy cursor of the click shows until the connect starts
    case K::NothingChosen:
        m_view.busyCursor = false;
        break;
    case K::Connecting:
        m_view.busyCursor = true;
        m_view.logText = message(77) + e.address;
        break;
    case K::ConnectReplied:
        m_view.logText = message(13);
        break;
    case K::AttemptIncomplete:
        m_view.busyCursor = false;
        m_view.connectBCaption = caption(50);
        m_view.reconnectCaption = QStringLiteral("Reconnect ") + e.name;
        m_view.reconnectShown = true;
        m_view.logText = message(78);
        break;
    case K::Ready:
        m_view.reconnectShown = false;
        m_view.busyCursor = false;
        m_view.logText = caption(53) + e.address;
        m_view.connectBCaption = caption(52);
        m_view.scanEnabled = false;
        m_view.refreshShown = false;
        m_view.mainConnectCaption = caption(52);
        m_view.mainConnectShown = true;
        m_view.picBthShown = true;
        m_view.picBthBlitzShown = false;
        m_view.waitText = caption(53);
        m_view.waitTextShown = true;
        // Ready marks the window hidden and disables scanning; the dialog itself closes on Link's
        // linkReady signal.
        m_view.windowHidden = true;
        break;
    case K::Down:
        // Only a drop out of range changes the main caption and the wait text.
        if (e.offline) {
            m_view.mainConnectCaption = caption(54);
            m_view.mainConnectShown = true;
            m_view.waitText = message(72);
        }
        m_view.picBthShown = false;
        m_view.picBthBlitzShown = true;
        m_view.scanEnabled = true;
        m_view.scanCaption = QStringLiteral("Scan");
        m_view.connectBCaption = caption(50);
        m_view.busyCursor = false;
        m_view.logText = QStringLiteral("Disconnected ") + QString::number(e.reason) + QStringLiteral(" (") + e.text +
                         QLatin1Char(')');
        m_view.reconnectCaption = QStringLiteral("Reconnect ") + e.name;
        // After the user's own disconnect there is nothing to reconnect to.
        m_view.reconnectShown = !e.userDisconnect;
        break;
    case K::ReconnectStarted:
        m_view.mainConnectShown = false;
        break;
    case K::UserDisconnected:
        m_view.mainConnectCaption = caption(50);
        m_view.mainConnectShown = true;
        m_view.picBthBlitzShown = true;
        m_view.picBthShown = true;
        m_view.waitTextShown = true;
        m_view.waitText = caption(51);
        m_view.connectBCaption = caption(50);
        m_view.reconnectShown = false;
        m_view.label1Text = message(79);
        m_view.scanEnabled = true;
        m_view.busyCursor = false;
        break;
    }
    // Every event emits the view, even when no field changed.
    emitView();
}

void LinkPresenter::cmdConnectB_Click(int selectedRow)
{
    m_view.busyCursor = true;
    // The button disconnects when its caption is not caption 50, or when the link is connected
    // with its channels ready. In that case the busy flag is cleared again and the view emitted.
    // Otherwise the flag stays set until a later event clears it, such as NothingChosen,
    // AttemptIncomplete or Ready.
    if (m_view.connectBCaption != caption(50) || (m_link.isConnected() && m_link.channelsReady())) {
        m_link.BLEDisconnect(false);
        m_view.busyCursor = false;
        emitView();
        return;
    }
    m_link.connectChosen(selectedRow);
}

bool LinkPresenter::Verbindungscheck()
{
    // Returns Link's connected state. The wait text is updated either way; when not connected, the
    // main caption is also reset and the picture hidden.
    const bool connected = m_link.isConnected();
    if (connected) {
        m_view.waitText = caption(53);
    } else {
        m_view.mainConnectCaption = caption(50);
        m_view.waitText = notConnectedText();
        m_view.picBthShown = false;
    }
    emitView();
    return connected;
}

void LinkPresenter::retranslate()
{
    m_view.windowTitle = message(93);
    m_view.label1Text = message(79);
    // "Up" means connected with channels ready; only that state gives caption 52.
    const bool up = m_link.isConnected() && m_link.channelsReady();
    m_view.connectBCaption = caption(up ? 52 : 50);
    if (up) {
        m_view.mainConnectCaption = caption(52);
        m_view.waitText = caption(53);
    } else if (m_link.wentOffline()) {
        m_view.mainConnectCaption = caption(54);
        m_view.waitText = message(72);
    } else {
        m_view.mainConnectCaption = caption(50);
        m_view.waitText = notConnectedText();
    }
    emitView();
}

MainLinkCaptions LinkPresenter::languageCaptions() const
{
    // A lost link keeps offering "ReConnect" and its reason in the new language.
    const bool connected = m_link.isConnected();
    const bool offline = !connected && m_link.wentOffline();
    // For example, connected gives caption 52 and caption 53; not connected after going offline
    // gives caption 54 and message 72; otherwise caption 50 and message 13.
    return {caption(connected ? 52 : offline ? 54 : 50),
            connected ? caption(53) : offline ? message(72) : message(13)};
}

MainLinkCaptions LinkPresenter::failedAttemptCaptions(bool reconnecting) const
{
    // Caption 54 after going offline, else caption 50. Message 81 is added only while
    // reconnecting; otherwise the second text is empty.
    return {caption(m_link.wentOffline() ? 54 : 50), reconnecting ? message(81) : QString()};
}

} // namespace oxel::gui
