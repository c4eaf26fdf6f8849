// The demo mode as a new user meets it: the simulated instrument chosen by
// the command line, limits that colour the first readout, and the demo menu
// that takes readings and breaks the link.
#include "WindowDriver.h"

#include "DemoMode.h"

#include "app/TextCodec.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QtTest>

using namespace oxel;
using namespace oxel::gui;

// Each private slot runs as a test, and instrumentChoice gets one run per row that
// instrumentChoice_data adds.
class tst_demo : public QObject {
    Q_OBJECT
private slots:
    void instrumentChoice_data();
    void instrumentChoice();
    void firstReadoutShowsColours();
};

void tst_demo::instrumentChoice_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("name");
    // An empty choice picks the default demo instrument, a known model name picks that model, and
    // an unknown name or a missing file is refused.
    QTest::newRow("default") << "" << true << "Oxcoat 1234";
    QTest::newRow("model") << "ThicknessB" << true << "OxMini4 5678";
    QTest::newRow("unknown model") << "Gizmo" << false << "";
    QTest::newRow("missing file") << "/nonexistent/instrument.json" << false << "";
}

void tst_demo::instrumentChoice()
{
    QFETCH(QString, choice);
    QFETCH(bool, accepted);
    QFETCH(QString, name);
    sim::SimBleClient simulator;
    QString problem;
    // On success exactly one instrument must be added; on refusal the call must explain why and
    // add nothing.
    QCOMPARE(AddDemoInstrument(simulator, choice, &problem), accepted);
    if (accepted) {
        QCOMPARE(simulator.instruments().size(), 1);
        QCOMPARE(simulator.instruments().first()->definition().name, name);
    } else {
        QVERIFY(!problem.isEmpty());
        QVERIFY(simulator.instruments().isEmpty());
    }
}

void tst_demo::firstReadoutShowsColours()
{
    TestApp app({});
    QString problem;
    QVERIFY(AddDemoInstrument(*app.sim, QString(), &problem));
    PrepareDemoSettings(*app.sim);
    // Limits of the user are never replaced.
    const QString limitFile = AppDataPath() + QStringLiteral("/Limit_100001.ini");
    QString text;
    // The first PrepareDemoSettings call must have created this limit file, or the read fails.
    QVERIFY(ReadTextFile(limitFile, &text));
    // Write the user's own limits, then prepare again: the trimmed text must come back unchanged.
    QVERIFY(WriteTextFileAtomic(limitFile, QStringLiteral("70;99;0;0;\r\n")));
    PrepareDemoSettings(*app.sim);
    QVERIFY(ReadTextFile(limitFile, &text));
    QCOMPARE(text.trimmed(), QStringLiteral("70;99;0;0;"));
    // Written before the memory is read, so the readout below is coloured by these limits.
    QVERIFY(WriteTextFileAtomic(limitFile, QStringLiteral("80;90;0;0;\r\n")));

    AddDemoMenu(*app.window, *app.sim);
    QVERIFY(app.connectThroughWindows());
    auto* box = app.get<QComboBox>("cmbSpeicher");
    // findText gives -1 if no entry starts with m001, which leaves nothing selected.
    box->setCurrentIndex(box->findText(QStringLiteral("m001"), Qt::MatchStartsWith));
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    QVERIFY(app.rows() > 10);
    int green = 0, red = 0;
    for (int i = 0; i < app.rows(); ++i) {
        const QColor c = app.table()->index(i, 2).data(Qt::BackgroundRole).value<QColor>();
        // Adding a bool counts exact colour matches; any other background counts as neither green
        // nor red.
        green += c == QColor(158, 232, 155);
        red += c == QColor(239, 162, 162);
    }
    QVERIFY(green > 0);
    QVERIFY(red > 0);

    // Demo menu: a reading on the instrument, then out of range.
    auto* reading = app.window->findChild<QAction*>(QStringLiteral("mnuDemoReading"));
    auto* offline = app.window->findChild<QAction*>(QStringLiteral("mnuDemoOffline"));
    QVERIFY(reading && offline);
    reading->trigger();
    // The reading arrives asynchronously, so waitUntil polls until the window shows the online
    // view with one row.
    QVERIFY(waitUntil([&] { return app.get<QRadioButton>("optOnline")->isChecked() && app.rows() == 1; }));
    // After switching to English, the demo menu's text must be translated too.
    app.window->English->trigger();
    QCOMPARE(reading->text(), QStringLiteral("Take a reading on the instrument"));
    offline->trigger();
    QVERIFY(waitUntil([&] { return app.get<QPushButton>("cmdConnect")->text() == QLatin1String("ReConnect"); }));
}

// The moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_demo)
#include "tst_demo.moc"
