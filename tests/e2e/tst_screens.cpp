// Pictures of the windows for a visual check: the main window before
// connecting, after a readout (German and English) and the connection window.
// Runs only when OXEL_SCREENS_DIR names a folder for the PNG files.
#include "WindowDriver.h"

#include "app/TextCodec.h"

#include <QComboBox>
#include <QScreen>
#include <QtTest>

using namespace oxel;
using namespace oxel::gui;

class tst_screens : public QObject {
    Q_OBJECT
private slots:
    void windows();

private:
    void save(QWidget* w, const QString& name)
    {
        QTest::qWait(200);
        const QString path = m_dir + QLatin1Char('/') + name + m_suffix + QStringLiteral(".png");
        QVERIFY2(w->grab().save(path), qPrintable(path));
    }
    QString m_dir;
    QString m_suffix;
};

void tst_screens::windows()
{
    m_dir = qEnvironmentVariable("OXEL_SCREENS_DIR");
    if (m_dir.isEmpty())
        QSKIP("OXEL_SCREENS_DIR not set");
    QDir().mkpath(m_dir);
    m_suffix = qEnvironmentVariable("OXEL_SCREENS_SUFFIX");

    TestApp app({TestApp::model(qEnvironmentVariableIsSet("OXEL_SCREENS_MODEL")
                                    ? qgetenv("OXEL_SCREENS_MODEL").constData()
                                    : "ThicknessA")});
    QDir().mkpath(AppDataPath());
    WriteTextFileAtomic(AppDataPath() + QStringLiteral("/Limit_100001.ini"), QStringLiteral("80;90;0;0;\r\n"));
    save(app.window.get(), QStringLiteral("start"));

    app.sim->setAdvertisementInterval(0);
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.ble()->isVisible(); }));
    QTest::mouseClick(app.ble()->cmdScan, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.ble()->lbdevices->count() > 0; }));
    app.ble()->lbdevices->setCurrentRow(0);
    save(app.ble(), QStringLiteral("ble"));
    QSignalSpy ready(app.window.get(), &frmTransfer::sessionReady);
    QTest::mouseClick(app.ble()->cmdConnectB, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return ready.count() > 0; }, 20000));
    save(app.window.get(), QStringLiteral("connected"));

    auto* box = app.get<QComboBox>("cmbSpeicher");
    if (box->count() > 0)
        box->setCurrentIndex(0);
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    save(app.window.get(), QStringLiteral("main_de"));
    app.window->English->trigger();
    save(app.window.get(), QStringLiteral("main_en"));
    app.click("cmdChart");
    save(app.window.get(), QStringLiteral("chart_en"));
    app.click("cmdChart");
    app.click("optOnline");
    app.sim->takeNextReading();
    app.sim->takeNextReading();
    QTest::qWait(300);
    save(app.window.get(), QStringLiteral("online_en"));
}

QTEST_MAIN(tst_screens)
#include "tst_screens.moc"
