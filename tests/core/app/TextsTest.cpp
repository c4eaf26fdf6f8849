/*
 * Checks the fixed translated string tables, looked up by table, entry number and language column
 * (0 German, 1 English). Every filled entry must match letter for letter, including blanks and
 * spelling. Every other entry inside or outside a table's size, any other language column and any
 * unknown table must give empty text. Message 14 holds the window title and is checked on its own.
 * The file also checks that setLanguage clamps to 0 or 1, that the short accessors follow it, and
 * that fillMessageTables writes one line to a given log.
 */
#include "app/AppInfo.h"
#include "app/EventLog.h"
#include "app/Texts.h"
#include "TempEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <set>

using namespace oxel;

namespace {

// One expected table entry: its index, the column 0 text and the column 1 text.
struct Row {
    int entry;
    const char* german;
    const char* english;
};

// Every filled entry of the three tables, letter for letter.
const Row kCaptionRows[] = {
    {0, "Datei", "File"},
    {1, "Datei öffnen", "Open Data File"},
    {2, "In Datei speichern", "Save to File"},
    {3, "Drucken", "Print"},
    {4, "Programm beenden", "Exit Program"},
    {5, "Programmende", "Exit program"},
    {10, "Schnittstelle", "Interface"},
    {11, "Schnittstelle wählen", "Select Interface"},
    {20, "Datenübertragung", "Data Transfer"},
    {21, "Vom Gerät einlesen", "Read Data from device"},
    {30, "Sprache", "Language"},
    {31, "Englisch", "English"},
    {32, "Deutsch", "German"},
    {40, "Hilfe", "Help"},
    {41, "Info", "Info"},
    {42, "Bedienungsanleitung", "Manual"},
    {43, "Speichern", "Save"},
    {44, "Löschen", "Delete"},
    {45, "Tastaturevents", "KeyEvents"},
    {50, "Verbinden", "Connect"},
    {51, "Getrennt", "Disconnected"},
    {52, "Trennen", "Disconnect"},
    {53, "Verbunden", "Connected"},
    {54, "Wiederverbinden", "ReConnect"},
    {55, "Nicht Verbunden", "not connected"},
};

// Entry 14 is absent because its text is the window title, tested separately. Gaps and repeated
// texts, such as entries 7 and 12, are deliberate parts of the expectation.
const Row kMessageRows[] = {
    {0, "Nr.", "No."},
    {1, "Messwert", "Value"},
    {2, "Messeinheit", "Unit"},
    {3, "Geräte-Schnittstelle eingeben :", "Enter COM-Port of device :"},
    {4, "Keine Datei ausgewählt!", "No file selected !"},
    {5, "Bitte gültigen COM-Port wählen !", "Please select valid COM-Port !"},
    {6, "FE-Speicher", "FE-Memory"},
    {7, "NFE-Speicher", "NFE-Memory"},
    {8, "Online", "Online"},
    {9, "Daten in Clipboard kopieren", "Copy data to clipboard"},
    {10, "Statistik:", "Statistics:"},
    {11, "FE-Speicher2", "FE-Memory2"},
    {12, "NFE-Speicher", "NFE-Memory"},
    {13, "Bitte warten....", "Please wait...."},
    {15, "FE-Speicher1", "FE-Memory1"},
    {16, "Datum:", "Date:"},
    {17, "Fertig", "Done"},
    {18, "FE-Speicher leer!", "FE-Memory empty"},
    {19, "NFE-Speicher leer!", "NFE-Memory empty"},
    {20, "Messwerte", "Data"},
    {21, "Befehle", "Commands"},
    {22, "Fehler beim Einlesen der Geraeteinformationen", "Read device information Error"},
    {23, "Daten kopieren nach", "Copy data to"},
    {24, "Bitte COM-Port auswählern", "Please select COM-Port"},
    {25, "Eingabe muss numerisch sein!", "Numeric field required!"},
    {26, "Werte passen nicht zum Tabellentyp !", "Data doesn't match table type !"},
    {27, "Speicher 1 ist leer", "Memory 1 has no data"},
    {28, "Speicher 2 ist leer", "Memory 2 has no data"},
    {29, "Gerät nicht verfügbar !", "Device is not available !"},
    {30, "Speicher einlesen", "Read Memory"},
    {31, "Kein Com-Port verfügbar!", "No Com-Port available!"},
    {32, "Speicher", "Memory"},
    {33, "Speicher leer", "Memory empty"},
    {34, "Kein Eintrag ausgewählt", "No entry selected"},
    {35, "Minimum größer als Maximum!", "Minimum higher than maximum!"},
    {36, "Sollwert muss zwischen Minimum und Maximum liegen!", "Target value should be within Minimum and Maximum!"},
    {37, "Achtung Gerätespeicher kann hier nicht gelöscht werden!", "Warning! Device-Memory will not be deleted!"},
    {38, "Projektdaten", "Project data"},
    {39, "Grenzwerte", "Limits"},
    {40, "Zeile löschen", "Delete row"},
    {41, "Tabelle löschen", "Delete Tab"},
    {42, "BEREIT", "READY"},
    {43, "Gerät", "Device"},
    {44, "Geräte Software Version", "Device Softwareversion"},
    {45, "Sollwert", "Target value"},
    {46, "Datum/Uhrzeit", "Date/Time"},
    {47, "Speicher leer", "memory empty"},
    {48, "Bitte Tabelle löschen", "Please delete Table"},
    {49, "Excel inklusive Chart erstellen?", "Generate Excel Worksheet with chart?"},
    {50, "Wollen Sie die Tabelle wirklich löschen?", "Do you really want to delete this table?"},
    {51, "Wollen Sie die markierte Zeile wirklich löschen?", "Do you really want to delete this row?"},
    {52, "Nur positive Werte erlaubt", "Only positive digits allowed"},
    {53, "Maximale Werteanzahl überschritten", "Maximal number of data exceeded"},
    {54, "Bitte nur eine Zeile auswählen", "Please choose only one row"},
    {55, "Stopp", "Stop"},
    {56, "Weiter", "Continue"},
    {57, "Eingabe Sollwert bei 80/20 Regel erforderlich", "Please enter targe value when using 80/20 rule "},
    {58, "Ja", "Yes"},
    {59, "Nein ", "No"},
    {60, "Min Limit  an 80/20 Regel angepasst von ", "Min limit changed due to 80/20 rule from "},
    {61, "nach", "to"},
    {62, "Tastatur Events senden", "Send key events"},
    {63, "Online Wert wird automatisch als Tastatur Event an andere Anwendung versendet", "Online value will be automatically transfered to another application"},
    {64, "Funktion aktivieren", "Activate function"},
    {65, "Anwendung an die gesendet wird", "Application to which will be send"},
    {66, "Werte inklusive", "Values including"},
    {67, "Datum", "Date"},
    {68, "Zeilenende Zeichen", "End of line char"},
    {69, "Keins", "None"},
    {70, "Nr", "No"},
    {71, "Datum Zeit", "Date Time"},
    {72, "Gerät außerhalb der Verbindungsreichweite oder ausgeschaltet", "Device out of wireless range or switched off"},
    {73, "Batterie", "Battery"},
    {74, "Sondentyp", "Probetype"},
    {75, "Bitte Windows Bluetooth Einstellungen prüfen, oder Adapter verbinden", "Please check windows bluetooth settings or connect dongle"},
    {76, "S", "M"},
    {77, "Verbinden mit MAC ", "Connect to MAC "},
    {78, "Bitte wiederholen", "Please try again"},
    {79, "Gerät zum Verbinden auswählen", "Select device for connection"},
    {80, "Datum/Zeit wurde aktualisert", "Date/Time set done"},
    {81, "Bitte Gerät einschalten, 3 Sekunden warten und Wiederverbinden drücken", "Please switch on device ,wait 3 seconds and press Reconnect"},
    {82, "Bitte einen Speicher auswählen", "Please select a memory"},
    {83, "Keine Speicher vorhanden", "No memory available"},
    {84, "Sondenversion", "Probe version"},
    {85, "aktualisieren", "update"},
    {86, "Anzahl Messwerte pro Zeile", "Number of values per line"},
    {87, "Zusätzliche Spalten am Zeilenende", "Additional columns at the end of the line"},
    {88, "Messwerte werden in .csv Datei gespeichert. Pro Zeile x Messwerte und am Ende der Zeile Statistikspalten", "Measured values are saved in a .csv file. x measured values per line and statistics columns at the end of the line"},
    {89, "Speichern in .csv Format", "Save in .csv format"},
    {90, "ungültige Eingabe", "Invalid input"},
    {91, "alt", "old"},
    {92, "neu", "new"},
    {93, "Verbindung", "Connection"},
};

// Numbering starts at 1. Entry 0 and entries 19 and 20, though inside the table's size of 21, are
// expected to be empty.
const Row kStatisticRows[] = {
    {1, "Anzahl", "Count"},
    {2, "Maximum", "Maximum"},
    {3, "Minimum", "Minimum"},
    {4, "Mittel", "Average"},
    {5, "Std.Abw.", "Std.Dev"},
    {6, "Statistik:", "Statistics:"},
    {7, " Statistik nicht möglich,", " Statistics not possible"},
    {8, " da verschiedene", " cause of different"},
    {9, " Messeinheiten ", " measurement units"},
    {10, "Sollwert    ", "Target value"},
    {11, "abs", "abs"},
    {12, "Linie / Balken", "Line / Bar"},
    {13, "Daten", "Data"},
    {14, "Regel 80/20 ok:", "rule 80/20 ok:"},
    {15, "Impulszeit", "pulse time"},
    {16, "Werte", "values"},
    {17, "Dauer in ms", "time in ms"},
    {18, "Mittelwert", "Average"},
};
// One table under test: size is its entry count, so valid indices run from 0 to size − 1, and
// rows/count point at its expected entries.
struct TableCase {
    Texts::Table table;
    const char* name;
    int size;
    const Row* rows;
    std::size_t count;
};

// The sizes 61, 101 and 21 set where out-of-range lookups begin in the emptiness test.
const TableCase kTables[] = {
    {Texts::Caption, "caption", 61, kCaptionRows, std::size(kCaptionRows)},
    {Texts::Message, "message", 101, kMessageRows, std::size(kMessageRows)},
    {Texts::Statistic, "statistic", 21, kStatisticRows, std::size(kStatisticRows)},
};

} // namespace

TEST(Texts, EveryListedEntryMatchesInBothLanguages)
{
    Texts texts;
    for (const auto& t : kTables) {
        for (std::size_t i = 0; i < t.count; ++i) {
            const Row& r = t.rows[i];
            // Column 0 is German and column 1 is English for every table.
            EXPECT_EQ(texts.text(t.table, r.entry, 0), QString::fromUtf8(r.german)) << t.name << " " << r.entry;
            EXPECT_EQ(texts.text(t.table, r.entry, 1), QString::fromUtf8(r.english)) << t.name << " " << r.entry;
        }
    }
}

TEST(Texts, UnlistedAndOutOfRangeEntriesAreEmpty)
{
    Texts texts;
    for (const auto& t : kTables) {
        // The set marks which indices must be filled; all others below the size must be empty.
        std::set<int> listed;
        for (std::size_t i = 0; i < t.count; ++i)
            listed.insert(t.rows[i].entry);
        if (t.table == Texts::Message)
            listed.insert(14);
        for (int e = 0; e < t.size; ++e) {
            if (listed.count(e))
                continue;
            // Column 2 exists but is empty for every unlisted entry, so it is checked here too.
            for (int lang = 0; lang <= 2; ++lang)
                EXPECT_TRUE(texts.text(t.table, e, lang).isEmpty()) << t.name << " " << e << " lang " << lang;
        }
        // Indices below 0, at or beyond the size, and the int extremes must give empty text, not a
        // crash.
        for (int e : {-1, t.size, t.size + 1, 100000, INT_MIN, INT_MAX})
            EXPECT_TRUE(texts.text(t.table, e, 0).isEmpty()) << t.name << " " << e;
    }
    // The third language column exists but holds nothing; beyond it nothing exists.
    EXPECT_TRUE(texts.text(Texts::Caption, 0, 2).isEmpty());
    EXPECT_TRUE(texts.text(Texts::Caption, 0, 3).isEmpty());
    EXPECT_TRUE(texts.text(Texts::Caption, 0, -1).isEmpty());
    // A table value outside the enum also gives empty text.
    EXPECT_TRUE(texts.text(static_cast<Texts::Table>(7), 0, 0).isEmpty());
}

TEST(Texts, BlanksAndSpellingAreKept)
{
    Texts texts;
    // Trailing and inner blanks are part of the expected text and must not be trimmed.
    EXPECT_EQ(texts.text(Texts::Message, 59, 0), QStringLiteral("Nein "));
    EXPECT_TRUE(texts.text(Texts::Message, 57, 1).endsWith(' '));
    EXPECT_EQ(texts.text(Texts::Statistic, 10, 0), QStringLiteral("Sollwert    "));
    EXPECT_EQ(texts.text(Texts::Message, 14, 0), QStringLiteral("Oxel Connect V1.31"));
    // The English title is compared with WindowTitle, so the table and the title must stay in
    // step.
    EXPECT_EQ(texts.text(Texts::Message, 14, 1), WindowTitle());
}

TEST(Texts, LookupFollowsLanguageAndClampsIt)
{
    Texts texts;
    // A new object starts in column 0, so the short accessors return German.
    EXPECT_EQ(texts.language(), 0);
    EXPECT_EQ(texts.caption(50), QStringLiteral("Verbinden"));
    EXPECT_EQ(texts.message(13), QStringLiteral("Bitte warten...."));
    EXPECT_EQ(texts.statistic(4), QStringLiteral("Mittel"));

    struct Case { int set; int expected; };
    // Values above 1 clamp to 1 and values below 0 clamp to 0, e.g. 3 gives 1 and −5 gives 0.
    const Case cases[] = {{1, 1}, {0, 0}, {3, 1}, {2, 1}, {-5, 0}, {INT_MAX, 1}};
    for (const auto& c : cases) {
        texts.setLanguage(c.set);
        EXPECT_EQ(texts.language(), c.expected) << c.set;
    }
    texts.setLanguage(3);
    // After setting 3, the accessors read column 1.
    EXPECT_EQ(texts.caption(52), QStringLiteral("Disconnect"));
    EXPECT_EQ(texts.caption(53), QStringLiteral("Connected"));
    EXPECT_EQ(texts.message(13), QStringLiteral("Please wait...."));
    EXPECT_EQ(texts.statistic(4), QStringLiteral("Average"));
}

TEST(Texts, FillingMessageTablesWritesHallo)
{
    TempEnv env;
    ASSERT_TRUE(QDir().mkpath(AppDataPath()));
    EventLog log(EventLog::defaultPath());
    Texts texts;
    // With a log, filling writes the single line "Hallo".
    texts.fillMessageTables(&log);
    texts.fillMessageTables(nullptr); // no log: nothing to write, no crash
    QFile f(log.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Exactly one line shows that the call without a log added nothing.
    EXPECT_EQ(f.readAll(), QByteArray("Hallo\r\n"));
    // After filling, the tables still hold their entries.
    EXPECT_EQ(texts.message(0), QStringLiteral("Nr."));
}
