#pragma once
// Why Bluetooth cannot be used, and what message 75 tells the user about it.
// On Linux the message names the problem and the way out (switch Bluetooth
// on, connect an adapter, start the Bluetooth service, get the permission);
// elsewhere it is the table's text. The cause the Bluetooth stack reported
// follows in either case.
#include <QString>

namespace oxel {

class Texts;

enum class BluetoothProblem { None, PoweredOff, NoAdapter, NoService, NoPermission, Unknown };

// Error numbers a BLE client raises for these problems (QtBleClient).
namespace BleProblemError {
constexpr int NoAdapter = 1001;
constexpr int NoService = 1005;
constexpr int PoweredOff = 1006;
constexpr int NoPermission = 1007;
} // namespace BleProblemError

BluetoothProblem BluetoothProblemOf(int errorNumber);
int ErrorNumberOf(BluetoothProblem problem);

// Message 75 for the problem; `cause` (the stack's own words) follows on a
// line of its own when given.
QString BluetoothProblemText(const Texts& texts, BluetoothProblem problem, const QString& cause);

} // namespace oxel
