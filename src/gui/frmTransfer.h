#pragma once
// The main window: menus, the command column, the measurement table, the
// statistics list, the compact chart and the connection and battery status.
// It calls the core and shows its results; every control is a member with
// the same objectName.
#include "FlexGrid.h"
#include "Prompts.h"

#include "model/Decode.h"
#include "model/Diagnostics.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableView;
class QAbstractButton;

namespace oxel {
class AppContext;
class Application;
class BleClient;
class Link;
class Session;
class TableEditor;
struct MemoryList;
struct SessionView;
struct MemorySource;
struct MemoryReadResult;
struct RowsAdded;
class frmProjekt;
class ChartView;
class ChartData;
class KeySender;
class KeyForwarder;
}

namespace oxel::gui {

class BatteryIcon;
class LinkIcon;
class LinkPresenter;
struct LinkView;
class BLE;
class QtTranslations;
class TransferPresenter;
struct WindowChange;

class frmTransfer : public QMainWindow {
    Q_OBJECT
public:
    // Current source of the table.
    enum Source { SourceMemory = 0, SourceOnline = 2 };

    frmTransfer(AppContext& ctx, BleClient& client, Prompts prompts = Prompts::standard(),
                QWidget* parent = nullptr);
    ~frmTransfer() override;

    // The twenty controls locked while a long operation runs.
    QList<QWidget*> blockedControls() const;
    void Block_Buttons();
    void Unblock_Buttons();
    // Re-runs the click action of the current source (rebuilds the table).
    void Focus_setzen();
    // Count suffix of the current source button.
    void Button_setzen_Init();
    void Button_setzen();
    void OptButton_setzen();

    // Language switch: captions of this window (and of the connection window).
    void applyLanguage();
    // Language menu: set, apply, save (SS), reload project labels (PI).
    void chooseLanguage(int language);

    // Runs the orderly exit: disconnect (bounded wait), 300 ms, close every window.
    void exitProgram();

    // Table source and table commands.
    void optFE_Click();
    void optOnline_Click();
    void FillMSFlexOne();
    void cmdFlexTabelleloeschen_Click();
    void cmdFlexZeileLoeschen_Click();
    void cmdSort_Click();
    void cmdMaterial_Click();
    void cmdChart_Click();
    void cmdGross_Click();

    // Connection: the connect button by its caption, the link check.
    void cmdConnect_Click();
    void Verbindungscheck();
    // Memories.
    void cmdLesen_Click();
    void cmdRefresh_Click();
    // Files and exports.
    void cmdSave_Click();
    void cmdOpen_Click();
    // Shows a .mes file as "Datei öffnen" does once the file is chosen.
    void openMesFile(const QString& path);
    void cmdcsv_Click();
    void CSVSpeichern(int perLine, bool minimum, bool maximum, bool mean);
    void cmdWerte_Click();
    void cmdProjekt_Click();
    // Reports: print, PDF, Word, Excel, clipboard.
    void cmdprint_Click();
    void cmdPDF_Click();
    void cmdWord_Click();
    void cmdExcel_Click();
    void cmdClipboard_Click();

    // The diagnostic label for support (Ctrl+Shift+D): the arguments of the
    // value formatting and unit conversion as they happen. Hidden by default.
    void showDiagnostics(bool shown);
    bool diagnosticsShown() const { return m_diagnosticsShown; }

    bool isConnected() const;
    Application& application() { return *m_app; }
    Link& link() { return *m_link; }
    Session& session() { return *m_session; }
    int currentSource() const { return m_source; }
    BLE* connectionWindow() const { return m_ble; }
    Prompts& prompts() { return m_prompts; }
    AppContext& context() { return m_ctx; }

    // How long exit waits for the link to drop (ms); tests shorten it.
    void setExitTimeouts(int disconnectMs, int pauseMs)
    {
        m_exitDisconnectMs = disconnectMs;
        m_exitPauseMs = pauseMs;
    }
    // Report outputs: a handler set here replaces the built-in one.
    enum class Report { Print, Pdf, Word, Excel };
    void setReportHandler(Report kind, std::function<void(frmTransfer&)> handler)
    {
        m_reportHandlers[int(kind)] = std::move(handler);
    }
    // Keystroke forwarding goes through this sender (the X11 one by default); tests give a fake.
    void setKeySender(std::unique_ptr<KeySender> sender);
    // Opens a document with the desktop; replaced by tests.
    void setUrlOpener(std::function<bool(const QString& path)> opener) { m_openUrl = std::move(opener); }

    // Controls (objectName = member name).
    QMenu* mnuDatei = nullptr;
    QAction* mnuEnd = nullptr;
    QMenu* Language = nullptr;
    QAction* English = nullptr;
    QAction* German = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuInfo = nullptr;
    QAction* mnuHelp1 = nullptr;
    QAction* mnuTastaturevent = nullptr;
    QAction* mnuSetTime = nullptr;

    QPushButton* cmdConnect = nullptr;
    QPushButton* cmdLesen = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdOpen = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdprint = nullptr;
    QPushButton* cmdWord = nullptr;
    QPushButton* cmdClipboard = nullptr;
    QPushButton* cmdExcel = nullptr;
    QPushButton* cmdPDF = nullptr;
    QPushButton* cmdcsv = nullptr;
    QPushButton* cmdEnde = nullptr;
    QPushButton* cmdWerte = nullptr;
    QPushButton* cmdProjekt = nullptr;
    QPushButton* cmdFlexTabelleloeschen = nullptr;
    QPushButton* cmdFlexZeileLoeschen = nullptr;
    QPushButton* cmdSort = nullptr;
    QPushButton* cmdChart = nullptr;
    QPushButton* cmdGross = nullptr;
    QPushButton* cmdMaterial = nullptr;
    QPushButton* cmdStop = nullptr;

    QRadioButton* optFE = nullptr;
    QRadioButton* optOnline = nullptr;
    QComboBox* cmbSpeicher = nullptr;
    QLabel* lblSpeicher = nullptr;
    QLabel* lblListNote = nullptr;

    QGroupBox* FrameWerte = nullptr;
    QGroupBox* FrameStatistik = nullptr;
    QGroupBox* FrameBefehle = nullptr;
    QGroupBox* FrameKopieren = nullptr;
    QFrame* frmPic = nullptr;
    QFrame* frmwait = nullptr;
    QProgressBar* WaitBar = nullptr;
    QLabel* Waitmessage = nullptr;
    // The readout's progress as a figure ("blocks read / blocks") and its cancel button.
    QLabel* lblWaitCount = nullptr;
    QPushButton* cmdWaitCancel = nullptr;

    QLineEdit* txtSpeicher = nullptr;
    QLabel* txtWait = nullptr;
    QLabel* lblName = nullptr;
    QLabel* txtMittelwert = nullptr;

    QLabel* picQV = nullptr;
    QLabel* picRahmen = nullptr;
    QLabel* picOxel = nullptr;
    LinkIcon* picBth = nullptr;
    LinkIcon* picBthBlitz = nullptr;
    LinkIcon* picUsb = nullptr;
    BatteryIcon* BattIcon = nullptr;
    QLabel* lblBatterie = nullptr;

    FlexGrid* MSFlex = nullptr;
    QListWidget* lstStat = nullptr;
    ChartView* MSChart1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* lblDiagnose = nullptr;

Q_SIGNALS:
    // The connect command has finished (identification, memory list, live on).
    void sessionReady();
    // A text for the diagnostic label (only while it is shown).
    void diagnosticShown(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildControls();
    void startUp();
    void installProjectLabels();
    void showManual();
    void showInfo();
    // Every language switch (menu or language file) lands here.
    void onLanguageChanged(int previousLanguage);
    // After a language switch: memory source caption and memory list entries.
    void relabelMemorySource(int previousLanguage);
    // The shown table filled again (statistics list in the current language),
    // without touching the link.
    void refreshShownTable();
    // A trace memory has no rows: its statistics and chart come back from its header.
    void showTraceIfNoRows(bool tableEmpty, bool chartWasShown);
    void showKeyEvents();
    void showClock();
    MemorySource memorySource() const;
    void showLinkView(const LinkView& view);
    void showStatistics();
    void showCaptions();
    // Shows the outcome of a table fill (logo or statistics, scrolling).
    void showFill(bool empty, int scrollToRow);
    void setStatisticsVisible(bool visible);
    void hideChart();
    // After the connection window reports the link up.
    void afterConnected();
    // "ReConnect": the link again and the memory list, in one call.
    void reconnect();
    // After a failed connect or reconnect attempt: the button to try again.
    void showConnectButtonAgain();
    void bindSession();
    void showIdentification(const SessionView& view);
    void showWait(bool shown, const QString& text, bool cancellable);
    // Applies what the presenter decided.
    void applyChange(const WindowChange& change);
    void showMemoryList(const MemoryList& list);
    void showListNote();
    void showMemoryRead(const MemoryReadResult& read);
    void showReading(const RowsAdded& rows);
    void appendLiveRows(const RowsAdded& rows);
    void showBattery(double value, const QString& glyph);
    void setReadControlsByProfile();
    void setLimitsCaption();
    // Controls outside the twenty that must not start a second exchange.
    void setExchangeRunning(bool running);
    QString memoryEntryText() const;
    // Shows a failed file operation and frees the buttons.
    void reportFailure(const QString& text);
    // Confirms a written file in the status bar for a few seconds.
    void reportWritten(const QString& path);
    // The journal of live readings: offered for restore at start-up, written
    // anew after the Online table was edited, closed once it is saved.
    void offerJournalRestore();
    void journalFollowsTable();

    AppContext& m_ctx;
    BleClient& m_client;
    Prompts m_prompts;
    // The application layer; the link and the session are its.
    std::unique_ptr<Application> m_app;
    Link* m_link = nullptr;
    Session* m_session = nullptr;
    std::unique_ptr<TableEditor> m_editor;
    BLE* m_ble = nullptr;
    // What the windows show of the link (captions, visibility).
    LinkPresenter* m_linkView = nullptr;
    QWidget* m_rightPanel = nullptr;
    frmProjekt* m_projekt = nullptr;
    // Chart data of the last time the compact chart was shown; the large chart reads it.
    std::unique_ptr<ChartData> m_chartData;
    std::unique_ptr<KeySender> m_keySender;
    std::unique_ptr<KeyForwarder> m_keyForwarder;
    void startKeyTarget();
    void forwardKeys(int row);
    DiagnosticSink m_diagnosticSink;
    bool m_diagnosticsShown = false;
    int m_source = SourceMemory;
    std::unique_ptr<TransferPresenter> m_presenter;
    bool m_awaitingConnection = false;
    bool m_refreshShownByLink = true;
    QString m_memoryBoxText;
    QString m_lastMemoryName;
    bool m_exiting = false;
    bool m_exitDone = false;
    // Exit was asked for while a procedure ran: it is called off, and the
    // exit follows once it has cleaned up. Its messages are not shown.
    bool m_exitPending = false;
    void exitWhenIdle();
    // Asks before live readings not saved or exported are emptied; true to go on.
    bool confirmDiscardUnsaved();
    int m_exitDisconnectMs = 3000;
    int m_exitPauseMs = 300;
    std::function<bool(const QString&)> m_openUrl;
    std::unique_ptr<QtTranslations> m_qtTexts;
    std::array<std::function<void(frmTransfer&)>, 4> m_reportHandlers;
    void runReport(Report kind);
    void printReport();
    void pdfReport();
    void wordReport();
    void excelReport();
};

} // namespace oxel::gui
