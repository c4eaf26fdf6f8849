#pragma once
// The procedures of a session with a connected instrument: initialisation and
// identification, the memory list and readout in both memory schemes, live
// readings, clock and battery. Straight sequences of send-and-wait steps over
// Link; every wait is bounded (LinkLimits). Emits what the windows show and
// never touches a widget.
#include "link/Identification.h"
#include "link/Link.h"
#include "model/Decode.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

namespace oxel {

class EventLog;
class LiveJournal;
class Texts;
class Settings;
class MeasurementStore;

enum class SessionResult {
    Ok,
    NotConnected,  // no link when the procedure started
    Timeout,       // the instrument did not answer within its bound
    LinkLost,      // the link went down during the procedure
    Busy,          // another procedure is running
    Empty,         // nothing to read (empty memory, empty list)
    NoMemory,      // no memory chosen / none available
    Malformed,     // the instrument's answer could not be used
    Cancelled,     // the user (or the exit) called the procedure off
};
QString SessionResultName(SessionResult r);

// What identification decided for the main window (pictures, branding, menus).
struct SessionView {
    bool matched = false;          // a rule matched the advertised name
    DeviceModel model = DeviceModel::None;
    DeviceFamily family = DeviceFamily::None;
    QString profile;
    bool frmPicShown = true;
    std::optional<QColor> frameColour;
    QString brandingCode;          // empty: own branding
    QString picturePath;           // picQV; empty: none
    bool pictureStretched = false; // ShowPictureFile stretch mode
    bool lblNameShown = false;     // OEM instruments show their name instead of the picture
    QString lblNameCaption;
    QString framePicturePath;      // picRahmen (own branding)
    QString logoPath;              // picOxel
    QString iconPath;
    QString companyCaption;        // FrameStatistik caption
    QColor brandColour;            // FrameStatistik and txtWait
    bool clockMenuShown = false;   // mnuSetTime (flag 2 "L")
    bool rule8020Available = true; // chk8020 / cmdInfo (flag 5 not "-")
    bool unitsConvertedByDevice = false;
    QString connectionDate;        // "dd.mm.yyyy"
};

// Rows a live reading entered into a table: first..last (a paired reading
// fills two rows); first and last are 0 when the reading was refused (the
// table is full), displayText is what the reading box shows either way.
struct RowsAdded {
    int table = 2;
    int first = 0;
    int last = 0;
    QString displayText;
    bool stored = false;
    // The first reading since another table was current: the Online table
    // has become the current one.
    bool firstOnline = false;
    int count() const { return stored && last >= first && first > 0 ? last - first + 1 : 0; }
};

// The injectable pieces of a session.
struct SessionParts {
    Link& link;
    DeviceIdentity& identity;
    MeasurementStore& store;
    const Texts& texts;
    const EventLog& log;
    Settings* settings = nullptr;  // SL and TL reloads; none in some tests
};

// The memory box entries of a "$ls!" answer (file scheme): the names between
// position 15 and the closing "!", each padded to 20, without entries that
// are not memory names and without repeats. `complete` is false when the
// listing was cut (cutOff, or no closing "!": the last, partial name is left
// out).
QStringList MemoryNamesOfListing(const QString& answer, bool cutOff, bool* complete);

class Session : public QObject {
    Q_OBJECT
public:
    Session(SessionParts parts, const ProductData& products, QObject* parent = nullptr);

    // PC clock for the set-time text and the decoders; tests inject a fixed time.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTime(); }

    // Live rows entering the Online table are journaled there (none: not journaled).
    void setJournal(LiveJournal* journal) { m_journal = journal; }

    bool busy() const { return m_busy; }
    // Calls off the running memory listing or readout: its wait ends at once,
    // the procedure cleans up (file closed, live readings back on where the
    // link stands, nothing partial kept) and returns Cancelled, without a
    // message. False when nothing cancellable runs.
    bool cancel();
    // A cancellable procedure runs (the wait frame offers to cancel it).
    bool cancellable() const { return m_link.cancellable(); }
    const SessionView& view() const { return m_view; }
    Link& link() { return m_link; }

    // --- procedures ----------------------------------------------------------
    SessionResult Initialisierung();
    // The connect sequence after Initialisierung: memory list by scheme,
    // live readings on.
    SessionResult afterConnect();
    // The memory list by the instrument's memory scheme: the file list, the
    // storage directory, or NoMemory for instruments without memories.
    SessionResult listMemories();
    // False when the last file-scheme listing was cut off.
    bool memoryListComplete() const { return m_listComplete; }
    // Memory list, file scheme ("$ls!").
    SessionResult SpeicherInfoDatei();
    // Memory list, storage scheme (directory of the storage characteristic).
    SessionResult SpeicherInfoLesen(bool fillList);
    // cmdRefresh: by profile.
    SessionResult cmdRefresh();
    // cmdLesen: reads the memory of a list entry by profile.
    SessionResult cmdLesen(const QString& entry);
    SessionResult Read_Datei(const QString& entry);
    SessionResult readStorageMemory(const QString& entry);
    // Live readings on / off with bounded waits (memory procedures' pause).
    SessionResult SubscribeLive();
    SessionResult UnsubscribeLive();
    SessionResult ReadBattery();
    // Instrument clock: the text after "$glt?".
    SessionResult ReadTime(QString* text);
    // Sets the clock from now(); `sent` receives SetTimeText.
    SessionResult WriteTime(QString* sent = nullptr);

    // Entries of cmbSpeicher after the last listing, and the box text.
    const QStringList& memoryEntries() const { return m_entries; }
    QString memoryBoxText() const { return m_boxText; }
    QString SetTimeText() const { return m_setTimeText; }
    double batteryValue() const;

    // "yyyy-mm-dd/hh:mm:ss" from a PC time (through "dd.mm.yyyy hh:nn:ss").
    static QString MakeSetTimeText(const QDateTime& t);
    // Storage-scheme list entry: message 76 letter + name padded to 5 + "(n)" padded to 6.
    static QString StorageEntry(const QString& letter, const QString& name, int count);
    // The text of txtSpeicher for a live answer (value and unit as displayed).
    QString LiveDisplayText(const QString& liveAnswer);

    // Handles one live reading now (the link's liveReading signal lands here;
    // readings that arrive while a procedure runs are held and entered after it).
    void handleLiveReading(const QString& value);

Q_SIGNALS:
    void identified(const oxel::SessionView& view);
    void waitMessage(bool shown, const QString& text);   // frmwait / Waitmessage
    void buttonsBlocked(bool blocked);                     // Block_Buttons / Unblock_Buttons
    void memoryListChanged(const QStringList& entries, const QString& boxText);
    void memoryEntryChanged(const QString& entryText);     // cmbSpeicher text rebuilt
    void memoryCaptionChanged(const QString& caption);     // optFE caption
    void progress(int value, int maximum);                 // WaitBar
    // The readout's progress as a figure: blocks (file scheme) or lines
    // (storage scheme) read of all.
    void progressCount(int done, int total);
    void memoryTextChanged(const QString& text);           // txtSpeicher
    void statisticsReset();                                // clear lstStat and the statistics
    void memoryRead(int table, const QString& memoryName, int rows); // FillMSFlexOne follows
    void dumpDecoded(const oxel::DumpResult& result);      // file scheme details (trace view etc.)
    void onlineModeRequested();                            // switch to online mode (optOnline_Click)
    // A live reading was entered (or refused: see RowsAdded). The one report
    // of a live reading: what a window shows of it is its own business.
    void rowsAdded(const oxel::RowsAdded& rows);
    void batteryShown(double value, const QString& glyph);
    void unitShown(const QString& unit);
    void messageRequested(int messageNumber, const QString& text);
    void languageReloaded();
    void keyTargetStartRequested();
    void procedureFinished(const QString& name, oxel::SessionResult result);

private:
    class BusyScope;
    class CancelScope;
    SessionResult cancelled(const QString& procedure);
    SessionResult fail(const QString& procedure, WaitOutcome o);
    WaitOutcome pauseLive();
    WaitOutcome resumeLive();
    WaitOutcome command(const QString& text, const std::function<bool()>& done, int timeoutMs = -1);
    void releaseHeldReadings();
    void MeldungSpeicherLeer();
    void log(const QString& line) const;
    QString message(int n) const;

    Link& m_link;
    DeviceIdentity& m_id;
    MeasurementStore& m_store;
    const Texts& m_texts;
    const EventLog& m_log;
    Settings* m_settings;
    const ProductData& m_products;
    std::function<QDateTime()> m_now;
    SessionView m_view;
    QStringList m_entries;
    QString m_boxText;
    QString m_setTimeText;
    bool m_busy = false;
    bool m_listComplete = true;
    QStringList m_heldLive;
    LiveJournal* m_journal = nullptr;
};

} // namespace oxel

Q_DECLARE_METATYPE(oxel::SessionView)
Q_DECLARE_METATYPE(oxel::RowsAdded)
