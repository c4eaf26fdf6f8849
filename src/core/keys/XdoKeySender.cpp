#include "keys/XdoKeySender.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstdlib>

#if defined(Q_OS_UNIX)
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
#ifdef OXEL_HAVE_XDO
    xdo_t* xdo = nullptr;
#endif
    QString problem;
};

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

    // The window of a program just started may take a moment to appear.
    QDeadlineTimer deadline(d->windowWaitMs);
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
