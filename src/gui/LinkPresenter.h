#pragma once
// What the connection window (BLE) and the main window's connection area
// show of the link: captions, visibility, the busy cursor. The link reports
// its state and what happened (LinkEvent); this presenter turns that and the
// text tables into the view both windows show, and follows every language
// switch. It touches no widget, so tests use it without a window.
#include <QObject>
#include <QString>

namespace oxel {
class Link;
class Texts;
struct LinkEvent;
enum class ConnectionState;
}

namespace oxel::gui {

struct LinkView {
    // Connection window.
    QString scanCaption = QStringLiteral("Scan");  // cmdScan
    bool scanEnabled = true;
    QString connectBCaption;                       // cmdConnectB: caption 50 or 52
    bool reconnectShown = false;                   // cmdReconnect
    QString reconnectCaption;
    QString logText;                               // txtLog
    QString label1Text;                            // Label1: message 79
    QString windowTitle;                           // message 93
    bool busyCursor = false;
    bool windowHidden = false;                     // hidden after a successful connection
    // Main window.
    QString mainConnectCaption;                    // cmdConnect: caption 50, 52 or 54
    bool mainConnectShown = true;
    QString waitText;                              // txtWait
    bool waitTextShown = true;
    bool picBthShown = false;
    bool picBthBlitzShown = false;
    bool refreshShown = true;                      // cmdRefresh (hidden on connect)
};

// The main window's connect button and status after a language switch.
struct MainLinkCaptions {
    QString connectCaption;
    QString waitText;
};

class LinkPresenter : public QObject {
    Q_OBJECT
public:
    LinkPresenter(Link& link, const Texts& texts, QObject* parent = nullptr);

    const LinkView& view() const { return m_view; }

    // The connection window's connect button: it disconnects while it says
    // so (or the link is up), else connects to the remembered device or the
    // chosen line of the list (selectedRow, -1 for none).
    void cmdConnectB_Click(int selectedRow);
    // The main window's connection check: the connected state into the view.
    bool Verbindungscheck();
    // What the main window's connect button and status read after a
    // language switch.
    MainLinkCaptions languageCaptions() const;
    // What the main window's connect button and status read when an attempt
    // ended without a link: "ReConnect" stays on offer after a loss; the
    // status tells a failed "ReConnect" (empty: the status stays).
    MainLinkCaptions failedAttemptCaptions(bool reconnecting) const;

Q_SIGNALS:
    void viewChanged(const oxel::gui::LinkView& view);

private:
    void onEvent(const LinkEvent& event);
    void onState(ConnectionState state);
    void retranslate();
    // "Getrennt" after the user's disconnect, else "Nicht Verbunden".
    QString notConnectedText() const;
    QString caption(int entry) const;
    QString message(int entry) const;
    void emitView();

    Link& m_link;
    const Texts& m_texts;
    LinkView m_view;
};

} // namespace oxel::gui

Q_DECLARE_METATYPE(oxel::gui::LinkView)
