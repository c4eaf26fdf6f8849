#pragma once
// Unit spellings and conversion from a family's base unit.
#include "model/DeviceIdentity.h"
#include <QString>

namespace oxel {

class EventLog;

// Canonical unit text for any spelling an instrument sends.
QString NormaliseUnit(const QString& unit, const DeviceIdentity& id);

// Source unit of UnitConvert for the identified family. FieldmeterC depends on
// whether the Online table is in use.
QString BaseUnit(const DeviceIdentity& id, bool onlineTableInUse);

// Converts a value from the base unit to `target`. Writes "Umrechnen Wert" to
// the log when one is given. Clears id.fluxUnit when a conversion was made.
// Always returns a finite number (see the ferrite formula note in Units.cpp).
double UnitConvert(double value, const QString& target, DeviceIdentity& id, bool onlineTableInUse,
                   const EventLog* log = nullptr);

} // namespace oxel
