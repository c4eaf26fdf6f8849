/*
 * Runs a private D-Bus daemon for tests and the program at standinPath() against it. start writes
 * a bus configuration into the temporary folder, launches dbus-daemon forked and reads its address
 * and process id. startStandin then runs the program with DBUS_SYSTEM_BUS_ADDRESS set to that
 * address and waits for a ready line, so start must come first. stop, also run by the destructor,
 * ends the program and then signals the daemon.
 */
#include "BluezBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

namespace oxel::test {

namespace {
// %1 becomes the socket path; the policy lets any user own any name, send, receive and eavesdrop.
const char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
} // namespace

BluezBus::BluezBus() = default;

BluezBus::~BluezBus() { stop(); }

QString BluezBus::standinPath() { return QStringLiteral(OXEL_BLUEZ_SIM); }

QString BluezBus::dbusDaemonPath()
{
    QString p = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (p.isEmpty())
        p = QStringLiteral("/usr/bin/dbus-daemon");
    return p;
}

bool BluezBus::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write ") + config;
        return false;
    }
    f.write(QString::fromLatin1(kConfig).arg(m_dir.filePath(QStringLiteral("bus"))).toUtf8());
    f.close();
    QProcess p;
    p.start(dbusDaemonPath(), {QStringLiteral("--config-file=") + config, QStringLiteral("--fork"),
                               QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1"),
                               QStringLiteral("--nosyslog")});
    // With --fork the launcher exits once the daemon runs; its output is an address line, then a
    // pid line.
    if (!p.waitForFinished(10000) || p.exitCode() != 0) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 2) {
        m_error = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    m_address = lines.at(0).trimmed();
    m_busPid = lines.at(1).trimmed().toLongLong();
    // Only a positive pid counts as started; the address is kept either way.
    return m_busPid > 0;
}

bool BluezBus::startStandin(const QStringList& options)
{
    stopStandin();
    m_standin = std::make_unique<QProcess>();
    m_standin->setProcessEnvironment(env());
    m_standin->start(standinPath(), options);
    if (!m_standin->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start ") + standinPath();
        return false;
    }
    // Output is polled in 100 ms steps for up to 15 s until a "ready" line arrives; an exited
    // process ends the wait early.
    const QDeadlineTimer deadline(15000);
    QByteArray out;
    while (!deadline.hasExpired()) {
        m_standin->waitForReadyRead(100);
        out += m_standin->readAllStandardOutput();
        if (out.contains("ready\n"))
            return true;
        // Checked after reading, so output printed just before exiting is still seen.
        if (m_standin->state() == QProcess::NotRunning)
            break;
    }
    m_error = QStringLiteral("stand-in not ready: ") + QString::fromLocal8Bit(m_standin->readAllStandardError());
    return false;
}

void BluezBus::stopStandin()
{
    if (!m_standin)
        return;
    if (m_standin->state() != QProcess::NotRunning) {
        ::kill(pid_t(m_standin->processId()), SIGTERM);
        if (!m_standin->waitForFinished(5000)) {
            ::kill(pid_t(m_standin->processId()), SIGKILL);
            m_standin->waitForFinished(5000);
        }
    }
    m_standin.reset();
}

QString BluezBus::standinLog() const
{
    // Reading consumes stderr, so each call returns only output not read before, including by
    // startStandin's error path.
    return m_standin ? QString::fromLocal8Bit(m_standin->readAllStandardError()) : QString();
}

void BluezBus::stop()
{
    stopStandin();
    if (m_busPid > 0) {
        ::kill(pid_t(m_busPid), SIGTERM);
        // The daemon is not waited for; clearing the pid keeps the destructor from signalling it
        // again after an explicit stop.
        m_busPid = 0;
    }
}

QProcessEnvironment BluezBus::env() const
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    return e;
}

// Clients created afterwards in this process use the private bus.
void BluezBus::exportToProcess() const { qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8()); }

} // namespace oxel::test
