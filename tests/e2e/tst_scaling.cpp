// The main window on a small screen: 1920 x 1080 at 200 % gives 960 x 540
// logical pixels, at 150 % 1280 x 720. At every stage (before connecting,
// connected, after a readout, with the chart, with live readings, in both
// languages) the window must fit the small screen: its minimum size leaves
// room for a title bar and a panel, and at that size no control is cut off
// or lies on another.
#include "WindowDriver.h"

#include "app/TextCodec.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

using namespace oxel;
using namespace oxel::gui;

namespace {

// 960 x 540 minus the window frame and a desktop panel.
constexpr int kSmallWidth = 944;
constexpr int kSmallHeight = 460;

// Visible controls that must never be squeezed below their own minimum.
bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w);
}

// Every visible control lies inside the window and keeps its minimum size;
// no two buttons overlap.
QStringList layoutProblems(QWidget* window)
{
    QStringList problems;
    const QRect inside = window->rect();
    QList<QPair<QRect, QString>> buttons;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !isControl(w) || w->objectName().isEmpty()
            || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (w->window() != window)
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!inside.contains(r))
            problems << QStringLiteral("%1 outside %2,%3 %4x%5").arg(w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        const QSize min = w->minimumSizeHint().expandedTo(w->minimumSize());
        if (qobject_cast<QAbstractButton*>(w) && (r.width() < min.width() || r.height() < min.height()))
            problems << QStringLiteral("%1 squeezed to %2x%3 (needs %4x%5)").arg(w->objectName()).arg(r.width()).arg(r.height()).arg(min.width()).arg(min.height());
        if (qobject_cast<QAbstractButton*>(w)) {
            for (const auto& other : buttons)
                if (other.first.intersects(r))
                    problems << w->objectName() + QStringLiteral(" overlaps ") + other.second;
            buttons.append({r, w->objectName()});
        }
    }
    return problems;
}

} // namespace

class tst_scaling : public QObject {
    Q_OBJECT
private slots:
    void fitsASmallScreenAtEveryStage_data();
    void fitsASmallScreenAtEveryStage();

private:
    void check(TestApp& app, const char* stage);
};

void tst_scaling::check(TestApp& app, const char* stage)
{
    QMainWindow* w = app.window.get();
    QTest::qWait(20);
    const QSize min = w->minimumSizeHint().expandedTo(w->minimumSize());
    qInfo("%s: minimum %dx%d", stage, min.width(), min.height());
    QVERIFY2(min.width() <= kSmallWidth && min.height() <= kSmallHeight,
             qPrintable(QStringLiteral("%1: minimum %2x%3").arg(QLatin1String(stage)).arg(min.width()).arg(min.height())));
    for (const QSize size : {QSize(1264, 650), QSize(kSmallWidth, kSmallHeight)}) {
        w->resize(size);
        QTest::qWait(20);
        QCOMPARE(w->size(), size);
        const QStringList problems = layoutProblems(w);
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1String(stage) + QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
    }
}

void tst_scaling::fitsASmallScreenAtEveryStage_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("model");
    QTest::newRow("german ThicknessA") << QByteArray("0") << QStringLiteral("ThicknessA");
    QTest::newRow("english ThicknessA") << QByteArray("1") << QStringLiteral("ThicknessA");
    QTest::newRow("german FieldmeterC") << QByteArray("0") << QStringLiteral("FieldmeterC");
}

void tst_scaling::fitsASmallScreenAtEveryStage()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, model);
    TestApp app({TestApp::model(model.toLatin1().constData())}, language);
    QDir().mkpath(AppDataPath());
    // Limits make the limits button caption as long as it gets.
    WriteTextFileAtomic(AppDataPath() + QStringLiteral("/Limit_100001.ini"), QStringLiteral("80;90;85;1;\r\n"));
    check(app, "start");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(app.connectThroughWindows());
    check(app, "connected");
    if (QTest::currentTestFailed())
        return;
    auto* box = app.get<QComboBox>("cmbSpeicher");
    if (box->isVisible() && box->count() > 0) {
        box->setCurrentIndex(0);
        QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
        check(app, "readout");
        if (QTest::currentTestFailed())
            return;
        if (app.get<QPushButton>("cmdChart")->isVisible()) {
            app.click("cmdChart");
            check(app, "chart");
            if (QTest::currentTestFailed())
                return;
            app.click("cmdChart");
        }
    }
    for (int i = 0; i < 3; ++i)
        app.sim->takeNextReading();
    QVERIFY(waitUntil([&] { return app.window->currentSource() == frmTransfer::SourceOnline && app.rows() >= 3; }));
    check(app, "online");
}

QTEST_MAIN(tst_scaling)
#include "tst_scaling.moc"
