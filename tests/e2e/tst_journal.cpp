// The journal of live readings through the window program: killed with
// SIGKILL after live readings from the demo instrument, the program started
// again offers the readings and restores them exactly; saving, clearing and
// declining close the journal.
//
// The program runs as a child process of this test (this executable with
// --take or --restart), set up as main() sets it up: the demo instrument, the
// window with the standard message boxes, the demo menu.
#include "WindowDriver.h"

#include "DemoMode.h"

#include "app/TextCodec.h"
#include "files/LiveJournal.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>

using namespace oxel;
using namespace oxel::gui;

namespace {

constexpr int Online = MeasurementStore::OnlineTable;

// One Online row as text, every column exact.
QString RowText(const MeasurementRow& r)
{
    return QStringList{QString::number(r.Number), QString::number(r.Value, 'g', 17), r.Unit, r.TypeCode,
                       r.MismatchMark, QString::number(r.Timestamp.toMSecsSinceEpoch()), r.DateText, r.TimeText}
        .join(QLatin1Char('|'));
}

void Print(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void PrintRows(const AppContext& ctx)
{
    for (int r = 1; r <= ctx.store.countRows(Online); ++r)
        Print(QStringLiteral("ROW ") + RowText(ctx.store.row(Online, r)));
}

// The window program as main() builds it, on the demo instrument.
struct Program {
    AppContext ctx;
    sim::SimBleClient simulator;
    std::unique_ptr<frmTransfer> window;

    Program()
    {
        QString problem;
        if (!AddDemoInstrument(simulator, QString(), &problem))
            qFatal("%s", qPrintable(problem));
        PrepareDemoSettings(simulator);
        window = std::make_unique<frmTransfer>(ctx, simulator, Prompts::standard(&ctx.texts));
        AddDemoMenu(*window, simulator);
        window->show();
    }
};

// Child: connect through the windows, take `readings` readings with the demo
// menu, report the rows and wait to be killed.
int TakeReadings(int readings)
{
    Program p;
    frmTransfer& w = *p.window;
    QSignalSpy ready(&w, &frmTransfer::sessionReady);
    QTest::mouseClick(w.cmdConnect, Qt::LeftButton);
    BLE* ble = w.connectionWindow();
    if (!waitUntil([&] { return ble->isVisible(); }, 5000))
        qFatal("no connection window");
    QTest::mouseClick(ble->cmdScan, Qt::LeftButton);
    if (!waitUntil([&] { return ble->lbdevices->count() > 0; }, 5000))
        qFatal("no instrument listed");
    ble->lbdevices->setCurrentRow(0);
    QTest::mouseClick(ble->cmdConnectB, Qt::LeftButton);
    if (!waitUntil([&] { return ready.count() > 0 && w.link().state().MeasureSubscribed; }, 30000))
        qFatal("not connected");
    auto* reading = w.findChild<QAction*>(QStringLiteral("mnuDemoReading"));
    for (int i = 0; i < readings; ++i) {
        const int before = p.ctx.store.countRows(Online);
        reading->trigger();
        if (!waitUntil([&] { return p.ctx.store.countRows(Online) > before && w.MSFlex->model()->rowCount() > before; }, 5000))
            qFatal("reading %d not entered", i + 1);
    }
    PrintRows(p.ctx);
    Print(QStringLiteral("READY"));
    return QApplication::exec(); // until killed
}

// Child: start, answer the question (Yes or No) in the real message box,
// report what the table holds.
int Restart(bool yes)
{
    QString question;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        question = box->text();
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    answer.start(20);
    Program p;
    waitUntil([&] { return !question.isEmpty(); }, 5000);
    answer.stop();
    waitUntil([&] { return p.window->MSFlex->model()->rowCount() > 0; }, yes ? 5000 : 300);
    Print(QStringLiteral("QUESTION ") + question);
    Print(QStringLiteral("SHOWN ") + QString::number(p.window->MSFlex->model()->rowCount()) + QLatin1Char(' ')
          + p.window->optOnline->text());
    PrintRows(p.ctx);
    Print(QStringLiteral("DONE"));
    return 0;
}

struct ChildRun {
    QStringList lines;
    bool ok = false;
};

} // namespace

class tst_journal : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    QString journalPath() const
    {
        return m_dir.path() + QStringLiteral("/data/Oxel Connect/OnlineJournal.txt");
    }
    static QStringList rowsOf(const QStringList& lines) { return lines.filter(QRegularExpression(QStringLiteral("^ROW "))); }
    ChildRun run(const QStringList& args, const QString& until, bool kill);

private slots:
    void killedProgramOffersItsReadings();
    void declinedJournalIsDiscarded();
    void savedOrClearedTableClosesTheJournal();
    void restoredReadingsAreAskedForBeforeConnecting();
};

ChildRun tst_journal::run(const QStringList& args, const QString& until, bool kill)
{
    ChildRun out;
    QProcess child;
    child.setProcessEnvironment(environment());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted(10000))
        return out;
    QByteArray buffer;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 90000) {
        child.waitForReadyRead(200);
        buffer += child.readAllStandardOutput();
        if (buffer.contains((until + QLatin1Char('\n')).toUtf8())) {
            out.ok = true;
            break;
        }
        if (child.state() == QProcess::NotRunning)
            break;
    }
    if (kill) {
        child.kill(); // SIGKILL: no exit code of ours runs
        child.waitForFinished(10000);
    } else if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(10000);
        out.ok = false;
    }
    buffer += child.readAllStandardOutput();
    out.lines = QString::fromUtf8(buffer).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return out;
}

void tst_journal::killedProgramOffersItsReadings()
{
    QVERIFY(m_dir.isValid());
    QFile::remove(journalPath());
    // Six readings: the fifth is a DFE/DNF pair of halves of different length.
    const ChildRun first = run({QStringLiteral("--take"), QStringLiteral("6")}, QStringLiteral("READY"), true);
    QVERIFY2(first.ok, qPrintable(first.lines.join(QLatin1Char('\n'))));
    const QStringList taken = rowsOf(first.lines);
    QCOMPARE(taken.size(), 7);
    QVERIFY(taken.at(4).contains(QStringLiteral("|DFE|")));
    QVERIFY(taken.at(5).contains(QStringLiteral("|DNF|")));
    QVERIFY(QFile::exists(journalPath()));

    const ChildRun second = run({QStringLiteral("--restart"), QStringLiteral("yes")}, QStringLiteral("DONE"), false);
    QVERIFY2(second.ok, qPrintable(second.lines.join(QLatin1Char('\n'))));
    const QStringList question = second.lines.filter(QRegularExpression(QStringLiteral("^QUESTION ")));
    QCOMPARE(question.size(), 1);
    QVERIFY2(question.first().contains(QStringLiteral("7 Online-Messwerte")), qPrintable(question.first()));
    QCOMPARE(rowsOf(second.lines), taken);
    QVERIFY2(second.lines.contains(QStringLiteral("SHOWN 7 Online (7)")), qPrintable(second.lines.join(QLatin1Char('\n'))));
    // Not saved yet: the journal stays for the next run.
    QVERIFY(QFile::exists(journalPath()));
}

void tst_journal::declinedJournalIsDiscarded()
{
    QFile::remove(journalPath()); // no question before the readings are taken
    const ChildRun killed = run({QStringLiteral("--take"), QStringLiteral("2")}, QStringLiteral("READY"), true);
    QVERIFY(killed.ok);
    QVERIFY(QFile::exists(journalPath()));
    const ChildRun run1 = run({QStringLiteral("--restart"), QStringLiteral("no")}, QStringLiteral("DONE"), false);
    QVERIFY2(run1.ok, qPrintable(run1.lines.join(QLatin1Char('\n'))));
    QCOMPARE(rowsOf(run1.lines).size(), 0);
    QVERIFY(!QFile::exists(journalPath()));
    // Nothing left to offer.
    const ChildRun run2 = run({QStringLiteral("--restart"), QStringLiteral("yes")}, QStringLiteral("DONE"), false);
    QVERIFY(run2.ok);
    QVERIFY(run2.lines.contains(QStringLiteral("QUESTION ")));
}

void tst_journal::savedOrClearedTableClosesTheJournal()
{
    for (const char* how : {"save", "csv", "clear"}) {
        TestApp app({TestApp::model("ThicknessA")});
        QVERIFY(app.connectThroughWindows());
        const QString journal = LiveJournal().path();
        for (int n = 1; n <= 2; ++n) {
            QVERIFY(app.sim->takeNextReading());
            QVERIFY(waitUntil([&] { return app.rows() == n; }));
        }
        QCOMPARE(LiveJournal().leftoverRows(), 2);
        const QString target = app.env.path() + QStringLiteral("/out");
        if (qstrcmp(how, "save") == 0) {
            app.prompts.savePaths.push_back(target);
            app.click("cmdSave");
        } else if (qstrcmp(how, "csv") == 0) {
            app.prompts.savePaths.push_back(target);
            app.window->CSVSpeichern(3, false, false, false);
        } else {
            app.prompts.answers.push_back(QMessageBox::Yes);
            app.click("cmdFlexTabelleloeschen");
        }
        QVERIFY2(!QFile::exists(journal), how);
        // The next reading starts a journal of the whole table again.
        QVERIFY(app.sim->takeNextReading());
        QVERIFY(waitUntil([&] { return app.ctx->store.countRows(Online) >= 1 && QFile::exists(journal); }));
        QCOMPARE(LiveJournal().leftoverRows(), app.ctx->store.countRows(Online));
    }
}

// Restored readings are unsaved readings: a new connection (which empties the
// Online table) asks first, and once agreed to the journal goes with them.
void tst_journal::restoredReadingsAreAskedForBeforeConnecting()
{
    TestApp app({TestApp::model("ThicknessA")});
    // The journal a killed run left; the window offers it once it shows.
    {
        MeasurementStore left;
        DeviceIdentity id;
        id.model = DeviceModel::ThicknessA;
        id.family = DeviceFamily::ThicknessGauge;
        id.profile = QStringLiteral("5LE2+-2");
        for (int n = 1; n <= 3; ++n) {
            MeasurementRow& r = left.row(Online, n);
            r.Number = n;
            r.Value = 10.0 + n;
            r.Unit = QStringLiteral("\u00b5m");
        }
        LiveJournal journal;
        QVERIFY(journal.append(left, id, 3));
    }
    app.prompts.answers = {QMessageBox::Yes};
    QVERIFY(waitUntil([&] { return app.ctx->store.countRows(Online) == 3; }));
    QCOMPARE(app.prompts.messages.size(), 1);

    app.declineDiscardOnConnect();
    QCOMPARE(app.ctx->store.countRows(Online), 3);
    QCOMPARE(LiveJournal().leftoverRows(), 3);

    app.prompts.answers = {QMessageBox::Yes};
    QVERIFY(app.connectThroughWindows());
    QCOMPARE(app.ctx->store.countRows(Online), 0);
    QVERIFY(!QFile::exists(LiveJournal().path()));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--take"))
        return TakeReadings(args.at(2).toInt());
    if (args.size() == 3 && args.at(1) == QLatin1String("--restart"))
        return Restart(args.at(2) == QLatin1String("yes"));
    tst_journal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journal.moc"
