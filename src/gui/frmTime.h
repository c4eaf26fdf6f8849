#pragma once
// The instrument's clock, read again and again while the window is open, and
// set to the computer's time on request. The clock commands and the live
// subscription come from the link session through ClockLink; each of them
// waits a bounded time and returns.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>

namespace oxel {

class AppContext;
class Session;

struct ClockLink {
    // "$glt!": the instrument's date/time text; nullopt when no answer came
    // in time or the link is down.
    std::function<std::optional<QString>()> readTime;
    // "$slt?...": sends the computer's time; the text sent, nullopt when the
    // write failed.
    std::function<std::optional<QString>()> writeTime;
    std::function<bool()> liveSubscribed;
    std::function<bool()> connected;
    // Switch live readings on/off and wait (bounded) for the confirmation.
    std::function<bool()> subscribeLive;
    std::function<bool()> unsubscribeLive;
};

// The clock commands of a session, with its link flags.
ClockLink ClockLinkFor(Session& session);

class frmTime : public QDialog {
    Q_OBJECT
public:
    frmTime(AppContext& ctx, ClockLink link, QWidget* parent = nullptr);
    frmTime(AppContext& ctx, Session& session, QWidget* parent = nullptr)
        : frmTime(ctx, ClockLinkFor(session), parent)
    {
    }

    QGroupBox* Frame1;
    QLineEdit* txtDateTime;
    QPushButton* cmdAkt;
    QLabel* lblDatelog;

    // Pauses of the set sequence (ms): before the write, after it, and the
    // time the confirmation stays visible before the window closes.
    int pauseBeforeWrite = 200;
    int pauseAfterWrite = 200;
    int pauseConfirm = 1000;
    // Pause between two clock reads.
    int pauseBetweenReads = 100;

    bool clockRunning() const { return !m_stop; }

signals:
    void clockSet(const QString& sentText);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void startClock();
    void tick();
    void cmdAkt_Click();
    void runSet();
    void finishClose();
    void resubscribe();

    AppContext& m_ctx;
    ClockLink m_link;
    bool m_stop = true;
    bool m_started = false;
    bool m_reading = false;
    bool m_setPending = false;
    bool m_setting = false;
    bool m_closePending = false;
    bool m_closing = false;
};

} // namespace oxel
