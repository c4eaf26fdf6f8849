// Device information window for an instrument with a probe and one without.
#include "TempEnv.h"

#include "frmInfo.h"

#include "AppContext.h"
#include "app/AppInfo.h"

#include <QtTest>
#include <memory>

using namespace oxel;

class tst_frmInfo : public QObject {
    Q_OBJECT

    std::unique_ptr<TempEnv> env;
    // Each test gets a fresh context over a fresh temporary environment; cleanup resets the
    // context first.
    std::unique_ptr<AppContext> ctx;

private slots:
    void init()
    {
        env = std::make_unique<TempEnv>();
        ctx = std::make_unique<AppContext>();
    }
    void cleanup()
    {
        ctx.reset();
        env.reset();
    }

    void probeInstrument()
    {
        // Language 1 gives the English captions expected below.
        ctx->texts.setLanguage(1);
        DeviceIdentity& id = ctx->identity;
        id.profile = QStringLiteral("5LE2+-2");
        id.deviceName = QStringLiteral("Oxcoat.7");
        id.deviceSerialNumber = QStringLiteral("123456");
        id.deviceFirmwareVersion = QStringLiteral("832");
        id.deviceMacText = QStringLiteral("C4:7F:51:00:11:22");
        id.probeTypeCode = QStringLiteral("FN2");
        id.probeSerialNumber = QStringLiteral("778899");
        id.probeVersion = QStringLiteral("12");
        frmInfo w(*ctx);
        // The window title is the shared application title.
        QCOMPARE(w.windowTitle(), WindowTitle());
        QCOMPARE(w.lblGeraet->text(), QStringLiteral("Device/SNR"));
        // Device name and serial number are joined by " / ".
        QCOMPARE(w.txtGeraet->text(), QStringLiteral("Oxcoat.7 / 123456"));
        QCOMPARE(w.lblGeraetSoft->text(), QStringLiteral("Device Softwareversion"));
        QCOMPARE(w.txtGeraeteSoft->text(), QStringLiteral("832"));
        // The PC software field shows the application's own version, whatever the device fields
        // hold.
        QCOMPARE(w.txtPCSoft->text(), QStringLiteral("V1.31"));
        QCOMPARE(w.txtMacAdr->text(), QStringLiteral("C4:7F:51:00:11:22"));
        QCOMPARE(w.lblSondentyp->text(), QStringLiteral("Probetype/SNR"));
        // Probe type and probe serial are joined the same way as the device fields.
        QCOMPARE(w.txtSondentyp->text(), QStringLiteral("FN2 / 778899"));
        QCOMPARE(w.lblSondenversion->text(), QStringLiteral("Probe version"));
        QCOMPARE(w.txtSondenversion->text(), QStringLiteral("12"));
        // A probe instrument keeps its full name.
        QCOMPARE(id.deviceName, QStringLiteral("Oxcoat.7"));
    }

    // Rows vary the type number and the variant. Variant "P" puts the H field in front of the
    // firmware ("H3/412"). Type "41" replaces the bare name with a text that includes the device
    // serial.
    void probeLessInstrument_data()
    {
        QTest::addColumn<QString>("typeNumber");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("software");
        QTest::newRow("plain") << "17" << "" << "OxMini" << "412";
        QTest::newRow("variant") << "17" << "P" << "OxMini" << "H3/412";
        QTest::newRow("model text") << "41" << "" << "OxMini 4 / 900123" << "412";
    }
    void probeLessInstrument()
    {
        QFETCH(QString, typeNumber);
        QFETCH(QString, variant);
        QFETCH(QString, device);
        QFETCH(QString, software);
        ctx->texts.setLanguage(0);
        DeviceIdentity& id = ctx->identity;
        id.profile = QStringLiteral("4LE2+-2");
        id.deviceName = QStringLiteral("OxMini.B.12");
        id.deviceSerialNumber = QStringLiteral("900123");
        id.deviceFirmwareVersion = QStringLiteral("412");
        // The H field appears only in the "variant" row's software text; without a variant the
        // firmware "412" stands alone.
        id.infoFieldH = QStringLiteral("H3");
        id.infoFieldV = variant;
        id.probeKind = typeNumber;
        id.deviceMacText = QStringLiteral("AA:BB");
        frmInfo w(*ctx);
        QCOMPARE(w.lblGeraet->text(), QStringLiteral("Gerät/SNR"));
        QCOMPARE(w.txtGeraet->text(), device);
        QCOMPARE(w.txtGeraeteSoft->text(), software);
        QCOMPARE(w.txtPCSoft->text(), QStringLiteral("V1.31"));
        QCOMPARE(w.txtMacAdr->text(), QStringLiteral("AA:BB"));
        // Without a probe the label drops "/SNR", and the field shows only the type number.
        QCOMPARE(w.lblSondentyp->text(), QStringLiteral("Sondentyp"));
        QCOMPARE(w.txtSondentyp->text(), typeNumber);
        // The probe version field is hidden, because there is no probe version to show.
        QVERIFY(w.txtSondenversion->isHidden());
        // The name is cut at its first "." for the rest of the connection.
        QCOMPARE(id.deviceName, QStringLiteral("OxMini"));
    }

    void memoryChipShownWhenKnown()
    {
        ctx->identity.profile = QStringLiteral("5LE2+-2");
        frmInfo w(*ctx);
        // The memory chip field stays hidden while its text is empty.
        QVERIFY(w.txtFlashbaustein->isHidden());
        ctx->identity.memoryChipText = QStringLiteral("5440(neu)");
        // Setting the text alone changes nothing on screen; refresh makes the window read the
        // identity again.
        w.refresh();
        QVERIFY(!w.txtFlashbaustein->isHidden());
        QCOMPARE(w.txtFlashbaustein->text(), QStringLiteral("5440(neu)"));
    }
};

QTEST_MAIN(tst_frmInfo)
#include "tst_frmInfo.moc"
