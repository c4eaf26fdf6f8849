#include "frmTransfer.h"

#include "BLE.h"
#include "LinkPresenter.h"
#include "ChartView.h"
#include "FlexGrid.h"
#include "BatteryIcon.h"
#include "LinkIcon.h"
#include "QtTranslations.h"
#include "TransferPresenter.h"

#include "AppContext.h"
#include "Application.h"
#include "app/AppInfo.h"
#include "app/DateText.h"
#include "app/TextCodec.h"
#include "charts/ChartData.h"
#include "keys/KeyForwarding.h"
#include "keys/XdoKeySender.h"
#include "link/Link.h"
#include "link/Session.h"
#include "table/TableEditing.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace oxel::gui {

namespace {

template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QPushButton* button(QWidget* parent, const char* name)
{
    auto* b = named(new QPushButton(parent), name);
    b->setAutoDefault(false);
    return b;
}

// Lets queued events run for a while without blocking the window.
void pauseWithEvents(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

frmTransfer::frmTransfer(AppContext& ctx, BleClient& client, Prompts prompts, QWidget* parent)
    : QMainWindow(parent)
    , m_ctx(ctx)
    , m_client(client)
    , m_prompts(std::move(prompts))
{
    setObjectName(QStringLiteral("frmTransfer"));
    m_openUrl = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    m_app = std::make_unique<Application>(m_ctx, m_client);
    m_link = &m_app->link();
    m_session = &m_app->session();
    m_session->setJournal(&m_ctx.journal);
    UserPrompts questions;
    questions.ask = [this](const QString& text) { return m_prompts.askYesNo(this, text); };
    questions.inform = [this](const QString& text) { m_prompts.info(this, text); };
    m_editor = std::make_unique<TableEditor>(m_ctx.table, std::move(questions));
    setKeySender(std::make_unique<XdoKeySender>());
    buildMenus();
    buildControls();
    // Before the connection window and the language listener below: both
    // show what the presenter has made of a language switch.
    m_linkView = new LinkPresenter(*m_link, m_ctx.texts, this);
    m_ble = new BLE(m_ctx, *m_link, *m_linkView, m_prompts, this);
    connect(m_linkView, &LinkPresenter::viewChanged, this, &frmTransfer::showLinkView);
    bindSession();
    startUp();
    // From here on every switch (menu or the instrument's language file) is one event.
    connect(&m_ctx.texts, &Texts::languageChanged, this,
            [this](int previous, int) { onLanguageChanged(previous); });
}

frmTransfer::~frmTransfer()
{
    m_ctx.identity.diagnostics = nullptr;
    // The link and the session go before the child windows: nothing they
    // report while going may reach a window that is half gone.
    if (m_app) {
        m_app->disconnect();
        m_session->disconnect();
        m_link->disconnect();
    }
    m_app.reset();
    m_link = nullptr;
    m_session = nullptr;
}

void frmTransfer::setKeySender(std::unique_ptr<KeySender> sender)
{
    m_keyForwarder.reset();
    m_keySender = std::move(sender);
    if (m_keySender)
        m_keyForwarder = std::make_unique<KeyForwarder>(*m_keySender);
}

void frmTransfer::startKeyTarget()
{
    if (!m_keyForwarder)
        return;
    const auto r = m_keyForwarder->startTargetIfNeeded(m_ctx.settings.keys, m_ctx.texts.language());
    if (r.forwardingOff)
        m_ctx.settings.keys.KeyForwardEnabled = false;
    if (!r.detail.isEmpty())
        m_ctx.log.WriteLog(r.detail);
    if (!r.message.isEmpty())
        m_prompts.warning(this, r.message);
}

void frmTransfer::forwardKeys(int row)
{
    if (!m_keyForwarder || !ShouldForwardKeys(m_ctx.settings.keys, m_ctx.store.TableIndex))
        return;
    const auto r = m_keyForwarder->forward(m_ctx.settings.keys,
                                           KeyReading::fromRow(m_ctx.store.row(MeasurementStore::OnlineTable, row)),
                                           m_ctx.store.TableIndex, m_ctx.texts.language());
    if (!r.detail.isEmpty())
        m_ctx.log.WriteLog(r.detail);
    if (!r.message.isEmpty())
        m_prompts.warning(this, r.message);
}

void frmTransfer::buildMenus()
{
    mnuDatei = named(menuBar()->addMenu(QString()), "mnuDatei");
    mnuEnd = named(mnuDatei->addAction(QString()), "mnuEnd");
    mnuEnd->setShortcut(QKeySequence::Quit);
    connect(mnuEnd, &QAction::triggered, this, &frmTransfer::exitProgram);

    Language = named(menuBar()->addMenu(QString()), "Language");
    German = named(Language->addAction(QString()), "German");
    English = named(Language->addAction(QString()), "English");
    German->setCheckable(true);
    English->setCheckable(true);
    connect(German, &QAction::triggered, this, [this] { chooseLanguage(0); });
    connect(English, &QAction::triggered, this, [this] { chooseLanguage(1); });

    mnuTastaturevent = named(menuBar()->addAction(QString()), "mnuTastaturevent");
    mnuSetTime = named(menuBar()->addAction(QString()), "mnuSetTime");
    connect(mnuTastaturevent, &QAction::triggered, this, &frmTransfer::showKeyEvents);
    connect(mnuSetTime, &QAction::triggered, this, &frmTransfer::showClock);

    mnuHelp = named(menuBar()->addMenu(QString()), "mnuHelp");
    mnuHelp1 = named(mnuHelp->addAction(QString()), "mnuHelp1");
    mnuHelp1->setShortcut(QKeySequence::HelpContents);
    mnuInfo = named(mnuHelp->addAction(QString()), "mnuInfo");
    connect(mnuHelp1, &QAction::triggered, this, &frmTransfer::showManual);
    connect(mnuInfo, &QAction::triggered, this, &frmTransfer::showInfo);
}

void frmTransfer::buildControls()
{
    StatusBar1 = named(statusBar(), "StatusBar1");
    lblDiagnose = named(new QLabel(StatusBar1), "lblDiagnose");
    lblDiagnose->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long text must not widen the window: the label keeps its own width.
    lblDiagnose->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblDiagnose->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
    StatusBar1->addPermanentWidget(lblDiagnose);
    lblDiagnose->hide();
    m_diagnosticSink.show = [this](const QString& text) {
        lblDiagnose->setText(text);
        Q_EMIT diagnosticShown(text);
    };
    auto* diagnose = named(new QAction(this), "actDiagnose");
    diagnose->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    diagnose->setShortcutContext(Qt::WindowShortcut);
    addAction(diagnose);
    connect(diagnose, &QAction::triggered, this, [this] { showDiagnostics(!m_diagnosticsShown); });
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    auto* outer = new QHBoxLayout(central);

    // Left: connection, then the command column.
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 0);

    cmdConnect = button(central, "cmdConnect");
    cmdConnect->setMinimumHeight(cmdConnect->sizeHint().height() * 3 / 2);
    QFont bigger = cmdConnect->font();
    bigger.setBold(true);
    cmdConnect->setFont(bigger);
    left->addWidget(cmdConnect);

    auto* status = new QHBoxLayout;
    picBth = named(new LinkIcon(LinkIcon::Bluetooth, central), "picBth");
    picBthBlitz = named(new LinkIcon(LinkIcon::BluetoothLost, central), "picBthBlitz");
    picUsb = named(new LinkIcon(LinkIcon::Usb, central), "picUsb");
    txtWait = named(new QLabel(central), "txtWait");
    txtWait->setWordWrap(true);
    status->addWidget(picBth);
    status->addWidget(picBthBlitz);
    status->addWidget(picUsb);
    status->addWidget(txtWait, 1);
    // The battery sits beside the connection state: one row less in a column
    // that must fit a small screen.
    BattIcon = named(new BatteryIcon(central), "BattIcon");
    lblBatterie = named(new QLabel(central), "lblBatterie");
    status->addWidget(BattIcon);
    status->addWidget(lblBatterie);
    left->addLayout(status);

    FrameBefehle = named(new QGroupBox(central), "FrameBefehle");
    auto* cmds = new QVBoxLayout(FrameBefehle);
    cmdOpen = button(FrameBefehle, "cmdOpen");
    cmdSave = button(FrameBefehle, "cmdSave");
    cmds->addWidget(cmdOpen);
    cmds->addWidget(cmdSave);

    FrameKopieren = named(new QGroupBox(FrameBefehle), "FrameKopieren");
    auto* copy = new QGridLayout(FrameKopieren);
    cmdprint = button(FrameKopieren, "cmdprint");
    cmdPDF = button(FrameKopieren, "cmdPDF");
    cmdWord = button(FrameKopieren, "cmdWord");
    cmdExcel = button(FrameKopieren, "cmdExcel");
    cmdClipboard = button(FrameKopieren, "cmdClipboard");
    cmdcsv = button(FrameKopieren, "cmdcsv");
    copy->addWidget(cmdprint, 0, 0);
    copy->addWidget(cmdPDF, 0, 1);
    copy->addWidget(cmdWord, 1, 0);
    copy->addWidget(cmdExcel, 1, 1);
    copy->addWidget(cmdcsv, 2, 0);
    copy->addWidget(cmdClipboard, 2, 1);
    cmds->addWidget(FrameKopieren);

    cmdProjekt = button(FrameBefehle, "cmdProjekt");
    cmdWerte = button(FrameBefehle, "cmdWerte");
    cmds->addWidget(cmdProjekt);
    cmds->addWidget(cmdWerte);
    cmdStop = button(FrameBefehle, "cmdStop");
    cmds->addWidget(cmdStop);
    cmds->addStretch(1);
    left->addWidget(FrameBefehle, 1);
    left->addStretch(0);
    cmdEnde = button(central, "cmdEnde");
    left->addWidget(cmdEnde);

    // Centre: source and memory selection, the table, the editing buttons.
    auto* centre = new QVBoxLayout;
    outer->addLayout(centre, 1);

    FrameWerte = named(new QGroupBox(central), "FrameWerte");
    auto* source = new QGridLayout(FrameWerte);
    optFE = named(new QRadioButton(FrameWerte), "optFE");
    optOnline = named(new QRadioButton(FrameWerte), "optOnline");
    lblSpeicher = named(new QLabel(FrameWerte), "lblSpeicher");
    cmbSpeicher = named(new QComboBox(FrameWerte), "cmbSpeicher");
    // Long memory names show in full in the list; the closed box keeps its
    // width, so a name never widens the window beyond a small screen.
    cmbSpeicher->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbSpeicher->setMinimumContentsLength(12);
    cmbSpeicher->view()->setTextElideMode(Qt::ElideNone);
    lblSpeicher->setBuddy(cmbSpeicher);
    cmdLesen = button(FrameWerte, "cmdLesen");
    cmdRefresh = button(FrameWerte, "cmdRefresh");
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(optFE);
    sourceRow->addWidget(optOnline);
    sourceRow->addStretch(1);
    auto* memoryRow = new QHBoxLayout;
    memoryRow->addWidget(lblSpeicher);
    memoryRow->addWidget(cmbSpeicher, 1);
    // The buttons under the memory box: beside it they made the table column
    // too wide for a small screen.
    auto* readRow = new QHBoxLayout;
    readRow->addWidget(cmdLesen);
    readRow->addWidget(cmdRefresh);
    readRow->addStretch(1);
    source->addLayout(memoryRow, 0, 0);
    source->addLayout(readRow, 1, 0);
    // Said when the instrument's memory list came in cut off.
    lblListNote = named(new QLabel(FrameWerte), "lblListNote");
    lblListNote->setWordWrap(true);
    lblListNote->hide();
    source->addWidget(lblListNote, 2, 0);
    source->addLayout(sourceRow, 3, 0);
    centre->addWidget(FrameWerte);

    MSFlex = named(new FlexGrid(central), "MSFlex");
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    MSFlex->setFont(mono);
    MSFlex->setSelectionMode(QAbstractItemView::NoSelection);
    MSFlex->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlex->setFocusPolicy(Qt::StrongFocus);
    MSFlex->verticalHeader()->setVisible(false);
    MSFlex->horizontalHeader()->setStretchLastSection(true);
    MSFlex->horizontalHeader()->setHighlightSections(false);
    MSFlex->setWordWrap(false);
    // The table gives way first on a small screen: it scrolls sideways.
    MSFlex->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QLatin1Char('0')) * 30);
    MSFlex->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    MSFlex->verticalHeader()->setDefaultSectionSize(QFontMetrics(mono).height() + 6);
    centre->addWidget(MSFlex, 1);

    auto* edit = new QHBoxLayout;
    cmdFlexZeileLoeschen = button(central, "cmdFlexZeileLoeschen");
    cmdFlexTabelleloeschen = button(central, "cmdFlexTabelleloeschen");
    cmdSort = button(central, "cmdSort");
    edit->addWidget(cmdFlexZeileLoeschen);
    edit->addWidget(cmdFlexTabelleloeschen);
    edit->addWidget(cmdSort);
    edit->addStretch(1);
    centre->addLayout(edit);

    frmwait = named(new QFrame(central), "frmwait");
    auto* wait = new QHBoxLayout(frmwait);
    wait->setContentsMargins(0, 0, 0, 0);
    Waitmessage = named(new QLabel(frmwait), "Waitmessage");
    WaitBar = named(new QProgressBar(frmwait), "WaitBar");
    WaitBar->setTextVisible(false);
    lblWaitCount = named(new QLabel(frmwait), "lblWaitCount");
    cmdWaitCancel = named(new QPushButton(frmwait), "cmdWaitCancel");
    wait->addWidget(Waitmessage);
    wait->addWidget(WaitBar, 1);
    wait->addWidget(lblWaitCount);
    wait->addWidget(cmdWaitCancel);
    centre->addWidget(frmwait);

    // Right: instrument picture and reading display, statistics and chart.
    // The column has a fixed width from the font, so pictures never push the
    // table aside; pictures are scaled into boxes of fixed size.
    const QFontMetrics monoMetrics(mono);
    const int rightWidth = monoMetrics.horizontalAdvance(QLatin1Char('0')) * 36 + 24;
    auto* rightPanel = m_rightPanel = new QWidget(central);
    rightPanel->setObjectName(QStringLiteral("rightPanel"));
    rightPanel->setFixedWidth(rightWidth);
    auto* right = new QVBoxLayout(rightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(rightPanel, 0);

    // frmPic is only the coloured backing of the pictures: the pictures lie on
    // a layer above it, so instruments shown without the frame still show
    // their picture, frame strip and name.
    auto* picHolder = new QWidget(rightPanel);
    auto* picStack = new QGridLayout(picHolder);
    picStack->setContentsMargins(0, 0, 0, 0);
    frmPic = named(new QFrame(picHolder), "frmPic");
    frmPic->setAutoFillBackground(true);
    frmPic->setFrameShape(QFrame::StyledPanel);
    auto* picLayer = new QWidget(picHolder);
    picLayer->setObjectName(QStringLiteral("picLayer"));
    picStack->addWidget(frmPic, 0, 0);
    picStack->addWidget(picLayer, 0, 0);
    auto* pic = new QVBoxLayout(picLayer);
    pic->setContentsMargins(0, 0, 0, 6);
    picRahmen = named(new QLabel(picLayer), "picRahmen");
    picRahmen->setFixedHeight(qMax(12, (rightWidth - 2) * 90 / 1200));
    picRahmen->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    picQV = named(new QLabel(picLayer), "picQV");
    // Instrument pictures are 4:5.
    const int picHeight = qMax(110, monoMetrics.height() * 10);
    picQV->setFixedSize(picHeight * 4 / 5, picHeight);
    lblName = named(new QLabel(picLayer), "lblName");
    lblName->setAlignment(Qt::AlignCenter);
    lblName->setWordWrap(true);
    QFont nameFont = lblName->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    lblName->setFont(nameFont);
    pic->addWidget(picRahmen);
    pic->addWidget(picQV, 0, Qt::AlignHCenter);
    pic->addWidget(lblName);
    right->addWidget(picHolder);

    txtSpeicher = named(new QLineEdit(rightPanel), "txtSpeicher");
    txtSpeicher->setReadOnly(true);
    txtSpeicher->setFocusPolicy(Qt::NoFocus);
    txtSpeicher->setAlignment(Qt::AlignCenter);
    QFont reading = txtSpeicher->font();
    reading.setPointSizeF(reading.pointSizeF() * 1.6);
    reading.setBold(true);
    txtSpeicher->setFont(reading);
    right->addWidget(txtSpeicher);
    // An empty reading display is no use: it shows only while it has a text.
    connect(txtSpeicher, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_rightPanel->isVisible() || isConnected())
            txtSpeicher->setVisible(!text.isEmpty());
    });

    FrameStatistik = named(new QGroupBox(rightPanel), "FrameStatistik");
    auto* stat = new QVBoxLayout(FrameStatistik);
    picOxel = named(new QLabel(FrameStatistik), "picOxel");
    const int logoWidth = rightWidth * 2 / 3;
    picOxel->setFixedSize(logoWidth, logoWidth / 3);
    lstStat = named(new QListWidget(FrameStatistik), "lstStat");
    lstStat->setFont(mono);
    lstStat->setSelectionMode(QAbstractItemView::NoSelection);
    lstStat->setFocusPolicy(Qt::NoFocus);
    // Both grow with the window; their minimum leaves the column short enough
    // for 960 x 540 (the list scrolls).
    lstStat->setMinimumHeight(monoMetrics.height() * 4); // it scrolls; the reading box above it needs the room
    MSChart1 = new ChartView(FrameStatistik, QStringLiteral("MSChart1"));
    // Five lines keep the chart readable and the window within 960 x 540 at 200 % with the list on show.
    MSChart1->setMinimumHeight(monoMetrics.height() * 5);
    txtMittelwert = named(new QLabel(FrameStatistik), "txtMittelwert");
    stat->addWidget(picOxel, 0, Qt::AlignHCenter);
    stat->addWidget(lstStat, 1);
    stat->addWidget(MSChart1, 1);
    stat->addWidget(txtMittelwert);
    auto* chartRow = new QHBoxLayout;
    cmdChart = button(FrameStatistik, "cmdChart");
    cmdGross = button(FrameStatistik, "cmdGross");
    cmdMaterial = button(FrameStatistik, "cmdMaterial");
    chartRow->addWidget(cmdChart);
    chartRow->addWidget(cmdGross);
    chartRow->addWidget(cmdMaterial);
    chartRow->addStretch(1);
    stat->addLayout(chartRow);
    right->addWidget(FrameStatistik, 1);
    right->addStretch(0);

    MSFlex->setModel(&m_ctx.table);
    // Columns sized once from the fonts: readings arriving one by one never
    // make them jump or cut their texts.
    {
        QHeaderView* header = MSFlex->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setStretchLastSection(true);
        const QFontMetrics monoFm(mono);
        // The date column is drawn in the table's font at 7 points.
        QFont small = mono;
        small.setPointSize(7);
        // Rows of a value memory carry the date-and-time text, a blank and an
        // empty (one blank) time text: the two trailing blanks must fit as well.
        const QString sampleDate = DateTimeText(QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)), m_ctx.texts.dateLocale()) + QStringLiteral("  ");
        const int dateWidth = qMax(QFontMetrics(small).horizontalAdvance(sampleDate),
                                   monoFm.horizontalAdvance(QStringLiteral("00.00.0000 ")));
        const int pad = monoFm.horizontalAdvance(QLatin1Char('0')) * 2;
        header->resizeSection(0, dateWidth + pad);
        header->resizeSection(1, monoFm.horizontalAdvance(QStringLiteral("0000000")) + pad);
        header->resizeSection(2, monoFm.horizontalAdvance(QStringLiteral("00000000000")) + pad);
    }

    connect(cmdEnde, &QPushButton::clicked, this, &frmTransfer::exitProgram);
    connect(cmdWaitCancel, &QPushButton::clicked, this, [this] { m_session->cancel(); });
    connect(MSFlex, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            m_ctx.table.ToggleRowHighlight(index.row());
    });
    connect(&m_ctx.table, &MeasurementTableModel::statisticsChanged, this, &frmTransfer::showStatistics);
    connect(&m_ctx.table, &MeasurementTableModel::captionsChanged, this, &frmTransfer::showCaptions);
    connect(optFE, &QRadioButton::clicked, this, &frmTransfer::optFE_Click);
    connect(optOnline, &QRadioButton::clicked, this, &frmTransfer::optOnline_Click);
    connect(cmdFlexTabelleloeschen, &QPushButton::clicked, this, &frmTransfer::cmdFlexTabelleloeschen_Click);
    connect(cmdFlexZeileLoeschen, &QPushButton::clicked, this, &frmTransfer::cmdFlexZeileLoeschen_Click);
    connect(cmdSort, &QPushButton::clicked, this, &frmTransfer::cmdSort_Click);
    connect(cmdMaterial, &QPushButton::clicked, this, &frmTransfer::cmdMaterial_Click);
    connect(cmdChart, &QPushButton::clicked, this, &frmTransfer::cmdChart_Click);
    connect(cmdGross, &QPushButton::clicked, this, &frmTransfer::cmdGross_Click);
    connect(cmdConnect, &QPushButton::clicked, this, &frmTransfer::cmdConnect_Click);
    connect(cmdLesen, &QPushButton::clicked, this, &frmTransfer::cmdLesen_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmTransfer::cmdRefresh_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmTransfer::cmdSave_Click);
    connect(cmdOpen, &QPushButton::clicked, this, &frmTransfer::cmdOpen_Click);
    connect(cmdcsv, &QPushButton::clicked, this, &frmTransfer::cmdcsv_Click);
    connect(cmdWerte, &QPushButton::clicked, this, &frmTransfer::cmdWerte_Click);
    connect(cmdProjekt, &QPushButton::clicked, this, &frmTransfer::cmdProjekt_Click);
    connect(cmdprint, &QPushButton::clicked, this, &frmTransfer::cmdprint_Click);
    connect(cmdPDF, &QPushButton::clicked, this, &frmTransfer::cmdPDF_Click);
    connect(cmdWord, &QPushButton::clicked, this, &frmTransfer::cmdWord_Click);
    connect(cmdExcel, &QPushButton::clicked, this, &frmTransfer::cmdExcel_Click);
    connect(cmdClipboard, &QPushButton::clicked, this, &frmTransfer::cmdClipboard_Click);
}

QList<QWidget*> frmTransfer::blockedControls() const
{
    return {optFE,      optOnline, cmdOpen,    cmdSave,   cmdprint,  cmdWord,
            cmdClipboard, cmdExcel, cmdLesen,  cmdEnde,   cmdWerte,  cmdProjekt,
            cmdFlexTabelleloeschen, cmdFlexZeileLoeschen, cmdSort, cmdChart, cmdGross,
            cmdMaterial, cmdcsv,   cmdPDF};
}

void frmTransfer::Block_Buttons()
{
    for (QWidget* w : blockedControls())
        w->setEnabled(false);
}

void frmTransfer::Unblock_Buttons()
{
    for (QWidget* w : blockedControls())
        w->setEnabled(true);
}

void frmTransfer::startUp()
{
    // 1-2: separator and palette are fixed in AppInfo; the folders exist from here on.
    QDir().mkpath(AppDataPath());
    QDir().mkpath(MessDataPath());
    installProjectLabels();

    // 3
    FrameWerte->hide();
    FrameStatistik->hide();
    FrameBefehle->hide();
    cmdProjekt->hide();
    cmdWerte->hide();
    frmPic->show();

    // 4
    m_ctx.log.setPath(EventLog::defaultPath());
    m_ctx.log.DeleteLog();
    picUsb->hide();
    m_ctx.log.WriteLog(QStringLiteral("Start Oxelconnect"));

    // 5: language (SL)
    if (auto error = m_ctx.settings.Voreinstellungen(QStringLiteral("SL")))
        m_prompts.warning(this, *error);

    // 8
    for (QWidget* w : {static_cast<QWidget*>(MSChart1), static_cast<QWidget*>(cmdChart),
                       static_cast<QWidget*>(cmdGross), static_cast<QWidget*>(cmdMaterial),
                       static_cast<QWidget*>(cmdLesen), static_cast<QWidget*>(BattIcon),
                       static_cast<QWidget*>(lblBatterie), static_cast<QWidget*>(cmbSpeicher),
                       static_cast<QWidget*>(lblSpeicher), static_cast<QWidget*>(cmdRefresh),
                       static_cast<QWidget*>(picQV), static_cast<QWidget*>(picBth),
                       static_cast<QWidget*>(frmPic)})
        w->hide();
    picBthBlitz->hide();
    cmdStop->hide();
    txtMittelwert->hide();
    frmwait->hide();
    lblName->hide();
    // Nothing to show on the right before an instrument is identified.
    txtSpeicher->hide();
    m_rightPanel->hide();

    // 9
    setWindowTitle(WindowTitle());
    const QFontMetrics fm(font());
    QSize wanted(fm.averageCharWidth() * 170, fm.height() * 44);
    // Never larger than the screen (1280 x 720 logical at 150 %, 960 x 540 at
    // 200 %): leave room for the frame and a panel.
    if (const QScreen* s = screen()) {
        const QSize room = s->availableGeometry().size() - QSize(16, 48);
        wanted = wanted.boundedTo(room).expandedTo(minimumSizeHint());
    }
    resize(wanted);
    // 10-11
    m_ctx.texts.setLanguage(m_ctx.texts.language());
    m_ctx.texts.fillMessageTables(&m_ctx.log);
    applyLanguage();

    // 12-15
    Block_Buttons();
    m_source = SourceMemory;
    MSFlex->show();
    cmdConnect->show();
    cmdConnect->setDefault(true);
    cmdConnect->setFocus();
    Block_Buttons();

    // Readings a crash, a kill or a power loss left unsaved: asked once the window shows.
    QTimer::singleShot(0, this, &frmTransfer::offerJournalRestore);
}

void frmTransfer::applyLanguage()
{
    const Texts& t = m_ctx.texts;
    const bool english = t.language() == 1;

    // The presenter follows the language itself; the connection window too.
    showLinkView(m_linkView->view());
    const MainLinkCaptions link = m_linkView->languageCaptions();
    cmdConnect->setText(link.connectCaption);
    txtWait->setText(link.waitText);

    mnuDatei->setTitle(t.caption(0));
    cmdOpen->setText(t.caption(1));
    cmdSave->setText(t.caption(2));
    cmdprint->setText(t.caption(3));
    mnuEnd->setText(t.caption(4));
    cmdEnde->setText(t.caption(5));
    cmdWaitCancel->setText(english ? QStringLiteral("Cancel") : QStringLiteral("Abbrechen"));
    Language->setTitle(t.caption(30));
    English->setText(t.caption(31));
    German->setText(t.caption(32));
    mnuTastaturevent->setText(t.caption(45));
    mnuHelp->setTitle(t.caption(40));
    mnuInfo->setText(t.caption(41));
    mnuHelp1->setText(t.caption(42));

    cmdProjekt->setText(t.message(38));
    cmdLesen->setText(t.message(30));
    cmdFlexZeileLoeschen->setText(t.message(40));
    cmdFlexTabelleloeschen->setText(t.message(41));
    cmdStop->setText(t.message(55));
    lblBatterie->setText(t.message(73));
    FrameWerte->setTitle(t.message(20));
    FrameBefehle->setTitle(t.message(21));
    FrameKopieren->setTitle(t.message(23));
    // "Grenzwerte"/"Limits" while no limit is set, else the limits themselves.
    setLimitsCaption();

    // Captions the tables do not hold.
    mnuSetTime->setText(t.message(46));
    lblSpeicher->setText(t.message(32) + QLatin1Char(':'));
    cmdRefresh->setText(t.message(85));
    cmdSort->setText(english ? QStringLiteral("Sort") : QStringLiteral("Sortieren"));
    cmdPDF->setText(QStringLiteral("PDF"));
    cmdWord->setText(QStringLiteral("Word"));
    cmdExcel->setText(QStringLiteral("Excel"));
    cmdcsv->setText(QStringLiteral("CSV"));
    cmdClipboard->setText(english ? QStringLiteral("Clipboard") : QStringLiteral("Zwischenablage"));
    cmdClipboard->setToolTip(t.message(9));
    cmdGross->setText(english ? QStringLiteral("Enlarge") : QStringLiteral("Vergrößern"));
    if (cmdChart->text().isEmpty())
        cmdChart->setText(QStringLiteral("Chart"));
    Waitmessage->setText(t.message(13));
    picBth->setToolTip(t.caption(53));
    picBthBlitz->setToolTip(t.caption(51));
    if (optOnline->text().isEmpty())
        optOnline->setText(t.message(8) + QStringLiteral(" (0)"));
    if (optFE->text().isEmpty())
        optFE->setText(t.message(32) + QStringLiteral(" (0)"));

    German->setChecked(!english);
    English->setChecked(english);
    // Qt's own dialogs and buttons follow the program's language.
    if (!m_qtTexts)
        m_qtTexts = std::make_unique<QtTranslations>();
    m_qtTexts->apply(t.language());
}

void frmTransfer::chooseLanguage(int language)
{
    // The switch itself runs in onLanguageChanged, as for the language file.
    m_ctx.texts.setLanguage(language);
    if (auto error = m_ctx.settings.Voreinstellungen(QStringLiteral("SS")))
        m_prompts.warning(this, *error);
    if (auto error = m_ctx.settings.Voreinstellungen(QStringLiteral("PI")))
        m_prompts.warning(this, *error);
    German->setChecked(language == 0);
    English->setChecked(language != 0);
}

void frmTransfer::onLanguageChanged(int previousLanguage)
{
    applyLanguage();
    m_ctx.table.refreshHeaders();
    relabelMemorySource(previousLanguage);
    showListNote();
    txtSpeicher->setText(m_ctx.texts.message(42));
    // The statistics list and the source captions are texts of the language
    // they were made in: the shown table is selected again. With a link up
    // and no procedure running that is the source button's own click (which
    // also looks after the live readings); otherwise the table alone.
    if (isConnected() && !m_session->busy())
        Focus_setzen();
    else
        refreshShownTable();
}

void frmTransfer::relabelMemorySource(int previousLanguage)
{
    const Texts& t = m_ctx.texts;
    // The memory source is named with message 32 ("Speicher"/"Memory").
    const QString oldWord = t.text(Texts::Message, 32, previousLanguage) + QLatin1Char(' ');
    const QString newWord = t.message(32) + QLatin1Char(' ');
    auto& captions = m_ctx.captions;
    if (oldWord != newWord && captions.MemorySourceName.startsWith(oldWord)) {
        captions.MemorySourceName.replace(0, oldWord.size(), newWord);
        if (captions.OptFECaption.startsWith(oldWord))
            captions.OptFECaption.replace(0, oldWord.size(), newWord);
    }
    showCaptions();
    // Storage-scheme entries begin with message 76 ("S"/"M").
    const QString oldLetter = t.text(Texts::Message, 76, previousLanguage);
    const QString newLetter = t.message(76);
    if (oldLetter != newLetter && m_ctx.identity.memoryScheme() == MemoryScheme::Storage) {
        for (int i = 0; i < cmbSpeicher->count(); ++i) {
            QString entry = cmbSpeicher->itemText(i);
            if (entry.startsWith(oldLetter))
                cmbSpeicher->setItemText(i, entry.replace(0, oldLetter.size(), newLetter));
        }
        if (m_memoryBoxText == t.text(Texts::Message, 47, previousLanguage))
            m_memoryBoxText = t.message(47);
        cmbSpeicher->setPlaceholderText(m_memoryBoxText);
    }
}

void frmTransfer::showDiagnostics(bool shown)
{
    m_diagnosticsShown = shown;
    // Listening only while shown: the formatting runs for every painted cell.
    m_ctx.identity.diagnostics = shown ? &m_diagnosticSink : nullptr;
    if (!shown)
        lblDiagnose->clear();
    lblDiagnose->setVisible(shown);
}

bool frmTransfer::isConnected() const
{
    return m_link && m_link->isConnected();
}

// The installation's first label file: without it the project window shows
// six fields nobody can tell apart. A label file that exists, even an empty
// one, is the user's and stays as it is.
void frmTransfer::installProjectLabels()
{
    const QString path = AppDataPath() + QStringLiteral("/Projekt.ini");
    if (QFile::exists(path))
        return;
    const QString labels = QStringLiteral("# Beschriftung Deutsch;English;\r\n"
                                          "Kunde;Customer;\r\n"
                                          "Auftrag;Order;\r\n"
                                          "Bauteil;Part;\r\n"
                                          "Pr\u00fcfer;Inspector;\r\n"
                                          "Ort;Location;\r\n"
                                          "Bemerkung;Remark;\r\n");
    WriteTextFileAtomic(path, labels);
}

void frmTransfer::showManual()
{
    const bool english = m_ctx.texts.language() == 1;
    // Opened where it is installed; the user's folders get no copy.
    const QString path = ManualPath(m_ctx.texts.language());
    if (!QFile::exists(path)) {
        m_prompts.warning(this, english ? QStringLiteral("File ") + path + QStringLiteral(" not found ")
                                        : QStringLiteral("Datei ") + path + QStringLiteral(" wurde nicht gefunden"));
        return;
    }
    if (m_openUrl && m_openUrl(path))
        return;
    // The file is there; only the desktop has nothing to show it with. The
    // path lets the user open it by other means.
    const QString shown = QDir::toNativeSeparators(path);
    m_prompts.warning(this, english ? QStringLiteral("No program to show PDF files was found.\nThe manual is here: ")
                                          + shown
                                    : QStringLiteral("Es wurde kein Programm zum Anzeigen von PDF-Dateien gefunden.\n"
                                                     "Die Bedienungsanleitung liegt hier: ")
                                          + shown);
}

void frmTransfer::exitWhenIdle()
{
    // Runs from the procedure's own wait: return to it at once, so that it
    // can end; the exit continues when the session is free.
    if (!m_session->busy()) {
        exitProgram();
        return;
    }
    QTimer::singleShot(20, this, &frmTransfer::exitWhenIdle);
}

void frmTransfer::exitProgram()
{
    if (m_exiting)
        return;
    if (m_session->busy()) {
        // A readout (or another exchange) waits below this call: call it off
        // (it closes the file and switches live readings back on, bounded),
        // then exit. The abandoned procedure shows no message.
        if (!m_exitPending) {
            m_exitPending = true;
            m_session->cancel();
            QTimer::singleShot(0, this, &frmTransfer::exitWhenIdle);
        }
        return;
    }
    m_exiting = true;
    if (isConnected()) {
        m_link->BLEDisconnect(true);
        // The disconnection report may never come: the wait is bounded.
        QElapsedTimer t;
        t.start();
        while (isConnected() && t.elapsed() < m_exitDisconnectMs)
            pauseWithEvents(10);
    }
    pauseWithEvents(m_exitPauseMs);
    m_exitDone = true;
    m_ble->close();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible())
            w->close();
    }
    close();
}

void frmTransfer::closeEvent(QCloseEvent* event)
{
    if (!m_exitDone) {
        // Closing the window runs the same orderly exit.
        event->ignore();
        QTimer::singleShot(0, this, &frmTransfer::exitProgram);
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace oxel::gui
