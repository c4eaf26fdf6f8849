// Message 75: on Linux it names the problem and the way out, in the language
// chosen, and keeps the stack's own words.
#include "app/Texts.h"
#include "link/BluetoothProblem.h"

#include <gtest/gtest.h>

using namespace oxel;

TEST(BluetoothProblem, Message75NamesTheProblemAndTheWayOut)
{
    // Each case names a problem, a language and a piece of text the message must contain. As the
    // expected pieces show, language 1 gives English and language 0 gives German.
    struct Case {
        BluetoothProblem problem;
        int language;
        const char* part;
    };
    const Case cases[] = {
        {BluetoothProblem::PoweredOff, 1, "bluetoothctl power on"},
        {BluetoothProblem::PoweredOff, 0, "Bluetooth-Schalter des Desktops"},
        {BluetoothProblem::NoAdapter, 1, "No Bluetooth adapter found"},
        {BluetoothProblem::NoAdapter, 0, "Kein Bluetooth-Adapter gefunden"},
        {BluetoothProblem::NoService, 1, "systemctl start bluetooth"},
        {BluetoothProblem::NoService, 0, "Der Bluetooth-Dienst läuft nicht"},
        {BluetoothProblem::NoPermission, 1, "No permission"},
        {BluetoothProblem::NoPermission, 0, "Keine Berechtigung"},
        {BluetoothProblem::Unknown, 1, "Please check: adapter connected"},
    };
    Texts texts;
    for (const Case& c : cases) {
        texts.setLanguage(c.language);
        // The stack's own error name is passed in and must end the message in brackets after CR LF
        // on every system. The checks on the wording itself run only on Linux.
        const QString text = BluetoothProblemText(texts, c.problem, QStringLiteral("org.bluez.Error.NotReady"));
#if defined(Q_OS_LINUX)
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.part))) << qPrintable(text);
        EXPECT_FALSE(text.contains(QLatin1String("indows"))) << qPrintable(text);
#endif
        EXPECT_TRUE(text.endsWith(QLatin1String("\r\n(org.bluez.Error.NotReady)"))) << qPrintable(text);
    }
    // Each problem travels as its own error number.
    for (BluetoothProblem p : {BluetoothProblem::PoweredOff, BluetoothProblem::NoAdapter, BluetoothProblem::NoService,
                               BluetoothProblem::NoPermission})
        EXPECT_EQ(BluetoothProblemOf(ErrorNumberOf(p)), p);
    // The four named problems must each survive the round trip through ErrorNumberOf and
    // BluetoothProblemOf, while 2003 maps to Unknown.
    EXPECT_EQ(BluetoothProblemOf(2003), BluetoothProblem::Unknown);
}
