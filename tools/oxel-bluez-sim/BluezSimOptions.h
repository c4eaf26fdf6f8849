#pragma once
// Command line of oxel-bluez-sim: which instruments it serves, how fast, and
// which faults it injects (those of the simulator plus those only a real
// Bluetooth stack has).
#include "sim/Faults.h"
#include "sim/InstrumentDefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace oxel::bluezsim {

// A fault of the real stack at the nth matching GATT call (counted per fault).
struct StackFault {
    enum class Kind {
        ReadError,      // ReadValue answered with org.bluez.Error.Failed "Not connected"
        ReadErrorDrop,  // the same, then the link drops (Connected false)
        Remove,         // the device object disappears (InterfacesRemoved) instead of the answer
    };
    Kind kind = Kind::ReadError;
    bool onWrite = false;           // WriteValue instead of ReadValue
    sim::Role role = sim::Role::Any;
    int nth = 1;
    int seen = 0;
};

struct BluezSimOptions {
    QList<sim::InstrumentDefinition> instruments;   // empty: every built-in model
    QString busAddress;             // empty: the system bus (DBUS_SYSTEM_BUS_ADDRESS)
    int latencyMs = 0;              // every simulated radio operation
    int liveIntervalMs = 0;         // > 0: live readings at this interval while subscribed
    bool adapter = true;            // false: no Adapter1 at all
    bool powered = true;            // false: the adapter is switched off
    bool known = false;             // devices known before discovery (as after an earlier run)
    bool valueOnRead = true;        // a ReadValue also emits a Value change, as BlueZ does
    bool commandNotifies = false;   // the command characteristic also notifies (has a CCCD)
    QString connectError;           // "NotPermitted", "NotAuthorized", "Failed": Connect refused
    sim::Faults faults;             // the simulator's own faults
    QList<StackFault> stackFaults;
};

// Parses argv without the program name. Returns false with a message.
bool ParseBluezSimArguments(const QStringList& args, BluezSimOptions* out, QString* error);
QString BluezSimUsage();

} // namespace oxel::bluezsim
