// Keystroke forwarding without a desktop: the pieces, collect mode, when to
// send, the keystroke window's confirm logic, and the forwarder driving a
// recording sender.
#include "keys/KeyForwarding.h"
#include "keys/XdoKeySender.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oxel;

// Declaring PrintTo inside Qt's namespace lets gtest find it by argument lookup, so failing
// QString comparisons print readable quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Records every call; activation answers and failures are scripted.
class RecordingKeySender : public KeySender {
public:
    // A non-empty reason makes the sender report itself as unusable, as the X11 test below relies
    // on.
    QString reason;
    Activation activation = Activation::Ok;
    bool startOk = true;
    bool typeOk = true;
    // Each entry is tagged "start:", "activate:", "type:" or "Return", so whole call sequences can
    // be compared in order.
    std::vector<QString> calls;

    QString unavailableReason() const override { return reason; }
    // On a scripted failure only the error is set. Otherwise the pid is always 4242, which later
    // shows up as "activate:4242".
    bool startProgram(const QString& commandLine, qint64* pid, QString* error) override
    {
        calls.push_back(QStringLiteral("start:") + commandLine);
        if (!startOk) {
            *error = QStringLiteral("Cannot start");
            return false;
        }
        *pid = 4242;
        return true;
    }
    // Only the Failed answer fills the error text. That "no window" text is what the forwarder
    // must pass on as detail.
    Activation activate(qint64 pid, QString* error) override
    {
        calls.push_back(QStringLiteral("activate:") + QString::number(pid));
        if (activation == Activation::Failed)
            *error = QStringLiteral("no window");
        return activation;
    }
    bool typeText(const QString& text, QString* error) override
    {
        calls.push_back(QStringLiteral("type:") + text);
        if (!typeOk)
            *error = QStringLiteral("typing failed");
        return typeOk;
    }
    bool pressReturn(QString*) override
    {
        calls.push_back(QStringLiteral("Return"));
        return true;
    }
};

// The settings come out enabled, and the line end defaults to "ENTER", so a Return follows each
// forwarded reading.
KeySettings Keys(const char* app, const char* flags, const char* lineEnd = "ENTER")
{
    KeySettings s;
    s.KeyForwardEnabled = true;
    s.KeyTargetApp = QString::fromUtf8(app);
    s.KeyIncludeFlags = QString::fromLatin1(flags);
    s.KeyLineEnd = QString::fromLatin1(lineEnd);
    return s;
}

// Only number and value vary between calls. The date text is fixed so that pieces with the date
// can be spelled out.
KeyReading Reading(int number, double value, const char* unit = "\u00b5m", const char* type = "F")
{
    KeyReading r;
    r.number = number;
    r.value = value;
    r.unit = QString::fromUtf8(unit);
    r.typeCode = QString::fromUtf8(type);
    r.dateText = QStringLiteral("12.03.2024 10:15:01");
    return r;
}

// The locales are passed to the calls explicitly; the process default is never changed here.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

} // namespace

// Flags switch on, by position, the number, the date, the unit and the type. The value is always
// sent. A short or empty flag string leaves the missing positions off. The number is right-aligned
// to seven characters, and every later piece starts with one blank. Values use the locale's
// decimal separator and no trailing zeros, so 100.0 gives " 100" and -4.0 gives " -4".
TEST(KeyPieces, OrderFlagsAndLocale)
{
    struct Case { const char* flags; double value; bool german; std::vector<const char*> pieces; };
    const std::vector<Case> cases = {
        {"1010", 12.5, false, {"      7", " 12.5", " \u00b5m"}},
        {"1010", 12.5, true, {"      7", " 12,5", " \u00b5m"}},
        {"0000", 100.0, false, {" 100"}},
        {"", 3.25, false, {" 3.25"}},
        {"1111", 0.125, false, {"      7", " 12.03.2024 10:15:01", " 0.125", " \u00b5m", " F"}},
        {"01", -4.0, false, {" 12.03.2024 10:15:01", " -4"}},
        // No group separator even where the locale has one.
        {"0000", 12345.6, true, {" 12345,6"}},
        {"0000", 1234567.0, false, {" 1234567"}},
    };
    for (const Case& c : cases) {
        const QStringList pieces =
            KeyPieces(Keys("x", c.flags), Reading(7, c.value), c.german ? kGerman : kEnglish);
        QStringList expected;
        for (const char* p : c.pieces)
            expected << QString::fromUtf8(p);
        // Streaming the flags and the value names the case that failed.
        EXPECT_EQ(pieces, expected) << c.flags << " " << c.value;
    }
    // Numbers longer than the field stay whole.
    EXPECT_EQ(KeyPieces(Keys("x", "1000"), Reading(12345678, 1.0), kEnglish).first(), QStringLiteral("12345678"));
}

TEST(KeyPieces, CollectModeLineEndAndWhenToSend)
{
    // Collect mode follows the target path: both Notepad paths turn it on whatever the letter
    // case, and gedit does not.
    EXPECT_TRUE(KeyCollectMode(QStringLiteral("C:\\Windows\\NotePad.exe")));
    EXPECT_TRUE(KeyCollectMode(QStringLiteral("/usr/bin/notepadqq")));
    EXPECT_FALSE(KeyCollectMode(QStringLiteral("/usr/bin/gedit")));
    EXPECT_TRUE(KeyLineEndIsEnter(Keys("x", "0000", "ENTER")));
    EXPECT_FALSE(KeyLineEndIsEnter(Keys("x", "0000", "KEINS")));

    KeySettings s = Keys("x", "0000");
    // Keys are forwarded only for the online table and only while forwarding is enabled.
    EXPECT_TRUE(ShouldForwardKeys(s, MeasurementStore::OnlineTable));
    EXPECT_FALSE(ShouldForwardKeys(s, MeasurementStore::MemoryTable));
    s.KeyForwardEnabled = false;
    EXPECT_FALSE(ShouldForwardKeys(s, MeasurementStore::OnlineTable));

    // The second argument picks the language: 0 gives German text and 1 gives English.
    EXPECT_EQ(KeyTerminationMessage(QStringLiteral("/usr/bin/gedit"), 0),
              QStringLiteral("App /usr/bin/gedit wurde beendet, bitte Pgm neu starten!"));
    EXPECT_EQ(KeyTerminationMessage(QStringLiteral("/usr/bin/gedit"), 1),
              QStringLiteral("App /usr/bin/gedit was terminated, please restart program!"));
}

TEST(KeyWindow, LoadAndConfirm)
{
    KeySettings s;
    s.KeyIncludeFlags.clear();
    s.KeyLineEnd = QStringLiteral("KEINS");
    // Empty flags clear all four boxes, and "KEINS" leaves the Enter option off.
    KeyWindowValues v = KeyWindowFromSettings(s);
    EXPECT_FALSE(v.chkNr || v.chkDatum || v.chkEinheit || v.chkMaterial);
    EXPECT_FALSE(v.optEnter);

    // Forwarding on with a new target: stored, target changed, flags by position.
    v.chkTastatur = true;
    v.txtAnwendung = QStringLiteral("/usr/bin/gedit");
    v.chkNr = true;
    v.chkEinheit = true;
    v.optEnter = true;
    // True means forwarding is on and the target changed. The boxes for number and unit turn into
    // the flag string "1010".
    EXPECT_TRUE(ApplyKeyWindow(s, v));
    EXPECT_EQ(s.KeyTargetApp, QStringLiteral("/usr/bin/gedit"));
    EXPECT_EQ(s.KeyIncludeFlags, QStringLiteral("1010"));
    EXPECT_EQ(s.KeyLineEnd, QStringLiteral("ENTER"));
    EXPECT_TRUE(s.KeyForwardEnabled);
    // Applying the same values again reports no change, so a caller would not restart the target.
    EXPECT_FALSE(ApplyKeyWindow(s, v)); // same target again: no change

    // With forwarding off a new path is kept, but nothing is to be restarted.
    KeySettings offSettings = s;
    KeyWindowValues off = v;
    off.chkTastatur = false;
    off.txtAnwendung = QStringLiteral("/usr/bin/kate");
    // Forwarding off returns false even with a new path, yet the path is still stored.
    EXPECT_FALSE(ApplyKeyWindow(offSettings, off));
    EXPECT_EQ(offSettings.KeyTargetApp, QStringLiteral("/usr/bin/kate"));
    EXPECT_FALSE(offSettings.KeyForwardEnabled);

    // Forwarding on with an empty or single-blank target switches it off.
    for (const char* empty : {"", " "}) {
        KeyWindowValues e = v;
        e.txtAnwendung = QString::fromLatin1(empty);
        KeySettings t = s;
        // The window values are changed too: the forwarding box itself is unchecked, as the next
        // assertion checks for e.
        ApplyKeyWindow(t, e);
        EXPECT_FALSE(t.KeyForwardEnabled) << "'" << empty << "'";
        EXPECT_FALSE(e.chkTastatur);
    }
}

TEST(KeyForwarder, SendsPiecesOneByOneOrCollected)
{
    struct Case { const char* app; std::vector<const char*> calls; };
    const Case cases[] = {
        {"C:\\Windows\\notepad.exe", {"activate:4242", "type:      7 12.5 \u00b5m", "Return"}},
        {"/usr/bin/gedit", {"activate:4242", "type:      7", "type: 12.5", "type: \u00b5m", "Return"}},
    };
    for (const Case& c : cases) {
        RecordingKeySender sender;
        KeyForwarder forwarder(sender);
        const KeySettings s = Keys(c.app, "1010");
        // The target is started first so the forwarder has a pid. Clearing the log afterwards
        // leaves only the forward's own calls to compare.
        EXPECT_TRUE(forwarder.startTargetIfNeeded(s, 1).started);
        sender.calls.clear();
        const KeyForwarder::Result r = forwarder.forward(s, Reading(7, 12.5), MeasurementStore::OnlineTable, 1, kEnglish);
        EXPECT_EQ(r.status, KeyForwarder::Status::Sent);
        std::vector<QString> expected;
        for (const char* e : c.calls)
            expected.push_back(QString::fromUtf8(e));
        EXPECT_EQ(sender.calls, expected) << c.app;
    }
}

TEST(KeyForwarder, NothingSentForMemoryTableOrWhenOff)
{
    RecordingKeySender sender;
    KeyForwarder forwarder(sender);
    KeySettings s = Keys("/usr/bin/gedit", "1111");
    forwarder.startTargetIfNeeded(s, 0);
    sender.calls.clear();
    EXPECT_EQ(forwarder.forward(s, Reading(1, 1.0), MeasurementStore::MemoryTable, 0).status,
              KeyForwarder::Status::NotForwarded);
    s.KeyForwardEnabled = false;
    EXPECT_EQ(forwarder.forward(s, Reading(1, 1.0), MeasurementStore::OnlineTable, 0).status,
              KeyForwarder::Status::NotForwarded);
    // Neither refusal reaches the sender; not even an activation is tried.
    EXPECT_TRUE(sender.calls.empty());
}

TEST(KeyForwarder, StartsOnceUntilTargetChanges)
{
    RecordingKeySender sender;
    KeyForwarder forwarder(sender);
    KeySettings s = Keys("/usr/bin/gedit", "0000");
    EXPECT_TRUE(forwarder.startTargetIfNeeded(s, 0).started);
    // Once started, a further call returns started false and does not launch again. The log holds
    // a single start.
    EXPECT_FALSE(forwarder.startTargetIfNeeded(s, 0).started); // reconnecting: no second start
    EXPECT_EQ(sender.calls.size(), 1u);
    EXPECT_EQ(forwarder.targetPid(), 4242);

    KeyWindowValues v = KeyWindowFromSettings(s);
    v.txtAnwendung = QStringLiteral("/usr/bin/kate");
    // The started mark is cleared only when ApplyKeyWindow reports a changed target. The next call
    // then launches the new path.
    if (ApplyKeyWindow(s, v))
        forwarder.clearStarted();
    EXPECT_TRUE(forwarder.startTargetIfNeeded(s, 0).started);
    EXPECT_EQ(sender.calls.back(), QStringLiteral("start:/usr/bin/kate"));

    // No start without a target or with forwarding off; a failed start leaves the mark clear.
    RecordingKeySender other;
    KeyForwarder f2(other);
    KeySettings off = s;
    off.KeyForwardEnabled = false;
    EXPECT_FALSE(f2.startTargetIfNeeded(off, 0).started);
    other.startOk = false;
    const KeyForwarder::StartResult failed = f2.startTargetIfNeeded(s, 0);
    EXPECT_FALSE(failed.started);
    EXPECT_FALSE(failed.message.isEmpty());
    // A failed start returns a message and leaves the forwarder marked as not started.
    EXPECT_FALSE(f2.started());
}

TEST(KeyForwarder, TargetGoneGivesTerminationMessageAndKeepsForwarding)
{
    RecordingKeySender sender;
    KeyForwarder forwarder(sender);
    const KeySettings s = Keys("/usr/bin/gedit", "1010");
    forwarder.startTargetIfNeeded(s, 0);
    sender.activation = KeySender::Activation::TargetGone;
    sender.calls.clear();
    // TargetGone from the activation turns into the termination message, here in German for
    // language 0. Nothing is typed after it.
    const KeyForwarder::Result r = forwarder.forward(s, Reading(7, 12.5), MeasurementStore::OnlineTable, 0);
    EXPECT_EQ(r.status, KeyForwarder::Status::TargetGone);
    EXPECT_EQ(r.message, QStringLiteral("App /usr/bin/gedit wurde beendet, bitte Pgm neu starten!"));
    EXPECT_EQ(sender.calls, std::vector<QString>({QStringLiteral("activate:4242")})); // nothing typed

    // Never started counts the same.
    RecordingKeySender fresh;
    KeyForwarder notStarted(fresh);
    // A forwarder that was never started answers TargetGone without calling the sender at all.
    EXPECT_EQ(notStarted.forward(s, Reading(7, 12.5), MeasurementStore::OnlineTable, 1).status,
              KeyForwarder::Status::TargetGone);
    EXPECT_TRUE(fresh.calls.empty());

    // Other faults end the step without a message.
    sender.activation = KeySender::Activation::Failed;
    const KeyForwarder::Result failed = forwarder.forward(s, Reading(8, 1.0), MeasurementStore::OnlineTable, 0);
    EXPECT_EQ(failed.status, KeyForwarder::Status::Failed);
    EXPECT_TRUE(failed.message.isEmpty());
    EXPECT_EQ(failed.detail, QStringLiteral("no window"));
}

TEST(KeyForwarder, WithoutX11ForwardingIsSwitchedOffWithAMessage)
{
    RecordingKeySender sender;
    sender.reason = QStringLiteral("Wayland session");
    KeyForwarder forwarder(sender);
    const KeySettings s = Keys("/usr/bin/gedit", "1010");
    // A non-empty unavailable reason makes the start refuse and turn forwarding off, with a
    // message that mentions X11. Later forwards then answer Unavailable, and the sender is never
    // called.
    const KeyForwarder::StartResult r = forwarder.startTargetIfNeeded(s, 1);
    EXPECT_FALSE(r.started);
    EXPECT_TRUE(r.forwardingOff);
    EXPECT_TRUE(r.message.contains(QStringLiteral("X11")));
    EXPECT_EQ(forwarder.forward(s, Reading(1, 1.0), MeasurementStore::OnlineTable, 1).status,
              KeyForwarder::Status::Unavailable);
    EXPECT_TRUE(sender.calls.empty());
}

TEST(XdoKeySender, SessionChecksAndCommandSplit)
{
    // The three session variables are saved first so they can be put back after the checks below
    // change them.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    qunsetenv("DISPLAY");
    // With no DISPLAY and no Wayland variables, sessionProblem reports a problem.
    EXPECT_FALSE(XdoKeySender::sessionProblem().isEmpty());
    {
        // A sender built without a display reports itself unusable, and its activate and typeText
        // calls fail.
        XdoKeySender sender;
        EXPECT_FALSE(sender.unavailableReason().isEmpty());
        QString error;
        EXPECT_EQ(sender.activate(1, &error), KeySender::Activation::Failed);
        EXPECT_FALSE(sender.typeText(QStringLiteral("x"), &error));
    }
    qputenv("DISPLAY", ":99");
    // DISPLAY alone is enough. Either WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland brings the
    // problem back.
    EXPECT_TRUE(XdoKeySender::sessionProblem().isEmpty());
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_TRUE(XdoKeySender::sessionProblem().contains(QStringLiteral("Wayland")));
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_SESSION_TYPE", "wayland");
    EXPECT_FALSE(XdoKeySender::sessionProblem().isEmpty());

    auto restore = [](const char* name, const QByteArray& value) {
        // qgetenv returns a null array for an unset variable. That is how an unset variable is
        // told apart from one that was set but empty.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("DISPLAY", display);
    restore("WAYLAND_DISPLAY", wayland);
    restore("XDG_SESSION_TYPE", session);

    // A command is split on blanks, and a quoted part stays whole without its quotes. A command of
    // blanks only gives an empty list.
    EXPECT_EQ(SplitTargetCommand(QStringLiteral("/bin/sh")), QStringList({"/bin/sh"}));
    EXPECT_EQ(SplitTargetCommand(QStringLiteral("  ")), QStringList());
    EXPECT_EQ(SplitTargetCommand(QStringLiteral("editor \"my file.txt\"")), QStringList({"editor", "my file.txt"}));
}
