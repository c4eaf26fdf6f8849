// Memories and readings through the windows on simulated instruments: the
// memory list and readout in both schemes, live readings, table editing,
// .mes save and open, CSV export.
#include "WindowDriver.h"
#include "Application.h"

#include "frmCSV.h"
#include "frmChartG.h"
#include "frmInfo.h"
#include "frmWerte.h"

#include "app/TextCodec.h"
#include "keys/KeyForwarding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtTest>
#include <QXYSeries>
#include <QCategoryAxis>
#include <QChart>

using namespace oxel;
using namespace oxel::gui;

namespace {

// Goes through every item and matches on the text with its padding trimmed off, so captions such
// as "Anzahl" are found however the list pads them. An empty list never enters the loop and gives
// false.
bool listHas(const QListWidget* list, const QString& start)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().trimmed().startsWith(start))
            return true;
    return false;
}

// Reads the whole file and decodes it with DecodeTextFile. A file that cannot be opened gives an
// empty string, so a caller's contains or startsWith check fails instead of reading stale text.
QString fileText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return DecodeTextFile(f.readAll());
}

// Records what would be typed into the target program.
class RecordingKeySender : public KeySender {
public:
    // Not owned: the list belongs to the calling test, and each call below appends one entry to
    // it.
    QStringList* typed;
    explicit RecordingKeySender(QStringList* out) : typed(out) {}
    QString unavailableReason() const override { return {}; }
    // Reports success with the fixed pid 4242 and records the marker "<start>", so a test can see
    // that connecting launched the target.
    bool startProgram(const QString&, qint64* pid, QString*) override
    {
        *pid = 4242;
        typed->append(QStringLiteral("<start>"));
        return true;
    }
    // Answers Ok for any pid, so activating the target never stops the typing that follows.
    Activation activate(qint64, QString*) override { return Activation::Ok; }
    // Records each text as its own entry. Joining the list gives the typed characters with the
    // "<start>" and "<return>" markers between them.
    bool typeText(const QString& text, QString*) override
    {
        typed->append(text);
        return true;
    }
    bool pressReturn(QString*) override
    {
        typed->append(QStringLiteral("<return>"));
        return true;
    }
};

// A desktop on which the target program cannot be started.
class FailingStartKeySender : public RecordingKeySender {
public:
    using RecordingKeySender::RecordingKeySender;
    // Only the start differs from the recording sender: it fills the error with "Cannot start "
    // plus the command line and returns false. The pid is left unset. The language test checks
    // that this raw text reaches the log but not the user's message.
    bool startProgram(const QString& commandLine, qint64*, QString* error) override
    {
        *error = QStringLiteral("Cannot start ") + commandLine;
        return false;
    }
};

// Connected to a ThicknessA gauge with memory m001 read.
struct ReadFixture {
    // Members are initialised before the constructor body runs, so the simulated gauge already
    // exists when the connection is made.
    TestApp app{{TestApp::model("ThicknessA")}};
    // The constructor records its outcome here instead of asserting. Every test that uses the
    // fixture checks ready before it touches app.
    bool ready = false;
    ReadFixture()
    {
        ready = app.connectThroughWindows();
        if (!ready)
            return;
        // Picks the first entry that starts with "m001". If none matches, findText gives -1 and
        // the box is left with no current item.
        auto* box = app.get<QComboBox>("cmbSpeicher");
        box->setCurrentIndex(box->findText(QStringLiteral("m001"), Qt::MatchStartsWith));
        QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
        // Ready only when the readout filled at least one row. A connection that worked but read
        // nothing still counts as not ready.
        ready = app.rows() > 0;
    }
};

} // namespace

// QTest runs the private slots in the order they are declared. A slot ending in _data supplies the
// rows for the slot with the same name without that suffix.
class tst_readout : public QObject {
    Q_OBJECT
private slots:
    void fileSchemeMemoryIsReadWithProgress();
    void storageSchemeMemoryIsRead();
    void storageCountFollowsTheInstrumentsDirectory();
    void emptyStorageMemorySaysSo();
    void liveReadingsAreAppendedToTheOnlineTable();
    void pairedLiveReadingCountsBothRows();
    void liveDisplayShowsTheReadingOfTheTable_data();
    void liveDisplayShowsTheReadingOfTheTable();
    void readoutPutsTheLastRowAtTheTop();
    void diagnosticLabelShowsFormattingAndConversion();
    void rowClickMarksAndDeletesARow();
    void sortTogglesTheOrder();
    void deleteTheTable();
    void saveAndOpenAMeasurementFile();
    void writtenFilesAreConfirmedInTheStatusBar();
    void cancelledDialogsChangeNothing();
    void csvExport();
    void limitsColourTheRows();
    void liveReadingsAreTypedIntoTheTarget();
    void keystrokeTargetThatCannotStartIsReportedInTheLanguage_data();
    void keystrokeTargetThatCannotStartIsReportedInTheLanguage();
    void limitsDialogSavesAndRecolours();
    void infoMenuShowsTheInstrument();
    void reportsAreWrittenAndOpened();
    void traceMemoryShowsItsStatisticsAndChart();
    void chartAndLargeChart();
    void cancelButtonEndsALongReadout();
    void savingWithATraceChosenSavesTheOnlineRows();
    void unsavedReadingsAreNotDroppedWithoutAsking();
    void cutMemoryListIsReported();
};

// Reads memory m001 and checks the progress signals, the wait frame and the disabled controls
// during the readout, then the table, caption and statistics after it.
void tst_readout::fileSchemeMemoryIsReadWithProgress()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    auto* box = app.get<QComboBox>("cmbSpeicher");
    box->setCurrentIndex(box->findText(QStringLiteral("m001"), Qt::MatchStartsWith));
    QVERIFY(box->currentIndex() >= 0);

    // The spy counts every readProgress emission. The lambda connected below samples the wait
    // frame and cmdSave while the read runs, because once the click returns the frame is hidden
    // again.
    QSignalSpy progress(&app.window->session(), &Session::readProgress);
    bool waitShown = false;
    bool blockedDuring = false;
    // The flags are combined with ||, so a single sighting during any progress signal keeps them
    // true.
    connect(&app.window->session(), &Session::readProgress, [&] {
        waitShown = waitShown || app.get<QWidget>("frmwait")->isVisible();
        blockedDuring = blockedDuring || !app.get<QWidget>("cmdSave")->isEnabled();
    });
    // The checks right after this call need no waiting: they take the readout as finished when the
    // click returns.
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);

    // 21 readings, one deleted by the instrument.
    QCOMPARE(app.rows(), 20);
    QVERIFY(progress.count() > 3);
    QVERIFY(waitShown);
    QVERIFY(blockedDuring);
    QVERIFY(!app.get<QWidget>("frmwait")->isVisible());
    // The first argument of the final emission carries the ReadProgress. Its done equal to its
    // total means no block was left uncounted.
    const auto last = progress.last().at(0).value<ReadProgress>();
    QCOMPARE(last.done, last.total); // every block counted
    auto* bar = app.get<QProgressBar>("WaitBar");
    QCOMPARE(bar->value(), bar->maximum() - 1); // one step to spare
    QVERIFY(bar->maximum() > 1);

    // The caption of the source button ends with the row count, " (20)", matching the rows read.
    auto* fe = app.get<QRadioButton>("optFE");
    QVERIFY(fe->isChecked());
    QVERIFY2(fe->text().endsWith(QStringLiteral(" (20)")), qPrintable(fe->text()));
    auto* stat = app.get<QListWidget>("lstStat");
    QVERIFY(stat->isVisible());
    QVERIFY(listHas(stat, QStringLiteral("Anzahl")));
    QVERIFY(listHas(stat, QStringLiteral("Mittel")));
    QVERIFY(listHas(stat, QStringLiteral("Std.Abw.")));
    // Columns are counted from 0: column 1 holds the running number, starting at "1", and column 3
    // holds the unit.
    QCOMPARE(app.cell(0, 1).trimmed(), QStringLiteral("1"));
    QVERIFY(app.cell(0, 3).contains(QStringLiteral("µm")));
    // Once the read is over, each of these controls is enabled again, including cmdSave, which
    // blockedDuring saw disabled during the read.
    for (const char* name : {"cmdSave", "cmdOpen", "cmdcsv", "cmdSort", "cmdChart", "optOnline"})
        QVERIFY2(app.get<QWidget>(name)->isEnabled(), name);
    // The live-reading subscription is still in place after the memory readout.
    QVERIFY(app.window->link().state().MeasureSubscribed);
    QVERIFY(app.prompts.messages.isEmpty());

    // The source caption follows the language.
    app.window->English->trigger();
    // Switching the language rebuilds the caption from the same memory and count, and leaves the
    // rows as they are.
    QCOMPARE(fe->text(), QStringLiteral("Memory m001 (20)"));
    QCOMPARE(app.rows(), 20);
}

// The storage scheme lists numbered memories. The entry text is compared exactly, so the padding
// around the count is part of the format.
void tst_readout::storageSchemeMemoryIsRead()
{
    TestApp app({TestApp::model("ThicknessB")});
    QVERIFY(app.connectThroughWindows());
    auto* box = app.get<QComboBox>("cmbSpeicher");
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QStringLiteral("S1    (12)  "));
    box->setCurrentIndex(0);
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    QCOMPARE(app.rows(), 12);
    // The caption names the storage by its number: "Speicher 1 (12)" for entry S1.
    QCOMPARE(app.get<QRadioButton>("optFE")->text(), QStringLiteral("Speicher 1 (12)"));
    QVERIFY(listHas(app.get<QListWidget>("lstStat"), QStringLiteral("Anzahl")));
    QVERIFY(app.window->link().state().MeasureSubscribed);
    QVERIFY(app.prompts.messages.isEmpty());

    // English: "M" entries, "Memory" caption; reading still works.
    app.window->English->trigger();
    // Only the leading letter of the entry follows the language (S becomes M). The padding and the
    // count stay the same.
    QCOMPARE(box->itemText(0), QStringLiteral("M1    (12)  "));
    QCOMPARE(app.get<QRadioButton>("optFE")->text(), QStringLiteral("Memory 1 (12)"));
    // Reading the second entry after the switch gives its own 7 rows, so the entries built in
    // English still choose the right memory.
    box->setCurrentIndex(1);
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    QCOMPARE(app.rows(), 7);
}

// A reading taken into a memory after the list was made: the readout reads
// the directory again, and the list entry and the source caption give the
// count the instrument has now.
void tst_readout::storageCountFollowsTheInstrumentsDirectory()
{
    // A copy of the definition is kept so the simulated instrument can be reached later through
    // def.address.
    const auto def = TestApp::model("ThicknessB");
    TestApp app({def});
    QVERIFY(app.connectThroughWindows());
    auto* box = app.get<QComboBox>("cmbSpeicher");
    QCOMPARE(box->itemText(0), QStringLiteral("S1    (12)  "));
    // This is a reference into the simulator's own definition. Appending a copy of the last line
    // adds one reading to the first memory after the list was built, taking it from 12 to 13.
    auto& memory = app.sim->instrument(def.address)->definition().memories.first();
    memory.lines.append(memory.lines.last());
    box->setCurrentIndex(0);
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    // The readout reads the directory again: the row count, the box entry and the caption all show
    // 13. The current index stays 0, so rebuilding the entry does not move the selection.
    QCOMPARE(app.rows(), 13);
    QCOMPARE(box->itemText(0), QStringLiteral("S1    (13)  "));
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(app.get<QRadioButton>("optFE")->text(), QStringLiteral("Speicher 1 (13)"));
}

// Memory S3 has no readings. The table stays empty, txtSpeicher says "Speicher leer", and cmdSave
// stays enabled.
void tst_readout::emptyStorageMemorySaysSo()
{
    TestApp app({TestApp::model("ThicknessB")});
    QVERIFY(app.connectThroughWindows());
    auto* box = app.get<QComboBox>("cmbSpeicher");
    box->setCurrentIndex(box->findText(QStringLiteral("S3"), Qt::MatchStartsWith));
    QVERIFY(box->currentIndex() >= 0);
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    QCOMPARE(app.rows(), 0);
    QCOMPARE(app.get<QLineEdit>("txtSpeicher")->text(), QStringLiteral("Speicher leer"));
    QVERIFY(app.get<QWidget>("cmdSave")->isEnabled());
}

// With no memory read, the Online table is the one shown, and each simulated reading adds one row
// to it.
void tst_readout::liveReadingsAreAppendedToTheOnlineTable()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    QVERIFY(app.get<QRadioButton>("optOnline")->isChecked());
    QCOMPARE(app.rows(), 0);
    // takeNextReading is true when the simulator sent a reading. The row arrives asynchronously,
    // so waitUntil polls for it, unlike the memory readout, which is done when the click returns.
    QVERIFY(app.sim->takeNextReading());
    QVERIFY(waitUntil([&] { return app.rows() == 1; }));
    QVERIFY(app.sim->takeNextReading());
    QVERIFY(waitUntil([&] { return app.rows() == 2; }));
    QCOMPARE(app.get<QRadioButton>("optOnline")->text(), QStringLiteral("Online (2)"));
    // The reading display shows the value together with its unit.
    const QString shown = app.get<QLineEdit>("txtSpeicher")->text();
    QVERIFY2(shown.contains(QStringLiteral("µm")), qPrintable(shown));
    QVERIFY(listHas(app.get<QListWidget>("lstStat"), QStringLiteral("Anzahl")));

    // After a memory readout the next live reading brings the Online table back, whole.
    auto* box = app.get<QComboBox>("cmbSpeicher");
    box->setCurrentIndex(box->findText(QStringLiteral("m001"), Qt::MatchStartsWith));
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    QCOMPARE(app.rows(), 20);
    // A live reading during the memory view switches back to Online: the 2 rows from before plus
    // this one make 3.
    QVERIFY(app.sim->takeNextReading());
    const bool switched = waitUntil([&] { return app.get<QRadioButton>("optOnline")->isChecked() && app.rows() == 3; });
    // The failure text prints the radio state, the row count, store.TableIndex and the caption,
    // which shows which part failed to switch.
    QVERIFY2(switched, qPrintable(QStringLiteral("online %1 rows %2 table %3 caption %4")
                                      .arg(app.get<QRadioButton>("optOnline")->isChecked())
                                      .arg(app.rows())
                                      .arg(app.ctx->store.TableIndex)
                                      .arg(app.get<QRadioButton>("optOnline")->text())));
    QCOMPARE(app.get<QRadioButton>("optOnline")->text(), QStringLiteral("Online (3)"));

    // Switching back shows the memory rows unchanged.
    app.click("optFE");
    // The 20 memory rows are kept while the Online table is shown and come back unchanged.
    QCOMPARE(app.rows(), 20);
}

void tst_readout::pairedLiveReadingCountsBothRows()
{
    // Readings one to four add one row each. The fifth adds two rows, and StatCount goes from 4 to
    // 6, so both rows of the pair enter the statistics.
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    // The demo gauge's fifth reading is a DFE/DNF pair: two rows.
    for (int n = 1; n <= 4; ++n) {
        QVERIFY(app.sim->takeNextReading());
        QVERIFY(waitUntil([&] { return app.rows() == n; }));
    }
    QCOMPARE(app.ctx->statistics.StatCount, 4);
    QVERIFY(app.sim->takeNextReading());
    QVERIFY(waitUntil([&] { return app.rows() == 6; }));
    QVERIFY(app.cell(4, 3).contains(QStringLiteral("DFE")));
    QVERIFY(app.cell(5, 3).contains(QStringLiteral("DNF")));
    QCOMPARE(app.ctx->statistics.StatCount, 6);
    QVERIFY(app.get<QListWidget>("lstStat")->findItems(QStringLiteral("112"), Qt::MatchContains).size() == 1);
}

void tst_readout::liveDisplayShowsTheReadingOfTheTable_data()
{
    QTest::addColumn<QString>("model");
    for (const char* model : {"ThicknessA", "ThicknessB", "FieldmeterD", "FerriteA"})
        QTest::newRow(model) << QString::fromLatin1(model);
}

// For each model two live readings are taken, and the reading display must equal the last row's
// value cell, a space, and the first word of its unit cell. For example, a value "86" with a unit
// cell "µm x" expects "86 µm".
void tst_readout::liveDisplayShowsTheReadingOfTheTable()
{
    QFETCH(QString, model);
    TestApp app({TestApp::model(model.toLatin1().constData())});
    QVERIFY(app.connectThroughWindows());
    for (int n = 1; n <= 2; ++n) {
        QVERIFY(app.sim->takeNextReading());
        QVERIFY(waitUntil([&] { return app.rows() == n; }));
    }
    // The reading display shows the last row's value in the row's unit.
    const int last = app.rows() - 1;
    // section(' ', 0, 0) keeps the text before the first space. A cell without a space is taken
    // whole.
    const QString unit = app.cell(last, 3).trimmed().section(QLatin1Char(' '), 0, 0);
    const QString expected = app.cell(last, 2).trimmed() + QLatin1Char(' ') + unit;
    QCOMPARE(app.get<QLineEdit>("txtSpeicher")->text().trimmed(), expected);
}

// After a fill the grid scrolls so that the last row is the top visible row,
// even where all rows would fit; the rows above stay reachable.
void tst_readout::readoutPutsTheLastRowAtTheTop()
{
    // The short waits let the scrolling that follows a fill or a resize take effect before rowAt
    // is checked.
    ReadFixture f;
    QVERIFY(f.ready);
    TestApp& app = f.app;
    QTableView* view = app.window->MSFlex;
    QCOMPARE(app.rows(), 20);
    QTest::qWait(50);
    // rowAt(0) is the row at the top edge of the viewport. 19 is the last of the 20 rows, counting
    // from 0.
    QCOMPARE(view->rowAt(0), 19);
    // A resize of the window keeps the position.
    app.window->resize(app.window->width(), app.window->height() - 40);
    QTest::qWait(50);
    QCOMPARE(view->rowAt(0), 19);
    // Scrolling to the top straight away shows that rows 0 to 18 are still reachable.
    view->scrollToTop();
    QCOMPARE(view->rowAt(0), 0);
    // Switching the table back refills it and scrolls again.
    app.click("optOnline");
    app.click("optFE");
    QTest::qWait(50);
    QCOMPARE(view->rowAt(0), 19);
}

// The support label: hidden until Ctrl+Shift+D; then every value formatting
// and unit conversion shows its arguments. The display text of a live reading
// converts once more, and logs it, besides the decoding.
void tst_readout::diagnosticLabelShowsFormattingAndConversion()
{
    // Firmware below the token layout: the instrument sends base units.
    TestApp app({TestApp::model("ThickLayerA")});
    auto* label = app.get<QLabel>("lblDiagnose");
    // The spy keeps every text the window emits while the label is shown.
    QSignalSpy shown(app.window.get(), &frmTransfer::diagnosticShown);
    QVERIFY(app.connectThroughWindows());
    QVERIFY(label->isHidden());
    QCOMPARE(shown.count(), 0);

    // Reads the log, splits it on CRLF and counts the entries that are exactly "Umrechnen Wert". A
    // missing log reads as empty and counts 0.
    const auto conversions = [] {
        QString log;
        ReadTextFile(AppDataPath() + QStringLiteral("/OxelConnectLog.txt"), &log);
        return log.split(QStringLiteral("\r\n")).count(QStringLiteral("Umrechnen Wert"));
    };
    // A baseline is needed because connecting may already have logged conversions.
    const int before = conversions();
    // The shortcut is sent only after the window is active, so the key press reaches it.
    app.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
    // Ctrl+Shift+D toggles the label: the first press shows it, and the second press further down
    // hides it again.
    QTest::keyClick(app.window.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!label->isHidden());
    QVERIFY(app.sim->takeNextReading());
    QVERIFY(waitUntil([&] { return app.window->currentSource() == frmTransfer::SourceOnline && app.rows() == 1; }));
    QTest::qWait(50);
    QStringList texts;
    for (const auto& args : shown)
        texts << args.at(0).toString();
    // The expected decoding text ends with the probe type code that the context holds for this
    // connection.
    const QString probe = app.ctx->identity.probeTypeCode;
    QVERIFY2(texts.contains(QStringLiteral("N mmThickLayerA") + probe), qPrintable(texts.join(QLatin1Char('|'))));
    // Looks for any conversion text that starts with the given argument prefix, whatever value
    // follows.
    const auto converted = std::find_if(texts.cbegin(), texts.cend(), [](const QString& t) {
        return t.startsWith(QStringLiteral("Um From mmTo mm Wert "));
    });
    QVERIFY2(converted != texts.cend(), qPrintable(texts.join(QLatin1Char('|'))));
    // The label keeps the most recent text that was emitted.
    QCOMPARE(label->text(), texts.last());
    // One conversion for the table row, one for the reading display.
    QCOMPARE(conversions() - before, 2);

    // Hidden again: nothing is reported.
    QTest::keyClick(app.window.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(label->isHidden());
    const int count = shown.count();
    QVERIFY(app.sim->takeNextReading());
    QVERIFY(waitUntil([&] { return app.rows() == 2; }));
    QTest::qWait(50);
    QCOMPARE(shown.count(), count);
}

void tst_readout::rowClickMarksAndDeletesARow()
{
    ReadFixture f;
    QVERIFY(f.ready);
    TestApp& app = f.app;
    auto* view = app.window->MSFlex;
    // No mark: the refusal.
    QTest::mouseClick(app.get<QPushButton>("cmdFlexZeileLoeschen"), Qt::LeftButton);
    QVERIFY(app.prompts.saw(QStringLiteral("Kein Eintrag ausgewählt")));
    QCOMPARE(app.rows(), 20);

    // The compact chart on show follows the deletion.
    app.click("cmdChart");
    // Gives the number of points in the chart's first series, or -1 when there is no series or it
    // is not an XY series. That keeps "no chart" apart from an empty curve.
    auto plotted = [&] {
        const auto series = app.window->MSChart1->chart()->series();
        auto* line = series.isEmpty() ? nullptr : qobject_cast<QXYSeries*>(series.first());
        return line ? int(line->count()) : -1;
    };
    QCOMPARE(plotted(), 20);
    // The running number of the row at index 2 is noted now, so it can be shown to be gone from
    // every row afterwards.
    const int number3 = app.cell(2, 1).trimmed().toInt();
    // The readout left the last row at the top: bring row 3 into view first.
    view->scrollToTop();
    // The visual rect is only inside the viewport after the scroll above. The click at its centre
    // marks that row.
    const QRect r = view->visualRect(app.table()->index(2, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    // A marked row is painted grey, (204, 204, 204).
    QCOMPARE(app.table()->index(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(204, 204, 204));
    // Queued answers are taken in order by the prompts that follow; here the delete confirmation
    // gets Yes.
    app.prompts.answers = {QMessageBox::Yes};
    QTest::mouseClick(app.get<QPushButton>("cmdFlexZeileLoeschen"), Qt::LeftButton);
    QVERIFY(app.prompts.saw(QStringLiteral("Wollen Sie die markierte Zeile wirklich löschen?")));
    QCOMPARE(app.rows(), 19);
    for (int i = 0; i < app.rows(); ++i)
        QVERIFY(app.cell(i, 1).trimmed().toInt() != number3);
    // The caption count follows the deletion, from 20 to 19. The chart stays on show and is
    // redrawn with 19 points.
    QVERIFY2(app.get<QRadioButton>("optFE")->text().endsWith(QStringLiteral("(19)")),
             qPrintable(app.get<QRadioButton>("optFE")->text()));
    QVERIFY(app.window->MSChart1->isVisible());
    QCOMPARE(plotted(), 19);
}

void tst_readout::sortTogglesTheOrder()
{
    ReadFixture f;
    QVERIFY(f.ready);
    TestApp& app = f.app;
    // The first row's number is kept as text, so the second click must bring back exactly the same
    // cell.
    const QString first = app.cell(0, 1);
    app.click("cmdSort");
    // After one click the numbers fall from row to row; after the second the original order is
    // back.
    QVERIFY(app.cell(0, 1).trimmed().toInt() > app.cell(1, 1).trimmed().toInt());
    app.click("cmdSort");
    QCOMPARE(app.cell(0, 1), first);
}

void tst_readout::deleteTheTable()
{
    ReadFixture f;
    QVERIFY(f.ready);
    TestApp& app = f.app;
    // The answer No leaves the table untouched. Only Yes empties it, and with no rows the chart
    // button and the statistics list are hidden.
    app.prompts.answers = {QMessageBox::No};
    app.click("cmdFlexTabelleloeschen");
    QCOMPARE(app.rows(), 20);
    app.prompts.answers = {QMessageBox::Yes};
    app.click("cmdFlexTabelleloeschen");
    QVERIFY(app.prompts.saw(QStringLiteral("Wollen Sie die Tabelle wirklich löschen?")));
    QCOMPARE(app.rows(), 0);
    QVERIFY(!app.get<QWidget>("cmdChart")->isVisible());
    QVERIFY(!app.get<QWidget>("lstStat")->isVisible());
}

void tst_readout::saveAndOpenAMeasurementFile()
{
    ReadFixture f;
    QVERIFY(f.ready);
    TestApp& app = f.app;
    // Each entry joins columns 1 and 2 of a row, so the comparison after reopening checks both the
    // order and the values.
    const QStringList numbers = [&] {
        QStringList n;
        for (int i = 0; i < app.rows(); ++i)
            n << app.cell(i, 1) + app.cell(i, 2);
        return n;
    }();
    // Only a bare name is given. The file lands under mes in the folder 100001 with ".mes" added,
    // and the filter offered is checked below.
    app.prompts.savePaths = {QStringLiteral("Bruecke")};
    app.click("cmdSave");
    const QString path = MessDataPath() + QStringLiteral("/mes/100001/Bruecke.mes");
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QCOMPARE(app.prompts.fileFilters.last(), QStringLiteral("Messdaten (*.mes)"));
    // The saved file is written with CRLF line ends.
    QVERIFY(fileText(path).contains(QStringLiteral("\r\n")));

    app.prompts.answers = {QMessageBox::Yes};
    app.click("cmdFlexTabelleloeschen");
    QCOMPARE(app.rows(), 0);

    // The full path is queued for the open dialog. The rows are then compared in order against the
    // numbers noted before saving.
    app.prompts.openPaths = {path};
    app.click("cmdOpen");
    QCOMPARE(app.rows(), 20);
    for (int i = 0; i < app.rows(); ++i)
        QCOMPARE(app.cell(i, 1) + app.cell(i, 2), numbers.at(i));
    QCOMPARE(app.get<QRadioButton>("optFE")->text(), QStringLiteral("Bruecke.mes (20)"));
    QVERIFY(listHas(app.get<QListWidget>("lstStat"), QStringLiteral("Anzahl")));
    QVERIFY2(app.prompts.messages.size() == 1, qPrintable(app.prompts.texts().join(QLatin1Char('|')))); // the question only

    // Opening a file while the chart of the data before is on show puts that chart away.
    app.click("cmdChart");
    QVERIFY(app.get<QWidget>("MSChart1")->isVisible());
    app.prompts.openPaths = {path};
    app.click("cmdOpen");
    QCOMPARE(app.rows(), 20);
    QVERIFY(!app.get<QWidget>("MSChart1")->isVisible());
    QVERIFY(app.get<QWidget>("lstStat")->isVisible());
    QCOMPARE(app.get<QPushButton>("cmdChart")->text(), QStringLiteral("Chart"));
}

// Every save and export names the file it wrote; a failed save keeps its
// message and confirms nothing.
void tst_readout::writtenFilesAreConfirmedInTheStatusBar()
{
    ReadFixture f;
    QVERIFY(f.ready);
    TestApp& app = f.app;
    // Every URL goes to this lambda, which reports success without opening anything.
    app.window->setUrlOpener([](const QString&) { return true; });
    auto* status = app.get<QStatusBar>("StatusBar1");
    QVERIFY(status && status->isVisible());
    QVERIFY(status->currentMessage().isEmpty());

    // The message must start with "Datei geschrieben: " and end with the path in native
    // separators, so on Windows it ends in backslashes.
    const auto confirms = [&](const QString& path) {
        const QString shown = status->currentMessage();
        return shown.startsWith(QStringLiteral("Datei geschrieben: ")) && shown.endsWith(QDir::toNativeSeparators(path));
    };
    app.prompts.savePaths = {QStringLiteral("Bruecke")};
    app.click("cmdSave");
    const QString mes = MessDataPath() + QStringLiteral("/mes/100001/Bruecke.mes");
    QVERIFY(QFile::exists(mes));
    QVERIFY2(confirms(mes), qPrintable(status->currentMessage()));

    // The PDF report is written straight into MessDataPath(), not into the mes folder of the
    // instrument.
    app.prompts.savePaths = {QStringLiteral("Bericht")};
    app.click("cmdPDF");
    QVERIFY2(confirms(MessDataPath() + QStringLiteral("/Bericht.pdf")), qPrintable(status->currentMessage()));

    // No name is queued for the Word report, so only its extension is checked.
    app.click("cmdWord");
    QVERIFY2(status->currentMessage().endsWith(QStringLiteral(".docx")), qPrintable(status->currentMessage()));

    // After the switch to English the confirmation starts with "File written: ", and the whole
    // message is compared.
    app.window->English->trigger();
    app.click("cmdcsv");
    frmCSV* options = nullptr;
    QVERIFY(waitUntil([&] { return (options = app.window->findChild<frmCSV*>()) && options->isVisible(); }));
    options->txtAnzahl->setText(QStringLiteral("3"));
    app.prompts.savePaths = {QStringLiteral("Export")};
    QTest::mouseClick(options->cmdOk, Qt::LeftButton);
    // The CSV file goes into the folder 100001 directly under MessDataPath(), without mes.
    const QString csv = MessDataPath() + QStringLiteral("/100001/Export.csv");
    QVERIFY(waitUntil([&] { return QFile::exists(csv); }));
    QCOMPARE(status->currentMessage(), QStringLiteral("File written: ") + QDir::toNativeSeparators(csv));
    QVERIFY(app.prompts.messages.isEmpty());

    // Cleared first, so an empty status bar after the failed save shows that nothing was
    // confirmed.
    status->clearMessage();
    // A folder under /proc cannot be created, so the save fails. Exactly one message is shown,
    // starting with the English error text.
    app.prompts.savePaths = {QStringLiteral("/proc/no-such-folder/x.mes")};
    app.click("cmdSave");
    QCOMPARE(app.prompts.messages.size(), 1);
    QVERIFY2(app.prompts.messages[0].text.startsWith(QStringLiteral("The file could not be saved: ")),
             qPrintable(app.prompts.messages[0].text));
    QVERIFY(status->currentMessage().isEmpty());
}

void tst_readout::cancelledDialogsChangeNothing()
{
    ReadFixture f;
    QVERIFY(f.ready);
    TestApp& app = f.app;
    const QStringList before = QDir(MessDataPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Neither dialog has anything queued, so both the save and the open come back without a path.
    app.click("cmdSave"); // no path queued: cancelled
    app.click("cmdOpen");
    QCOMPARE(app.rows(), 20);
    QVERIFY(app.prompts.messages.isEmpty());
    // The instrument's mes folder must still hold no files after the cancelled save.
    QDir mes(MessDataPath() + QStringLiteral("/mes/100001"));
    QVERIFY(mes.entryList(QDir::Files).isEmpty());
    Q_UNUSED(before);
}

void tst_readout::csvExport()
{
    ReadFixture f;
    QVERIFY(f.ready);
    TestApp& app = f.app;
    app.click("cmdcsv");
    frmCSV* options = nullptr;
    QVERIFY(waitUntil([&] { return (options = app.window->findChild<frmCSV*>()) && options->isVisible(); }));

    // An invalid count keeps the window open.
    options->txtAnzahl->setText(QStringLiteral("20"));
    QTest::mouseClick(options->cmdOk, Qt::LeftButton);
    QVERIFY(app.prompts.saw(QStringLiteral("ungültige Eingabe")));
    QVERIFY(options->isVisible());

    options->txtAnzahl->setText(QStringLiteral("3"));
    // Each checked box adds one column to the header after the reading columns: here the minimum
    // column and the mean column.
    options->chkMin->setChecked(true);
    options->chkMittel->setChecked(true);
    app.prompts.savePaths = {QStringLiteral("Export")};
    QTest::mouseClick(options->cmdOk, Qt::LeftButton);
    const QString path = MessDataPath() + QStringLiteral("/100001/Export.csv");
    QVERIFY(waitUntil([&] { return QFile::exists(path); }));
    QCOMPARE(app.prompts.fileFilters.last(), QStringLiteral("CSVDatei(*.csv)"));
    const QStringList lines = fileText(path).split(QStringLiteral("\r\n"));
    QVERIFY(lines.size() > 3);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("Speicher ")), qPrintable(lines.at(0)));
    QCOMPARE(lines.at(1), QStringLiteral("Datum/Uhrzeit;Messwert1;Messwert2;Messwert3;Mininum;Mittelwert;"));
    // 20 readings in lines of three: seven data lines.
    int data = 0;
    for (int i = 2; i < lines.size(); ++i)
        if (!lines.at(i).isEmpty())
            ++data;
    QCOMPARE(data, 7);
}

void tst_readout::limitsColourTheRows()
{
    // Limits stored for the instrument before connecting: 78..95.
    TestApp app({TestApp::model("ThicknessA")});
    // The limits file is written before connecting, so the connection loads it for instrument
    // 100001.
    QDir().mkpath(AppDataPath());
    QVERIFY(WriteTextFileAtomic(AppDataPath() + QStringLiteral("/Limit_100001.ini"), QStringLiteral("78;95;0;0;\r\n")));
    QVERIFY(app.connectThroughWindows());
    // With limits loaded, the text of cmdWerte contains ">".
    QVERIFY(app.get<QPushButton>("cmdWerte")->text().contains(QStringLiteral(">")));
    auto* box = app.get<QComboBox>("cmbSpeicher");
    box->setCurrentIndex(box->findText(QStringLiteral("m001"), Qt::MatchStartsWith));
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    QVERIFY(app.rows() > 0);
    // The value column is green, (158, 232, 155), for rows within the limits and red, (239, 162,
    // 162), outside them. Each row must be one or the other, and at least one must be green.
    int green = 0, red = 0;
    for (int i = 0; i < app.rows(); ++i) {
        const QColor c = app.table()->index(i, 2).data(Qt::BackgroundRole).value<QColor>();
        if (c == QColor(158, 232, 155))
            ++green;
        else if (c == QColor(239, 162, 162))
            ++red;
    }
    QVERIFY(green > 0);
    QCOMPARE(green + red, app.rows());
}

void tst_readout::liveReadingsAreTypedIntoTheTarget()
{
    TestApp app({TestApp::model("ThicknessA")});
    QStringList typed;
    // The window takes ownership of the sender. Everything it would type ends up in typed.
    app.window->setKeySender(std::make_unique<RecordingKeySender>(&typed));
    QDir().mkpath(AppDataPath());
    // The keystroke settings for instrument 100001 are written before connecting, so connecting
    // starts the target, seen as "<start>".
    QVERIFY(WriteTextFileAtomic(AppDataPath() + QStringLiteral("/Tastatur_100001.ini"),
                                QStringLiteral("1;editor;1010;ENTER\r\n")));
    QVERIFY(app.connectThroughWindows());
    QVERIFY(typed.contains(QStringLiteral("<start>")));
    QVERIFY(app.sim->takeNextReading());
    // A live reading is typed and then ends with "<return>". Only after that does the joined text
    // get checked for the value "86" and the unit.
    QVERIFY(waitUntil([&] { return typed.contains(QStringLiteral("<return>")); }));
    const QString all = typed.join(QString());
    QVERIFY2(all.contains(QStringLiteral("86")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("µm")), qPrintable(all));
}

void tst_readout::keystrokeTargetThatCannotStartIsReportedInTheLanguage_data()
{
    // The language is passed to TestApp as a byte string: "0" gives German and "1" English, each
    // with the phrase its message must contain.
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("says");
    QTest::newRow("german") << QByteArray("0") << QStringLiteral("konnte nicht gestartet werden");
    QTest::newRow("english") << QByteArray("1") << QStringLiteral("could not be started");
}

// The connection starts the keystroke target; when that fails the user reads
// why in the interface language, with the program named, and the log keeps
// the desktop's own reason.
void tst_readout::keystrokeTargetThatCannotStartIsReportedInTheLanguage()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, says);
    TestApp app({TestApp::model("ThicknessA")}, language);
    QStringList typed;
    // Starting fails with the raw text "Cannot start /nowhere/editor". The user's message must
    // name the target in the chosen language without that raw text, while the log keeps it.
    app.window->setKeySender(std::make_unique<FailingStartKeySender>(&typed));
    QDir().mkpath(AppDataPath());
    const QString target = QStringLiteral("/nowhere/editor");
    QVERIFY(WriteTextFileAtomic(AppDataPath() + QStringLiteral("/Tastatur_100001.ini"),
                                QStringLiteral("1;") + target + QStringLiteral(";1010;ENTER\r\n")));
    QVERIFY(app.connectThroughWindows());
    // The failure is reported after connecting, so the test polls until a message has been
    // recorded.
    QVERIFY(waitUntil([&] { return !app.prompts.messages.isEmpty(); }));
    const QString text = app.prompts.messages.last().text;
    QVERIFY2(text.contains(says), qPrintable(text));
    QVERIFY2(text.contains(target), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Cannot start")), qPrintable(text));
    QString log;
    QVERIFY(ReadTextFile(AppDataPath() + QStringLiteral("/OxelConnectLog.txt"), &log));
    QVERIFY(log.contains(QStringLiteral("Cannot start ") + target));
}

void tst_readout::limitsDialogSavesAndRecolours()
{
    ReadFixture f;
    QVERIFY(f.ready);
    TestApp& app = f.app;
    QCOMPARE(app.get<QPushButton>("cmdWerte")->text(), QStringLiteral("Grenzwerte"));
    app.click("cmdWerte");
    frmWerte* limits = nullptr;
    QVERIFY(waitUntil([&] { return (limits = app.window->findChild<frmWerte*>()) && limits->isVisible(); }));
    limits->txtMinLimit->setText(QStringLiteral("82"));
    // validateField must accept each value before saving. Saving then closes the dialog.
    QVERIFY(limits->validateField(limits->txtMinLimit));
    limits->txtMaxLimit->setText(QStringLiteral("88"));
    QVERIFY(limits->validateField(limits->txtMaxLimit));
    QTest::mouseClick(limits->cmdSpeichern, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !limits || !limits->isVisible(); }));

    QString saved;
    QVERIFY(ReadTextFile(AppDataPath() + QStringLiteral("/Limit_100001.ini"), &saved));
    // The file starts with the new limits in the same layout the colouring test writes. With the
    // narrower range 82..88, at least one row turns red.
    QVERIFY2(saved.startsWith(QStringLiteral("82;88;0;0;")), qPrintable(saved));
    QVERIFY(app.get<QPushButton>("cmdWerte")->text().contains(QStringLiteral(">")));
    int red = 0;
    for (int i = 0; i < app.rows(); ++i)
        if (app.table()->index(i, 2).data(Qt::BackgroundRole).value<QColor>() == QColor(239, 162, 162))
            ++red;
    QVERIFY(red > 0);
}

void tst_readout::infoMenuShowsTheInstrument()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    app.window->mnuInfo->trigger();
    frmInfo* info = nullptr;
    QVERIFY(waitUntil([&] { return (info = app.window->findChild<frmInfo*>()) && info->isVisible(); }));
    // The device field of the info window contains 100001, the number the instrument's file and
    // folder names also use.
    QVERIFY2(info->txtGeraet->text().contains(QStringLiteral("100001")), qPrintable(info->txtGeraet->text()));
    QVERIFY(app.prompts.messages.isEmpty());
}

void tst_readout::reportsAreWrittenAndOpened()
{
    ReadFixture f;
    QVERIFY(f.ready);
    TestApp& app = f.app;
    QStringList opened;
    app.window->setUrlOpener([&](const QString& path) {
        opened << path;
        return true;
    });

    app.click("cmdClipboard");
    // The clipboard gets the report as text: the memory heading first, with the statistics
    // included.
    const QString clip = QGuiApplication::clipboard()->text();
    QVERIFY2(clip.startsWith(QStringLiteral("Speicher ")), qPrintable(clip.left(80)));
    QVERIFY(clip.contains(QStringLiteral("Anzahl")));

    app.prompts.savePaths = {QStringLiteral("Bericht")};
    app.click("cmdPDF");
    // The PDF is handed to the URL opener once. Its first five bytes "%PDF-" are the header that
    // every PDF file starts with.
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.last().endsWith(QStringLiteral("Bericht.pdf")));
    QFile pdf(opened.last());
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");

    app.click("cmdWord");
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened.last().endsWith(QStringLiteral(".docx")));
    QVERIFY(QFileInfo(opened.last()).size() > 0);

    // The Excel export first asks whether to include the chart; Yes is queued. It is the third
    // file opened and must not be empty.
    app.prompts.answers = {QMessageBox::Yes};
    app.click("cmdExcel");
    QVERIFY(app.prompts.saw(QStringLiteral("Excel inklusive Chart erstellen?")));
    QCOMPARE(opened.size(), 3);
    QVERIFY(opened.last().endsWith(QStringLiteral(".xlsx")));
    QVERIFY(QFileInfo(opened.last()).size() > 0);
    for (const char* name : {"cmdSave", "cmdExcel", "cmdWord"})
        QVERIFY2(app.get<QWidget>(name)->isEnabled(), name);
    // The only message in the whole test is that Excel question.
    QCOMPARE(app.prompts.messages.size(), 1);
}

void tst_readout::traceMemoryShowsItsStatisticsAndChart()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    auto* box = app.get<QComboBox>("cmbSpeicher");
    box->setCurrentIndex(box->findText(QStringLiteral("t001"), Qt::MatchStartsWith));
    QVERIFY(box->currentIndex() >= 0);
    // A trace memory opens straight as the chart. The button then offers "Stat", and the caption
    // line starts with "Maximum".
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    // The trace opens as the chart.
    auto* stat = app.get<QListWidget>("lstStat");
    QVERIFY(app.get<QWidget>("MSChart1")->isVisible());
    QVERIFY(!stat->isVisible());
    QCOMPARE(app.get<QPushButton>("cmdChart")->text(), QStringLiteral("Stat"));
    QVERIFY(app.get<QLabel>("txtMittelwert")->text().startsWith(QStringLiteral("Maximum")));
    // The curve is exactly the samples: the store keeps them from index 1,
    // the first point is the first sample, the last axis label the count.
    {
        // For example, with 3 samples the store holds at least 4 values, and the points are (1,
        // s[1]), (2, s[2]) and (3, s[3]). s[0] is never drawn, and the last axis label reads "3".
        const int samples = app.window->application().traceHeader().sampleCount;
        const QVector<double>& stored = app.ctx->store.TraceValues;
        QVERIFY(samples > 1);
        QVERIFY(stored.size() > samples);
        QChart* chart = app.window->MSChart1->chart();
        auto* line = qobject_cast<QXYSeries*>(chart->series().value(0));
        QVERIFY(line);
        QCOMPARE(int(line->count()), samples);
        QCOMPARE(line->at(0), QPointF(1, stored.at(1)));
        QCOMPARE(line->at(samples - 1), QPointF(samples, stored.at(samples)));
        auto* x = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(x);
        QCOMPARE(x->categoriesLabels().value(x->count() - 1), QString::number(samples));
    }
    // "Stat" brings the trace statistics back (the table has no rows), "Chart" the curve again.
    app.click("cmdChart");
    QVERIFY(!app.get<QWidget>("MSChart1")->isVisible());
    QVERIFY(stat->isVisible());
    QVERIFY(listHas(stat, QStringLiteral("Impulszeit")));
    app.click("cmdChart");
    QVERIFY(app.get<QWidget>("MSChart1")->isVisible());
    QVERIFY(app.get<QLabel>("txtMittelwert")->text().startsWith(QStringLiteral("Maximum")));
    // A language switch keeps the trace on show, its statistics in the new language.
    app.window->English->trigger();
    QVERIFY(app.get<QWidget>("MSChart1")->isVisible());
    app.click("cmdChart");
    QVERIFY(stat->isVisible());
    QVERIFY(listHas(stat, QStringLiteral("pulse time")));
    app.window->German->trigger();
    QVERIFY(stat->isVisible());
    QVERIFY(listHas(stat, QStringLiteral("Impulszeit")));
    QVERIFY(app.get<QWidget>("cmdChart")->isVisible());
    // Reading another memory does not leave the trace's chart on show.
    box->setCurrentIndex(box->findText(QStringLiteral("s001"), Qt::MatchStartsWith));
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return app.ctx->table.rowCount() == 5; }));
    QVERIFY(!app.get<QWidget>("MSChart1")->isVisible());
    QVERIFY(stat->isVisible());
    QVERIFY(!listHas(stat, QStringLiteral("Impulszeit")));
    QCOMPARE(app.get<QPushButton>("cmdChart")->text(), QStringLiteral("Chart"));
    // The value memory's date texts fit their column uncut.
    auto* grid = app.get<QTableView>("MSFlex");
    const QModelIndex first = grid->model()->index(0, 0);
    // The cell's font comes from FontRole. resolve fills what it leaves unset from the grid's
    // font, and an empty role gives the grid font outright.
    const QFont dateFont = qvariant_cast<QFont>(first.data(Qt::FontRole)).resolve(grid->font());
    // The date text plus an 8 pixel margin must fit within the width of column 0.
    QVERIFY(QFontMetrics(dateFont).horizontalAdvance(first.data().toString()) + 8 <= grid->columnWidth(0));
    QVERIFY(app.prompts.messages.isEmpty());
}

void tst_readout::chartAndLargeChart()
{
    ReadFixture f;
    QVERIFY(f.ready);
    TestApp& app = f.app;
    QCOMPARE(app.get<QPushButton>("cmdChart")->text(), QStringLiteral("Chart"));
    app.click("cmdChart");
    QVERIFY(app.get<QWidget>("MSChart1")->isVisible());
    QVERIFY(!app.get<QWidget>("lstStat")->isVisible());
    QCOMPARE(app.get<QPushButton>("cmdChart")->text(), QStringLiteral("Stat"));
    // The compact chart's caption line starts with "_ _ _Mittel ", unlike a trace, where it starts
    // with "Maximum".
    QVERIFY(app.get<QLabel>("txtMittelwert")->text().startsWith(QStringLiteral("_ _ _Mittel ")));
    // cmdGross opens the large chart window and hides the compact one. Once the large window is
    // closed, cmdGross itself is hidden.
    app.click("cmdGross");
    // The compact chart gives way to the statistics, the large window opens.
    QVERIFY(!app.get<QWidget>("MSChart1")->isVisible());
    QVERIFY(app.get<QWidget>("lstStat")->isVisible());
    frmChartG* large = nullptr;
    QVERIFY(waitUntil([&] { return (large = app.window->findChild<frmChartG*>()) && large->isVisible(); }));
    large->close();
    QVERIFY(!app.get<QWidget>("cmdGross")->isVisible());
}

// The wait frame shows how far the readout is and offers to cancel it; a
// cancel ends it as a timeout does, within 2 s, without a message.
void tst_readout::cancelButtonEndsALongReadout()
{
    const auto def = TestApp::model("ThicknessA");
    TestApp app({def});
    // The long memory is added to the simulated instrument before connecting, so it appears in the
    // memory list as m090.
    app.addLongMemory(def.address);
    QVERIFY(app.connectThroughWindows());
    QVERIFY(app.sim->takeNextReading());
    // One live reading comes first, so the Online table has a row that the cancelled readout must
    // leave alone.
    QVERIFY(waitUntil([&] { return app.rows() == 1; }));
    app.chooseMemory(QStringLiteral("m090"));
    QElapsedTimer sinceCancel;
    QString figure;
    // Right before block 50 is asked for.
    connect(&app.window->session(), &Session::readProgress, app.window.get(), [&](const ReadProgress& p) {
        if (p.done != 49 || sinceCancel.isValid())
            return;
        // The wait label shows the blocks done over the blocks in total at the moment of the
        // cancel.
        figure = app.get<QLabel>("lblWaitCount")->text();
        auto* cancel = app.get<QPushButton>("cmdWaitCancel");
        QVERIFY(cancel->isVisible() && cancel->isEnabled());
        sinceCancel.start();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    // The click returns once the cancelled readout has ended. Under 2000 ms after the cancel is
    // the bound the test allows.
    QVERIFY(sinceCancel.isValid());
    QVERIFY2(sinceCancel.elapsed() < 2000, qPrintable(QString::number(sinceCancel.elapsed())));
    QCOMPARE(figure, QStringLiteral("49 / 1505"));
    // A cancelled readout keeps no rows in the memory table. The controls come back, the live
    // subscription stays, and no message is shown.
    QCOMPARE(app.ctx->store.countRows(MeasurementStore::MemoryTable), 0);
    QVERIFY(!app.get<QWidget>("frmwait")->isVisible());
    for (const char* name : {"cmdLesen", "cmdSave", "cmdOpen", "optOnline"})
        QVERIFY2(app.get<QWidget>(name)->isEnabled(), name);
    QVERIFY(app.window->link().state().MeasureSubscribed);
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join(QLatin1Char('|'))));
    // The Online table is untouched and live readings come in again.
    QVERIFY(app.sim->takeNextReading());
    // The Online table still has its one row, and the next reading makes 2, shown in the Online
    // view.
    QVERIFY(waitUntil([&] { return app.get<QRadioButton>("optOnline")->isChecked() && app.rows() == 2; }));
}

// A trace memory still chosen in the memory box while the Online table is
// shown: the file holds the Online rows, not the trace header.
void tst_readout::savingWithATraceChosenSavesTheOnlineRows()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    // The trace is read and shown first. The three live readings that follow switch to Online
    // while t001 stays chosen in the box.
    app.chooseMemory(QStringLiteral("t001"));
    QTest::mouseClick(app.get<QPushButton>("cmdLesen"), Qt::LeftButton);
    QVERIFY(app.window->application().traceShown());
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(app.sim->takeNextReading());
        QVERIFY(waitUntil([&] { return app.get<QRadioButton>("optOnline")->isChecked() && app.rows() == i; }));
    }
    QVERIFY(app.get<QComboBox>("cmbSpeicher")->currentText().startsWith(QStringLiteral("t001")));
    app.prompts.savePaths = {QStringLiteral("OnlineRows")};
    app.click("cmdSave");
    const QString path = MessDataPath() + QStringLiteral("/mes/100001/OnlineRows.mes");
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QString text = fileText(path);
    // The saved file must not start with "Trigger", and reopening it from the file view gives
    // exactly the 3 Online rows.
    QVERIFY2(!text.startsWith(QStringLiteral("Trigger")), qPrintable(text.left(200)));
    app.click("optFE");
    app.prompts.openPaths = {path};
    app.click("cmdOpen");
    QCOMPARE(app.rows(), 3);
}

// Live readings not saved are not emptied by a new connection without a
// question; saved ones are.
void tst_readout::unsavedReadingsAreNotDroppedWithoutAsking()
{
    TestApp app({TestApp::model("ThicknessA")});
    QVERIFY(app.connectThroughWindows());
    for (int i = 1; i <= 2; ++i) {
        QVERIFY(app.sim->takeNextReading());
        QVERIFY(waitUntil([&] { return app.rows() == i; }));
    }
    // Disconnect, then connect again through the connection window.
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !app.window->link().isConnected(); }));
    // After declineDiscardOnConnect the two unsaved rows are still in the table.
    app.declineDiscardOnConnect();
    QCOMPARE(app.rows(), 2);

    // Saved: connecting again asks nothing.
    app.prompts.savePaths = {QStringLiteral("Kept")};
    app.click("cmdSave");
    // Messages are cleared after saving, so any prompt counted next must come from reconnecting,
    // and none may come.
    app.prompts.messages.clear();
    QVERIFY(app.connectThroughWindows());
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join(QLatin1Char('|'))));

    // Agreed to: the new connection starts with an empty Online table.
    QVERIFY(app.sim->takeNextReading());
    QVERIFY(waitUntil([&] { return app.rows() == 1; }));
    QTest::mouseClick(app.get<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !app.window->link().isConnected(); }));
    // Yes is queued for the question about the new reading that was not saved. Exactly that one
    // message appears, and the Online table starts empty.
    app.prompts.answers = {QMessageBox::Yes};
    QVERIFY(app.connectThroughWindows());
    QCOMPARE(app.prompts.messages.size(), 1);
    QCOMPARE(app.ctx->store.countRows(MeasurementStore::OnlineTable), 0);
}

// A memory list cut off by the instrument is said under the memory box.
void tst_readout::cutMemoryListIsReported()
{
    TestApp app({TestApp::model("ThicknessA")});
    // The simulator's listing answers never end, so the instrument cuts the memory list off. The
    // fault must be set before connecting.
    app.sim->faults().answers.endlessListing = true;
    QVERIFY(app.connectThroughWindows());
    // The note under the memory box is shown with the German text while the list is cut.
    auto* note = app.get<QLabel>("lblListNote");
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().startsWith(QStringLiteral("Speicherliste unvollständig")), qPrintable(note->text()));
    // A language switch says it again in the new language.
    app.window->English->trigger();
    QVERIFY2(note->text().startsWith(QStringLiteral("Memory list incomplete")), qPrintable(note->text()));
    app.window->German->trigger();
    QVERIFY2(note->text().startsWith(QStringLiteral("Speicherliste unvollständig")), qPrintable(note->text()));
    QVERIFY(note->isVisible());
    auto* box = app.get<QComboBox>("cmbSpeicher");
    // The entry starting with "m999" is the last one in the box, the point where the cut list
    // ends.
    QCOMPARE(box->findText(QStringLiteral("m999"), Qt::MatchStartsWith), box->count() - 1);
    // With the fault cleared, cmdRefresh builds the list again in full, and the note is hidden.
    app.sim->faults().answers.endlessListing = false;
    app.click("cmdRefresh");
    QVERIFY(!note->isVisible());
}

// QTEST_MAIN creates the application object and runs every slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_readout)
#include "tst_readout.moc"
