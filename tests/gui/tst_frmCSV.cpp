// CSV options window: captions, the check of the count and the options handed on.
#include "TempEnv.h"

#include "frmCSV.h"

#include "app/Texts.h"

#include <QtTest>

using namespace oxel;

class tst_frmCSV : public QObject {
    Q_OBJECT

private slots:
    // Language 0 gives German captions and language 1 English ones; a new window is built after
    // switching to read the English captions.
    void captions()
    {
        Texts texts;
        texts.setLanguage(0);
        frmCSV de(texts);
        QCOMPARE(de.windowTitle(), QStringLiteral("Speichern in .csv Format"));
        QCOMPARE(de.frmAnzahl->title(), QStringLiteral("Anzahl Messwerte pro Zeile"));
        QCOMPARE(de.frmStat->title(), QStringLiteral("Zusätzliche Spalten am Zeilenende"));
        QVERIFY(de.lblCSV->text().startsWith(QStringLiteral("Messwerte werden in .csv Datei gespeichert.")));
        QCOMPARE(de.chkMittel->text(), QStringLiteral("Mittelwert"));
        texts.setLanguage(1);
        frmCSV en(texts);
        QCOMPARE(en.windowTitle(), QStringLiteral("Save in .csv format"));
        QCOMPARE(en.chkMittel->text(), QStringLiteral("Average"));
    }

    void countIsChecked_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("expected"); // 0: message 90, window stays open
        QTest::newRow("20") << "20" << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("-1") << "-1" << 0;
        QTest::newRow("abc") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        // Under the German locale set below, "0,5" is a fraction below one and is refused like
        // zero.
        QTest::newRow("fraction below 1") << "0,5" << 0;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("19") << "19" << 19;
        // Blanks around the number are accepted, as the row " 3 " shows.
        QTest::newRow("blanks") << " 3 " << 3;
    }
    void countIsChecked()
    {
        QFETCH(QString, input);
        QFETCH(int, expected);
        // The German locale makes the comma the decimal separator; it is reset to the C locale at
        // the end of the test.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Texts texts;
        // English is chosen so the refusal message reads "Invalid input".
        texts.setLanguage(1);
        frmCSV w(texts);
        QStringList messages;
        // Replacing messageBox keeps a modal box from blocking the test and collects each message
        // text.
        w.messageBox = [&messages](QWidget*, const QString& t) { messages << t; };
        QSignalSpy requested(&w, &frmCSV::exportRequested);
        w.show();
        w.txtAnzahl->setText(input);
        // The signal carries the count followed by three flags; with these two boxes ticked, the
        // flags read true, false, true.
        w.chkMin->setChecked(true);
        w.chkMittel->setChecked(true);
        w.cmdOk->click();
        if (expected == 0) {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.first().trimmed(), QStringLiteral("Invalid input"));
            QCOMPARE(requested.count(), 0);
            QVERIFY(w.isVisible());
        } else {
            QVERIFY(messages.isEmpty());
            QCOMPARE(requested.count(), 1);
            const QList<QVariant> args = requested.first();
            QCOMPARE(args.at(0).toInt(), expected);
            QCOMPARE(args.at(1).toBool(), true);
            QCOMPARE(args.at(2).toBool(), false);
            QCOMPARE(args.at(3).toBool(), true);
            // An accepted count closes the window, while a refused one leaves it open for
            // correction.
            QVERIFY(!w.isVisible());
        }
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_MAIN(tst_frmCSV)
#include "tst_frmCSV.moc"
