#pragma once
// The connection window: scan, choose an instrument, connect, reconnect.
// The transport itself (scan list, connect, discovery, reconnect) is the
// core's Link; this window shows what the LinkPresenter makes of it and
// forwards the user's choices. It follows every language switch itself.
#include "Prompts.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace oxel {
class AppContext;
class Link;
}

namespace oxel::gui {

class LinkPresenter;
struct LinkView;

class BLE : public QDialog {
    Q_OBJECT
public:
    BLE(AppContext& ctx, Link& link, LinkPresenter& presenter, Prompts& prompts, QWidget* parent = nullptr);

    QPushButton* cmdScan = nullptr;
    QListWidget* lbdevices = nullptr;
    QPushButton* cmdConnectB = nullptr;
    QPushButton* cmdReconnect = nullptr;
    QLineEdit* txtLog = nullptr;
    QLabel* Label1 = nullptr;

    // Closing the window (Escape, the close button) stops a running scan.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showView(const LinkView& view);
    // Captions from the text tables (window title message 93, Label1 message 79).
    void applyLanguage();

    AppContext& m_ctx;
    Link& m_link;
    LinkPresenter& m_presenter;
    Prompts& m_prompts;
    bool m_busyCursor = false;
};

} // namespace oxel::gui
