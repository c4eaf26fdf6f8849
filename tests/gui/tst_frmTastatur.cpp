// Keystroke settings window: load into the controls, the OK rules and the file.
#include "TempEnv.h"

#include "frmTastatur.h"

#include "AppContext.h"
#include "app/AppInfo.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <memory>

using namespace oxel;

namespace {

// Reads the settings file for serial 777, or returns an empty array when there is none.
QByteArray keyFile()
{
    QFile f(AppDataPath() + QStringLiteral("/Tastatur_777.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_frmTastatur : public QObject {
    Q_OBJECT

    std::unique_ptr<TempEnv> env;
    std::unique_ptr<AppContext> ctx;

private slots:
    void init()
    {
        env = std::make_unique<TempEnv>();
        ctx = std::make_unique<AppContext>();
        // The serial number selects the settings file name, Tastatur_777.ini.
        ctx->identity.deviceSerialNumber = QStringLiteral("777");
    }
    void cleanup()
    {
        ctx.reset();
        env.reset();
    }

    void showsStoredSettingsAndCaptions()
    {
        QDir().mkpath(AppDataPath());
        QFile f(AppDataPath() + QStringLiteral("/Tastatur_777.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Fields are separated by ";": enabled flag, target program, four include flags and line
        // end. "1010" checks Nr and Einheit, so the flag order is Nr, Datum, Einheit, Material.
        f.write("1;/usr/bin/gedit;1010;KEINS\r\n");
        f.close();
        ctx->texts.setLanguage(1);
        frmTastatur w(*ctx);
        // loadSettings returns true after it has read the file and filled the controls checked
        // below.
        QVERIFY(w.loadSettings());
        QCOMPARE(w.windowTitle(), WindowTitle());
        QCOMPARE(w.fraTastatur->title(), QStringLiteral("Send key events"));
        QCOMPARE(w.chkTastatur->text(), QStringLiteral("Activate function"));
        QCOMPARE(w.chkEinheit->text(), QStringLiteral("Unit"));
        QCOMPARE(w.optKeins->text(), QStringLiteral("None"));
        QVERIFY(w.chkTastatur->isChecked());
        QCOMPARE(w.txtAnwendung->text(), QStringLiteral("/usr/bin/gedit"));
        QVERIFY(w.chkNr->isChecked());
        QVERIFY(!w.chkDatum->isChecked());
        QVERIFY(w.chkEinheit->isChecked());
        QVERIFY(!w.chkMaterial->isChecked());
        QVERIFY(w.optKeins->isChecked());
    }

    void okStoresAndSaves()
    {
        frmTastatur w(*ctx);
        QSignalSpy changed(&w, &frmTastatur::targetAppChanged);
        QSignalSpy saved(&w, &frmTastatur::settingsSaved);
        w.chkTastatur->setChecked(true);
        w.txtAnwendung->setText(QStringLiteral("/usr/bin/mousepad"));
        w.chkDatum->setChecked(true);
        w.chkMaterial->setChecked(true);
        w.optEnter->setChecked(true);
        // The OK handler is called directly, so no button click is involved.
        w.cmdOk_Click();
        const KeySettings& k = ctx->settings.keys;
        QVERIFY(k.KeyForwardEnabled);
        QCOMPARE(k.KeyTargetApp, QStringLiteral("/usr/bin/mousepad"));
        // Datum and Material checked give "0101", in the same flag order as the file.
        QCOMPARE(k.KeyIncludeFlags, QStringLiteral("0101"));
        QCOMPARE(k.KeyLineEnd, QStringLiteral("ENTER"));
        // targetAppChanged fires once, because the new target differs from the one in the
        // settings.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(saved.count(), 1);
        // The whole settings line is written with a CRLF ending.
        QCOMPARE(keyFile(), QByteArray("1;/usr/bin/mousepad;0101;ENTER\r\n"));
    }

    void emptyTargetSwitchesForwardingOff_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("empty") << "";
        // A single blank counts as empty, so the target is trimmed before the check.
        QTest::newRow("one blank") << " ";
    }
    void emptyTargetSwitchesForwardingOff()
    {
        QFETCH(QString, target);
        frmTastatur w(*ctx);
        w.chkTastatur->setChecked(true);
        w.txtAnwendung->setText(target);
        w.optKeins->setChecked(true);
        w.cmdOk_Click();
        // An empty target turns forwarding off both in the settings and in the checkbox, while the
        // chosen line end is still stored.
        QVERIFY(!ctx->settings.keys.KeyForwardEnabled);
        QVERIFY(!w.chkTastatur->isChecked());
        QCOMPARE(ctx->settings.keys.KeyLineEnd, QStringLiteral("KEINS"));
        // The file is still written, now starting with flag 0.
        QVERIFY(keyFile().startsWith("0;"));
    }

    // Unchanged target: the started program is still the right one.
    void sameTargetKeepsTheStartedMark()
    {
        // The settings already hold this target with forwarding on, so the window opens with them.
        ctx->settings.keys.KeyTargetApp = QStringLiteral("/usr/bin/xedit");
        ctx->settings.keys.KeyForwardEnabled = true;
        frmTastatur w(*ctx);
        QSignalSpy changed(&w, &frmTastatur::targetAppChanged);
        w.cmdOk_Click();
        // OK with an unchanged target emits no change signal and keeps forwarding on.
        QCOMPARE(changed.count(), 0);
        QVERIFY(ctx->settings.keys.KeyForwardEnabled);
    }

    void fileChooserFillsTheField()
    {
        frmTastatur w(*ctx);
        // chooseFile replaces the file dialog, so the click returns a path at once.
        w.chooseFile = [](QWidget*, const QString&) { return QStringLiteral("/opt/tool/run"); };
        w.cmdAnwendung->click();
        QCOMPARE(w.txtAnwendung->text(), QStringLiteral("/opt/tool/run"));
        // An empty result stands for a cancelled dialog and leaves the field unchanged.
        w.chooseFile = [](QWidget*, const QString&) { return QString(); }; // cancelled
        w.cmdAnwendung->click();
        QCOMPARE(w.txtAnwendung->text(), QStringLiteral("/opt/tool/run"));
    }
};

QTEST_MAIN(tst_frmTastatur)
#include "tst_frmTastatur.moc"
