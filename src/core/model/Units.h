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
// the log when one is given. Clears id.fluxUnit when a conversion was made
// (source not empty and not equal to the target).
// A finite value always gives a finite result (see the ferrite formula note in
// Units.cpp).
double UnitConvert(double value, const QString& target, DeviceIdentity& id, bool onlineTableInUse,
                   const EventLog* log = nullptr);

// The conversion itself, for a known source unit: the value unchanged when the
// source is empty or equals the target (blanks trimmed); the ferrite formulas
// for "FN" <-> "Fe%"; otherwise the factor of the pair (1 for an unknown pair).
double ConvertBetween(double value, const QString& source, const QString& target);
// True when ConvertBetween would change anything (source empty or equal to the
// target gives false). UnitConvert clears id.fluxUnit exactly then.
bool ConversionApplies(const QString& source, const QString& target);
// Factor for a (source, target) pair from the table; 1 for an unknown pair.
double UnitFactor(const QString& source, const QString& target);

} // namespace oxel
