/*
 * Implements BleClient on Qt Bluetooth. A discovery agent feeds every low-energy sighting into a
 * cache of device infos keyed by address text, and connectTo builds a central controller from that
 * cache, or from the address alone, then wires its signals. A later discover turns each admitted
 * service into a service object whose reads, notifications, writes and descriptor writes become
 * the client's value, writeResponse and subscription events, keyed by service UUID text and
 * "service/characteristic" text. The order of calls is: connectTo, wait for connected, discover,
 * wait for discovered, and only then read, write, post or subscribe. Calls out of order, and
 * failures, end in an error event.
 */
#include "link/QtBleClient.h"

#include "link/BluetoothProblem.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QMetaObject>
#include <QTimer>
#if defined(OXEL_HAVE_DBUS)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace oxel {

QtBleClient::QtBleClient(QObject* parent) : BleClient(parent) {}

// The controller's signals are cut from this object before it is told to disconnect, so its
// disconnected handler never runs on an object being destroyed.
QtBleClient::~QtBleClient()
{
    if (m_agent)
        m_agent->stop();
    if (m_controller) {
        m_controller->disconnect(this);
        m_controller->disconnectFromDevice();
    }
}

// True only when Qt lists at least one host adapter and a default QBluetoothLocalDevice built now
// is valid.
bool QtBleClient::adapterAvailable()
{
    const QList<QBluetoothHostInfo> hosts = QBluetoothLocalDevice::allDevices();
    if (hosts.isEmpty())
        return false;
    QBluetoothLocalDevice local;
    return local.isValid();
}

// `cause` is dereferenced without a check, so it must not be null. It is cleared first and written
// only when a problem is returned.
BluetoothProblem QtBleClient::checkBluetooth(QString* cause)
{
    cause->clear();
#if defined(OXEL_HAVE_DBUS)
    // Ask BlueZ directly: Qt reports every one of these as "no adapter".
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        *cause = bus.lastError().message();
        return BluetoothProblem::NoService;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
        QStringLiteral("GetManagedObjects"));
    // Blocks for at most five seconds. A failed or timed-out call comes back as an error message
    // and ends as NoService, unless BlueZ refused access.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *cause = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
            return BluetoothProblem::NoPermission;
        return BluetoothProblem::NoService;
    }
    // The reply maps each object path to its interfaces and their properties. Every object is
    // walked, so with two adapters, one off and one on, adapter and powered both end true and the
    // result is None.
    bool adapter = false;
    bool powered = false;
    // A reply with no arguments leaves adapter false, which is reported as NoAdapter.
    if (!reply.arguments().isEmpty()) {
        const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
        arg.beginMap();
        while (!arg.atEnd()) {
            arg.beginMapEntry();
            QDBusObjectPath path;
            arg >> path;
            arg.beginMap();
            while (!arg.atEnd()) {
                arg.beginMapEntry();
                QString iface;
                QVariantMap properties;
                arg >> iface >> properties;
                arg.endMapEntry();
                if (iface == QLatin1String("org.bluez.Adapter1")) {
                    adapter = true;
                    powered = powered || properties.value(QStringLiteral("Powered")).toBool();
                }
            }
            arg.endMap();
            arg.endMapEntry();
        }
        arg.endMap();
    }
    if (!adapter) {
        *cause = QStringLiteral("No Bluetooth adapter found");
        return BluetoothProblem::NoAdapter;
    }
    if (!powered) {
        *cause = QStringLiteral("Bluetooth adapter is powered off");
        return BluetoothProblem::PoweredOff;
    }
    return BluetoothProblem::None;
#else
    // Without D-Bus only the presence of an adapter is checked, so PoweredOff and NoPermission
    // never come from this branch.
    if (adapterAvailable())
        return BluetoothProblem::None;
    *cause = QStringLiteral("No Bluetooth adapter found");
    return BluetoothProblem::NoAdapter;
#endif
}

// Used after adapterAvailable said no. If the finer check finds nothing wrong, NoAdapter is still
// raised, so a refused request always ends with an error event.
void QtBleClient::raiseProblem()
{
    QString cause;
    BluetoothProblem p = checkBluetooth(&cause);
    if (p == BluetoothProblem::None) {
        p = BluetoothProblem::NoAdapter;
        cause = QStringLiteral("No Bluetooth adapter found");
    }
    raise(ErrorNumberOf(p), cause);
}

// The address is null on platforms that hide it; there the device UUID in upper case stands in as
// the address text.
QString QtBleClient::addressText(const QBluetoothDeviceInfo& info)
{
    const QBluetoothAddress a = info.address();
    if (!a.isNull())
        return a.toString().remove(QLatin1Char(':')).toUpper();
    return uuidText(info.deviceUuid());
}

QString QtBleClient::uuidText(const QBluetoothUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

void QtBleClient::raise(int number, const QString& text)
{
    // Events always come from the event loop, never inside the caller's call.
    QMetaObject::invokeMethod(this, [this, number, text] { Q_EMIT error(number, text); }, Qt::QueuedConnection);
}

void QtBleClient::configure(const QString& option) { m_options.append(option); }
void QtBleClient::setActiveScan(bool active) { m_activeScan = active; }

// The filter is ignored. The agent is made on the first scan and reused afterwards, so its signals
// are connected only once.
void QtBleClient::startScan(const QString& filter)
{
    Q_UNUSED(filter);
    if (!adapterAvailable()) {
        raiseProblem();
        return;
    }
    if (!m_agent) {
        m_agent = new QBluetoothDeviceDiscoveryAgent(this);
        m_agent->setLowEnergyDiscoveryTimeout(0); // until stopped
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &QtBleClient::onDeviceDiscovered);
        // Updates go through the same handler, so a device that re-advertises with a new RSSI or
        // name yields a fresh advertisement event.
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { onDeviceDiscovered(info); });
        // Both a natural end and a stop requested by the caller are reported as scanStopped.
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &QtBleClient::scanStopped);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &QtBleClient::scanStopped);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                [this](QBluetoothDeviceDiscoveryAgent::Error e) {
                    // Other agent errors pass on Qt's own enum value; the three mapped here take
                    // the numbers of the matching BluetoothProblem.
                    int number = int(e);
                    if (e == QBluetoothDeviceDiscoveryAgent::PoweredOffError)
                        number = ErrorNumberOf(BluetoothProblem::PoweredOff);
                    else if (e == QBluetoothDeviceDiscoveryAgent::MissingPermissionsError)
                        number = ErrorNumberOf(BluetoothProblem::NoPermission);
                    else if (e == QBluetoothDeviceDiscoveryAgent::InvalidBluetoothAdapterError)
                        number = ErrorNumberOf(BluetoothProblem::NoAdapter);
                    raise(number, m_agent->errorString());
                });
    }
    m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // scanStarted is queued only when the agent really became active, so a start that failed
    // produces no such event.
    if (m_agent->isActive())
        QMetaObject::invokeMethod(this, [this] { Q_EMIT scanStarted(); }, Qt::QueuedConnection);
}

// With no active scan a queued scanStopped is still emitted, so every stopScan gets an answer. An
// active agent answers through its canceled signal.
void QtBleClient::stopScan()
{
    if (m_agent && m_agent->isActive())
        m_agent->stop();
    else
        QMetaObject::invokeMethod(this, [this] { Q_EMIT scanStopped(); }, Qt::QueuedConnection);
}

// Devices without the low-energy configuration are dropped. Each sighting replaces the cached
// info, so connectTo uses the newest one.
void QtBleClient::onDeviceDiscovered(const QBluetoothDeviceInfo& info)
{
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    const QString address = addressText(info);
    m_devices.insert(address, info);
    Q_EMIT advertisement(address, info.name(), info.rssi());
}

// The services are deleted later, not at once, so that a call made from inside one of their signal
// handlers does not destroy the sender under Qt. Subscriptions belong to the dropped link and are
// forgotten with it.
void QtBleClient::dropController()
{
    for (QLowEnergyService* s : std::as_const(m_services))
        s->deleteLater();
    m_services.clear();
    m_subscribed.clear();
    if (m_controller) {
        m_controller->disconnect(this);
        m_controller->deleteLater();
        m_controller = nullptr;
    }
    m_connected = false;
}

void QtBleClient::connectTo(const QString& address)
{
    if (!adapterAvailable()) {
        raiseProblem();
        return;
    }
    QBluetoothDeviceInfo info = m_devices.value(address);
    if (!info.isValid()) {
        // Not seen in this run's scan: build it from the address.
        QString a = address;
        // Colons are inserted from the right so the earlier indexes stay valid: "AABBCCDDEEFF"
        // gets them at 10, 8, 6, 4 and 2 and becomes "AA:BB:CC:DD:EE:FF". Other lengths are parsed
        // as they stand.
        if (a.size() == 12) {
            for (int i = 10; i > 0; i -= 2)
                a.insert(i, QLatin1Char(':'));
        }
        const QBluetoothAddress ba(a);
        if (ba.isNull()) {
            raise(ErrorUnknownDevice, QStringLiteral("Unknown device address ") + address);
            return;
        }
        // The info is built with an empty name and RSSI 0, and marked low-energy so that a central
        // controller can be made from it.
        info = QBluetoothDeviceInfo(ba, QString(), 0);
        info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    }
    // Any earlier controller is torn down first. Clearing the user flag makes a later drop of this
    // link read as "Offline".
    dropController();
    m_userDisconnect = false;
    m_controller = QLowEnergyController::createCentral(info, this);
    QLowEnergyController* c = m_controller;
    connect(c, &QLowEnergyController::connected, this, [this] {
        m_connected = true;
        Q_EMIT connected(0, QStringLiteral("OK"));
    });
    // Code 1 means the caller asked for the disconnect; code 0 means the link was lost.
    connect(c, &QLowEnergyController::disconnected, this, [this] {
        const bool user = m_userDisconnect;
        m_connected = false;
        if (user)
            Q_EMIT disconnected(1, QStringLiteral("Disconnected"));
        else
            Q_EMIT disconnected(0, QStringLiteral("Offline"));
    });
    // An error before the link is up answers the connect attempt, with Qt's error number as the
    // connected code. After the link is up it becomes an ordinary error event. The text is taken
    // now, so the queued emit does not touch the controller.
    connect(c, &QLowEnergyController::errorOccurred, this, [this, c](QLowEnergyController::Error e) {
        if (!m_connected && c->state() != QLowEnergyController::ConnectedState) {
            // The attempt failed. Reported from the event loop, as every error.
            const QString text = c->errorString();
            QMetaObject::invokeMethod(this, [this, e, text] { Q_EMIT connected(int(e), text); }, Qt::QueuedConnection);
        } else {
            raise(int(e), c->errorString());
        }
    });
    // The filter set by discover admits services, and an empty filter admits all. A service
    // already held is skipped, so discovering again makes no second object.
    connect(c, &QLowEnergyController::serviceDiscovered, this, [this, c](const QBluetoothUuid& uuid) {
        const QString id = uuidText(uuid);
        if (!m_serviceFilter.isEmpty() && !m_serviceFilter.contains(id))
            return;
        if (m_services.contains(id))
            return;
        QLowEnergyService* s = c->createServiceObject(uuid, this);
        if (!s)
            return;
        m_services.insert(id, s);
        // Once the details are known, onServiceState reports the service and its characteristics.
        connect(s, &QLowEnergyService::stateChanged, this, [this, s](QLowEnergyService::ServiceState st) {
            if (st == QLowEnergyService::RemoteServiceDiscovered)
                onServiceState(s);
        });
        connect(s, &QLowEnergyService::characteristicRead, this,
                [this, id](const QLowEnergyCharacteristic& ch, const QByteArray& v) {
                    Q_EMIT value(id, id + QLatin1Char('/') + uuidText(ch.uuid()), v);
                });
        connect(s, &QLowEnergyService::characteristicChanged, this,
                [this, id](const QLowEnergyCharacteristic& ch, const QByteArray& v) {
                    // BlueZ also reports every read as a change of the value: only
                    // notifications we asked for are passed on, so a read of a
                    // characteristic that also notifies answers once.
                    const QString cid = id + QLatin1Char('/') + uuidText(ch.uuid());
                    if (m_subscribed.contains(cid))
                        Q_EMIT value(id, cid, v);
                });
        connect(s, &QLowEnergyService::characteristicWritten, this,
                [this, id](const QLowEnergyCharacteristic& ch, const QByteArray&) {
                    Q_EMIT writeResponse(id + QLatin1Char('/') + uuidText(ch.uuid()));
                });
        // Subscription state follows the configuration descriptor that was actually written, not
        // the request. The written value CCCDDisable means unsubscribed; any other value means
        // subscribed.
        connect(s, &QLowEnergyService::descriptorWritten, this,
                [this, id, s](const QLowEnergyDescriptor& d, const QByteArray& v) {
                    if (d.uuid() != QBluetoothUuid(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration))
                        return;
                    for (const QLowEnergyCharacteristic& ch : s->characteristics()) {
                        if (ch.clientCharacteristicConfiguration() == d) {
                            const QString cid = id + QLatin1Char('/') + uuidText(ch.uuid());
                            if (v == QLowEnergyCharacteristic::CCCDDisable) {
                                m_subscribed.remove(cid);
                                Q_EMIT unsubscribed(id, cid);
                            } else {
                                m_subscribed.insert(cid);
                                Q_EMIT subscribed(id, cid);
                            }
                        }
                    }
                });
        // A failed read or write is reported from the event loop, never from
        // inside Qt's own handling of the reply: a receiver that disconnects
        // there pulls the request queue from under Qt Bluetooth (a crash).
        connect(s, &QLowEnergyService::errorOccurred, this, [this](QLowEnergyService::ServiceError e) {
            // Service errors are offset by 2000 to keep them apart from the 1001–1004 numbers of
            // this class.
            raise(2000 + int(e), QStringLiteral("GATT error ") + QString::number(int(e)));
        });
        // Values are read when a procedure asks, not at connect (that would
        // read the storage data too).
        s->discoverDetails(QLowEnergyService::SkipValueDiscovery);
    });
    // Every handler is connected before the attempt starts, so no early signal is missed.
    c->connectToDevice();
}

// Without a controller nothing happens and no event follows. A controller that is not connected is
// dropped at once, with no disconnected event. Otherwise the disconnected handler reports code 1.
void QtBleClient::disconnectFromDevice()
{
    if (!m_controller)
        return;
    m_userDisconnect = true;
    if (m_controller->state() == QLowEnergyController::UnconnectedState) {
        dropController();
        return;
    }
    m_controller->disconnectFromDevice();
}

// Example: " 0000180a-0000-1000-8000-00805f9b34fb, " becomes one upper-case entry. The filter
// applies to services found from now on; objects already created stay.
void QtBleClient::discover(const QString& serviceFilter)
{
    if (!m_controller || !m_connected) {
        raise(ErrorNotConnected, QStringLiteral("discover: not connected"));
        return;
    }
    m_serviceFilter.clear();
    for (const QString& part : serviceFilter.split(QLatin1Char(','), Qt::SkipEmptyParts))
        m_serviceFilter.append(part.trimmed().toUpper());
    m_controller->discoverServices();
}

// One kind-0 event carries the service id as both id and UUID, followed by one kind-1 event per
// characteristic with its full "service/characteristic" id.
void QtBleClient::onServiceState(QLowEnergyService* s)
{
    const QString sid = uuidText(s->serviceUuid());
    Q_EMIT discovered(0, sid, QString(), sid);
    for (const QLowEnergyCharacteristic& ch : s->characteristics()) {
        const QString u = uuidText(ch.uuid());
        Q_EMIT discovered(1, sid, sid + QLatin1Char('/') + u, u);
    }
}

// `what` names the operation in the text, for example "read: SID CID". The error is
// ErrorNotConnected when there is no link, and ErrorUnknownIdentifier for a service not created.
QLowEnergyService* QtBleClient::serviceFor(const QString& serviceId, const QString& characteristicId, const char* what)
{
    QLowEnergyService* s = m_services.value(serviceId);
    if (!m_connected || !s) {
        raise(m_connected ? ErrorUnknownIdentifier : ErrorNotConnected,
              QStringLiteral("%1: %2 %3").arg(QLatin1String(what), serviceId, characteristicId));
        return nullptr;
    }
    return s;
}

namespace {
// Only the text after the last "/" is used, so a bare characteristic UUID works too. Text that
// does not parse yields an invalid characteristic, and callers report ErrorUnknownIdentifier.
QLowEnergyCharacteristic Characteristic(QLowEnergyService* s, const QString& characteristicId)
{
    const QString uuid = characteristicId.section(QLatin1Char('/'), -1);
    return s->characteristic(QBluetoothUuid(QUuid(uuid)));
}
} // namespace

void QtBleClient::read(const QString& serviceId, const QString& characteristicId)
{
    QLowEnergyService* s = serviceFor(serviceId, characteristicId, "read");
    if (!s)
        return;
    const QLowEnergyCharacteristic ch = Characteristic(s, characteristicId);
    if (!ch.isValid()) {
        raise(ErrorUnknownIdentifier, QStringLiteral("read: ") + characteristicId);
        return;
    }
    s->readCharacteristic(ch);
}

void QtBleClient::write(const QString& serviceId, const QString& characteristicId, const QByteArray& v)
{
    QLowEnergyService* s = serviceFor(serviceId, characteristicId, "write");
    if (!s)
        return;
    const QLowEnergyCharacteristic ch = Characteristic(s, characteristicId);
    if (!ch.isValid()) {
        raise(ErrorUnknownIdentifier, QStringLiteral("write: ") + characteristicId);
        return;
    }
    // The write asks for a response, and its confirmation arrives as writeResponse with the
    // characteristic id.
    s->writeCharacteristic(ch, v, QLowEnergyService::WriteWithResponse);
}

void QtBleClient::post(const QString& serviceId, const QString& characteristicId, const QByteArray& v)
{
    QLowEnergyService* s = serviceFor(serviceId, characteristicId, "post");
    if (!s)
        return;
    const QLowEnergyCharacteristic ch = Characteristic(s, characteristicId);
    if (!ch.isValid()) {
        raise(ErrorUnknownIdentifier, QStringLiteral("post: ") + characteristicId);
        return;
    }
    // The same as write, but sent without a response.
    s->writeCharacteristic(ch, v, QLowEnergyService::WriteWithoutResponse);
}

void QtBleClient::subscribe(const QString& serviceId, const QString& characteristicId)
{
    QLowEnergyService* s = serviceFor(serviceId, characteristicId, "subscribe");
    if (!s)
        return;
    // A characteristic with no configuration descriptor cannot notify, which is reported as an
    // unknown identifier.
    const QLowEnergyDescriptor d = Characteristic(s, characteristicId).clientCharacteristicConfiguration();
    if (!d.isValid()) {
        raise(ErrorUnknownIdentifier, QStringLiteral("subscribe: no notifications on ") + characteristicId);
        return;
    }
    // Turns on notifications, not indications. The subscribed event follows only when the
    // descriptor write is confirmed.
    s->writeDescriptor(d, QLowEnergyCharacteristic::CCCDEnableNotification);
}

void QtBleClient::unsubscribe(const QString& serviceId, const QString& characteristicId)
{
    QLowEnergyService* s = serviceFor(serviceId, characteristicId, "unsubscribe");
    if (!s)
        return;
    const QLowEnergyDescriptor d = Characteristic(s, characteristicId).clientCharacteristicConfiguration();
    if (!d.isValid()) {
        raise(ErrorUnknownIdentifier, QStringLiteral("unsubscribe: no notifications on ") + characteristicId);
        return;
    }
    s->writeDescriptor(d, QLowEnergyCharacteristic::CCCDDisable);
}

} // namespace oxel
