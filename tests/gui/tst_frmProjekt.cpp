// Project data window: labels and fields from the files, save, delete.
#include "TempEnv.h"

#include "frmProjekt.h"

#include "AppContext.h"
#include "app/AppInfo.h"
#include "app/DateText.h"
#include "app/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <memory>

using namespace oxel;

namespace {

// Parent folders are created first so the write works in a fresh data folder. A failing QVERIFY
// here returns only from this helper, so the calling test carries on and fails later on content.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 matches the single-byte text the tests write, such as \xfc for ü. Splitting on CRLF
    // follows the line ends the window writes; an unreadable file gives an empty list.
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

} // namespace

class tst_frmProjekt : public QObject {
    Q_OBJECT

    std::unique_ptr<TempEnv> env;
    std::unique_ptr<AppContext> ctx;
    // Collects every text the window would show in a message box, so tests can check messages
    // without a blocking dialog.
    QStringList messages;

    std::unique_ptr<frmProjekt> make()
    {
        auto w = std::make_unique<frmProjekt>(*ctx);
        // The callback replaces the real message box and captures this, so the window must not
        // outlive the test object.
        w->messageBox = [this](QWidget*, const QString& t) { messages << t; };
        return w;
    }

private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        env = std::make_unique<TempEnv>();
        ctx = std::make_unique<AppContext>();
        // The serial number picks the data file name, Projektdaten_123456.ini.
        ctx->identity.deviceSerialNumber = QStringLiteral("123456");
        messages.clear();
        // Label file lines are "German;English;" with CRLF ends. The comment line and the blank
        // line are not counted, so Kunde, Auftrag, Bauteil and Prüfer become labels 1 to 4 and
        // label 5 stays empty.
        writeFile(AppDataPath() + QStringLiteral("/Projekt.ini"),
                  "# labels\r\nKunde;Customer;\r\nAuftrag;Order;\r\n\r\nBauteil;Part;\r\nPr\xfc" "fer;Inspector;\r\n");
    }
    void cleanup()
    {
        ctx.reset();
        env.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Under a locale without date formats (C/POSIX) the project date follows
    // the interface language, with four-digit years, in the window and the file.
    void cLocaleDatesFollowTheInterfaceLanguage()
    {
        // The locale is set before any window exists, so the date format is chosen under C.
        QLocale::setDefault(QLocale::c());
        struct Case {
            int language;
            const char* format;
            const char* text;
        };
        // Each case pairs a language with its date format and the text expected for 3 February
        // 2025.
        for (const Case c : {Case{0, "dd.MM.yyyy", "03.02.2025"}, Case{1, "dd/MM/yyyy", "03/02/2025"}}) {
            ctx->texts.setLanguage(c.language);
            auto w = make();
            // The display format is already fixed when the window is built, before loadAndShow.
            QCOMPARE(w->DTPDate->displayFormat(), QString::fromLatin1(c.format));
            w->loadAndShow();
            w->DTPDate->setDate(QDate(2025, 2, 3));
            QCOMPARE(w->DTPDate->text(), QString::fromLatin1(c.text));
            // ShortDateText with the language's date locale gives the same text, so window and
            // file agree.
            QCOMPARE(ShortDateText(QDate(2025, 2, 3), ctx->texts.dateLocale()), QString::fromLatin1(c.text));
            // The file as the window saves it.
            w->cmdSpeichern->click();
            const QStringList lines = fileLines(AppDataPath() + QStringLiteral("/Projektdaten_123456.ini"));
            QVERIFY(lines.size() > 6);
            QCOMPARE(lines.at(6), QStringLiteral("DT ") + QString::fromLatin1(c.text));
        }
        // Language 0 is restored so the remaining checks in this test object see German.
        ctx->texts.setLanguage(0);
    }

    void firstUseShowsLabelsEmptyFieldsAndToday()
    {
        auto w = make();
        w->loadAndShow();
        // First use, with no data file, shows no message.
        QVERIFY(messages.isEmpty());
        QCOMPARE(w->windowTitle(), WindowTitle());
        QCOMPARE(w->frmRahmen->title(), QStringLiteral("Projektdaten"));
        QCOMPARE(w->Frame1->title(), QStringLiteral("Befehle"));
        QCOMPARE(w->lblDtp->text(), QStringLiteral("Datum/Uhrzeit"));
        QCOMPARE(w->cmdSpeichern->text(), QStringLiteral("Speichern"));
        QCOMPARE(w->cmdLoeschen->text(), QStringLiteral("Löschen"));
        QCOMPARE(w->lblFelder[1]->text(), QStringLiteral("Kunde"));
        QCOMPARE(w->lblFelder[4]->text(), QStringLiteral("Prüfer"));
        QCOMPARE(w->lblFelder[5]->text(), QString());
        for (int i = 1; i <= 6; ++i)
            QCOMPARE(w->txtFelder[i]->text(), QString());
        // Without a saved date the picker shows today.
        QCOMPARE(w->DTPDate->date(), QDate::currentDate());
        QVERIFY(w->isVisible());
    }

    void loadsShortenedFieldsAndSavesThem()
    {
        const QString data = AppDataPath() + QStringLiteral("/Projektdaten_123456.ini");
        // The first field is longer than 30 characters and is loaded cut to its first 30; empty
        // lines stay empty fields, and the last line holds the date.
        writeFile(data, "Harvik Lackierbetrieb Nord und S\xfc" "d GmbH\r\nA-77\r\n\r\nTr\xe4ger\r\n\r\n\r\nDT 03.02.2025\r\n");
        auto w = make();
        w->loadAndShow();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
        QCOMPARE(w->txtFelder[1]->text(), QStringLiteral("Harvik Lackierbetrieb Nord und"));
        QCOMPARE(w->txtFelder[2]->text(), QStringLiteral("A-77"));
        QCOMPARE(w->txtFelder[4]->text(), QStringLiteral("Träger"));
        QCOMPARE(w->DTPDate->date(), QDate(2025, 2, 3));

        // Typing stops at 30 characters, the length a field is loaded back with.
        w->txtFelder[5]->clear();
        // Forty key clicks go in, but only 30 are kept, the same length used when a field is
        // loaded.
        QTest::keyClicks(w->txtFelder[5], QString(40, QLatin1Char('x')));
        QCOMPARE(w->txtFelder[5]->text().size(), 30);

        // The spy counts projectSaved signals, to check that a successful save emits exactly one.
        QSignalSpy saved(w.get(), &frmProjekt::projectSaved);
        w->txtFelder[6]->setText(QStringLiteral("Probe 6"));
        w->cmdSpeichern->click();
        QCOMPARE(saved.count(), 1);
        // A successful save hides the window.
        QVERIFY(!w->isVisible());
        const QStringList lines = fileLines(data);
        QCOMPARE(lines.at(0), QStringLiteral("Harvik Lackierbetrieb Nord und"));
        QCOMPARE(lines.at(5), QStringLiteral("Probe 6"));
        // Under the German default locale the saved date is the ShortDateText of the loaded date.
        QCOMPARE(lines.at(6), QStringLiteral("DT ") + ShortDateText(QDate(2025, 2, 3)));
    }

    // Delete clears the window only: the file keeps the old data.
    void deleteClearsWithoutSaving()
    {
        const QString data = AppDataPath() + QStringLiteral("/Projektdaten_123456.ini");
        // Only field 1 holds text, so a cleared window and the file on disk are easy to tell
        // apart.
        writeFile(data, "Kunde A\r\n\r\n\r\n\r\n\r\n\r\nDT 03.02.2025\r\n");
        auto w = make();
        w->loadAndShow();
        QCOMPARE(w->txtFelder[1]->text(), QStringLiteral("Kunde A"));
        w->cmdLoeschen->click();
        for (int i = 1; i <= 6; ++i)
            QCOMPARE(w->txtFelder[i]->text(), QString());
        QCOMPARE(w->DTPDate->date(), QDate::currentDate());
        // Delete sets the time to midnight and the date to today.
        QCOMPARE(w->DTPTime->time(), QTime(0, 0));
        w->close();
        // Closing after delete leaves the file unchanged.
        QCOMPARE(fileLines(data).at(0), QStringLiteral("Kunde A"));
    }

    // A save that cannot be written keeps the window open with the message.
    void failedSaveKeepsTheWindowOpen()
    {
        auto w = make();
        w->loadAndShow();
        // A folder where the data file should be makes the write fail.
        const QString data = AppDataPath() + QStringLiteral("/Projektdaten_123456.ini");
        QFile::remove(data);
        // mkpath creates a folder at the file's own path, so opening it as a file fails.
        QVERIFY(QDir().mkpath(data));
        w->txtFelder[1]->setText(QStringLiteral("Kunde B"));
        w->cmdSpeichern->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().startsWith(QStringLiteral("Probleme beim Schreiben Datei Projektdaten.ini: ")));
        // After the failed save the window and the typed text stay as they were.
        QVERIFY(w->isVisible());
        QCOMPARE(w->txtFelder[1]->text(), QStringLiteral("Kunde B"));
    }
};

QTEST_MAIN(tst_frmProjekt)
#include "tst_frmProjekt.moc"
