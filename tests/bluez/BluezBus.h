#pragma once
// A private D-Bus for tests over the real Bluetooth stack: starts dbus-daemon
// with a configuration of its own (anyone may own any name), and on it the
// BlueZ stand-in oxel-bluez-sim. Programs under test get the bus through
// DBUS_SYSTEM_BUS_ADDRESS (env()). Both processes are ended by their PIDs.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QProcess;

namespace oxel::test {

class BluezBus {
public:
    BluezBus();
    ~BluezBus();
    BluezBus(const BluezBus&) = delete;
    BluezBus& operator=(const BluezBus&) = delete;

    // Starts the bus. False with a reason in error().
    bool start();
    // (Re)starts the stand-in with these options and waits until it owns
    // org.bluez. False with a reason in error().
    bool startStandin(const QStringList& options = {});
    void stopStandin();
    void stop();

    QString address() const { return m_address; }
    QString error() const { return m_error; }
    // The calling environment with DBUS_SYSTEM_BUS_ADDRESS set to this bus.
    QProcessEnvironment env() const;
    // Sets DBUS_SYSTEM_BUS_ADDRESS in this process (before Qt Bluetooth is first used).
    void exportToProcess() const;
    // What the stand-in wrote to stderr so far.
    QString standinLog() const;

    static QString standinPath();
    static QString dbusDaemonPath();

private:
    QTemporaryDir m_dir;
    QString m_address;
    qint64 m_busPid = 0;
    std::unique_ptr<QProcess> m_standin;
    QString m_error;
};

} // namespace oxel::test
