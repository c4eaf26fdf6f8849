#include "keys/XdoKeySender.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <vector>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#endif

// Last: the X11 headers define macros (None, Bool, Status ...) that clash with Qt.
#ifdef OXEL_HAVE_XDO
extern "C" {
#include <xdo.h>
}
#endif

namespace oxel {

namespace {

bool ProcessAlive(qint64 pid)
{
#if defined(Q_OS_UNIX)
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    return pid > 0;
#endif
}

#ifdef OXEL_HAVE_XDO
// A window can vanish between finding it and focusing it (the user closes the
// target just as a reading arrives). Xlib's default error handler ends the
// whole program on such a BadWindow, so every X call sequence runs under a
// handler that ignores errors; the caller sees the failed result instead.
// Xlib is reached through libxdo's own dependency, found at run time.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The few Xlib calls made here directly, looked up once.
struct Xlib {
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    int (*sync)(Display*, int) = nullptr;
    int (*displayKeycodes)(Display*, int*, int*) = nullptr;
    KeySym* (*getKeyboardMapping)(Display*, KeyCode, int, int*) = nullptr;
    int (*changeKeyboardMapping)(Display*, int, int, KeySym*, int) = nullptr;
    int (*free)(void*) = nullptr;

    bool keymapCalls() const { return sync && displayKeycodes && getKeyboardMapping && changeKeyboardMapping && free; }

    static const Xlib& get()
    {
        static const Xlib lib = [] {
            Xlib l;
            auto find = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
            l.setErrorHandler = reinterpret_cast<decltype(l.setErrorHandler)>(find("XSetErrorHandler"));
            l.sync = reinterpret_cast<decltype(l.sync)>(find("XSync"));
            l.displayKeycodes = reinterpret_cast<decltype(l.displayKeycodes)>(find("XDisplayKeycodes"));
            l.getKeyboardMapping = reinterpret_cast<decltype(l.getKeyboardMapping)>(find("XGetKeyboardMapping"));
            l.changeKeyboardMapping =
                reinterpret_cast<decltype(l.changeKeyboardMapping)>(find("XChangeKeyboardMapping"));
            l.free = reinterpret_cast<decltype(l.free)>(find("XFree"));
            return l;
        }();
        return lib;
    }
};

// X keysym of a character: Latin-1 directly, everything else in the
// Unicode keysym range.
KeySym KeysymOf(char32_t c)
{
    if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff))
        return KeySym(c);
    return KeySym(0x01000000 | c);
}

class XErrorGuard {
public:
    explicit XErrorGuard(Display* display) : m_display(display)
    {
        m_set = Xlib::get().setErrorHandler;
        m_sync = Xlib::get().sync;
        if (m_set)
            m_previous = m_set(&IgnoreXError);
    }
    ~XErrorGuard()
    {
        if (m_sync && m_display)
            m_sync(m_display, 0); // errors of the calls above arrive while ignored
        if (m_set)
            m_set(m_previous);
    }
    XErrorGuard(const XErrorGuard&) = delete;
    XErrorGuard& operator=(const XErrorGuard&) = delete;

private:
    Display* m_display;
    XErrorHandler (*m_set)(XErrorHandler) = nullptr;
    int (*m_sync)(Display*, int) = nullptr;
    XErrorHandler m_previous = nullptr;
};
#endif

} // namespace

QStringList SplitTargetCommand(const QString& commandLine)
{
    const QString trimmed = commandLine.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (QFileInfo(trimmed).isFile())
        return {trimmed};
    return QProcess::splitCommand(trimmed);
}

struct XdoKeySender::Impl {
    int windowWaitMs = 10000;
    int keyDelayUs = 12000;
    // The program started last and since when: only a program just started
    // gets the long wait for its window.
    qint64 startedPid = 0;
    QElapsedTimer startClock;
#ifdef OXEL_HAVE_XDO
    xdo_t* xdo = nullptr;
    // Characters missing from the keyboard map, bound to spare key codes
    // while this sender lives (keysym -> key code).
    std::map<KeySym, int> bound;

    // Binds what `text` needs; true when the map changed (then renewHandle).
    bool bindMissing(const QString& text);
    void renewHandle();
    void unbindAll();
#endif
    QString problem;
};

#ifdef OXEL_HAVE_XDO
// libxdo types a character missing from the keyboard map by binding it to a
// spare key code just for that keystroke and unbinding it right after. The
// receiving program learns of the new map asynchronously and often reads the
// key with the map already restored, so such characters (the "µ" of "µm" on
// a US layout) get lost. Here they are bound before typing, the receiver is
// given time to reload its map, and the binding stays until the sender goes.
bool XdoKeySender::Impl::bindMissing(const QString& text)
{
    const Xlib& x = Xlib::get();
    if (!xdo || !x.keymapCalls())
        return false;
    Display* dpy = xdo->xdpy;
    int minCode = 0;
    int maxCode = 0;
    x.displayKeycodes(dpy, &minCode, &maxCode);
    int perCode = 0;
    const int codes = maxCode - minCode + 1;
    KeySym* map = x.getKeyboardMapping(dpy, KeyCode(minCode), codes, &perCode);
    if (!map)
        return false;
    auto present = [&](KeySym sym) {
        for (int i = 0; i < codes * perCode; ++i)
            if (map[i] == sym)
                return true;
        return false;
    };
    std::vector<KeySym> missing;
    for (const char32_t c : text.toUcs4()) {
        const KeySym sym = KeysymOf(c);
        if (c < 0x20 || present(sym) || std::find(missing.begin(), missing.end(), sym) != missing.end())
            continue;
        bound.erase(sym); // a layout switch may have replaced an earlier binding
        missing.push_back(sym);
    }
    std::vector<int> spare;
    for (int code = maxCode; code >= minCode && spare.size() < missing.size(); --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(code - minCode) * perCode + i] == 0;
        bool taken = false;
        for (const auto& [sym, c] : bound)
            taken = taken || c == code;
        if (empty && !taken)
            spare.push_back(code);
    }
    x.free(map);
    if (missing.empty())
        return false;

    for (size_t i = 0; i < missing.size() && i < spare.size(); ++i) {
        KeySym syms[2] = {missing[i], missing[i]};
        x.changeKeyboardMapping(dpy, spare[i], 2, syms, 1);
        bound[missing[i]] = spare[i];
    }
    x.sync(dpy, 0);
    return true;
}

void XdoKeySender::Impl::renewHandle()
{
    // Let the receiver reload its keyboard map before the keys arrive.
    QThread::msleep(300);
    // libxdo reads the map once, when its handle is made.
    xdo_t* fresh = xdo_new(nullptr);
    if (fresh) {
        fresh->quiet = 1;
        xdo_free(xdo);
        xdo = fresh;
    }
}

void XdoKeySender::Impl::unbindAll()
{
    const Xlib& x = Xlib::get();
    if (!xdo || bound.empty() || !x.keymapCalls())
        return;
    for (const auto& [sym, code] : bound) {
        KeySym none[2] = {0, 0};
        x.changeKeyboardMapping(xdo->xdpy, code, 2, none, 1);
    }
    x.sync(xdo->xdpy, 0);
    bound.clear();
}
#endif

XdoKeySender::XdoKeySender(int windowWaitMs, int keyDelayUs) : d(std::make_unique<Impl>())
{
    d->windowWaitMs = windowWaitMs;
    d->keyDelayUs = keyDelayUs;
#ifdef OXEL_HAVE_XDO
    d->problem = sessionProblem();
    if (d->problem.isEmpty()) {
        d->xdo = xdo_new(nullptr);
        if (!d->xdo)
            d->problem = QStringLiteral("Cannot open X display %1").arg(qEnvironmentVariable("DISPLAY"));
        else
            d->xdo->quiet = 1;
    }
#else
    d->problem = QStringLiteral("This build has no X11 keystroke support (libxdo).");
#endif
}

XdoKeySender::~XdoKeySender()
{
#ifdef OXEL_HAVE_XDO
    if (d->xdo) {
        XErrorGuard guard(d->xdo->xdpy);
        d->unbindAll();
    }
    if (d->xdo)
        xdo_free(d->xdo);
#endif
}

QString XdoKeySender::sessionProblem()
{
    if (qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("Wayland session: other programs cannot be sent keystrokes.");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("No X11 display (DISPLAY is not set).");
    return QString();
}

QString XdoKeySender::unavailableReason() const
{
    return d->problem;
}

bool XdoKeySender::startProgram(const QString& commandLine, qint64* pid, QString* error)
{
    const QStringList parts = SplitTargetCommand(commandLine);
    if (parts.isEmpty()) {
        if (error)
            *error = QStringLiteral("No program given");
        return false;
    }
    qint64 started = 0;
    if (!QProcess::startDetached(parts.first(), parts.mid(1), QString(), &started)) {
        if (error)
            *error = QStringLiteral("Cannot start %1").arg(commandLine);
        return false;
    }
    if (pid)
        *pid = started;
    d->startedPid = started;
    d->startClock.start();
    return true;
}

KeySender::Activation XdoKeySender::activate(qint64 pid, QString* error)
{
#ifdef OXEL_HAVE_XDO
    if (!d->xdo) {
        if (error)
            *error = d->problem;
        return Activation::Failed;
    }
    if (!ProcessAlive(pid))
        return Activation::TargetGone;
    XErrorGuard guard(d->xdo->xdpy);

    // The window of a program just started may take a moment to appear; a
    // program that has been running for a while gets a short grace only, so
    // a reading never holds the window up for long.
    qint64 waitMs = 300;
    if (pid == d->startedPid && d->startClock.isValid())
        waitMs = std::max<qint64>(waitMs, d->windowWaitMs - d->startClock.elapsed());
    QDeadlineTimer deadline(waitMs);
    Window window = 0;
    for (;;) {
        xdo_search_t search{};
        search.pid = int(pid);
        search.max_depth = -1;
        search.only_visible = 1;
        search.require = xdo_search_t::SEARCH_ALL;
        search.searchmask = SEARCH_PID | SEARCH_ONLYVISIBLE;
        Window* found = nullptr;
        unsigned int count = 0;
        xdo_search_windows(d->xdo, &search, &found, &count);
        if (count > 0 && found)
            window = found[0];
        std::free(found);
        if (window)
            break;
        if (!ProcessAlive(pid))
            return Activation::TargetGone;
        if (deadline.hasExpired()) {
            if (error)
                *error = QStringLiteral("No window of process %1").arg(pid);
            return Activation::Failed;
        }
        QThread::msleep(100);
    }

    // A window manager activates through EWMH; without one the input focus
    // is set directly.
    if (xdo_activate_window(d->xdo, window) != XDO_SUCCESS) {
        xdo_raise_window(d->xdo, window);
        xdo_focus_window(d->xdo, window);
    }
    QDeadlineTimer focusDeadline(2000);
    for (;;) {
        Window focused = 0;
        if (xdo_get_focused_window_sane(d->xdo, &focused) == XDO_SUCCESS && focused == window)
            return Activation::Ok;
        if (focusDeadline.hasExpired())
            break;
        QThread::msleep(20);
        xdo_focus_window(d->xdo, window);
    }
    if (error)
        *error = QStringLiteral("Window of process %1 did not take the focus").arg(pid);
    return Activation::Failed;
#else
    Q_UNUSED(pid);
    if (error)
        *error = d->problem;
    return Activation::Failed;
#endif
}

bool XdoKeySender::typeText(const QString& text, QString* error)
{
#ifdef OXEL_HAVE_XDO
    if (!d->xdo) {
        if (error)
            *error = d->problem;
        return false;
    }
    if (text.isEmpty())
        return true;
    // Typed character by character as text: "+", "^", "%", "~", braces and
    // parentheses in a unit or type code arrive as themselves.
    bool mapChanged = false;
    {
        XErrorGuard guard(d->xdo->xdpy);
        mapChanged = d->bindMissing(text);
    }
    if (mapChanged)
        d->renewHandle();
    XErrorGuard guard(d->xdo->xdpy);
    const QByteArray utf8 = text.toUtf8();
    if (xdo_enter_text_window(d->xdo, CURRENTWINDOW, utf8.constData(), useconds_t(d->keyDelayUs)) != XDO_SUCCESS) {
        if (error)
            *error = QStringLiteral("Typing failed");
        return false;
    }
    return true;
#else
    Q_UNUSED(text);
    if (error)
        *error = d->problem;
    return false;
#endif
}

bool XdoKeySender::pressReturn(QString* error)
{
#ifdef OXEL_HAVE_XDO
    if (!d->xdo) {
        if (error)
            *error = d->problem;
        return false;
    }
    XErrorGuard guard(d->xdo->xdpy);
    if (xdo_send_keysequence_window(d->xdo, CURRENTWINDOW, "Return", useconds_t(d->keyDelayUs)) != XDO_SUCCESS) {
        if (error)
            *error = QStringLiteral("Return key failed");
        return false;
    }
    return true;
#else
    if (error)
        *error = d->problem;
    return false;
#endif
}

} // namespace oxel
