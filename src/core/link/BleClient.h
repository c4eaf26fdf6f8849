#pragma once
// The BLE client as the link sees it: operations and events. Identifiers of
// services and characteristics are opaque texts that an implementation reports
// in `discovered` and takes back unchanged in later calls. Values are raw bytes;
// the link decodes them as Windows-1252.
//
// Implementations: QtBleClient (Qt Bluetooth, BlueZ on Linux) and
// sim::SimBleClient (simulated instruments). All events are delivered on the
// thread of the client object, from its event loop.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace oxel {

class BleClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BleClient() override = default;

    virtual void configure(const QString& option) = 0;
    virtual void setActiveScan(bool active) = 0;
    virtual void startScan(const QString& filter) = 0;
    virtual void stopScan() = 0;
    // Address as the scan reported it.
    virtual void connectTo(const QString& address) = 0;
    virtual void disconnectFromDevice() = 0;
    // serviceFilter: empty, or service UUIDs joined by ",".
    virtual void discover(const QString& serviceFilter) = 0;
    virtual void read(const QString& serviceId, const QString& characteristicId) = 0;
    // Write with response: `writeResponse` follows when acknowledged.
    virtual void write(const QString& serviceId, const QString& characteristicId, const QByteArray& value) = 0;
    // Write without response.
    virtual void post(const QString& serviceId, const QString& characteristicId, const QByteArray& value) = 0;
    virtual void subscribe(const QString& serviceId, const QString& characteristicId) = 0;
    virtual void unsubscribe(const QString& serviceId, const QString& characteristicId) = 0;

Q_SIGNALS:
    void advertisement(const QString& address, const QString& name, int rssi);
    void scanStarted();
    void scanStopped();
    // Success: status 0, text "OK".
    void connected(int status, const QString& statusText);
    // Out of range or switched off: reason 0, text "Offline".
    void disconnected(int reason, const QString& reasonText);
    // kind 0 service, 1 characteristic; uuid upper-case with hyphens.
    void discovered(int kind, const QString& serviceId, const QString& characteristicId, const QString& uuid);
    // A read result or a notification.
    void value(const QString& serviceId, const QString& characteristicId, const QByteArray& value);
    void writeResponse(const QString& characteristicId);
    void subscribed(const QString& serviceId, const QString& characteristicId);
    void unsubscribed(const QString& serviceId, const QString& characteristicId);
    void error(int number, const QString& text);
};

} // namespace oxel
