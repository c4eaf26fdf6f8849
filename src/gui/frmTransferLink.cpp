// The main window's instrument side: the connect button, the connection
// indicators, identification, memories and live readings. The procedures are
// the core's Session; this file only shows what they report.
#include "frmTransfer.h"

#include "ChartView.h"

#include "BLE.h"
#include "BatteryIcon.h"
#include "LinkIcon.h"
#include "LinkPresenter.h"
#include "Pictures.h"
#include "TransferPresenter.h"

#include "AppContext.h"
#include "Application.h"
#include "Evaluation.h"
#include "app/AppInfo.h"
#include "link/Link.h"
#include "link/Session.h"
#include "table/Statistics.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

namespace oxel::gui {

void frmTransfer::bindSession()
{
    Application* app = m_app.get();
    m_presenter = std::make_unique<TransferPresenter>(m_ctx.texts, m_ctx.identity);
    connect(app, &Application::identified, this, [this](const SessionView& view) {
        // The instrument's keystroke settings are loaded by now.
        if (StartsKeyTarget(m_ctx.settings.keys))
            startKeyTarget();
        showIdentification(view);
    });
    connect(app, &Application::procedureStarted, this,
            [this](SessionProcedure p) { applyChange(m_presenter->procedureStarted(p)); });
    connect(app, &Application::procedureFinished, this,
            [this](SessionProcedure p, SessionResult r) { applyChange(m_presenter->procedureFinished(p, r)); });
    connect(app, &Application::memoryListed, this, &frmTransfer::showMemoryList);
    connect(app, &Application::memoryChosen, this, [this](const ChosenMemory& m) {
        const int i = cmbSpeicher->currentIndex();
        if (i >= 0 && !m.recountedEntry.isEmpty())
            cmbSpeicher->setItemText(i, m.recountedEntry);
    });
    connect(app, &Application::sourceCaptionsChanged, this, &frmTransfer::showCaptions);
    connect(app, &Application::readProgress, this, [this](const ReadProgress& p) {
        const WaitBarView bar = TransferPresenter::waitBar(p);
        WaitBar->setMaximum(bar.maximum);
        WaitBar->setValue(bar.value);
        lblWaitCount->setText(bar.countText);
    });
    // The application layer has reset the statistics.
    connect(app, &Application::statisticsCleared, lstStat, &QListWidget::clear);
    connect(app, &Application::memoryReadDone, this, &frmTransfer::showMemoryRead);
    connect(app, &Application::rowsAdded, this, &frmTransfer::showReading);
    connect(app, &Application::batteryRead, this,
            [this](double volts) { showBattery(volts, m_presenter->batteryGlyph(volts)); });
    // Once the user has chosen to exit, what the abandoned procedure would
    // say is no longer asked of them.
    connect(app, &Application::messageRequested, this, [this](int, const QString& text) {
        if (!m_exitPending && !m_exiting)
            m_prompts.warning(this, text);
    });

    connect(m_link, &Link::linkReady, this, [this] {
        if (m_awaitingConnection) {
            // Leave the link's event handler first: the procedures wait in loops of their own.
            QTimer::singleShot(0, this, &frmTransfer::afterConnected);
        }
    });
    // A reconnect hides the connect button until the outcome; when the
    // instrument never answers, the button must come back or the user is stuck.
    connect(m_link, &Link::connectFailed, this, [this] {
        if (!m_link->isConnected())
            showConnectButtonAgain();
    });
    connect(m_link, &Link::linkLost, this, [this](int, const QString&, bool offline) {
        // The link's view has set the captions; the table stays as it is.
        setExchangeRunning(false);
        if (!offline)
            Verbindungscheck();
    });
}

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
    // The link hides the refresh button when it connects; the read controls
    // by profile show it again, so only the change counts here.
    if (!view.refreshShown && m_refreshShownByLink)
        cmdRefresh->hide();
    m_refreshShownByLink = view.refreshShown;
}

void frmTransfer::cmdConnect_Click()
{
    if (m_session->busy())
        return;
    const QString caption = cmdConnect->text();
    if (caption == m_ctx.texts.caption(52)) {
        m_link->BLEDisconnect(true);
        Verbindungscheck();
        return;
    }
    if (caption == m_ctx.texts.caption(54)) {
        reconnect();
        return;
    }
    // A new connection starts with empty tables: live readings not saved
    // yet are not dropped without asking.
    if (!confirmDiscardUnsaved())
        return;
    m_ble->cmdReconnect->hide();
    m_awaitingConnection = true;
    // Modal, without a nested loop: the rest of the connect command runs when
    // the link reports itself up (afterConnected).
    m_ble->open();
}

void frmTransfer::Verbindungscheck()
{
    const bool connected = m_linkView->Verbindungscheck();
    if (connected) {
        txtWait->setText(m_ctx.texts.caption(53));
        return;
    }
    // The presenter has set the connect caption and the status text
    // ("Getrennt" after the user's disconnect, else "Nicht Verbunden").
    for (QWidget* w : {static_cast<QWidget*>(cmdLesen), static_cast<QWidget*>(cmdRefresh),
                       static_cast<QWidget*>(cmbSpeicher), static_cast<QWidget*>(lblSpeicher)})
        w->hide();
    picBth->hide();
}

void frmTransfer::afterConnected()
{
    if (!m_link->isConnected())
        return;
    // A scan left running would hold the radio and leave "Stop" on the scan button.
    if (m_link->scanning())
        m_link->cmdScan_Click();
    m_awaitingConnection = false;
    setExchangeRunning(true);
    m_app->identify();
    Unblock_Buttons();
    Verbindungscheck();
    if (m_link->isConnected()) {
        setReadControlsByProfile();
        if (m_presenter->onlineAtConnect())
            optOnline_Click();
        m_app->startReadings();
        Unblock_Buttons();
    }
    setExchangeRunning(false);
    setLimitsCaption();
    applyLanguage();
    Q_EMIT sessionReady();
}

void frmTransfer::reconnect()
{
    setExchangeRunning(true);
    const ReconnectResult r = m_app->reconnect();
    if (m_exiting)
        return;
    setExchangeRunning(false);
    if (r.outcome == ReconnectOutcome::Ready) {
        Verbindungscheck();
        Q_EMIT sessionReady();
        return;
    }
    if (r.outcome == ReconnectOutcome::Cancelled) {
        // The user's disconnect has set the captions already.
        Verbindungscheck();
        return;
    }
    if (m_link->isConnected())
        return;
    // The attempt ended without the instrument: the user can try again once
    // it is switched on.
    showConnectButtonAgain();
    if (r.outcome != ReconnectOutcome::NoDevice) {
        txtWait->setText(m_linkView->failedAttemptCaptions(true).waitText);
        txtWait->show();
    }
}

void frmTransfer::showConnectButtonAgain()
{
    cmdConnect->setText(m_linkView->failedAttemptCaptions(false).connectCaption);
    cmdConnect->show();
    cmdConnect->setEnabled(true);
}

void frmTransfer::setReadControlsByProfile()
{
    cmdLesen->setText(m_ctx.texts.message(30));
    const MemoryScheme scheme = m_ctx.identity.memoryScheme();
    if (scheme == MemoryScheme::None) {
        cmdLesen->hide();
        optFE->hide();
        cmdRefresh->hide();
    } else if (m_ctx.identity.hasMemories()) {
        cmdLesen->show();
        cmbSpeicher->show();
        lblSpeicher->show();
        cmdRefresh->show();
        optFE->hide();
    }
    showCaptions();
}

void frmTransfer::setLimitsCaption()
{
    cmdWerte->setText(LimitsButtonCaption(m_ctx.settings.limits, m_ctx.identity.model, m_ctx.texts));
}

void frmTransfer::setExchangeRunning(bool running)
{
    for (QWidget* w : {static_cast<QWidget*>(cmdRefresh), static_cast<QWidget*>(cmbSpeicher),
                       static_cast<QWidget*>(cmdConnect)})
        w->setEnabled(!running);
}

void frmTransfer::showIdentification(const SessionView& view)
{
    frmwait->hide();
    lblName->setText(view.lblNameCaption);
    lblName->setVisible(view.lblNameShown);

    if (view.frameColour) {
        QPalette p = frmPic->palette();
        p.setColor(QPalette::Window, *view.frameColour);
        frmPic->setPalette(p);
    }
    picQV->clear();
    // The picture box has the pictures' 4:5 shape: every picture is scaled into it.
    if (!view.picturePath.isEmpty())
        ShowPictureFile(picQV, view.picturePath, true);
    frmPic->setVisible(view.frmPicShown);

    if (!view.framePicturePath.isEmpty()) {
        ShowPictureFile(picRahmen, view.framePicturePath, true);
        picRahmen->setVisible(!picRahmen->pixmap().isNull());
    } else {
        picRahmen->clear();
        picRahmen->hide();
    }
    picOxel->clear();
    if (!view.logoPath.isEmpty())
        ShowPictureFile(picOxel, view.logoPath, true);
    picOxel->setVisible(!picOxel->pixmap().isNull() && m_ctx.table.rowCount() == 0);
    if (!view.iconPath.isEmpty()) {
        const QIcon icon = LoadIcon(view.iconPath);
        if (!icon.isNull())
            setWindowIcon(icon);
    }
    FrameStatistik->setTitle(view.companyCaption);
    if (view.brandColour.isValid()) {
        QPalette p = FrameStatistik->palette();
        p.setColor(QPalette::WindowText, view.brandColour);
        FrameStatistik->setPalette(p);
        QPalette w = txtWait->palette();
        w.setColor(QPalette::WindowText, view.brandColour);
        txtWait->setPalette(w);
    }
    cmdGross->hide();
    cmdMaterial->hide();
    cmdChart->hide();

    picQV->show();
    setWindowTitle(WindowTitle());
    mnuSetTime->setVisible(view.clockMenuShown);
    mnuSetTime->setEnabled(view.clockMenuShown);
    picBth->hide();
    picUsb->hide();
    m_ctx.captions.OptFECaption.clear();
    optFE->setText(QString());
    MSFlex->show();
    cmdStop->hide();
    if (!view.connectionDate.isEmpty())
        m_ctx.table.setHeaderDate(QDate::fromString(view.connectionDate, QStringLiteral("dd.MM.yyyy")));
    m_ctx.table.refreshHeaders();

    m_rightPanel->show();
    txtSpeicher->show();
    for (QWidget* w : {static_cast<QWidget*>(FrameWerte), static_cast<QWidget*>(FrameStatistik),
                       static_cast<QWidget*>(FrameBefehle), static_cast<QWidget*>(cmdProjekt),
                       static_cast<QWidget*>(cmdWerte)})
        w->show();
}

void frmTransfer::showWait(bool shown, const QString& text, bool cancellable)
{
    if (shown) {
        Waitmessage->setText(text);
        WaitBar->setValue(0);
        lblWaitCount->clear();
    }
    // Only a procedure that can be called off offers to.
    cmdWaitCancel->setVisible(shown && cancellable);
    cmdWaitCancel->setEnabled(true);
    frmwait->setVisible(shown);
}

void frmTransfer::showBattery(double value, const QString& glyph)
{
    if (glyph.isEmpty())
        return;
    const QChar g = glyph.at(0);
    BattIcon->setGlyph(g, BatteryColour(g));
    const QString valueText = QLocale().toString(value, 'f', 2);
    BattIcon->setToolTip(m_ctx.texts.message(73) + QStringLiteral(": ") + valueText + QStringLiteral(" V"));
    lblBatterie->setToolTip(BattIcon->toolTip());
    BattIcon->show();
    lblBatterie->show();
}

void frmTransfer::applyChange(const WindowChange& c)
{
    if (c.blocked) {
        if (*c.blocked)
            Block_Buttons();
        else
            Unblock_Buttons();
    }
    if (c.readingBox)
        txtSpeicher->setText(*c.readingBox);
    if (c.switchToOnline)
        optOnline_Click();
    if (c.waitShown)
        showWait(*c.waitShown, c.waitText, c.waitCancellable);
}

void frmTransfer::showListNote()
{
    const QString note = m_presenter->memoryListNote();
    lblListNote->setText(note);
    lblListNote->setVisible(!note.isEmpty());
}

void frmTransfer::showMemoryList(const MemoryList& list)
{
    m_presenter->setMemoryList(list);
    showListNote();
    const QStringList& entries = list.entries;
    const QString& boxText = list.boxText;
    m_memoryBoxText = boxText;
    cmbSpeicher->clear();
    cmbSpeicher->addItems(entries);
    cmbSpeicher->setPlaceholderText(boxText);
    if (!entries.isEmpty()) {
        const int i = entries.indexOf(boxText);
        cmbSpeicher->setCurrentIndex(i >= 0 ? i : 0);
    } else {
        cmbSpeicher->setCurrentIndex(-1);
    }
}

QString frmTransfer::memoryEntryText() const
{
    if (cmbSpeicher->currentIndex() >= 0)
        return cmbSpeicher->currentText();
    return m_memoryBoxText;
}

bool frmTransfer::confirmDiscardUnsaved()
{
    if (!m_ctx.journal.unsaved())
        return true;
    return m_prompts.message(this, QMessageBox::Question, QString(), DiscardUnsavedReadingsQuestion(m_ctx.texts),
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void frmTransfer::cmdLesen_Click()
{
    if (m_session->busy())
        return;
    const QString entry = memoryEntryText();
    if (entry.trimmed().isEmpty())
        return;
    m_lastMemoryName = entry.trimmed();
    setExchangeRunning(true);
    m_app->readMemory(entry);
    setExchangeRunning(false);
    Unblock_Buttons();
}

void frmTransfer::cmdRefresh_Click()
{
    if (m_session->busy())
        return;
    setExchangeRunning(true);
    m_app->refreshMemories();
    setExchangeRunning(false);
}

void frmTransfer::showMemoryRead(const MemoryReadResult& read)
{
    m_source = SourceMemory;
    // A chart on show belongs to the data read before.
    if (MSChart1->isVisible())
        hideChart();
    showCaptions();
    showFill(read.tableEmpty, read.scrollToRow);
    if (read.trace) {
        // A trace memory has no table rows: its statistics and chart come
        // from the memory header and samples.
        showStatistics();
        picOxel->hide();
        lstStat->show();
        cmdChart->show();
        // A trace is a curve: it opens as the chart, the statistics a click away.
        if (!MSChart1->isVisible())
            cmdChart_Click();
    }
    optFE->show();
    optFE->setChecked(true);
    for (QWidget* w : {cmdprint, cmdWord, cmdClipboard, cmdExcel})
        w->show();
}

void frmTransfer::showReading(const RowsAdded& rows)
{
    if (rows.table != MeasurementStore::OnlineTable)
        return;
    // The first live reading puts the focus on the online option, which selects
    // it: the table shown must be the one the reading went into.
    if (rows.firstOnline) {
        if (m_source != SourceOnline)
            optOnline_Click();
        optOnline->setFocus();
    }
    txtSpeicher->setText(rows.displayText);
    appendLiveRows(rows);
    for (QWidget* w : {cmdprint, cmdWord, cmdClipboard, cmdExcel})
        w->show();
    Unblock_Buttons();
}

void frmTransfer::appendLiveRows(const RowsAdded& rows)
{
    if (!m_ctx.identity.liveCarriesDate())
        m_ctx.table.setHeaderDate(QDate::currentDate());
    // The grid follows the Online table only while it is shown; a later
    // switch to it rebuilds it from the store.
    if (rows.count() == 0 || m_source != SourceOnline || m_ctx.store.TableIndex != MeasurementStore::OnlineTable)
        return;
    int scrollTo = -1;
    for (int r = m_ctx.table.rowCount() + 1; r <= rows.last; ++r) {
        scrollTo = m_ctx.table.AppendLiveRow(r);
        forwardKeys(r);
    }
    showFill(false, -1);
    if (m_ctx.table.rowCount() > 2 && scrollTo >= 0)
        MSFlex->scrollTo(m_ctx.table.index(scrollTo, 0));
}

} // namespace oxel::gui
