// The main window without an instrument: start-up state, language switch,
// the version box, the manual message, locking of the commands, exit.
#include "../e2e/WindowDriver.h"
#include "TempEnv.h"

#include "BLE.h"
#include "SingleInstance.h"
#include "frmTransfer.h"

#include "AppContext.h"
#include "app/AppInfo.h"
#include "app/TextCodec.h"
#include "sim/SimBleClient.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>
#include <memory>

using namespace oxel;
using namespace oxel::gui;

namespace {

// These are the twenty controls that Block_Buttons and Unblock_Buttons switch; blockedControls
// must report exactly this many.
const char* const kTwenty[] = {"optFE",   "optOnline", "cmdOpen",    "cmdSave",   "cmdprint",
                               "cmdWord", "cmdClipboard", "cmdExcel", "cmdLesen",  "cmdEnde",
                               "cmdWerte", "cmdProjekt", "cmdFlexTabelleloeschen", "cmdFlexZeileLoeschen",
                               "cmdSort", "cmdChart",  "cmdGross",   "cmdMaterial", "cmdcsv", "cmdPDF"};

// Reads the log as UTF-8, turns CRLF into LF and drops empty lines, so indexes count only real
// entries.
QStringList logLines()
{
    QFile f(AppDataPath() + QStringLiteral("/OxelConnectLog.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Writes the stored language before a window starts; a failing QVERIFY returns only from this
// helper.
void writeLanguageFile(const QByteArray& content)
{
    QDir().mkpath(AppDataPath());
    QFile f(AppDataPath() + QStringLiteral("/Language.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Returns an empty array when the language file is missing.
QByteArray languageFile()
{
    QFile f(AppDataPath() + QStringLiteral("/Language.ini"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// One window on a fresh settings folder.
struct Fixture {
    // The environment is the first member, so it is built first and destroyed last. The window is
    // the last member and is destroyed first, before the client and context it uses.
    TempEnv env;
    PromptRecorder prompts;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<sim::SimBleClient> client;
    std::unique_ptr<frmTransfer> window;

    // The default is a null array, which writes no file; any value given, even an empty one, is
    // written.
    explicit Fixture(const QByteArray& language = {})
    {
        if (!language.isNull())
            writeLanguageFile(language);
        ctx = std::make_unique<AppContext>();
        client = std::make_unique<sim::SimBleClient>();
        // Built-in simulated instruments are added before the window is created.
        client->addBuiltinInstruments();
        window = std::make_unique<frmTransfer>(*ctx, *client, prompts.prompts());
        window->setExitTimeouts(200, 0);
        window->show();
    }
    // Finds a named child of the window with control<T>.
    template <typename T>
    T* get(const char* name) { return control<T>(window.get(), name); }
};

} // namespace

class tst_frmTransfer : public QObject {
    Q_OBJECT
private slots:
    void firstStartIsGermanAndOnlyConnectIsOpen();
    void storedLanguageAboveOneGivesEnglish();
    void everyControlHasItsName();
    void blockAndUnblockCoverExactlyTheTwenty();
    void languageSwitchWhileNotConnected();
    void languageSwitchRedoesStatisticsAndReadingBox();
    void versionBoxWithoutConnection();
    void manualThatCannotBeShownGivesTheMessage_data();
    void manualThatCannotBeShownGivesTheMessage();
    void manualIsOpenedWhereInstalled();
    void projectLabelsAreInstalledOnce();
    void exitWhileNotConnectedClosesTheWindow();
    void alreadyRunningTextFollowsTheStoredLanguage();
};

void tst_frmTransfer::firstStartIsGermanAndOnlyConnectIsOpen()
{
    Fixture f;
    // The title carries the application version.
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Oxel Connect V1.31"));
    QVERIFY(QDir(AppDataPath()).exists());
    // First start stores language 0.
    QCOMPARE(languageFile().trimmed(), QByteArray("0"));

    auto* connect = f.get<QPushButton>("cmdConnect");
    QCOMPARE(connect->text(), QStringLiteral("Verbinden"));
    QVERIFY(connect->isVisible() && connect->isEnabled());
    QCOMPARE(f.get<QLabel>("txtWait")->text(), QStringLiteral("Bitte warten...."));
    QCOMPARE(f.get<QPushButton>("cmdOpen")->text(), QStringLiteral("Datei öffnen"));
    QCOMPARE(f.get<QGroupBox>("FrameBefehle")->title(), QStringLiteral("Befehle"));
    QCOMPARE(f.get<QMenu>("mnuDatei")->title(), QStringLiteral("Datei"));
    QVERIFY(f.get<QAction>("German")->isChecked());
    QVERIFY(!f.get<QAction>("English")->isChecked());

    // All twenty stay locked until a connection exists.
    for (const char* name : kTwenty)
        QVERIFY2(!f.get<QWidget>(name)->isEnabled(), name);
    // Frames, readings, chart, battery and link pictures are hidden before connecting; the table
    // stays visible.
    for (const char* name : {"FrameWerte", "FrameStatistik", "FrameBefehle", "cmdProjekt", "cmdWerte", "MSChart1",
                             "cmdChart", "cmdGross", "cmdMaterial", "cmdLesen", "BattIcon", "lblBatterie",
                             "cmbSpeicher", "cmdRefresh", "picQV", "picBth", "frmPic", "picUsb"})
        QVERIFY2(!f.get<QWidget>(name)->isVisible(), name);
    QVERIFY(f.get<QTableView>("MSFlex")->isVisible());

    const QStringList log = logLines();
    // The log starts with these three lines in this order.
    QVERIFY(log.size() >= 3);
    QCOMPARE(log.at(0), QStringLiteral("Start Oxelconnect"));
    QCOMPARE(log.at(1), QStringLiteral("Voreinstellungen: SL"));
    QCOMPARE(log.at(2), QStringLiteral("Hallo"));
    // First start shows no message.
    QVERIFY(f.prompts.messages.isEmpty());
}

void tst_frmTransfer::storedLanguageAboveOneGivesEnglish()
{
    // A stored 3 gives English, like 1 does.
    Fixture f("3\r\n");
    QCOMPARE(f.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Connect"));
    QCOMPARE(f.get<QLabel>("txtWait")->text(), QStringLiteral("Please wait...."));
    QCOMPARE(f.get<QPushButton>("cmdSave")->text(), QStringLiteral("Save to File"));
    QVERIFY(f.get<QAction>("English")->isChecked());
    QVERIFY(!f.get<QAction>("German")->isChecked());
}

void tst_frmTransfer::everyControlHasItsName()
{
    Fixture f;
    for (const char* name :
         {"cmdConnect", "cmdLesen", "cmdRefresh", "cmdOpen", "cmdSave", "cmdprint", "cmdWord", "cmdClipboard",
          "cmdExcel", "cmdPDF", "cmdcsv", "cmdEnde", "cmdWerte", "cmdProjekt", "cmdFlexTabelleloeschen",
          "cmdFlexZeileLoeschen", "cmdSort", "cmdChart", "cmdGross", "cmdMaterial", "cmdStop"})
        QVERIFY2(f.window->findChild<QPushButton*>(QLatin1String(name)), name);
    for (const char* name : {"optFE", "optOnline"})
        QVERIFY2(f.window->findChild<QRadioButton*>(QLatin1String(name)), name);
    for (const char* name : {"mnuEnd", "English", "German", "mnuInfo", "mnuHelp1", "mnuTastaturevent", "mnuSetTime"})
        QVERIFY2(f.window->findChild<QAction*>(QLatin1String(name)), name);
    for (const char* name : {"mnuDatei", "Language", "mnuHelp"})
        QVERIFY2(f.window->findChild<QMenu*>(QLatin1String(name)), name);
    for (const char* name : {"FrameWerte", "FrameStatistik", "FrameBefehle", "frmPic", "frmwait", "WaitBar",
                             "Waitmessage", "txtSpeicher", "txtWait", "lblSpeicher", "lblName", "picQV", "picBth",
                             "picBthBlitz", "picUsb", "picRahmen", "picOxel", "BattIcon", "lblBatterie", "MSFlex",
                             "lstStat", "MSChart1", "cmbSpeicher"})
        QVERIFY2(f.window->findChild<QWidget*>(QLatin1String(name)), name);
    QVERIFY(f.window->findChild<QListWidget*>(QStringLiteral("lstStat")));
}

void tst_frmTransfer::blockAndUnblockCoverExactlyTheTwenty()
{
    Fixture f;
    // Every other control keeps its state through both calls.
    QHash<QWidget*, bool> others;
    // Records the enabled state of every named widget before the two calls.
    for (QWidget* w : f.window->findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty())
            others.insert(w, w->isEnabled());
    }
    QSet<QString> twenty;
    for (const char* name : kTwenty)
        twenty.insert(QLatin1String(name));

    // Unblock first, then Block, so each of the twenty is seen in both states.
    f.window->Unblock_Buttons();
    for (const char* name : kTwenty)
        QVERIFY2(f.get<QWidget>(name)->isEnabled(), name);
    f.window->Block_Buttons();
    for (const char* name : kTwenty)
        QVERIFY2(!f.get<QWidget>(name)->isEnabled(), name);
    // Named widgets outside the twenty must end as they started.
    for (auto it = others.cbegin(); it != others.cend(); ++it) {
        if (twenty.contains(it.key()->objectName()))
            continue;
        // Children of a locked control follow it; only the named controls count.
        QCOMPARE(it.key()->isEnabled(), it.value());
    }
    // Exactly twenty controls are registered as blocked.
    QCOMPARE(f.window->blockedControls().size(), 20);
}

void tst_frmTransfer::languageSwitchWhileNotConnected()
{
    Fixture f;
    f.get<QAction>("English")->trigger();
    QCOMPARE(f.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Connect"));
    QCOMPARE(f.get<QLabel>("txtWait")->text(), QStringLiteral("Please wait...."));
    QCOMPARE(f.get<QMenu>("mnuHelp")->title(), QStringLiteral("Help"));
    QCOMPARE(f.get<QAction>("mnuHelp1")->text(), QStringLiteral("Manual"));
    QCOMPARE(f.get<QGroupBox>("FrameWerte")->title(), QStringLiteral("Data"));
    QCOMPARE(f.get<QPushButton>("cmdFlexTabelleloeschen")->text(), QStringLiteral("Delete Tab"));
    QCOMPARE(f.get<QPushButton>("cmdWerte")->text(), QStringLiteral("Limits"));
    QVERIFY(f.get<QAction>("English")->isChecked());
    QVERIFY(!f.get<QAction>("German")->isChecked());
    // The switch stores 1 in the language file at once.
    QCOMPARE(languageFile().trimmed(), QByteArray("1"));
    // The connection window follows as well.
    QCOMPARE(f.window->connectionWindow()->windowTitle(), QStringLiteral("Connection"));
    QCOMPARE(f.window->connectionWindow()->Label1->text(), QStringLiteral("Select device for connection"));
    // Still locked: switching the language opens nothing.
    for (const char* name : kTwenty)
        QVERIFY2(!f.get<QWidget>(name)->isEnabled(), name);

    // Switching back restores the German texts and stores 0.
    f.get<QAction>("German")->trigger();
    QCOMPARE(f.get<QPushButton>("cmdConnect")->text(), QStringLiteral("Verbinden"));
    QCOMPARE(f.get<QPushButton>("cmdWerte")->text(), QStringLiteral("Grenzwerte"));
    QCOMPARE(languageFile().trimmed(), QByteArray("0"));
    const QStringList log = logLines();
    // The switch logs "SS" and then "PI".
    QVERIFY(log.contains(QStringLiteral("Voreinstellungen: SS")));
    QVERIFY(log.contains(QStringLiteral("Voreinstellungen: PI")));
    QVERIFY(log.indexOf(QStringLiteral("Voreinstellungen: SS")) < log.indexOf(QStringLiteral("Voreinstellungen: PI")));
}

// Without a link the switch still renders the statistics list of the shown
// table and the reading box ("BEREIT"/"READY") in the new language.
void tst_frmTransfer::languageSwitchRedoesStatisticsAndReadingBox()
{
    Fixture f;
    for (int i = 1; i <= 3; ++i) {
        // Three rows with values 10, 12 and 14.
        MeasurementRow& r = f.ctx->store.row(i);
        r.Number = i;
        r.Value = 8 + 2 * i;
        r.Unit = QStringLiteral("µm");
        r.DateText = QStringLiteral("15.07.2024");
        r.TimeText = QStringLiteral("12:00:0%1").arg(i);
    }
    // Statistics are reset before the table is filled, so only these three rows count.
    f.ctx->table.Reset_Statistic();
    f.window->FillMSFlexOne();
    auto* stat = f.get<QListWidget>("lstStat");
    // Checks whether any statistics line starts with the given word.
    auto listed = [stat](const char* word) {
        for (int i = 0; i < stat->count(); ++i)
            if (stat->item(i)->text().startsWith(QLatin1String(word)))
                return true;
        return false;
    };
    auto* box = f.get<QLineEdit>("txtSpeicher");
    QVERIFY(listed("Anzahl"));
    f.get<QAction>("English")->trigger();
    QVERIFY(listed("Count"));
    QVERIFY(!listed("Anzahl"));
    QCOMPARE(box->text(), QStringLiteral("READY"));
    // The switch keeps the table's three rows.
    QCOMPARE(f.ctx->table.rowCount(), 3);
    f.get<QAction>("German")->trigger();
    QVERIFY(listed("Anzahl"));
    QCOMPARE(box->text(), QStringLiteral("BEREIT"));
}

void tst_frmTransfer::versionBoxWithoutConnection()
{
    Fixture f;
    f.get<QAction>("mnuInfo")->trigger();
    // Without a connection the box shows only the application version, as a single information
    // message.
    QCOMPARE(f.prompts.messages.size(), 1);
    QCOMPARE(f.prompts.messages[0].title, QStringLiteral("Version"));
    QCOMPARE(f.prompts.messages[0].text, QStringLiteral("Oxel Connect V1.31"));
    QCOMPARE(f.prompts.messages[0].icon, QMessageBox::Information);
}

void tst_frmTransfer::manualThatCannotBeShownGivesTheMessage_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("noViewer");
    // Each row gives the stored language and the two message texts in it; %1 takes the manual
    // path.
    QTest::newRow("english") << QByteArray("1") << "File %1 not found "
                             << "No program to show PDF files was found.\nThe manual is here: %1";
    QTest::newRow("german") << QByteArray("0") << "Datei %1 wurde nicht gefunden"
                            << "Es wurde kein Programm zum Anzeigen von PDF-Dateien gefunden.\n"
                               "Die Bedienungsanleitung liegt hier: %1";
}

// A missing manual is reported as missing; a manual that is there but that
// the desktop cannot show (no PDF viewer) is named, so the user can open it.
void tst_frmTransfer::manualThatCannotBeShownGivesTheMessage()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, missing);
    QFETCH(QString, noViewer);
    Fixture f(language);
    // Language "1" selects the English manual path, any other value the German one.
    const QString path = ManualPath(language == "1" ? 1 : 0);
    bool asked = false;
    // The opener fails, which stands for a desktop without a PDF viewer, and records that it was
    // called.
    f.window->setUrlOpener([&](const QString&) {
        asked = true;
        return false;
    });
    f.get<QAction>("mnuHelp1")->trigger();
    QCOMPARE(f.prompts.messages.size(), 1);
    const bool exists = QFile::exists(path);
    // The opener is only asked when the manual file exists.
    QCOMPARE(asked, exists);
    // The missing-file text uses the path as it is, and the no-viewer text uses native separators.
    QCOMPARE(f.prompts.messages[0].text, exists ? noViewer.arg(QDir::toNativeSeparators(path)) : missing.arg(path));
}

void tst_frmTransfer::manualIsOpenedWhereInstalled()
{
    Fixture f("1");
    const QString path = ManualPath(1);
    // This test needs the English manual to be installed.
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QString openedPath;
    f.window->setUrlOpener([&](const QString& p) {
        openedPath = p;
        return true;
    });
    f.get<QAction>("mnuHelp1")->trigger();
    // The installed path is opened directly, so no copy is needed.
    QCOMPARE(openedPath, path);
    QVERIFY(f.prompts.messages.isEmpty());
    // No copies in the user's folders.
    QVERIFY(QDir(AppDataPath()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
}

void tst_frmTransfer::projectLabelsAreInstalledOnce()
{
    Fixture f;
    const QString path = AppDataPath() + QStringLiteral("/Projekt.ini");
    QString text;
    // First start installs a label file that holds the default labels.
    QVERIFY(ReadTextFile(path, &text));
    QVERIFY(text.contains(QStringLiteral("Kunde;Customer;")));
    // "PI" is not set after first start.
    QCOMPARE(f.ctx->settings.Voreinstellungen(QStringLiteral("PI")), std::nullopt);
    // The loaded captions and labels come from the installed file: index 1 is Kunde, 4 Prüfer and
    // 6 Bemerkung.
    QVERIFY(f.ctx->settings.project.LabelCaptions[1] == QStringLiteral("Kunde"));
    QVERIFY(f.ctx->settings.project.ProjectLabels[4].startsWith(QStringLiteral("Pr\u00fcfer;")));
    QVERIFY(f.ctx->settings.project.ProjectLabels[6].startsWith(QStringLiteral("Bemerkung;")));

    // The user's own label file, even an empty one, stays as it is at the next start.
    for (const QString& own : {QStringLiteral("Los;Lot;\r\n"), QString()}) {
        // Each user file, including an empty one, replaces the installed labels before the
        // restart.
        QVERIFY(WriteTextFileAtomic(path, own));
        // The old window is destroyed before the new one is built, so two windows never share the
        // context.
        f.window.reset();
        f.window = std::make_unique<frmTransfer>(*f.ctx, *f.client, f.prompts.prompts());
        QVERIFY(ReadTextFile(path, &text));
        // The start leaves the user's file exactly as written.
        QCOMPARE(text, own);
    }
}

void tst_frmTransfer::exitWhileNotConnectedClosesTheWindow()
{
    Fixture f;
    // The command count before exit, to show that exit sends nothing.
    const int written = f.client->commandsWritten().size();
    f.get<QAction>("mnuEnd")->trigger();
    // waitUntil polls for up to 3000 ms for the window to close.
    QVERIFY(waitUntil([&] { return !f.window->isVisible(); }, 3000));
    QCOMPARE(f.client->commandsWritten().size(), written);
    // Exit while not connected starts no disconnect.
    QVERIFY(!f.client->operationLog().join(QLatin1Char('\n')).contains(QStringLiteral("disconnect")));
}

void tst_frmTransfer::alreadyRunningTextFollowsTheStoredLanguage()
{
    // Only a temporary environment is set up, because the text is read straight from the language
    // file without any window.
    TempEnv env;
    // With no language file the text is German.
    QCOMPARE(SingleInstance::alreadyRunningText(), QStringLiteral("Oxel Connect V1.31 läuft bereits."));
    writeLanguageFile("1\r\n");
    QCOMPARE(SingleInstance::alreadyRunningText(), QStringLiteral("Oxel Connect V1.31 is already running."));
}

QTEST_MAIN(tst_frmTransfer)
#include "tst_frmTransfer.moc"
