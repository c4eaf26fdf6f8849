#pragma once
// The connection window: scan, choose an instrument, connect, reconnect.
// The transport itself (scan list, connect, discovery, reconnect) is the
// core's Link; this window shows its view and forwards the user's choices.
#include "Prompts.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace oxel {
class AppContext;
class Link;
struct LinkView;
}

namespace oxel::gui {

class BLE : public QDialog {
    Q_OBJECT
public:
    BLE(AppContext& ctx, Link& link, Prompts& prompts, QWidget* parent = nullptr);

    // Captions from the text tables (window title message 93, Label1 message 79).
    void applyLanguage();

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

    AppContext& m_ctx;
    Link& m_link;
    Prompts& m_prompts;
    bool m_busyCursor = false;
};

} // namespace oxel::gui
