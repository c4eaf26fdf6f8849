#pragma once
// BleClient over Qt Bluetooth (BlueZ on Linux, WinRT on Windows, CoreBluetooth
// on macOS). Addresses are reported as 12 hex digits without separators;
// service identifiers are the service UUIDs, characteristic identifiers
// "service UUID/characteristic UUID" (upper case, with hyphens). Without an
// adapter every scan or connect request ends at once with an error event.
#include "link/BleClient.h"
#include "link/BluetoothProblem.h"

#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QBluetoothDeviceDiscoveryAgent;
class QLowEnergyController;
class QLowEnergyService;

namespace oxel {

class QtBleClient : public BleClient {
    Q_OBJECT
public:
    // Error numbers of the error event besides Qt's own.
    enum { ErrorNoAdapter = 1001, ErrorUnknownDevice = 1002, ErrorUnknownIdentifier = 1003, ErrorNotConnected = 1004 };

    explicit QtBleClient(QObject* parent = nullptr);
    ~QtBleClient() override;

    // A usable local adapter exists.
    static bool adapterAvailable();
    // What stands in the way of using Bluetooth (None: nothing), with the
    // stack's own words in `cause`.
    static BluetoothProblem checkBluetooth(QString* cause);

    void configure(const QString& option) override;
    void setActiveScan(bool active) override;
    void startScan(const QString& filter) override;
    void stopScan() override;
    void connectTo(const QString& address) override;
    void disconnectFromDevice() override;
    void discover(const QString& serviceFilter) override;
    void read(const QString& serviceId, const QString& characteristicId) override;
    void write(const QString& serviceId, const QString& characteristicId, const QByteArray& value) override;
    void post(const QString& serviceId, const QString& characteristicId, const QByteArray& value) override;
    void subscribe(const QString& serviceId, const QString& characteristicId) override;
    void unsubscribe(const QString& serviceId, const QString& characteristicId) override;

    QStringList options() const { return m_options; }

    // "AA:BB:CC:DD:EE:FF" -> "AABBCCDDEEFF"; a platform UUID (macOS) stays as it is.
    static QString addressText(const QBluetoothDeviceInfo& info);
    static QString uuidText(const QBluetoothUuid& uuid);

private:
    void raise(int number, const QString& text);
    void raiseProblem();
    void onDeviceDiscovered(const QBluetoothDeviceInfo& info);
    void onServiceState(QLowEnergyService* service);
    QLowEnergyService* serviceFor(const QString& serviceId, const QString& characteristicId, const char* what);
    void dropController();

    QStringList m_options;
    bool m_activeScan = true;
    QBluetoothDeviceDiscoveryAgent* m_agent = nullptr;
    QHash<QString, QBluetoothDeviceInfo> m_devices;
    QPointer<QLowEnergyController> m_controller;
    QHash<QString, QLowEnergyService*> m_services; // by service id
    QStringList m_serviceFilter;
    QSet<QString> m_subscribed; // characteristic ids with notifications on
    bool m_userDisconnect = false;
    bool m_connected = false;
};

} // namespace oxel
