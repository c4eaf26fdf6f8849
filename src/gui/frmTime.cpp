/*
 * Shows and sets the instrument's clock through the callbacks of a ClockLink. On the first show,
 * startClock turns live readings off and starts tick. tick reads the clock, shows the answer or an
 * error text and schedules itself again after pauseBetweenReads until m_stop is set. A Set click
 * or close request that comes during a blocking read is stored as pending and carried out when
 * tick regains control. The set sequence writes the time, shows the result, restores the live
 * subscription and closes the window itself.
 */
#include "frmTime.h"

#include "AppContext.h"
#include "link/Session.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace oxel {

ClockLink ClockLinkFor(Session& session)
{
    // The lambdas capture a raw pointer, so the session must outlive the returned ClockLink and
    // any window using it.
    Session* s = &session;
    ClockLink l;
    l.readTime = [s]() -> std::optional<QString> {
        QString text;
        // Any result other than Ok becomes nullopt, so callers cannot tell a timeout from another
        // failure.
        if (s->ReadTime(&text) != SessionResult::Ok)
            return std::nullopt;
        return text;
    };
    l.writeTime = [s]() -> std::optional<QString> {
        QString sent;
        if (s->WriteTime(&sent) != SessionResult::Ok)
            return std::nullopt;
        return sent;
    };
    l.liveSubscribed = [s] { return s->link().state().MeasureSubscribed; };
    l.connected = [s] { return s->link().isConnected(); };
    l.subscribeLive = [s] { return s->SubscribeLive() == SessionResult::Ok; };
    l.unsubscribeLive = [s] { return s->UnsubscribeLive() == SessionResult::Ok; };
    return l;
}

frmTime::frmTime(AppContext& ctx, ClockLink link, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_link(std::move(link))
{
    setObjectName(QStringLiteral("frmTime"));
    setWindowTitle(ctx.texts.message(14));

    Frame1 = new QGroupBox(ctx.texts.message(46), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    txtDateTime = new QLineEdit(Frame1);
    txtDateTime->setObjectName(QStringLiteral("txtDateTime"));
    txtDateTime->setReadOnly(true);
    txtDateTime->setAlignment(Qt::AlignCenter);
    QFont big = txtDateTime->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    txtDateTime->setFont(big);
    txtDateTime->setMinimumWidth(QFontMetrics(big).horizontalAdvance(QStringLiteral("0000-00-00/00:00:00")) + 24);
    cmdAkt = new QPushButton(ctx.texts.message(85), Frame1);
    cmdAkt->setObjectName(QStringLiteral("cmdAkt"));
    cmdAkt->setAutoDefault(false);
    lblDatelog = new QLabel(Frame1);
    lblDatelog->setObjectName(QStringLiteral("lblDatelog"));

    auto* row = new QHBoxLayout;
    row->addWidget(txtDateTime, 1);
    row->addWidget(cmdAkt);
    auto* frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addLayout(row);
    frameLayout->addWidget(lblDatelog);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Frame1);

    connect(cmdAkt, &QPushButton::clicked, this, &frmTime::cmdAkt_Click);
}

void frmTime::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        // The zero delay lets the window appear before the first blocking read. m_started limits
        // this to the first show.
        QTimer::singleShot(0, this, &frmTime::startClock);
    }
}

void frmTime::startClock()
{
    m_stop = false;
    lblDatelog->clear();
    setWindowTitle(m_ctx.texts.message(14));
    // Live readings share the answer channel with the clock answers.
    if (m_link.liveSubscribed && m_link.liveSubscribed() && m_link.unsubscribeLive)
        m_link.unsubscribeLive();
    tick();
}

void frmTime::tick()
{
    if (m_stop || !m_link.readTime)
        return;
    m_reading = true;
    // If the window is deleted while readTime runs, self becomes null and no member is touched
    // afterwards.
    QPointer<frmTime> self(this);
    const std::optional<QString> answer = m_link.readTime();
    if (!self)
        return;
    m_reading = false;
    if (answer) {
        txtDateTime->setText(*answer);
    } else if (!m_setting) {
        // Without a connected callback the link counts as standing: message 29 shows and reads go
        // on.
        const bool lost = m_link.connected && !m_link.connected();
        // A lost link names its cause; silence on a standing link is "not available".
        lblDatelog->setText(m_ctx.texts.message(lost ? 72 : 29));
        if (lost)
            m_stop = true; // link lost: no point in asking again
    }
    // Requests that arrived while the read was waiting run now, in order.
    if (m_setPending) {
        m_setPending = false;
        runSet();
        return;
    }
    if (m_closePending) {
        m_closePending = false;
        finishClose();
        return;
    }
    if (!m_stop)
        QTimer::singleShot(pauseBetweenReads, this, &frmTime::tick);
}

void frmTime::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape stops the clock display; the window stays open.
        m_stop = true;
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmTime::cmdAkt_Click()
{
    // Ignored once a set or close is under way, so repeated clicks run a single set.
    if (m_setting || m_closing)
        return;
    m_stop = true;
    m_setting = true;
    cmdAkt->setEnabled(false);
    // During a read the set is handed to tick, so the write never overlaps a read.
    if (m_reading) {
        m_setPending = true; // runs when the read in progress returns
        return;
    }
    runSet();
}

void frmTime::runSet()
{
    m_setting = true;
    // The steps are chained by single-shot timers: wait, write, wait, show the result, wait, then
    // resubscribe and close as Accepted. With the defaults that is 200 + 200 + 1000 = 1400 ms plus
    // the write time.
    QTimer::singleShot(pauseBeforeWrite, this, [this] {
        std::optional<QString> sent;
        if (m_link.writeTime)
            sent = m_link.writeTime();
        QTimer::singleShot(pauseAfterWrite, this, [this, sent] {
            if (sent) {
                txtDateTime->setText(*sent);
                lblDatelog->setText(m_ctx.texts.message(80));
                emit clockSet(*sent);
            } else {
                lblDatelog->setText(m_ctx.texts.message(29));
            }
            QTimer::singleShot(pauseConfirm, this, [this] {
                resubscribe();
                m_setting = false;
                // With m_closing set, later close requests pass straight through closeEvent.
                m_closing = true;
                done(QDialog::Accepted);
                hide();
            });
        });
    });
}

void frmTime::resubscribe()
{
    // A missing connected callback counts as connected. Live readings are switched on again only
    // when they are off.
    const bool connected = !m_link.connected || m_link.connected();
    if (connected && m_link.liveSubscribed && !m_link.liveSubscribed() && m_link.subscribeLive)
        m_link.subscribeLive();
}

void frmTime::finishClose()
{
    m_closing = true;
    // Only when connected: a lost link has nothing to subscribe to.
    if (m_link.connected && m_link.connected())
        resubscribe();
    done(QDialog::Rejected);
    hide();
}

void frmTime::closeEvent(QCloseEvent* event)
{
    // Once closing has begun the event passes. Otherwise it is ignored, and finishClose runs now
    // or after the read in progress.
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_setting)
        return; // the set sequence closes the window itself
    m_stop = true;
    if (m_reading) {
        m_closePending = true;
        return;
    }
    finishClose();
}

void frmTime::reject()
{
    // Escape is handled in keyPressEvent; other rejects are a close request.
    QCloseEvent ev;
    closeEvent(&ev);
}

} // namespace oxel
