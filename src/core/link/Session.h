#pragma once
// The procedures of a session with a connected instrument: initialisation and
// identification, the memory list and readout in both memory schemes, live
// readings, clock and battery. Straight sequences of send-and-wait steps over
// Link; every wait is bounded (LinkLimits). Reports results and facts (a
// procedure began or ended and how, the memory list, how far a readout is,
// rows added, the battery's voltage, a message); what a window shows of them
// is the window's business. Never touches a widget.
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

// The procedures a front end sees begin and end (procedureStarted /
// procedureFinished): one pair for each call from outside, however many
// steps of its own the procedure runs.
enum class SessionProcedure {
    Identification, // Initialisierung
    MemoryList,     // the memory list (listing, refresh)
    MemoryRead,     // the readout of one memory
    Battery,
    Clock,
};

// The memory list of the connected instrument, by its memory scheme.
struct MemoryList {
    SessionResult result = SessionResult::Ok;
    QStringList entries;   // the memory box's entries (padded as the box shows them)
    QString boxText;       // what the box shows when no entry is chosen
    // False when the instrument's list was cut off: the entries are the
    // names before the cut (the last, possibly partial, name left out).
    bool complete = true;
};

// How far a memory readout is: blocks of the memory file read (file scheme)
// or readings entered (storage scheme), of all there are.
struct ReadProgress {
    int done = 0;
    int total = 0;
    bool blocks = true; // false: readings
    int percent() const { return total > 0 ? done * 100 / total : 0; }
};

// The memory a storage-scheme readout has chosen, with its count as the
// instrument's directory gives it now (it may have changed since the list).
struct ChosenMemory {
    QString entry;     // the list entry the readout was asked for
    QString name;      // the memory's name ("1")
    int count = 0;
    // The list entry with the fresh count; empty when the directory did
    // not name the memory.
    QString recountedEntry;
};

// What identification decided for the main window (pictures, branding, menus).
// The product view (pictures, branding) comes from the product data.
struct SessionView : ProductView {
    bool matched = false;          // a rule matched the advertised name
    DeviceModel model = DeviceModel::None;
    DeviceFamily family = DeviceFamily::None;
    QString profile;
    std::optional<QColor> frameColour;
    QString lblNameCaption;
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
    // A cancellable stretch of a procedure runs: cancel() would be taken.
    bool cancellable() const { return m_link.cancellable(); }
    const SessionView& view() const { return m_view; }
    Link& link() { return m_link; }

    // --- procedures ----------------------------------------------------------
    // Each call from outside is reported by one procedureStarted and one
    // procedureFinished with its result.
    SessionResult Initialisierung();
    // The connect sequence after Initialisierung: memory list by scheme,
    // live readings on.
    SessionResult afterConnect();
    // The memory list by the instrument's memory scheme: the file list, the
    // storage directory, or NoMemory for instruments without memories.
    SessionResult listMemories();
    // False when the last file-scheme listing was cut off.
    bool memoryListComplete() const { return m_listComplete; }
    // The memory list as it stands (entries, box text, complete or cut).
    MemoryList memoryList(SessionResult result = SessionResult::Ok) const;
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
    // A procedure called from outside began / ended with its result.
    void procedureStarted(oxel::SessionProcedure procedure);
    void procedureFinished(oxel::SessionProcedure procedure, oxel::SessionResult result);
    // The session's memory list changed (emptied when a listing starts, the
    // listing when it is in).
    void memoryListChanged(const oxel::MemoryList& list);
    // A storage-scheme readout chose its memory.
    void memoryChosen(const oxel::ChosenMemory& memory);
    // A readout emptied the memory table to read into it.
    void memoryTableCleared();
    void readProgress(const oxel::ReadProgress& progress);
    void memoryRead(int table, const QString& memoryName, int rows); // FillMSFlexOne follows
    void dumpDecoded(const oxel::DumpResult& result);      // file scheme details (trace view etc.)
    // A live reading was entered (or refused: see RowsAdded). The one report
    // of a live reading: what a window shows of it is its own business.
    void rowsAdded(const oxel::RowsAdded& rows);
    // The instrument's battery voltage was read.
    void batteryRead(double volts);
    void messageRequested(int messageNumber, const QString& text);

private:
    class BusyScope;
    class CancelScope;
    // Runs a procedure called from outside between procedureStarted and
    // procedureFinished; a call from within another procedure just runs.
    SessionResult run(SessionProcedure procedure, const std::function<SessionResult()>& steps);
    SessionResult initialise();
    SessionResult listFiles();
    SessionResult listStorage(bool fillList);
    SessionResult refresh();
    SessionResult readMemory(const QString& entry);
    SessionResult readFile(const QString& entry);
    SessionResult readStorage(const QString& entry);
    SessionResult readBattery();
    SessionResult readTime(QString* text);
    SessionResult writeTime(QString* sent);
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
    int m_procedureDepth = 0;
    bool m_listComplete = true;
    QStringList m_heldLive;
    LiveJournal* m_journal = nullptr;
};

} // namespace oxel

Q_DECLARE_METATYPE(oxel::SessionView)
Q_DECLARE_METATYPE(oxel::RowsAdded)
Q_DECLARE_METATYPE(oxel::MemoryList)
Q_DECLARE_METATYPE(oxel::ReadProgress)
Q_DECLARE_METATYPE(oxel::ChosenMemory)
