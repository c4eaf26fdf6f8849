/*
 * Translates a BLE client's error numbers into BluetoothProblem values and back, and builds the
 * text shown for a problem. On Linux the text comes from a built-in German/English hint table
 * chosen by the language of Texts. Elsewhere it is message 75. In both cases the trimmed cause
 * follows in parentheses.
 */
#include "link/BluetoothProblem.h"

#include "app/Texts.h"

namespace oxel {

namespace {

struct Hint {
    BluetoothProblem problem;
    const char16_t* german;
    const char16_t* english;
};

// None has no row of its own; BluetoothProblemText uses the Unknown row for it.
constexpr Hint kHints[] = {
    {BluetoothProblem::PoweredOff,
     u"Bluetooth ist ausgeschaltet. Bitte mit \"bluetoothctl power on\" oder dem Bluetooth-Schalter des Desktops einschalten",
     u"Bluetooth is switched off. Please switch it on with \"bluetoothctl power on\" or the desktop's Bluetooth switch"},
    {BluetoothProblem::NoAdapter,
     u"Kein Bluetooth-Adapter gefunden. Bitte Adapter verbinden und mit \"bluetoothctl list\" prüfen",
     u"No Bluetooth adapter found. Please connect an adapter and check with \"bluetoothctl list\""},
    {BluetoothProblem::NoService,
     u"Der Bluetooth-Dienst läuft nicht. Bitte mit \"sudo systemctl start bluetooth\" starten",
     u"The Bluetooth service is not running. Please start it with \"sudo systemctl start bluetooth\""},
    {BluetoothProblem::NoPermission,
     u"Keine Berechtigung für Bluetooth. Bitte den Administrator fragen (Gruppe \"bluetooth\")",
     u"No permission to use Bluetooth. Please ask the administrator (group \"bluetooth\")"},
    {BluetoothProblem::Unknown,
     u"Bluetooth nicht bereit. Bitte prüfen: Adapter verbunden, Bluetooth eingeschaltet (\"bluetoothctl power on\"), Bluetooth-Dienst läuft (\"systemctl status bluetooth\")",
     u"Bluetooth is not ready. Please check: adapter connected, Bluetooth switched on (\"bluetoothctl power on\"), Bluetooth service running (\"systemctl status bluetooth\")"},
};

} // namespace

// Any number outside BleProblemError gives Unknown, never None.
BluetoothProblem BluetoothProblemOf(int errorNumber)
{
    switch (errorNumber) {
    case BleProblemError::NoAdapter: return BluetoothProblem::NoAdapter;
    case BleProblemError::NoService: return BluetoothProblem::NoService;
    case BleProblemError::PoweredOff: return BluetoothProblem::PoweredOff;
    case BleProblemError::NoPermission: return BluetoothProblem::NoPermission;
    default: return BluetoothProblem::Unknown;
    }
}

// Both None and Unknown give 0, so 0 maps to Unknown and back to 0.
int ErrorNumberOf(BluetoothProblem problem)
{
    switch (problem) {
    case BluetoothProblem::NoAdapter: return BleProblemError::NoAdapter;
    case BluetoothProblem::NoService: return BleProblemError::NoService;
    case BluetoothProblem::PoweredOff: return BleProblemError::PoweredOff;
    case BluetoothProblem::NoPermission: return BleProblemError::NoPermission;
    default: return 0;
    }
}

QString BluetoothProblemText(const Texts& texts, BluetoothProblem problem, const QString& cause)
{
    QString text;
#if defined(Q_OS_LINUX)
    // Language 0 selects the German text and any other language the English one. If no row
    // matches, the text stays empty before the cause is added.
    for (const Hint& h : kHints)
        if (h.problem == problem || (problem == BluetoothProblem::None && h.problem == BluetoothProblem::Unknown))
            text = QString::fromUtf16(texts.language() == 0 ? h.german : h.english);
#else
    Q_UNUSED(kHints);
    // Off Linux every problem gets the same message 75.
    text = texts.message(75);
#endif
    // For example, the cause " timeout " appends "\r\n(timeout)". A blank cause adds nothing.
    if (!cause.trimmed().isEmpty())
        text += QStringLiteral("\r\n(") + cause.trimmed() + QLatin1Char(')');
    return text;
}

} // namespace oxel
