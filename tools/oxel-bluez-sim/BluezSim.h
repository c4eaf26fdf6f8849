#pragma once
// The BlueZ stand-in: serves the simulated instruments of a SimBleClient
// through BlueZ's D-Bus API (ObjectManager, Adapter1, Device1,
// GattService1, GattCharacteristic1, GattDescriptor1), so that Qt
// Bluetooth's Linux backend talks to them unchanged. The instruments'
// behaviour and the simulator's faults come from SimBleClient; this class
// only translates, and adds what only a real stack does (adapter switched
// off or missing, refused connections, error replies, vanishing devices).
//
// A control interface for tests, org.oxel.BluezSim1 at /org/oxel/sim:
//   Counters() -> a{sv}   reads, writes (GATT ReadValue/WriteValue calls),
//                         notifies (StartNotify/StopNotify), blockOps (the
//                         "$rd?" writes and the reads of their answers),
//                         discovering (bool), connected (bool), connects, startDiscovery
//   ResetCounters(), DropLink(), TakeReading() -> b, RemoveDevice()
#include "BluezSimOptions.h"
#include "sim/SimBleClient.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QHash>
#include <QMap>
#include <QTimer>
#include <QVariantMap>
#include <deque>

namespace oxel::bluezsim {

using InterfaceMap = QMap<QString, QVariantMap>;
using ObjectMap = QMap<QDBusObjectPath, InterfaceMap>;

class BluezSim : public QDBusVirtualObject {
    Q_OBJECT
public:
    BluezSim(BluezSimOptions options, QDBusConnection bus, QObject* parent = nullptr);
    ~BluezSim() override;

    // Registers the objects and takes the name org.bluez.
    bool start(QString* error);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    sim::SimBleClient& simulator() { return m_sim; }

private:
    struct Device {
        QString path;
        QString address;        // "AA:BB:CC:DD:EE:FF"
        sim::SimInstrument* instrument = nullptr;
        bool exported = false;
        bool connected = false;
        bool resolved = false;
        QDBusMessage pendingConnect;
    };
    struct Characteristic {
        QString path;
        QString servicePath;
        QString sid, cid, uuid;
        sim::Role role = sim::Role::Any;
        QStringList flags;
        QString cccdPath;       // empty: does not notify
        bool notifying = false;
    };
    struct PendingCall {
        QDBusMessage message;
        QString cid;
        QString path;
        enum class Kind { Read, Write, Subscribe, Unsubscribe } kind;
    };

    // D-Bus plumbing.
    void reply(const QDBusMessage& call, const QVariantList& args = {});
    void fail(const QDBusMessage& call, const QString& name, const QString& text);
    void propertiesChanged(const QString& path, const QString& iface, const QVariantMap& changed);
    void interfacesAdded(const QString& path, const InterfaceMap& ifaces);
    void interfacesRemoved(const QString& path, const QStringList& ifaces);

    // Objects.
    QVariantMap adapterProperties() const;
    QVariantMap deviceProperties(const Device& d) const;
    QVariantMap serviceProperties(const QString& path) const;
    QVariantMap characteristicProperties(const Characteristic& c) const;
    QVariantMap descriptorProperties(const QString& path) const;
    InterfaceMap interfacesOf(const QString& path) const;
    ObjectMap managedObjects() const;
    Device* deviceAt(const QString& path);
    Device* deviceOf(const QString& address12);
    Device* connectedDevice();
    void exportDevice(Device& d);
    void removeDevice(Device& d);
    void publishGatt(Device& d);
    void dropGatt(Device& d);
    void failPending(const QString& text);

    // Method handlers.
    bool handleProperties(const QDBusMessage& m);
    bool handleAdapter(const QDBusMessage& m);
    bool handleDevice(const QDBusMessage& m, Device& d);
    bool handleCharacteristic(const QDBusMessage& m, Characteristic& c);
    bool handleDescriptor(const QDBusMessage& m);
    bool handleControl(const QDBusMessage& m);
    bool stackFault(bool write, sim::Role role, const QDBusMessage& m);

    // Simulator events.
    void onAdvertisement(const QString& address, const QString& name, int rssi);
    void onConnected(int status, const QString& text);
    void onDisconnected(int reason, const QString& text);
    void onDiscovered(int kind, const QString& sid, const QString& cid, const QString& uuid);
    void onValue(const QString& sid, const QString& cid, const QByteArray& value);
    void onWriteResponse(const QString& cid);
    void onSubscription(const QString& cid, bool on);
    void onError(int number, const QString& text);

    BluezSimOptions m_o;
    QDBusConnection m_bus;
    sim::SimBleClient m_sim;
    QList<Device> m_devices;
    bool m_powered = true;
    bool m_discovering = false;
    QString m_connectedPath;    // device being connected or connected
    // GATT of the connected device, filled from the simulator's discovery.
    QStringList m_servicePaths;
    QHash<QString, QString> m_serviceUuid;   // service path -> uuid
    QHash<QString, QString> m_serviceBySid;  // sid -> service path
    QMap<QString, Characteristic> m_chars;   // path -> characteristic
    QHash<QString, QString> m_charByCid;     // cid -> path
    QHash<QString, QString> m_charOfCccd;    // descriptor path -> characteristic path
    int m_nextHandle = 0x000a;
    QTimer m_publish;                        // after the discovery events of one batch
    std::deque<PendingCall> m_pending;
    // Counters.
    int m_reads = 0, m_writes = 0, m_connects = 0, m_startDiscovery = 0, m_notifies = 0, m_blockOps = 0;
    bool m_inBlock = false;
};

} // namespace oxel::bluezsim

Q_DECLARE_METATYPE(oxel::bluezsim::InterfaceMap)
Q_DECLARE_METATYPE(oxel::bluezsim::ObjectMap)
