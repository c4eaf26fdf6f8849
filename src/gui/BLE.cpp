/*
 * Builds the modal connection dialog: a device list, a read-only log line, and the scan, reconnect
 * and connect buttons. Scan and reconnect clicks go straight to Link, while connect clicks go to
 * LinkPresenter with the selected row. Link's list signals fill and clear the device list
 * directly. Every other visible state (captions, enabled scan, log text, reconnect visibility,
 * busy cursor) comes from the presenter's LinkView through showView. showView runs on each
 * viewChanged, once at construction and again whenever the dialog is shown. The dialog accepts
 * itself when Link reports the link ready, and stops a running scan when it is rejected.
 */
#include "BLE.h"

#include "LinkPresenter.h"

#include "AppContext.h"
#include "app/Texts.h"
#include "link/Link.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace oxel::gui {

BLE::BLE(AppContext& ctx, Link& link, LinkPresenter& presenter, Prompts& prompts, QWidget* parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_link(link)
    , m_presenter(presenter)
    , m_prompts(prompts)
{
    setObjectName(QStringLiteral("BLE"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    lbdevices = new QListWidget(this);
    lbdevices->setObjectName(QStringLiteral("lbdevices"));
    lbdevices->setSelectionMode(QAbstractItemView::SingleSelection);
    const QFontMetrics fm(lbdevices->font());
    // The minimum size follows the font: 48 widths of 'M' by eight text lines. For example, 'M' at
    // 10 px and a line height of 16 px give 480 by 128.
    lbdevices->setMinimumSize(fm.horizontalAdvance(QLatin1Char('M')) * 48, fm.height() * 8);
    txtLog = new QLineEdit(this);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    txtLog->setFocusPolicy(Qt::NoFocus);
    cmdScan = new QPushButton(QStringLiteral("Scan"), this);
    cmdScan->setObjectName(QStringLiteral("cmdScan"));
    cmdScan->setAutoDefault(false);
    cmdConnectB = new QPushButton(this);
    cmdConnectB->setObjectName(QStringLiteral("cmdConnectB"));
    // The connect button is the dialog's default, so Enter connects. The other two buttons have
    // auto-default off, so focusing them does not take Enter away from it.
    cmdConnectB->setDefault(true);
    cmdReconnect = new QPushButton(this);
    cmdReconnect->setObjectName(QStringLiteral("cmdReconnect"));
    cmdReconnect->setAutoDefault(false);
    layout->addWidget(Label1);
    layout->addWidget(lbdevices, 1);
    layout->addWidget(txtLog);
    auto* row = new QHBoxLayout;
    row->addWidget(cmdScan);
    row->addStretch(1);
    row->addWidget(cmdReconnect);
    row->addWidget(cmdConnectB);
    layout->addLayout(row);
    // The reconnect button stays hidden until a view sets reconnectShown.
    cmdReconnect->hide();

    connect(cmdScan, &QPushButton::clicked, this, [this] { m_link.cmdScan_Click(); });
    connect(cmdConnectB, &QPushButton::clicked, this, [this] {
        const QList<QListWidgetItem*> chosen = lbdevices->selectedItems();
        // The row is -1 when nothing is selected. List rows follow the order of deviceListed
        // signals, which is the order the presenter passes on to Link::connectChosen.
        m_presenter.cmdConnectB_Click(chosen.isEmpty() ? -1 : lbdevices->row(chosen.first()));
    });
    connect(cmdReconnect, &QPushButton::clicked, this, [this] { m_link.Reconnect(); });
    connect(lbdevices, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // A double-click connects only while no link is up. This matters because cmdConnectB_Click
        // disconnects when the link is connected with its channels ready.
        if (!m_link.isConnected())
            m_presenter.cmdConnectB_Click(lbdevices->row(item));
    });

    connect(&m_link, &Link::deviceListed, this, [this](const QString& line) { lbdevices->addItem(line); });
    connect(&m_link, &Link::deviceListCleared, lbdevices, &QListWidget::clear);
    connect(&m_presenter, &LinkPresenter::viewChanged, this, &BLE::showView);
    connect(&m_link, &Link::linkReady, this, [this] {
        if (isVisible())
            accept();
    });
    connect(&m_link, &Link::messageRequested, this,
            [this](int, const QString& text) { m_prompts.warning(isVisible() ? this : parentWidget(), text); });

    // Link is started only after every connection above exists, so whatever it emits from start
    // reaches this window.
    m_link.start();
    showView(m_presenter.view());
    // applyLanguage runs after showView, so the text-table title and Label1 text win over the
    // view's initial ones.
    applyLanguage();
    // After the presenter's new view (it connected first).
    connect(&m_ctx.texts, &Texts::languageChanged, this, &BLE::applyLanguage);
}

void BLE::applyLanguage()
{
    const Texts& t = m_ctx.texts;
    setWindowTitle(t.message(93));
    Label1->setText(t.message(79));
    // The connect caption is reset only while not connected, or when the identity has a clock.
    // Otherwise the presenter's caption stays.
    if (!m_link.isConnected() || m_ctx.identity.hasClock())
        cmdConnectB->setText(t.caption(50));
}

void BLE::showView(const LinkView& view)
{
    cmdScan->setText(view.scanCaption);
    cmdScan->setEnabled(view.scanEnabled);
    // Empty captions, label text and titles in the view leave the current text unchanged.
    if (!view.connectBCaption.isEmpty())
        cmdConnectB->setText(view.connectBCaption);
    cmdReconnect->setText(view.reconnectCaption);
    cmdReconnect->setVisible(view.reconnectShown);
    txtLog->setText(view.logText);
    if (!view.label1Text.isEmpty())
        Label1->setText(view.label1Text);
    if (!view.windowTitle.isEmpty())
        setWindowTitle(view.windowTitle);
    // The cursor is touched only when the flag flips, so repeated views with the same flag leave
    // it alone.
    if (view.busyCursor != m_busyCursor) {
        m_busyCursor = view.busyCursor;
        if (m_busyCursor)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    }
    // The window hides itself when the link is up (linkReady); the view's
    // flag stays set afterwards and must not hide it when it is opened again.
}

void BLE::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reapplies the presenter's current view each time the dialog opens.
    showView(m_presenter.view());
}

void BLE::reject()
{
    // Closing the window stops a running scan; a connection attempt goes on
    // and its outcome still reaches the main window.
    if (m_link.scanning())
        m_link.cmdScan_Click();
    // Closes the dialog only after any running scan has been stopped.
    QDialog::reject();
}

} // namespace oxel::gui
