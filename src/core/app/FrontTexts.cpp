/*
 * Maps each FrontText to a German and an English string through a constant table whose row index
 * is the enum's value, with a compile-time check that keeps table and enum aligned. FrontTextOf
 * picks the row by position, then the column by language: 1 selects English and any other value
 * German. The Texts overload only forwards that object's current language, so callers holding a
 * Texts follow its language switch without passing a number.
 */
#include "app/FrontTexts.h"

#include "app/Texts.h"

#include <iterator>

namespace oxel {

namespace {

// One row: the enum value it belongs to, kept only so the compile-time check can compare it with
// the row's position, and the two texts.
struct Entry {
    FrontText text;
    const char16_t* german;
    const char16_t* english;
};

// Adding a FrontText needs a row here at the same position; the static_assert below rejects a
// missing, surplus or misplaced row.
constexpr Entry kFrontTexts[] = {
    {FrontText::Model, u"Modell", u"Model"},
    {FrontText::NotIdentified, u"nicht erkannt", u"not identified"},
    {FrontText::Address, u"Adresse", u"Address"},
    {FrontText::SerialNumber, u"SNR", u"SNR"},
    {FrontText::MacAddress, u"MAC Adresse", u"MAC address"},
    {FrontText::Profile, u"Profil", u"Profile"},
    {FrontText::DataLayout, u"Datenformat", u"Data layout"},
    {FrontText::TokenLayout, u"Token", u"token"},
    {FrontText::ColumnLayout, u"Spalten", u"column"},
    {FrontText::Type, u"Typ", u"Type"},
    {FrontText::MemoryChip, u"Speicherbaustein", u"Memory chip"},
    {FrontText::Company, u"Firma", u"Branding"},
    {FrontText::BatteryFull, u"voll", u"full"},
    {FrontText::BatteryMedium, u"mittel", u"medium"},
    {FrontText::BatteryLow, u"schwach", u"low"},
    {FrontText::Trace, u"Messkurve", u"Trace"},
    {FrontText::NotStored, u"nicht gespeichert", u"not stored"},
    {FrontText::Written, u"geschrieben: %1", u"written %1"},
    {FrontText::ProgressBlocks, u"Speicher einlesen: %1 von %2 Blöcken (%3 %)", u"Reading memory: %1 of %2 blocks (%3 %)"},
    {FrontText::ProgressReadings, u"Speicher einlesen: %1 von %2 Messwerten (%3 %)", u"Reading memory: %1 of %2 readings (%3 %)"},
    {FrontText::NoInstrumentFound, u"kein Gerät gefunden", u"no instrument found"},
    {FrontText::InstrumentNotFound, u"Gerät %1 nicht gefunden", u"instrument %1 not found"},
    {FrontText::QuestionsUnanswered, u"das Gerät hat einige Fragen nicht beantwortet", u"the instrument left some questions unanswered"},
    {FrontText::MemoryListCut, u"die Speicherliste des Geräts wurde abgeschnitten: die letzten Namen fehlen", u"the instrument's memory list was cut off: the last names are missing"},
    {FrontText::MemoryMalformed, u"Speicherdaten fehlerhaft: %1", u"memory data malformed: %1"},
    {FrontText::SamplesDropped, u"%1 Werte jenseits der Anzahl im Kopf wurden nicht gelesen", u"%1 samples beyond the header's sample count were not read"},
    {FrontText::RowsDropped, u"%1 Messwerte nach Zeile 5000 wurden nicht gelesen", u"%1 readings beyond row 5000 were not read"},
    {FrontText::ItemsInvalid, u"%1 Einträge ohne Hex-Ziffern wurden nicht gelesen", u"%1 items held no hex digits and were not read"},
    {FrontText::ValuesInvalid, u"%1 Werte waren keine Zahlen und werden als 0 gezeigt", u"%1 values were not numbers and are shown as 0"},
    {FrontText::NoSuchMemory, u"kein Speicher %1; das Gerät nennt:", u"no memory %1; the instrument lists:"},
    {FrontText::EmptyNoFileWritten, u"der Speicher ist leer: keine Datei geschrieben", u"the memory is empty: no file written"},
    {FrontText::CannotOpen, u"%1 kann nicht geöffnet werden: %2", u"cannot open %1: %2"},
    {FrontText::NoFile, u"keine Datei", u"no file"},
    {FrontText::NoReadingWithin, u"kein Messwert innerhalb von %1 s", u"no reading within %1 s"},
    {FrontText::NoChartUnitsDiffer, u"kein Diagramm: die Tabelle enthält Messwerte in verschiedenen Einheiten", u"no chart: the table holds readings in different units"},
    {FrontText::ProductData, u"Produktdaten: %1", u"product data: %1"},
    {FrontText::Interrupted, u"abgebrochen", u"interrupted"},
    {FrontText::ReadCancelled, u"Lesen von %1 abgebrochen: nichts wurde übernommen", u"reading %1 was cancelled: nothing was kept"},
};

// The rows are looked up by position: one row per FrontText, in its order.
constexpr bool InOrder()
{
    // Each row's enum value must equal its index, e.g. row 3 must hold SerialNumber, whose value
    // is 3.
    for (std::size_t i = 0; i < std::size(kFrontTexts); ++i)
        if (static_cast<std::size_t>(kFrontTexts[i].text) != i)
            return false;
    // A table that stopped early would pass the loop, so the row count is also compared with the
    // last enumerator plus one: ReadCancelled is 37, so 38 rows.
    return std::size(kFrontTexts) == static_cast<std::size_t>(FrontText::ReadCancelled) + 1;
}
static_assert(InOrder(), "one row per FrontText, in the enum's order");

} // namespace

QString FrontTextOf(FrontText text, int language)
{
    // text must be one of the declared enumerators; the static_assert makes every one of those a
    // valid index, so no range check is made here.
    const Entry& e = kFrontTexts[static_cast<std::size_t>(text)];
    // Only language 1 gives English; 0, 2 or any other value gives German, whereas Texts::text
    // returns an empty string for a language it has no column for.
    return QString::fromUtf16(language == 1 ? e.english : e.german);
}

// The language is whatever the Texts object holds; Texts::setLanguage clamps it to 0 or 1.
QString FrontTextOf(FrontText text, const Texts& texts) { return FrontTextOf(text, texts.language()); }

} // namespace oxel
