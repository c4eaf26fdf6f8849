/*
 * Exposes the instruments of a SimBleClient as BlueZ-style D-Bus objects: one adapter at
 * /org/bluez/hci0, one device per instrument definition, and, while a device is connected, the
 * services, characteristics and notify descriptors the simulator discovers. Incoming method calls
 * reach handleMessage, which dispatches by path and interface to per-object handlers. Calls that
 * need the simulator's answer (connect, GATT read, acknowledged write, subscribe) are parked in
 * Device::pendingConnect or the m_pending queue, and the matching simulator signal handler answers
 * them later. Only one device can be connecting or connected at a time; m_connectedPath records
 * it, and the GATT maps describe only that device. Discovery events fill the maps, a zero-delay
 * single-shot timer publishes them together, and a disconnect or removal withdraws them with
 * InterfacesRemoved. Nothing reaches the bus until start succeeds; a control object at
 * /org/oxel/sim then serves counters and link and device faults to tests.
 */
#include "BluezSim.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace oxel::bluezsim {

namespace {

// Every device path is built under this path. The adapter object itself exists only when
// m_o.adapter is set.
const QString kAdapterPath = QStringLiteral("/org/bluez/hci0");
// Calls on this path go to handleControl whatever their interface, except Properties calls, which
// handleMessage routes first.
const QString kControlPath = QStringLiteral("/org/oxel/sim");
const QString kAdapter = QStringLiteral("org.bluez.Adapter1");
const QString kDevice = QStringLiteral("org.bluez.Device1");
const QString kService = QStringLiteral("org.bluez.GattService1");
const QString kCharacteristic = QStringLiteral("org.bluez.GattCharacteristic1");
const QString kDescriptor = QStringLiteral("org.bluez.GattDescriptor1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kControl = QStringLiteral("org.oxel.BluezSim1");
// Reported as the UUID of every descriptor object. Descriptors are created only for
// characteristics that carry the notify flag.
const QString kCccdUuid = QStringLiteral("00002902-0000-1000-8000-00805f9b34fb");
// One error name is shared by faulted GATT calls, calls failed on disconnect or removal, and
// errors reported by the simulator.
const QString kFailed = QStringLiteral("org.bluez.Error.Failed");

// "D0CF5E123456" -> "D0:CF:5E:12:34:56"
QString ColonAddress(const QString& a)
{
    // Takes the input two characters at a time and joins the upper-cased pairs with colons.
    // Neither length nor characters are checked, so an odd-length input ends in a one-character
    // group, e.g. "ABC" becomes "AB:C".
    QString out;
    for (int i = 0; i < a.size(); i += 2) {
        if (i)
            out += QLatin1Char(':');
        out += a.mid(i, 2).toUpper();
    }
    return out;
}

sim::Role RoleOf(const QString& uuid)
{
    // Only the candidate is upper-cased; it is compared against the sim::uuid constants exactly as
    // they are written. Anything unmatched becomes Role::Any, which onDiscovered gives only the
    // read flag.
    const QString u = uuid.toUpper();
    if (u == QLatin1String(sim::uuid::CommandCharacteristic)) return sim::Role::Command;
    if (u == QLatin1String(sim::uuid::TraceCharacteristic)) return sim::Role::Trace;
    if (u == QLatin1String(sim::uuid::MeasureCharacteristic)) return sim::Role::Measure;
    if (u == QLatin1String(sim::uuid::StorageInfoCharacteristic)) return sim::Role::StorageInfo;
    if (u == QLatin1String(sim::uuid::StorageDataCharacteristic)) return sim::Role::StorageData;
    return sim::Role::Any;
}

} // namespace

BluezSim::BluezSim(BluezSimOptions options, QDBusConnection bus, QObject* parent)
    : QDBusVirtualObject(parent), m_o(std::move(options)), m_bus(std::move(bus))
{
    // Registers the map types with Qt's D-Bus type system, so GetManagedObjects replies and
    // InterfacesAdded signals can marshal them from QVariant::fromValue.
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ObjectMap>();
    // Latencies and faults are given to the simulator before any instrument is added to it.
    m_sim.setAllLatencies(m_o.latencyMs);
    m_sim.faults() = m_o.faults;
    m_powered = m_o.powered;
    // Creates one Device per definition, in the given order. Its path is the adapter path plus
    // "dev_" and the colon address with underscores, e.g. D0CF5E123456 gives
    // /org/bluez/hci0/dev_D0_CF_5E_12_34_56.
    for (const sim::InstrumentDefinition& def : std::as_const(m_o.instruments)) {
        Device d;
        d.instrument = m_sim.addInstrument(def);
        d.address = ColonAddress(def.address);
        d.path = kAdapterPath + QStringLiteral("/dev_") + QString(d.address).replace(QLatin1Char(':'), QLatin1Char('_'));
        // A device starts exported only when it is to be known in advance and an adapter exists.
        // Otherwise it appears on its first advertisement.
        d.exported = m_o.known && m_o.adapter;
        m_devices.append(d);
    }
    // The timer is single-shot, so the repeated start(0) calls from onDiscovered collapse into one
    // publish after the batch. The lambda looks the device up again because it may have
    // disconnected in the meantime, and publishGatt ignores a device that is not connected.
    m_publish.setSingleShot(true);
    connect(&m_publish, &QTimer::timeout, this, [this] {
        if (Device* d = connectedDevice())
            publishGatt(*d);
    });
    connect(&m_sim, &sim::SimBleClient::advertisement, this, &BluezSim::onAdvertisement);
    connect(&m_sim, &sim::SimBleClient::connected, this, &BluezSim::onConnected);
    connect(&m_sim, &sim::SimBleClient::disconnected, this, &BluezSim::onDisconnected);
    connect(&m_sim, &sim::SimBleClient::discovered, this, &BluezSim::onDiscovered);
    connect(&m_sim, &sim::SimBleClient::value, this, &BluezSim::onValue);
    connect(&m_sim, &sim::SimBleClient::writeResponse, this, &BluezSim::onWriteResponse);
    // The simulator's service id argument is dropped; pending subscription calls are matched by
    // characteristic id alone.
    connect(&m_sim, &sim::SimBleClient::subscribed, this,
            [this](const QString&, const QString& cid) { onSubscription(cid, true); });
    connect(&m_sim, &sim::SimBleClient::unsubscribed, this,
            [this](const QString&, const QString& cid) { onSubscription(cid, false); });
    connect(&m_sim, &sim::SimBleClient::error, this, &BluezSim::onError);
}

BluezSim::~BluezSim()
{
    // Removes the whole tree that start registered under the root path.
    m_bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
}

bool BluezSim::start(QString* error)
{
    // Checks run in dependency order: the connection, then the virtual object, then the bus name.
    // error must not be null, since every failure writes to it.
    if (!m_bus.isConnected()) {
        *error = QStringLiteral("no D-Bus connection: ") + m_bus.lastError().message();
        return false;
    }
    // SubPath sends calls for every path below the root to this one object. Device and GATT paths
    // created at run time are therefore served without being registered one by one.
    if (!m_bus.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath)) {
        *error = QStringLiteral("cannot register the objects");
        return false;
    }
    if (!m_bus.registerService(QStringLiteral("org.bluez"))) {
        *error = QStringLiteral("cannot own org.bluez: ") + m_bus.lastError().message();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- plumbing

void BluezSim::reply(const QDBusMessage& call, const QVariantList& args)
{
    // With no arguments the reply is an empty success, which is how void methods such as Connect
    // and WriteValue are answered.
    QDBusMessage r = call.createReply(args);
    m_bus.send(r);
}

void BluezSim::fail(const QDBusMessage& call, const QString& name, const QString& text)
{
    m_bus.send(call.createErrorReply(name, text));
}

void BluezSim::propertiesChanged(const QString& path, const QString& iface, const QVariantMap& changed)
{
    QDBusMessage s = QDBusMessage::createSignal(path, kProperties, QStringLiteral("PropertiesChanged"));
    // The arguments follow the PropertiesChanged signature: interface name, changed values, and an
    // invalidated list that this method always sends empty.
    s << iface << changed << QStringList();
    m_bus.send(s);
}

void BluezSim::interfacesAdded(const QString& path, const InterfaceMap& ifaces)
{
    // The signal is sent from the root path, where GetManagedObjects is also answered, so
    // ObjectManager clients watching the root see it.
    QDBusMessage s = QDBusMessage::createSignal(QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesAdded"));
    s << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(ifaces);
    m_bus.send(s);
}

void BluezSim::interfacesRemoved(const QString& path, const QStringList& ifaces)
{
    QDBusMessage s =
        QDBusMessage::createSignal(QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesRemoved"));
    s << QVariant::fromValue(QDBusObjectPath(path)) << ifaces;
    m_bus.send(s);
}

// ---------------------------------------------------------------- objects

QVariantMap BluezSim::adapterProperties() const
{
    // The identity is fixed. Only Powered and Discovering vary: the Properties Set handler changes
    // Powered, and Start/StopDiscovery change Discovering.
    return {{QStringLiteral("Address"), QStringLiteral("00:1A:7D:DA:71:13")},
            {QStringLiteral("AddressType"), QStringLiteral("public")},
            {QStringLiteral("Name"), QStringLiteral("oxel-bluez-sim")},
            {QStringLiteral("Alias"), QStringLiteral("oxel-bluez-sim")},
            {QStringLiteral("Class"), QVariant::fromValue(quint32(0))},
            {QStringLiteral("Powered"), m_powered},
            {QStringLiteral("Discoverable"), false},
            {QStringLiteral("Pairable"), false},
            {QStringLiteral("Discovering"), m_discovering},
            {QStringLiteral("UUIDs"), QStringList()}};
}

QVariantMap BluezSim::deviceProperties(const Device& d) const
{
    // RSSI always comes from the definition here. Later advertisements announce their RSSI only
    // through PropertiesChanged, so a GetAll still returns the definition's value.
    const sim::InstrumentDefinition& def = d.instrument->definition();
    return {{QStringLiteral("Address"), d.address},
            {QStringLiteral("AddressType"), QStringLiteral("public")},
            {QStringLiteral("Name"), def.name},
            {QStringLiteral("Alias"), def.name},
            {QStringLiteral("Adapter"), QVariant::fromValue(QDBusObjectPath(kAdapterPath))},
            {QStringLiteral("Paired"), false},
            {QStringLiteral("Trusted"), false},
            {QStringLiteral("Blocked"), false},
            {QStringLiteral("LegacyPairing"), false},
            {QStringLiteral("RSSI"), QVariant::fromValue(qint16(def.rssi))},
            {QStringLiteral("Connected"), d.connected},
            {QStringLiteral("ServicesResolved"), d.resolved},
            {QStringLiteral("UUIDs"), QStringList()}};
}

QVariantMap BluezSim::serviceProperties(const QString& path) const
{
    // Every service belongs to the connected device, so m_connectedPath serves as its Device.
    // UUIDs are lower-cased for clients.
    return {{QStringLiteral("UUID"), m_serviceUuid.value(path).toLower()},
            {QStringLiteral("Device"), QVariant::fromValue(QDBusObjectPath(m_connectedPath))},
            {QStringLiteral("Primary"), true}};
}

QVariantMap BluezSim::characteristicProperties(const Characteristic& c) const
{
    // Value is always reported empty; clients receive values only through read replies and
    // PropertiesChanged signals.
    QVariantMap p{{QStringLiteral("UUID"), c.uuid.toLower()},
                  {QStringLiteral("Service"), QVariant::fromValue(QDBusObjectPath(c.servicePath))},
                  {QStringLiteral("Value"), QByteArray()},
                  {QStringLiteral("Flags"), c.flags}};
    // Notifying appears only on characteristics that have a descriptor, which are exactly those
    // with the notify flag.
    if (!c.cccdPath.isEmpty())
        p.insert(QStringLiteral("Notifying"), c.notifying);
    return p;
}

QVariantMap BluezSim::descriptorProperties(const QString& path) const
{
    return {{QStringLiteral("UUID"), kCccdUuid},
            {QStringLiteral("Characteristic"), QVariant::fromValue(QDBusObjectPath(m_charOfCccd.value(path)))},
            {QStringLiteral("Value"), QByteArray()}};
}

InterfaceMap BluezSim::interfacesOf(const QString& path) const
{
    // Collects every interface the path carries. An unknown path yields an empty map, so
    // handleProperties answers GetAll with an empty dictionary and Get with InvalidArgs. The
    // adapter path returns early with the adapter interface alone.
    InterfaceMap m;
    if (path == kAdapterPath && m_o.adapter) {
        m.insert(kAdapter, adapterProperties());
        return m;
    }
    for (const Device& d : m_devices)
        if (d.path == path && d.exported)
            m.insert(kDevice, deviceProperties(d));
    if (m_serviceUuid.contains(path))
        m.insert(kService, serviceProperties(path));
    if (m_chars.contains(path))
        m.insert(kCharacteristic, characteristicProperties(m_chars.value(path)));
    if (m_charOfCccd.contains(path))
        m.insert(kDescriptor, descriptorProperties(path));
    return m;
}

ObjectMap BluezSim::managedObjects() const
{
    ObjectMap objects;
    QStringList paths;
    if (m_o.adapter)
        paths << kAdapterPath;
    for (const Device& d : m_devices)
        if (d.exported)
            paths << d.path;
    // GATT paths are listed as soon as discovery has filled the maps, even before publishGatt has
    // announced them with InterfacesAdded.
    paths << m_servicePaths << m_chars.keys() << m_charOfCccd.keys();
    for (const QString& p : std::as_const(paths))
        objects.insert(QDBusObjectPath(p), interfacesOf(p));
    return objects;
}

// Only exported devices can be reached by path. Calls to a device that has not been advertised, or
// was removed, therefore fall through to UnknownMethod.
BluezSim::Device* BluezSim::deviceAt(const QString& path)
{
    for (Device& d : m_devices)
        if (d.path == path && d.exported)
            return &d;
    return nullptr;
}

BluezSim::Device* BluezSim::deviceOf(const QString& address12)
{
    // The simulator's 12-character address is converted to colon form first. The match ignores
    // export state, so an advertisement can find a device that has not been exported yet.
    const QString a = ColonAddress(address12);
    for (Device& d : m_devices)
        if (d.address.compare(a, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// Returns a device that is still connecting as well as one already connected; callers test
// Device::connected where the difference matters.
BluezSim::Device* BluezSim::connectedDevice()
{
    if (m_connectedPath.isEmpty())
        return nullptr;
    return deviceAt(m_connectedPath);
}

void BluezSim::exportDevice(Device& d)
{
    d.exported = true;
    interfacesAdded(d.path, {{kDevice, deviceProperties(d)}});
}

void BluezSim::publishGatt(Device& d)
{
    // Publishes at most once per connection: nothing before the link is up, and nothing again once
    // resolved, so extra timer firings do no harm. Each service goes out before the
    // characteristics, each descriptor right after its characteristic, and ServicesResolved comes
    // last.
    if (!d.connected || d.resolved)
        return;
    for (const QString& s : std::as_const(m_servicePaths))
        interfacesAdded(s, {{kService, serviceProperties(s)}});
    for (const Characteristic& c : std::as_const(m_chars)) {
        interfacesAdded(c.path, {{kCharacteristic, characteristicProperties(c)}});
        if (!c.cccdPath.isEmpty())
            interfacesAdded(c.cccdPath, {{kDescriptor, descriptorProperties(c.cccdPath)}});
    }
    d.resolved = true;
    propertiesChanged(d.path, kDevice, {{QStringLiteral("ServicesResolved"), true}});
}

void BluezSim::dropGatt(Device& d)
{
    // Cancels a publish still due for this discovery, because the maps it would read are cleared
    // below.
    m_publish.stop();
    // Removal is signalled only for objects that were announced, children first: descriptors, then
    // characteristics, then services.
    if (d.resolved) {
        for (const QString& p : m_charOfCccd.keys())
            interfacesRemoved(p, {kDescriptor});
        for (const QString& p : m_chars.keys())
            interfacesRemoved(p, {kCharacteristic});
        for (const QString& p : std::as_const(m_servicePaths))
            interfacesRemoved(p, {kService});
    }
    // The maps are cleared even when nothing was announced, so the next connection's discovery
    // starts from empty.
    m_servicePaths.clear();
    m_serviceUuid.clear();
    m_serviceBySid.clear();
    m_chars.clear();
    m_charByCid.clear();
    m_charOfCccd.clear();
}

void BluezSim::failPending(const QString& text)
{
    // The queue is swapped out first, so m_pending is already empty while the error replies are
    // sent.
    std::deque<PendingCall> calls;
    calls.swap(m_pending);
    for (const PendingCall& p : calls)
        fail(p.message, kFailed, text);
}

void BluezSim::removeDevice(Device& d)
{
    // A connecting or connected device is torn down in the same order as in onDisconnected.
    // m_connectedPath is cleared before the simulator is asked to disconnect, so the simulator's
    // later disconnected event finds no device and returns early.
    if (m_connectedPath == d.path) {
        if (d.pendingConnect.type() == QDBusMessage::MethodCallMessage)
            fail(d.pendingConnect, kFailed, QStringLiteral("Device removed"));
        d.pendingConnect = QDBusMessage();
        failPending(QStringLiteral("Not connected"));
        dropGatt(d);
        m_connectedPath.clear();  // the simulator's disconnect event is not ours to report
        m_sim.disconnectFromDevice();
    }
    // The device object disappears last; it returns on its next advertisement through
    // exportDevice.
    d.connected = false;
    d.resolved = false;
    if (d.exported) {
        d.exported = false;
        interfacesRemoved(d.path, {kDevice});
    }
}

QString BluezSim::introspect(const QString& path) const
{
    QString xml;
    // Only interface names are listed, with no methods or properties.
    for (const QString& iface : interfacesOf(path).keys())
        xml += QStringLiteral("<interface name=\"%1\"/>\n").arg(iface);
    return xml;
}

// ---------------------------------------------------------------- method calls

bool BluezSim::handleMessage(const QDBusMessage& m, const QDBusConnection&)
{
    // Signals and replies are left to Qt. Every method call is answered here, unknown ones with
    // UnknownMethod, so every method call returns true.
    if (m.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString path = m.path();
    const QString iface = m.interface();
    // GetManagedObjects is answered only at the root path; elsewhere it ends as UnknownMethod.
    if (iface == kObjectManager && m.member() == QLatin1String("GetManagedObjects") && path == QLatin1String("/")) {
        reply(m, {QVariant::fromValue(managedObjects())});
        return true;
    }
    // Properties calls are routed before any path check, so they work on every path, including the
    // control path.
    if (iface == kProperties)
        return handleProperties(m);
    if (path == kControlPath)
        return handleControl(m);
    // An empty interface is accepted, because D-Bus allows a method call without one.
    if (path == kAdapterPath && m_o.adapter && (iface.isEmpty() || iface == kAdapter))
        return handleAdapter(m);
    if (Device* d = deviceAt(path); d && (iface.isEmpty() || iface == kDevice))
        return handleDevice(m, *d);
    // m_chars[path] gives the handler a reference into the map, so changes it makes, such as to
    // notifying, stay in place.
    if (m_chars.contains(path) && (iface.isEmpty() || iface == kCharacteristic))
        return handleCharacteristic(m, m_chars[path]);
    if (m_charOfCccd.contains(path) && (iface.isEmpty() || iface == kDescriptor))
        return handleDescriptor(m);
    fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
         QStringLiteral("No %1.%2 at %3").arg(iface, m.member(), path));
    return true;
}

bool BluezSim::handleProperties(const QDBusMessage& m)
{
    const InterfaceMap all = interfacesOf(m.path());
    const QVariantList a = m.arguments();
    // The first argument names the interface. An interface the path does not carry gives an empty
    // GetAll result rather than an error.
    const QString iface = a.value(0).toString();
    if (m.member() == QLatin1String("GetAll")) {
        reply(m, {all.value(iface)});
        return true;
    }
    if (m.member() == QLatin1String("Get")) {
        const QVariant v = all.value(iface).value(a.value(1).toString());
        if (!v.isValid())
            fail(m, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), QStringLiteral("No such property"));
        else
            reply(m, {QVariant::fromValue(QDBusVariant(v))});
        return true;
    }
    // Powered on the adapter is the only writable property. Every other Set, including one on an
    // unknown path, fails as read-only.
    if (m.member() == QLatin1String("Set") && m.path() == kAdapterPath && iface == kAdapter &&
        a.value(1).toString() == QLatin1String("Powered")) {
        // The new value arrives wrapped in a D-Bus variant. The reply goes out before the
        // PropertiesChanged signal, and the signal is sent even when the value did not change.
        m_powered = qvariant_cast<QDBusVariant>(a.value(2)).variant().toBool();
        reply(m);
        propertiesChanged(kAdapterPath, kAdapter, {{QStringLiteral("Powered"), m_powered}});
        return true;
    }
    fail(m, QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), QStringLiteral("Read only"));
    return true;
}

bool BluezSim::handleAdapter(const QDBusMessage& m)
{
    const QString member = m.member();
    // Discovery filters are accepted and ignored.
    if (member == QLatin1String("SetDiscoveryFilter")) {
        reply(m);
    } else if (member == QLatin1String("StartDiscovery")) {
        if (!m_powered) {
            fail(m, QStringLiteral("org.bluez.Error.NotReady"), QStringLiteral("Resource Not Ready"));
            return true;
        }
        // Every accepted StartDiscovery is counted and restarts the simulator's scan, even while
        // already discovering. Discovering is signalled only when it actually changes.
        ++m_startDiscovery;
        reply(m);
        if (!m_discovering) {
            m_discovering = true;
            propertiesChanged(kAdapterPath, kAdapter, {{QStringLiteral("Discovering"), true}});
        }
        m_sim.startScan(QString());
    } else if (member == QLatin1String("StopDiscovery")) {
        reply(m);
        if (m_discovering) {
            m_discovering = false;
            propertiesChanged(kAdapterPath, kAdapter, {{QStringLiteral("Discovering"), false}});
        }
        m_sim.stopScan();
    } else if (member == QLatin1String("RemoveDevice")) {
        // The argument is an object path. Removing the current device also works, because
        // removeDevice disconnects it first.
        const QString p = qvariant_cast<QDBusObjectPath>(m.arguments().value(0)).path();
        if (Device* d = deviceAt(p)) {
            removeDevice(*d);
            reply(m);
        } else {
            fail(m, QStringLiteral("org.bluez.Error.DoesNotExist"), QStringLiteral("Does Not Exist"));
        }
    } else {
        fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }
    return true;
}

bool BluezSim::handleDevice(const QDBusMessage& m, Device& d)
{
    if (m.member() == QLatin1String("Connect")) {
        // Checks run in this order: power, a configured connect error, already connected
        // (success), another connection in progress, then a real connect. E.g. connectError
        // "Failed" replies org.bluez.Error.Failed with the text le-connection-abort-by-local,
        // while any other value X replies org.bluez.Error.X with X as the text.
        if (!m_powered) {
            fail(m, QStringLiteral("org.bluez.Error.NotReady"), QStringLiteral("Resource Not Ready"));
        } else if (!m_o.connectError.isEmpty()) {
            fail(m, QStringLiteral("org.bluez.Error.") + m_o.connectError,
                 m_o.connectError == QLatin1String("Failed") ? QStringLiteral("le-connection-abort-by-local")
                                                             : m_o.connectError);
        } else if (d.connected) {
            reply(m);
        } else if (!m_connectedPath.isEmpty()) {
            fail(m, QStringLiteral("org.bluez.Error.InProgress"), QStringLiteral("In Progress"));
        } else {
            // m_connectedPath is taken now, before the simulator answers, so a second Connect gets
            // InProgress. onConnected answers this call later.
            ++m_connects;
            m_connectedPath = d.path;
            d.pendingConnect = m;
            m_sim.connectTo(d.instrument->address());
        }
        return true;
    }
    if (m.member() == QLatin1String("Disconnect")) {
        // Disconnect always succeeds at once. onDisconnected reports the state change later, and a
        // device that is not the current one is left untouched.
        reply(m);
        if (m_connectedPath == d.path)
            m_sim.disconnectFromDevice();
        return true;
    }
    fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), m.member());
    return true;
}

bool BluezSim::stackFault(bool write, sim::Role role, const QDBusMessage& m)
{
    // Scans the configured faults in order and fires the first one whose direction and role match
    // and whose counter reaches nth. E.g. nth 3 fires on the third matching call only; seen keeps
    // counting afterwards, so the fault does not fire again. Only Remove faults with onWrite apply
    // to writes, and those never apply to reads.
    for (StackFault& f : m_o.stackFaults) {
        const bool faultOnWrite = f.kind == StackFault::Kind::Remove && f.onWrite;
        if (faultOnWrite != write || (f.role != sim::Role::Any && f.role != role))
            continue;
        if (++f.seen != f.nth)
            continue;
        // Every kind fails the call as Not connected; the kinds differ only in what then happens
        // to the link or device.
        switch (f.kind) {
        case StackFault::Kind::ReadError:
            fail(m, kFailed, QStringLiteral("Not connected"));
            break;
        case StackFault::Kind::ReadErrorDrop:
            fail(m, kFailed, QStringLiteral("Not connected"));
            m_sim.dropLink();
            break;
        case StackFault::Kind::Remove:
            fail(m, kFailed, QStringLiteral("Not connected"));
            if (Device* d = connectedDevice())
                removeDevice(*d);
            break;
        }
        return true;
    }
    return false;
}

bool BluezSim::handleCharacteristic(const QDBusMessage& m, Characteristic& c)
{
    const QString member = m.member();
    Device* d = connectedDevice();
    // GATT calls need a link that is up, not one still connecting.
    if (!d || !d->connected) {
        fail(m, kFailed, QStringLiteral("Not connected"));
        return true;
    }
    if (member == QLatin1String("ReadValue")) {
        // m_inBlock comes from the last write. Reads of the command characteristic after a "$rd?"
        // write count as block operations until another write clears the flag.
        ++m_reads;
        if (m_inBlock && c.role == sim::Role::Command)
            ++m_blockOps;
        // The counters above are updated even when a fault then fails the call.
        if (stackFault(false, c.role, m))
            return true;
        // The read is queued before the simulator is asked, so a value or error the simulator
        // emits during the call can find it.
        m_pending.push_back({m, c.cid, c.path, PendingCall::Kind::Read});
        m_sim.read(c.sid, c.cid);
    } else if (member == QLatin1String("WriteValue")) {
        ++m_writes;
        if (stackFault(true, c.role, m))
            return true;
        const QByteArray value = m.arguments().value(0).toByteArray();
        // A block of a file readout: "$rd?" and the reads of its answer.
        m_inBlock = value.trimmed().startsWith("$rd?");
        if (m_inBlock)
            ++m_blockOps;
        // The options dictionary decides: type "command" is acknowledged at once and posted, and
        // any other write waits for the simulator's write response.
        const QVariantMap opts = qdbus_cast<QVariantMap>(m.arguments().value(1));
        if (opts.value(QStringLiteral("type")).toString() == QLatin1String("command")) {
            reply(m);
            m_sim.post(c.sid, c.cid, value);
        } else {
            m_pending.push_back({m, c.cid, c.path, PendingCall::Kind::Write});
            m_sim.write(c.sid, c.cid, value);
        }
    } else if (member == QLatin1String("StartNotify") || member == QLatin1String("StopNotify")) {
        const bool on = member == QLatin1String("StartNotify");
        ++m_notifies;
        // Without a descriptor, notify is unsupported. Measure and Trace subscriptions go to the
        // simulator. The only other characteristic with a descriptor is Command when
        // commandNotifies is set, and it just toggles Notifying locally.
        if (c.cccdPath.isEmpty()) {
            fail(m, QStringLiteral("org.bluez.Error.NotSupported"), QStringLiteral("Operation is not supported"));
        } else if (c.role == sim::Role::Measure || c.role == sim::Role::Trace) {
            m_pending.push_back({m, c.cid, c.path, on ? PendingCall::Kind::Subscribe : PendingCall::Kind::Unsubscribe});
            if (on)
                m_sim.subscribe(c.sid, c.cid);
            else
                m_sim.unsubscribe(c.sid, c.cid);
        } else {
            // Notifications of a characteristic the instrument never notifies on.
            c.notifying = on;
            reply(m);
            propertiesChanged(c.path, kCharacteristic, {{QStringLiteral("Notifying"), on}});
        }
    } else {
        fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }
    return true;
}

bool BluezSim::handleDescriptor(const QDBusMessage& m)
{
    if (m.member() == QLatin1String("ReadValue")) {
        // Reflects the notifying state of the characteristic that owns this descriptor as two
        // bytes, the first being 1 when notifying and 0 otherwise.
        const Characteristic c = m_chars.value(m_charOfCccd.value(m.path()));
        reply(m, {c.notifying ? QByteArray("\x01\x00", 2) : QByteArray("\x00\x00", 2)});
    } else if (m.member() == QLatin1String("WriteValue")) {
        // BlueZ owns the CCCD: clients subscribe with StartNotify.
        fail(m, QStringLiteral("org.bluez.Error.NotPermitted"), QStringLiteral("Write not permitted"));
    } else {
        fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), m.member());
    }
    return true;
}

bool BluezSim::handleControl(const QDBusMessage& m)
{
    const QString member = m.member();
    // Counters are a snapshot; connected is true only once the link is up, not while connecting.
    if (member == QLatin1String("Counters")) {
        const Device* d = connectedDevice();
        reply(m, {QVariantMap{{QStringLiteral("reads"), m_reads},
                              {QStringLiteral("writes"), m_writes},
                              {QStringLiteral("notifies"), m_notifies},
                              {QStringLiteral("blockOps"), m_blockOps},
                              {QStringLiteral("connects"), m_connects},
                              {QStringLiteral("startDiscovery"), m_startDiscovery},
                              {QStringLiteral("discovering"), m_discovering},
                              {QStringLiteral("connected"), d && d->connected}}});
    } else if (member == QLatin1String("ResetCounters")) {
        m_reads = m_writes = m_connects = m_startDiscovery = m_notifies = m_blockOps = 0;
        reply(m);
    } else if (member == QLatin1String("DropLink")) {
        // Only the simulator is told here. Any D-Bus teardown comes through onDisconnected.
        m_sim.dropLink();
        reply(m);
    } else if (member == QLatin1String("TakeReading")) {
        reply(m, {m_sim.takeNextReading()});
    } else if (member == QLatin1String("RemoveDevice")) {
        // Unlike the adapter's RemoveDevice, this takes the current device, and it succeeds even
        // when there is none.
        if (Device* d = connectedDevice())
            removeDevice(*d);
        reply(m);
    } else {
        fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }
    return true;
}

// ---------------------------------------------------------------- simulator events

void BluezSim::onAdvertisement(const QString& address, const QString&, int rssi)
{
    // Advertisements from unknown addresses, and every advertisement when there is no adapter, are
    // ignored. The first advertisement from a known device exports it; later ones only announce
    // the RSSI.
    Device* d = deviceOf(address);
    if (!d || !m_o.adapter)
        return;
    if (!d->exported)
        exportDevice(*d);
    else
        propertiesChanged(d->path, kDevice, {{QStringLiteral("RSSI"), QVariant::fromValue(qint16(rssi))}});
}

void BluezSim::onConnected(int status, const QString& text)
{
    // The result belongs to the device in m_connectedPath. With none, as after removeDevice, the
    // event is dropped.
    Device* d = connectedDevice();
    if (!d)
        return;
    const QDBusMessage call = d->pendingConnect;
    d->pendingConnect = QDBusMessage();
    // On failure the path is released, so a new Connect can start, and the waiting call fails with
    // the simulator's text.
    if (status != 0) {
        m_connectedPath.clear();
        if (call.type() == QDBusMessage::MethodCallMessage)
            fail(call, kFailed, text);
        return;
    }
    // Connected is signalled before the Connect reply. Discovery then restarts handle numbering at
    // 0x000a, so the first service of each connection is named service000a.
    d->connected = true;
    propertiesChanged(d->path, kDevice, {{QStringLiteral("Connected"), true}});
    if (call.type() == QDBusMessage::MethodCallMessage)
        reply(call);
    m_nextHandle = 0x000a;
    m_sim.discover(QString());
}

void BluezSim::onDisconnected(int, const QString&)
{
    Device* d = connectedDevice();
    if (!d)
        return;
    // As BlueZ does: outstanding requests fail first, then the link is reported down.
    if (d->pendingConnect.type() == QDBusMessage::MethodCallMessage)
        fail(d->pendingConnect, kFailed, QStringLiteral("Page Timeout"));
    d->pendingConnect = QDBusMessage();
    failPending(QStringLiteral("Not connected"));
    dropGatt(*d);
    m_connectedPath.clear();
    // Connected and ServicesResolved are signalled false only if the link had come up. A connect
    // that never completed gets only the Page Timeout failure.
    const bool was = d->connected;
    d->connected = false;
    d->resolved = false;
    if (was)
        propertiesChanged(d->path, kDevice,
                          {{QStringLiteral("ServicesResolved"), false}, {QStringLiteral("Connected"), false}});
}

void BluezSim::onDiscovered(int kind, const QString& sid, const QString& cid, const QString& uuid)
{
    Device* d = connectedDevice();
    if (!d)
        return;
    // Kind 0 is a service; any other kind is a characteristic of the service that sid names. Each
    // object takes the next handle, so a service, a notify characteristic and a read
    // characteristic give service000a, service000a/char000b, service000a/char000b/desc000c and
    // service000a/char000d.
    if (kind == 0) {
        const QString path = d->path + QStringLiteral("/service%1").arg(m_nextHandle++, 4, 16, QLatin1Char('0'));
        m_servicePaths << path;
        m_serviceUuid.insert(path, uuid);
        m_serviceBySid.insert(sid, path);
    } else {
        Characteristic c;
        c.servicePath = m_serviceBySid.value(sid);
        c.path = c.servicePath + QStringLiteral("/char%1").arg(m_nextHandle++, 4, 16, QLatin1Char('0'));
        c.sid = sid;
        c.cid = cid;
        c.uuid = uuid;
        c.role = RoleOf(uuid);
        // Flags follow the role, and the notify flag is what gives a characteristic its descriptor
        // below.
        switch (c.role) {
        case sim::Role::Command:
            c.flags = QStringList{"read", "write", "write-without-response"};
            if (m_o.commandNotifies)
                c.flags << QStringLiteral("notify");
            break;
        case sim::Role::Trace:
        case sim::Role::Measure:
            c.flags = QStringList{"notify"};
            break;
        case sim::Role::StorageInfo:
            c.flags = QStringList{"read", "write"};
            break;
        case sim::Role::StorageData:
            c.flags = QStringList{"read"};
            break;
        case sim::Role::Any:
            c.flags = QStringList{"read"};
            break;
        }
        if (c.flags.contains(QLatin1String("notify")))
            c.cccdPath = c.path + QStringLiteral("/desc%1").arg(m_nextHandle++, 4, 16, QLatin1Char('0'));
        m_chars.insert(c.path, c);
        m_charByCid.insert(cid, c.path);
        if (!c.cccdPath.isEmpty())
            m_charOfCccd.insert(c.cccdPath, c.path);
    }
    // The simulator delivers one discovery as one batch of events.
    m_publish.start(0);
}

void BluezSim::onValue(const QString&, const QString& cid, const QByteArray& value)
{
    // The oldest pending Read for this characteristic id takes the value, skipping writes and
    // subscriptions in the queue. With no Read pending, the value is treated as a notification.
    const QString path = m_charByCid.value(cid);
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->kind == PendingCall::Kind::Read && it->cid == cid) {
            const QDBusMessage call = it->message;
            m_pending.erase(it);
            reply(call, {value});
            // With valueOnRead, the value read is also announced as a property change, after the
            // reply.
            if (m_o.valueOnRead && !path.isEmpty())
                propertiesChanged(path, kCharacteristic, {{QStringLiteral("Value"), value}});
            return;
        }
    }
    if (!path.isEmpty())  // a notification
        propertiesChanged(path, kCharacteristic, {{QStringLiteral("Value"), value}});
}

void BluezSim::onWriteResponse(const QString& cid)
{
    // Answers the oldest pending acknowledged write to this characteristic; a response with
    // nothing pending is ignored.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->kind == PendingCall::Kind::Write && it->cid == cid) {
            const QDBusMessage call = it->message;
            m_pending.erase(it);
            reply(call);
            return;
        }
    }
}

void BluezSim::onSubscription(const QString& cid, bool on)
{
    const auto kind = on ? PendingCall::Kind::Subscribe : PendingCall::Kind::Unsubscribe;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->kind == kind && it->cid == cid) {
            const QDBusMessage call = it->message;
            const QString path = it->path;
            m_pending.erase(it);
            // The characteristic is found by the path stored with the call. Its reply goes out
            // before the Notifying signal, as in the local branch of handleCharacteristic.
            if (m_chars.contains(path))
                m_chars[path].notifying = on;
            // The simulator ends its playback with every connection.
            if (on && m_o.liveIntervalMs > 0 && m_chars.value(path).role == sim::Role::Measure)
                m_sim.startLivePlayback(m_o.liveIntervalMs);
            reply(call);
            propertiesChanged(path, kCharacteristic, {{QStringLiteral("Notifying"), on}});
            return;
        }
    }
}

void BluezSim::onError(int, const QString& text)
{
    // Errors carry no id, so the oldest pending call of any kind is failed. With nothing pending,
    // the error is dropped.
    if (m_pending.empty())
        return;
    const QDBusMessage call = m_pending.front().message;
    m_pending.pop_front();
    fail(call, kFailed, text);
}

} // namespace oxel::bluezsim
