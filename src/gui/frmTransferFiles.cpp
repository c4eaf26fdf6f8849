// The main window's file and dialog side: .mes save and open, CSV export,
// reports, the limits, project, keystroke, clock and information windows.
#include "frmTransfer.h"

#include "ChartView.h"

#include "frmCSV.h"
#include "frmInfo.h"
#include "frmProjekt.h"
#include "frmTastatur.h"
#include "frmTime.h"
#include "frmWerte.h"

#include "AppContext.h"
#include "Application.h"
#include "app/AppInfo.h"
#include "Evaluation.h"
#include "keys/KeyForwarding.h"
#include "link/Link.h"
#include "link/Session.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>

namespace oxel::gui {

namespace {

// Save and open both use this filter, so only .mes files are offered in either dialog.
const QString kMesFilter = QStringLiteral("Messdaten (*.mes)");
const QString kCsvFilter = QStringLiteral("CSVDatei(*.csv)");

// The file prompts return an empty name or a single space when nothing was chosen; every caller
// then returns without touching the table or the disk.
bool blankName(const QString& name)
{
    return name.isEmpty() || name == QLatin1String(" ");
}

} // namespace

// Both .mes and CSV saves get this: the memory entry text (the combo box's current entry, or the
// list's box text when none is selected) and the name of the last memory read or opened.
MemorySource frmTransfer::memorySource() const
{
    MemorySource source;
    source.entryText = memoryEntryText();
    source.title = m_lastMemoryName;
    return source;
}

// Buttons are freed only while an instrument is connected; without a connection they stay as they
// were.
void frmTransfer::reportFailure(const QString& text)
{
    m_prompts.warning(this, text);
    if (isConnected())
        Unblock_Buttons();
}

// Language 1 selects the English prefix; the path is shown with the platform's separators.
void frmTransfer::reportWritten(const QString& path)
{
    // Long enough to read a path, short enough not to be taken for the state.
    constexpr int kShownMs = 8000;
    const bool english = m_ctx.texts.language() == 1;
    StatusBar1->showMessage((english ? QStringLiteral("File written: ") : QStringLiteral("Datei geschrieben: "))
                                + QDir::toNativeSeparators(path),
                            kShownMs);
}

// Runs only when the journal holds leftover rows and no instrument is connected. Declining closes
// the journal, so the rows are dropped and the count is logged. Accepting restores them into the
// store under the current identity; if none come back, the window stays as it was.
void frmTransfer::offerJournalRestore()
{
    const int rows = m_ctx.journal.leftoverRows();
    if (rows == 0 || isConnected())
        return;
    const bool english = m_ctx.texts.language() == 1;
    const QString question = english
        ? QStringLiteral("%1 online readings of the last run were not saved. Restore them? (No discards them)")
        : QStringLiteral("%1 Online-Messwerte der letzten Sitzung wurden nicht gespeichert. Wiederherstellen? "
                         "(Nein verwirft sie)");
    if (!m_prompts.askYesNo(this, question.arg(rows))) {
        m_ctx.journal.close();
        m_ctx.log.WriteLog(QStringLiteral("Journal verworfen: ") + QString::number(rows));
        return;
    }
    const int restored = m_ctx.journal.restore(m_ctx.store, m_ctx.identity);
    m_ctx.log.WriteLog(QStringLiteral("Journal wiederhergestellt: ") + QString::number(restored));
    if (restored == 0)
        return;
    // The limits of the instrument the readings came from colour them again.
    if (!m_ctx.identity.deviceSerialNumber.isEmpty()) {
        // The settings call returns an optional error, which is shown as a warning; the limits
        // caption is refreshed either way.
        if (auto error = m_ctx.settings.Voreinstellungen(QStringLiteral("LL")))
            m_prompts.warning(this, *error);
        setLimitsCaption();
    }
    // Shown as a table opened from a file: with its statistics and the
    // commands that save and export it, before any instrument is connected.
    m_rightPanel->show();
    for (QWidget* w : {static_cast<QWidget*>(FrameWerte), static_cast<QWidget*>(FrameStatistik),
                       static_cast<QWidget*>(FrameBefehle), static_cast<QWidget*>(cmdProjekt),
                       static_cast<QWidget*>(cmdWerte)})
        w->show();
    Unblock_Buttons();
    // Only the Online option stays visible, and clicking it builds the grid from the restored
    // Online table.
    optFE->hide();
    optOnline->show();
    optOnline_Click();
    showCaptions();
}

// Only acts while the Online table is current. An empty table closes the journal. Otherwise the
// journal is rewritten only if it already holds rows, so a table saved earlier gets no journal
// back. A failed write is logged, not shown.
void frmTransfer::journalFollowsTable()
{
    // Rows deleted or sorted, or the table cleared: the journal keeps the
    // table as it is now; a table saved before has no journal to keep.
    if (m_ctx.store.TableIndex != MeasurementStore::OnlineTable)
        return;
    const int rows = m_ctx.store.countRows(MeasurementStore::OnlineTable);
    if (rows == 0)
        m_ctx.journal.close();
    else if (m_ctx.journal.rows() > 0 && !m_ctx.journal.append(m_ctx.store, m_ctx.identity, rows))
        m_ctx.log.WriteLog(QStringLiteral("Journal: ") + m_ctx.journal.error());
}

// An empty folder means it could not be created, and the error text explains why. After the save,
// a written file is confirmed in the status bar, a cancelled save stays silent, and any other
// result is a warning.
void frmTransfer::cmdSave_Click()
{
    const bool english = m_ctx.texts.language() == 1;
    QString error;
    const QString folder = MesFolder(m_ctx.identity, &error);
    if (folder.isEmpty()) {
        reportFailure((english ? QStringLiteral("The folder cannot be created: ")
                               : QStringLiteral("Der Ordner kann nicht angelegt werden: "))
                      + error);
        return;
    }
    const QString chosen = m_prompts.saveFile(this, m_ctx.texts.caption(2), folder, kMesFilter);
    if (blankName(chosen))
        return;
    const MesSaveResult r = SaveMes(m_ctx, chosen, memorySource());
    if (r.written) {
        reportWritten(r.path);
    } else if (!r.cancelled)
        reportFailure((english ? QStringLiteral("The file could not be saved: ")
                               : QStringLiteral("Die Datei konnte nicht gespeichert werden: "))
                      + r.error);
}

// The folder error is ignored here: an empty folder just gives the dialog no start folder.
void frmTransfer::cmdOpen_Click()
{
    QString error;
    const QString folder = MesFolder(m_ctx.identity, &error);
    const QString path = m_prompts.openFile(this, m_ctx.texts.caption(1), folder, kMesFilter);
    if (blankName(path))
        return;
    openMesFile(path);
}

// Clears the application's trace before opening. A failed open leaves the shown table and chart
// untouched.
void frmTransfer::openMesFile(const QString& path)
{
    const bool english = m_ctx.texts.language() == 1;
    m_app->forgetTrace();
    const MesOpenResult r = OpenMes(m_ctx, path);
    if (!r.opened) {
        if (!r.cancelled)
            reportFailure((english ? QStringLiteral("The file could not be read: ")
                                   : QStringLiteral("Die Datei konnte nicht gelesen werden: "))
                          + r.error);
        return;
    }
    // A chart on show belongs to the data shown before.
    if (MSChart1->isVisible())
        hideChart();
    // The source follows whichever table OpenMes made current; only a memory table brings back the
    // memory option and takes the file's title as the memory name.
    m_source = m_ctx.store.TableIndex == MeasurementStore::OnlineTable ? SourceOnline : SourceMemory;
    if (m_source == SourceMemory) {
        optFE->show();
        optFE->setChecked(true);
        m_lastMemoryName = r.fileTitle;
    }
    // Handed in from outside before any connection: the file's name and statistics show too.
    if (!isConnected()) {
        m_rightPanel->show();
        FrameWerte->show();
        FrameStatistik->show();
    }
    showCaptions();
    showStatistics();
    // Scrolls to the last row only from three rows up: 5 rows scroll to row 4, while 2 rows give
    // -1 and no scroll.
    showFill(m_ctx.table.rowCount() == 0, m_ctx.table.rowCount() >= 3 ? m_ctx.table.rowCount() - 1 : -1);
    for (QWidget* w : {cmdprint, cmdWord, cmdClipboard, cmdExcel})
        w->show();
    if (!r.message.isEmpty()) // rows cut, dates not understood, no readable rows
        m_prompts.warning(this, r.message);
}

// The dialog is non-modal and deletes itself on close; its export request passes the four options
// straight to CSVSpeichern.
void frmTransfer::cmdcsv_Click()
{
    auto* dlg = new frmCSV(m_ctx.texts, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->messageBox = [this](QWidget* parent, const QString& text) { m_prompts.info(parent, text); };
    connect(dlg, &frmCSV::exportRequested, this, &frmTransfer::CSVSpeichern);
    dlg->open();
}

// Follows the same folder, prompt and result handling as cmdSave_Click, with the CSV folder and
// filter.
void frmTransfer::CSVSpeichern(int perLine, bool minimum, bool maximum, bool mean)
{
    const bool english = m_ctx.texts.language() == 1;
    QString error;
    const QString folder = CsvFolder(m_ctx.identity, &error);
    if (folder.isEmpty()) {
        reportFailure((english ? QStringLiteral("The folder cannot be created: ")
                               : QStringLiteral("Der Ordner kann nicht angelegt werden: "))
                      + error);
        return;
    }
    const QString chosen = m_prompts.saveFile(this, m_ctx.texts.message(89), folder, kCsvFilter);
    if (blankName(chosen))
        return;
    CsvOptions options;
    options.valuesPerLine = perLine;
    options.minimum = minimum;
    options.maximum = maximum;
    options.mean = mean;
    const CsvSaveResult r = SaveCsv(m_ctx, chosen, options, memorySource());
    if (r.written) {
        reportWritten(r.path);
    } else if (!r.cancelled)
        reportFailure((english ? QStringLiteral("The file could not be saved: ")
                               : QStringLiteral("Die Datei konnte nicht gespeichert werden: "))
                      + r.error);
}

// The caption follows edits while the dialog is open. On close, the limits are written back only
// if the dialog marked them changed. The table is then rebuilt through Focus_setzen so the new
// limits colour it, but only when connected or when rows are shown.
void frmTransfer::cmdWerte_Click()
{
    auto* dlg = new frmWerte(m_ctx, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->messageBox = [this](QWidget* parent, const QString& text) { m_prompts.info(parent, text); };
    connect(dlg, &frmWerte::limitsEdited, this, &frmTransfer::setLimitsCaption);
    connect(dlg, &QDialog::finished, this, [this, dlg] {
        if (dlg->LimitsChanged) {
            if (auto error = m_ctx.settings.Voreinstellungen(QStringLiteral("LS")))
                m_prompts.warning(this, *error);
        }
        setLimitsCaption();
        // New limits: the table is coloured again.
        if (isConnected() || m_ctx.table.rowCount() > 0)
            Focus_setzen();
    });
    dlg->open();
}

// One project window is created on first use and reused. The Qt::Window flag makes it a separate
// top-level window while it keeps this window as parent.
void frmTransfer::cmdProjekt_Click()
{
    if (!m_projekt) {
        m_projekt = new frmProjekt(m_ctx, this);
        m_projekt->setWindowFlag(Qt::Window, true);
        m_projekt->messageBox = [this](QWidget* parent, const QString& text) { m_prompts.info(parent, text); };
    }
    m_projekt->loadAndShow();
}

// If the settings fail to load, the dialog is deleted unopened. A changed target application
// clears the forwarder's started state, and saved settings start the key target again.
void frmTransfer::showKeyEvents()
{
    auto* dlg = new frmTastatur(m_ctx, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->messageBox = [this](QWidget* parent, const QString& text) { m_prompts.info(parent, text); };
    if (!dlg->loadSettings()) {
        dlg->deleteLater();
        return;
    }
    connect(dlg, &frmTastatur::targetAppChanged, this, [this] {
        if (m_keyForwarder)
            m_keyForwarder->clearStarted();
    });
    connect(dlg, &frmTastatur::settingsSaved, this, &frmTransfer::startKeyTarget);
    dlg->open();
}

// Each clock hook wraps a Session call: read and write give back their text only on
// SessionResult::Ok, and otherwise nullopt. The live hooks report and change the measurement
// subscription through the same session and link.
void frmTransfer::showClock()
{
    ClockLink clock;
    clock.readTime = [this]() -> std::optional<QString> {
        QString text;
        if (m_session->ReadTime(&text) == SessionResult::Ok)
            return text;
        return std::nullopt;
    };
    clock.writeTime = [this]() -> std::optional<QString> {
        QString sent;
        if (m_session->WriteTime(&sent) == SessionResult::Ok)
            return sent;
        return std::nullopt;
    };
    // The hooks capture this, so the dialog relies on the main window's link and session while it
    // is open.
    clock.liveSubscribed = [this] { return m_link->state().MeasureSubscribed; };
    clock.connected = [this] { return m_link->isConnected(); };
    clock.subscribeLive = [this] { return m_session->SubscribeLive() == SessionResult::Ok; };
    clock.unsubscribeLive = [this] { return m_session->UnsubscribeLive() == SessionResult::Ok; };
    auto* dlg = new frmTime(m_ctx, std::move(clock), this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->open();
}

// With no serial number or device name and no connection, only a plain version box is shown.
// Otherwise the information dialog refreshes when the memory chip changes; since the dialog is the
// receiver, that connection ends when it is deleted on close.
void frmTransfer::showInfo()
{
    const bool identified = !m_ctx.identity.deviceSerialNumber.isEmpty() || !m_ctx.identity.deviceName.isEmpty();
    if (!identified && !isConnected()) {
        m_prompts.info(this, WindowTitle(), QStringLiteral("Version"));
        return;
    }
    auto* dlg = new frmInfo(m_ctx, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_link, &Link::memoryChipChanged, dlg, &frmInfo::refresh);
    dlg->open();
}

} // namespace oxel::gui
