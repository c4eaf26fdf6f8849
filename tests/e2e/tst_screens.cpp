// Pictures of every window for a visual check, in German and English: the
// main window at each stage (before connecting, connected, after a readout,
// with the chart, with live readings, at the size of the screen), the
// connection window and every window opened from the main window.
// Runs only when OXEL_SCREENS_DIR names a folder for the PNG files;
// scripts/screenshots.sh runs it under Xvfb at 100 % and 200 %.
#include "WindowDriver.h"

#include "frmCSV.h"
#include "frmChartG.h"
#include "frmInfo.h"
#include "frmProjekt.h"
#include "frmTastatur.h"
#include "frmTime.h"
#include "frmWerte.h"

#include "app/TextCodec.h"

#include <QComboBox>
#include <QScreen>
#include <QtTest>

using namespace oxel;
using namespace oxel::gui;

class tst_screens : public QObject {
    Q_OBJECT
private slots:
    void windows_data();
    void windows();

private:
    void save(QWidget* w, const QString& name)
    {
        QTest::qWait(250);
        const QString path = m_dir + QLatin1Char('/') + name + QLatin1Char('_') + m_language + m_suffix
            + QStringLiteral(".png");
        QVERIFY2(w->grab().save(path), qPrintable(path));
    }
    // The whole screen: shows whether the window fits on it.
    void saveScreen(QWidget* w, const QString& name)
    {
        QTest::qWait(250);
        QScreen* screen = w->screen();
        const QString path = m_dir + QLatin1Char('/') + name + QLatin1Char('_') + m_language + m_suffix
            + QStringLiteral(".png");
        const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
        if (!shot.isNull())
            QVERIFY2(shot.save(path), qPrintable(path));
    }
    // Opens a window from the main window, saves its picture, closes it.
    template <typename Window>
    void dialog(TestApp& app, const std::function<void()>& open, const QString& name)
    {
        open();
        Window* w = nullptr;
        QVERIFY2(waitUntil([&] { return (w = app.window->findChild<Window*>()) && w->isVisible(); }),
                 qPrintable(name));
        save(w, name);
        w->close();
        QVERIFY2(waitUntil([&] { return !app.window->findChild<Window*>() || !w->isVisible(); }, 5000),
                 qPrintable(name));
        QTest::qWait(100);
    }
    QString m_dir;
    QString m_suffix;
    QString m_language;
};

void tst_screens::windows_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::newRow("de") << QByteArray("0");
    QTest::newRow("en") << QByteArray("1");
}

void tst_screens::windows()
{
    QFETCH(QByteArray, language);
    m_dir = qEnvironmentVariable("OXEL_SCREENS_DIR");
    if (m_dir.isEmpty())
        QSKIP("OXEL_SCREENS_DIR not set");
    QDir().mkpath(m_dir);
    m_suffix = qEnvironmentVariable("OXEL_SCREENS_SUFFIX");
    m_language = language == "0" ? QStringLiteral("de") : QStringLiteral("en");

    TestApp app({TestApp::model(qEnvironmentVariableIsSet("OXEL_SCREENS_MODEL")
                                    ? qgetenv("OXEL_SCREENS_MODEL").constData()
                                    : "ThicknessA")},
                language);
    QDir().mkpath(AppDataPath());
    WriteTextFileAtomic(AppDataPath() + QStringLiteral("/Limit_100001.ini"), QStringLiteral("80;90;85;1;\r\n"));
    save(app.window.get(), QStringLiteral("main_start"));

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
    save(app.window.get(), QStringLiteral("main_connected"));

    auto* box = app.get<QComboBox>("cmbSpeicher");
    if (box->count() > 0)
        box->setCurrentIndex(0);
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    save(app.window.get(), QStringLiteral("main_readout"));
    app.click("cmdChart");
    save(app.window.get(), QStringLiteral("main_chart"));
    dialog<frmChartG>(app, [&] { app.click("cmdGross"); }, QStringLiteral("chart_window"));
    if (app.get<QWidget>("MSChart1")->isVisible())
        app.click("cmdChart");

    dialog<frmWerte>(app, [&] { app.click("cmdWerte"); }, QStringLiteral("limits"));
    dialog<frmProjekt>(app, [&] { app.click("cmdProjekt"); }, QStringLiteral("project"));
    dialog<frmCSV>(app, [&] { app.click("cmdcsv"); }, QStringLiteral("csv"));
    dialog<frmInfo>(app, [&] { app.window->mnuInfo->trigger(); }, QStringLiteral("info"));
    dialog<frmTastatur>(app, [&] { app.window->mnuTastaturevent->trigger(); }, QStringLiteral("keys"));
    if (app.window->mnuSetTime->isVisible())
        dialog<frmTime>(app, [&] { app.window->mnuSetTime->trigger(); }, QStringLiteral("clock"));

    app.click("optOnline");
    for (int i = 0; i < 4; ++i)
        app.sim->takeNextReading();
    QTest::qWait(400);
    save(app.window.get(), QStringLiteral("main_online"));

    // The window as large as the screen allows (960 x 540 logical at 200 %
    // on 1920 x 1080), then at its smallest: nothing may be cut off.
    if (QScreen* screen = app.window->screen()) {
        app.window->move(screen->availableGeometry().topLeft());
        app.window->resize(screen->availableGeometry().size().boundedTo(QSize(960, 540)));
        saveScreen(app.window.get(), QStringLiteral("screen_small"));
        save(app.window.get(), QStringLiteral("main_small"));
    }
    app.window->resize(app.window->minimumSizeHint());
    save(app.window.get(), QStringLiteral("main_minimum"));
}

QTEST_MAIN(tst_screens)
#include "tst_screens.moc"
