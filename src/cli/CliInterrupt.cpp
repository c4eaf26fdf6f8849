/*
 * Turns SIGINT and SIGTERM into a Qt signal: the handler writes the signal number as one byte into
 * one end of a socket pair, and a notifier on the other end reads it in the event loop and emits
 * interrupted. The pair and the earlier handlers are process-wide, so only the first watch that
 * succeeds installs anything.
 */
#include "cli/CliInterrupt.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace oxel::cli {

namespace {
int g_fds[2] = {-1, -1};
struct sigaction g_oldInt;
struct sigaction g_oldTerm;

extern "C" void OnSignal(int sig)
{
    // Kept and put back because write can change errno under the code the signal interrupted.
    const int saved = errno;
    const char c = char(sig);
    if (g_fds[0] >= 0)
        (void)::write(g_fds[0], &c, 1);
    // The next one ends the program without asking.
    std::signal(sig, SIG_DFL);
    errno = saved;
}
} // namespace

InterruptWatch::InterruptWatch(QObject* parent) : QObject(parent)
{
    // A second watch, or a failed socketpair, leaves m_notifier null, and the destructor then
    // undoes nothing.
    if (g_fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0)
        return;
    for (int fd : g_fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptWatch::onReadable);
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, &g_oldInt);
    ::sigaction(SIGTERM, &sa, &g_oldTerm);
}

InterruptWatch::~InterruptWatch()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void InterruptWatch::onReadable()
{
    char c = 0;
    // Non-blocking reads end the loop once the pair is drained; only the first byte sets m_signal.
    while (::read(g_fds[1], &c, 1) == 1) {
        if (m_signal == 0) {
            m_signal = int(c);
            Q_EMIT interrupted(m_signal);
        }
    }
}

} // namespace oxel::cli
