#pragma once
// Live readings typed into another program as keystrokes.
//
// The pure parts (which pieces are typed, collect mode, when to send, the
// keystroke window's confirm logic) are plain functions; everything that
// touches the desktop goes through the KeySender interface (XdoKeySender on
// X11, a recording fake in tests). KeyForwarder ties both together and keeps
// the run-time state: the started target's process id and the started mark.
#include "config/Settings.h"
#include "model/MeasurementStore.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace oxel {

// The reading to type: the last row entered into the online table.
struct KeyReading {
    qint32 number = 0;
    QString dateText;
    double value = 0.0;
    QString unit;
    QString typeCode;

    static KeyReading fromRow(const MeasurementRow& row);
};

// Flag i (1..4) of KeyIncludeFlags is "1": 1 number, 2 date, 3 unit, 4 type code.
bool KeyFlag(const KeySettings& settings, int position);
// The value as typed: the locale's general number format, without group
// separators (a spreadsheet would read "1.234,5" as text or as another number).
QString KeyValueText(double value, const QLocale& locale = QLocale());
// Pieces of one reading in order, without the line end:
// number right-aligned to 7, " " + date, " " + value, " " + unit, " " + type code.
QStringList KeyPieces(const KeySettings& settings, const KeyReading& reading, const QLocale& locale = QLocale());
// Readings end with the Return key when KeyLineEnd is "ENTER".
bool KeyLineEndIsEnter(const KeySettings& settings);
// Collect mode (the whole reading typed in one go) for targets whose
// lower-cased command line contains "notepad".
bool KeyCollectMode(const QString& targetApp);
// Forwarding runs only for the online table (index 2) with forwarding on.
bool ShouldForwardKeys(const KeySettings& settings, int tableIndex);

// "App " + target + " wurde beendet, bitte Pgm neu starten!" (German) or
// "App " + target + " was terminated, please restart program!" (English).
QString KeyTerminationMessage(const QString& targetApp, int language);
// The target program could not be started (missing, not executable).
QString KeyStartFailedMessage(const QString& targetApp, int language);
// Shown when keystrokes cannot be sent in this session (Wayland, no X server).
QString KeyX11RequiredMessage(const QString& reason, int language);

// The keystroke window frmTastatur as plain values.
struct KeyWindowValues {
    bool chkTastatur = false;
    QString txtAnwendung;
    bool chkNr = false;
    bool chkDatum = false;
    bool chkEinheit = false;
    bool chkMaterial = false;
    bool optEnter = true; // optKeins is the other choice
};
// Window load: the values shown for the settings ("0000" for empty flags).
KeyWindowValues KeyWindowFromSettings(const KeySettings& settings);
// cmdOk steps 1-5: updates `settings` from the window (the target path also
// while forwarding is off). Returns true when the target of an enabled
// forwarding changed (the started mark must be cleared). `values.chkTastatur` is
// unticked when forwarding was on with an empty target.
bool ApplyKeyWindow(KeySettings& settings, KeyWindowValues& values);

// Desktop services the forwarding needs.
class KeySender {
public:
    enum class Activation { Ok, TargetGone, Failed };

    virtual ~KeySender() = default;
    // Empty when keystrokes can be sent, else why not.
    virtual QString unavailableReason() const = 0;
    // Starts the program of a command line; its process id in `pid`.
    virtual bool startProgram(const QString& commandLine, qint64* pid, QString* error) = 0;
    // Brings the window of process `pid` to the front with the keyboard focus.
    virtual Activation activate(qint64 pid, QString* error) = 0;
    // Types the text literally (no character has a special meaning).
    virtual bool typeText(const QString& text, QString* error) = 0;
    // Presses the Return key.
    virtual bool pressReturn(QString* error) = 0;
};

class KeyForwarder {
public:
    explicit KeyForwarder(KeySender& sender) : m_sender(sender) {}

    struct StartResult {
        bool started = false;      // the program was started by this call
        bool forwardingOff = false; // keystrokes unavailable: the caller unticks forwarding
        QString message;           // to show the user; empty when nothing to say
        QString detail;            // the desktop's own reason, for the log
    };
    // cmdOk step 7 and after every connection: starts KeyTargetApp when
    // forwarding is on, a target is named and it was not started yet.
    StartResult startTargetIfNeeded(const KeySettings& settings, int language);

    enum class Status { NotForwarded, Sent, TargetGone, Unavailable, Failed };
    struct Result {
        Status status = Status::NotForwarded;
        QString message; // to show (termination message); empty otherwise
        QString detail;  // what went wrong, for the log
    };
    // The forwarding step for one live reading.
    Result forward(const KeySettings& settings, const KeyReading& reading, int tableIndex, int language,
                   const QLocale& locale = QLocale());

    // A new target was confirmed: the next start starts it.
    void clearStarted() { m_started = false; }
    bool started() const { return m_started; }
    qint64 targetPid() const { return m_pid; }

private:
    KeySender& m_sender;
    bool m_started = false;
    qint64 m_pid = 0;
};

} // namespace oxel
