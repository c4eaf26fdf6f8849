/*
 * Holds three bilingual text tables (captions, messages, statistics), each addressed by an entry
 * number and built once in the constructor from the constant rows below. Each table is a vector of
 * three-slot rows, German at slot 0 and English at slot 1; slot 2 and every entry number without a
 * row stay empty strings. text() checks table, entry and language and returns an empty string for
 * anything out of range, so a caller can ask for any number without indexing past a table.
 * setLanguage clamps the current language to 0 or 1 and signals every change with the previous and
 * the new value.
 */
#include "app/Texts.h"
#include "app/DateText.h"

#include "app/AppInfo.h"
#include "app/EventLog.h"

namespace oxel {

namespace {

// One row of a table: its entry number, which need not follow the previous one, and the two texts.
struct Entry {
    int entry;
    const char16_t* german;
    const char16_t* english;
};

// The texts as the program has always shown them, trailing blanks and
// spelling included.
constexpr Entry kCaptions[] = {
    {0, u"Datei", u"File"},
    {1, u"Datei öffnen", u"Open Data File"},
    {2, u"In Datei speichern", u"Save to File"},
    {3, u"Drucken", u"Print"},
    {4, u"Programm beenden", u"Exit Program"},
    {5, u"Programmende", u"Exit program"},
    {10, u"Schnittstelle", u"Interface"},
    {11, u"Schnittstelle wählen", u"Select Interface"},
    {20, u"Datenübertragung", u"Data Transfer"},
    {21, u"Vom Gerät einlesen", u"Read Data from device"},
    {30, u"Sprache", u"Language"},
    {31, u"Englisch", u"English"},
    {32, u"Deutsch", u"German"},
    {40, u"Hilfe", u"Help"},
    {41, u"Info", u"Info"},
    {42, u"Bedienungsanleitung", u"Manual"},
    {43, u"Speichern", u"Save"},
    {44, u"Löschen", u"Delete"},
    {45, u"Tastaturevents", u"KeyEvents"},
    {50, u"Verbinden", u"Connect"},
    {51, u"Getrennt", u"Disconnected"},
    {52, u"Trennen", u"Disconnect"},
    {53, u"Verbunden", u"Connected"},
    {54, u"Wiederverbinden", u"ReConnect"},
    {55, u"Nicht Verbunden", u"not connected"},
};

// Entry 14 has no row because the constructor writes the window title there; 12 repeats 7's texts,
// and numbers 94 to 100 stay empty.
constexpr Entry kMessages[] = {
    {0, u"Nr.", u"No."},
    {1, u"Messwert", u"Value"},
    {2, u"Messeinheit", u"Unit"},
    {3, u"Geräte-Schnittstelle eingeben :", u"Enter COM-Port of device :"},
    {4, u"Keine Datei ausgewählt!", u"No file selected !"},
    {5, u"Bitte gültigen COM-Port wählen !", u"Please select valid COM-Port !"},
    {6, u"FE-Speicher", u"FE-Memory"},
    {7, u"NFE-Speicher", u"NFE-Memory"},
    {8, u"Online", u"Online"},
    {9, u"Daten in Clipboard kopieren", u"Copy data to clipboard"},
    {10, u"Statistik:", u"Statistics:"},
    {11, u"FE-Speicher2", u"FE-Memory2"},
    {12, u"NFE-Speicher", u"NFE-Memory"},
    {13, u"Bitte warten....", u"Please wait...."},
    {15, u"FE-Speicher1", u"FE-Memory1"},
    {16, u"Datum:", u"Date:"},
    {17, u"Fertig", u"Done"},
    {18, u"FE-Speicher leer!", u"FE-Memory empty"},
    {19, u"NFE-Speicher leer!", u"NFE-Memory empty"},
    {20, u"Messwerte", u"Data"},
    {21, u"Befehle", u"Commands"},
    {22, u"Fehler beim Einlesen der Geraeteinformationen", u"Read device information Error"},
    {23, u"Daten kopieren nach", u"Copy data to"},
    {24, u"Bitte COM-Port auswählern", u"Please select COM-Port"},
    {25, u"Eingabe muss numerisch sein!", u"Numeric field required!"},
    {26, u"Werte passen nicht zum Tabellentyp !", u"Data doesn't match table type !"},
    {27, u"Speicher 1 ist leer", u"Memory 1 has no data"},
    {28, u"Speicher 2 ist leer", u"Memory 2 has no data"},
    {29, u"Gerät nicht verfügbar !", u"Device is not available !"},
    {30, u"Speicher einlesen", u"Read Memory"},
    {31, u"Kein Com-Port verfügbar!", u"No Com-Port available!"},
    {32, u"Speicher", u"Memory"},
    {33, u"Speicher leer", u"Memory empty"},
    {34, u"Kein Eintrag ausgewählt", u"No entry selected"},
    {35, u"Minimum größer als Maximum!", u"Minimum higher than maximum!"},
    {36, u"Sollwert muss zwischen Minimum und Maximum liegen!", u"Target value should be within Minimum and Maximum!"},
    {37, u"Achtung Gerätespeicher kann hier nicht gelöscht werden!", u"Warning! Device-Memory will not be deleted!"},
    {38, u"Projektdaten", u"Project data"},
    {39, u"Grenzwerte", u"Limits"},
    {40, u"Zeile löschen", u"Delete row"},
    {41, u"Tabelle löschen", u"Delete Tab"},
    {42, u"BEREIT", u"READY"},
    {43, u"Gerät", u"Device"},
    {44, u"Geräte Software Version", u"Device Softwareversion"},
    {45, u"Sollwert", u"Target value"},
    {46, u"Datum/Uhrzeit", u"Date/Time"},
    {47, u"Speicher leer", u"memory empty"},
    {48, u"Bitte Tabelle löschen", u"Please delete Table"},
    {49, u"Excel inklusive Chart erstellen?", u"Generate Excel Worksheet with chart?"},
    {50, u"Wollen Sie die Tabelle wirklich löschen?", u"Do you really want to delete this table?"},
    {51, u"Wollen Sie die markierte Zeile wirklich löschen?", u"Do you really want to delete this row?"},
    {52, u"Nur positive Werte erlaubt", u"Only positive digits allowed"},
    {53, u"Maximale Werteanzahl überschritten", u"Maximal number of data exceeded"},
    {54, u"Bitte nur eine Zeile auswählen", u"Please choose only one row"},
    {55, u"Stopp", u"Stop"},
    {56, u"Weiter", u"Continue"},
    {57, u"Eingabe Sollwert bei 80/20 Regel erforderlich", u"Please enter targe value when using 80/20 rule "},
    {58, u"Ja", u"Yes"},
    {59, u"Nein ", u"No"},
    {60, u"Min Limit  an 80/20 Regel angepasst von ", u"Min limit changed due to 80/20 rule from "},
    {61, u"nach", u"to"},
    {62, u"Tastatur Events senden", u"Send key events"},
    {63, u"Online Wert wird automatisch als Tastatur Event an andere Anwendung versendet", u"Online value will be automatically transfered to another application"},
    {64, u"Funktion aktivieren", u"Activate function"},
    {65, u"Anwendung an die gesendet wird", u"Application to which will be send"},
    {66, u"Werte inklusive", u"Values including"},
    {67, u"Datum", u"Date"},
    {68, u"Zeilenende Zeichen", u"End of line char"},
    {69, u"Keins", u"None"},
    {70, u"Nr", u"No"},
    {71, u"Datum Zeit", u"Date Time"},
    {72, u"Gerät außerhalb der Verbindungsreichweite oder ausgeschaltet", u"Device out of wireless range or switched off"},
    {73, u"Batterie", u"Battery"},
    {74, u"Sondentyp", u"Probetype"},
    {75, u"Bitte Windows Bluetooth Einstellungen prüfen, oder Adapter verbinden", u"Please check windows bluetooth settings or connect dongle"},
    {76, u"S", u"M"},
    {77, u"Verbinden mit MAC ", u"Connect to MAC "},
    {78, u"Bitte wiederholen", u"Please try again"},
    {79, u"Gerät zum Verbinden auswählen", u"Select device for connection"},
    {80, u"Datum/Zeit wurde aktualisert", u"Date/Time set done"},
    {81, u"Bitte Gerät einschalten, 3 Sekunden warten und Wiederverbinden drücken", u"Please switch on device ,wait 3 seconds and press Reconnect"},
    {82, u"Bitte einen Speicher auswählen", u"Please select a memory"},
    {83, u"Keine Speicher vorhanden", u"No memory available"},
    {84, u"Sondenversion", u"Probe version"},
    {85, u"aktualisieren", u"update"},
    {86, u"Anzahl Messwerte pro Zeile", u"Number of values per line"},
    {87, u"Zusätzliche Spalten am Zeilenende", u"Additional columns at the end of the line"},
    {88, u"Messwerte werden in .csv Datei gespeichert. Pro Zeile x Messwerte und am Ende der Zeile Statistikspalten", u"Measured values are saved in a .csv file. x measured values per line and statistics columns at the end of the line"},
    {89, u"Speichern in .csv Format", u"Save in .csv format"},
    {90, u"ungültige Eingabe", u"Invalid input"},
    {91, u"alt", u"old"},
    {92, u"neu", u"new"},
    {93, u"Verbindung", u"Connection"},
};

// Numbered from 1, so entry 0 of this table is always the empty string; leading and trailing
// blanks are kept as written.
constexpr Entry kStatistics[] = {
    {1, u"Anzahl", u"Count"},
    {2, u"Maximum", u"Maximum"},
    {3, u"Minimum", u"Minimum"},
    {4, u"Mittel", u"Average"},
    {5, u"Std.Abw.", u"Std.Dev"},
    {6, u"Statistik:", u"Statistics:"},
    {7, u" Statistik nicht möglich,", u" Statistics not possible"},
    {8, u" da verschiedene", u" cause of different"},
    {9, u" Messeinheiten ", u" measurement units"},
    {10, u"Sollwert    ", u"Target value"},
    {11, u"abs", u"abs"},
    {12, u"Linie / Balken", u"Line / Bar"},
    {13, u"Daten", u"Data"},
    {14, u"Regel 80/20 ok:", u"rule 80/20 ok:"},
    {15, u"Impulszeit", u"pulse time"},
    {16, u"Werte", u"values"},
    {17, u"Dauer in ms", u"time in ms"},
    {18, u"Mittelwert", u"Average"},
};
// Row counts, indexed by the Table values; each must exceed the table's highest entry number (55,
// 93 and 18), since fill indexes by entry number without a check.
constexpr int kSizes[] = {61, 101, 21}; // entries 0..60, 0..100, 0..20
// text() accepts language 2 and returns the empty string stored in that slot.
constexpr int kLanguages = 3;           // room for a third language, never filled

// Message 14 is the window title and follows the version.
constexpr int kWindowTitleMessage = 14;

// Resets the table to `size` empty rows, then writes each entry at its own number; numbers with no
// entry stay empty strings, and of two entries with one number the later wins.
template <std::size_t N>
void fill(std::vector<std::array<QString, kLanguages>>& table, int size, const Entry (&entries)[N])
{
    table.assign(static_cast<std::size_t>(size), {});
    for (const Entry& e : entries) {
        auto& row = table[static_cast<std::size_t>(e.entry)];
        row[0] = QString::fromUtf16(e.german);
        row[1] = QString::fromUtf16(e.english);
    }
}

} // namespace

// All tables are complete when the constructor returns, so lookups need no further start-up call.
Texts::Texts()
{
    fill(m_tables[Caption], kSizes[Caption], kCaptions);
    fill(m_tables[Message], kSizes[Message], kMessages);
    fill(m_tables[Statistic], kSizes[Statistic], kStatistics);
    // The title is written after the messages are filled, because fill's assign would wipe it; it
    // is the same text in both languages.
    auto& title = m_tables[Message][kWindowTitleMessage];
    title[0] = WindowTitle();
    title[1] = WindowTitle();
}

// The locale for dates follows the current language through DateLocale.
QLocale Texts::dateLocale() const { return DateLocale(m_language); }

void Texts::setLanguage(int language)
{
    const int previous = m_language;
    // Clamps to 0 or 1, e.g. 5 becomes 1 and -3 becomes 0; the signal below is emitted on every
    // call, even when the language stays the same.
    m_language = language > 1 ? 1 : (language < 0 ? 0 : language);
    Q_EMIT languageChanged(previous, m_language);
}

QString Texts::text(Table table, int entry, int language) const
{
    // A table value outside Caption..Statistic gives an empty string rather than indexing
    // m_tables.
    if (table < Caption || table > Statistic)
        return {};
    const auto& rows = m_tables[table];
    // Out-of-range entries or languages return an empty string without indexing, e.g.
    // text(Message, 101, 0); an entry inside the table without a row, or language 2, returns the
    // empty string stored there, while text(Message, 14, 1) returns the window title.
    if (entry < 0 || entry >= static_cast<int>(rows.size()) || language < 0 || language >= kLanguages)
        return {};
    return rows[static_cast<std::size_t>(entry)][static_cast<std::size_t>(language)];
}

// Uses the current language as setLanguage last clamped it.
QString Texts::text(Table table, int entry) const { return text(table, entry, m_language); }

void Texts::fillMessageTables(EventLog* log)
{
    // With a null log the call does nothing; otherwise it adds one fixed line through
    // EventLog::WriteLog, which stays silent when the log has no path or cannot be opened.
    if (log)
        log->WriteLog(QStringLiteral("Hallo"));
    // The tables are built once in the constructor and never change, so
    // lookups work even before this start-up step; only the log line remains.
}

} // namespace oxel
