/*
 * Tests Settings::Voreinstellungen, which takes a two-letter code: limits (L), keystroke settings
 * (T), project data (P) and language (S), with L to load and S to save, plus PI for the project
 * label file. Each call logs its code, then reads or writes an INI file under AppDataPath. It
 * returns nullopt on success, or an error text in the current language that is also logged.
 * Parsing follows the default QLocale, which the tests switch between German and US English.
 * Limit, keystroke and project data files carry the device serial in their names. The static
 * helpers parseNumber, numberText, parseFlag and errorMessage are tested directly at the end.
 */
#include "app/AppInfo.h"
#include "app/DateText.h"
#include "app/EventLog.h"
#include "app/TextCodec.h"
#include "app/Texts.h"
#include "config/Settings.h"
#include "model/DeviceIdentity.h"
#include "TempEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

using namespace oxel;

namespace {

// German reads and writes a decimal comma and day.month.year dates. US English uses a decimal
// point and month/day/year dates, as the project data cases show.
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// A missing file and an empty file both read as an empty array, so tests that care about existence
// also call QFile::exists.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parent folders are made first, so a file can be written before Settings has made its folder. The
// ASSERT leaves only this helper on failure, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(kGerman);
        // The data folder exists before each test, so files written directly with writeBytes have
        // a place to go.
        ASSERT_TRUE(QDir().mkpath(AppDataPath()));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Resolved through Settings with the current identity, so the result changes whenever the test
    // changes deviceSerialNumber.
    QString path(const QString& code) const { return settings.filePath(code); }
    // Decodes the whole log each time, so the last entry is the most recent logged line.
    QStringList logLines() const { return SplitLines(DecodeTextFile(readBytes(log.path()))); }

    // Members are built in declaration order. env comes first, so the log path and Settings see
    // the temporary folders, and settings comes last because it holds references to texts, log and
    // identity.
    TempEnv env;
    Texts texts;
    EventLog log{EventLog::defaultPath()};
    DeviceIdentity identity;
    Settings settings{texts, log, identity};
};

} // namespace

// Load and save codes of a kind share one file. Limits, keystroke settings and project data append
// the serial after an underscore, Language.ini and Projekt.ini have no serial, and unknown or
// lower-case codes give no path.
TEST_F(SettingsTest, FileNamesCarryTheSafeSerialNumber)
{
    const QString base = AppDataPath() + "/";
    EXPECT_EQ(path("LL"), base + "Limit_.ini");
    EXPECT_EQ(path("LS"), base + "Limit_.ini");
    EXPECT_EQ(path("TL"), base + "Tastatur_.ini");
    EXPECT_EQ(path("TS"), base + "Tastatur_.ini");
    EXPECT_EQ(path("PL"), base + "Projektdaten_.ini");
    EXPECT_EQ(path("PS"), base + "Projektdaten_.ini");
    EXPECT_EQ(path("SL"), base + "Language.ini");
    EXPECT_EQ(path("SS"), base + "Language.ini");
    EXPECT_EQ(path("PI"), base + "Projekt.ini");
    EXPECT_TRUE(path("XX").isEmpty());
    EXPECT_TRUE(path("ll").isEmpty());

    // A serial of plain characters is appended unchanged.
    identity.deviceSerialNumber = "20231104";
    EXPECT_EQ(path("LL"), base + "Limit_20231104.ini");
    EXPECT_EQ(path("PS"), base + "Projektdaten_20231104.ini");
}

// Serials containing path separators, dot-dot parts or control characters must still save, and the
// resulting file must sit directly in AppDataPath.
TEST_F(SettingsTest, HostileSerialNumbersStayInsideAppDataPath)
{
    const char* serials[] = {"../../x", "../Limit_", "/tmp/evil", "a/../../b", "..", "x\\..\\..\\y", "\r\n;*?"};
    for (const char* serial : serials) {
        identity.deviceSerialNumber = QString::fromUtf8(serial);
        // Non-zero values give each save some real content to write.
        settings.limits.MinLimit = 1;
        settings.project.Fields[1] = "f";
        EXPECT_EQ(settings.Voreinstellungen("LS"), std::nullopt) << serial;
        EXPECT_EQ(settings.Voreinstellungen("TS"), std::nullopt) << serial;
        EXPECT_EQ(settings.Voreinstellungen("PS"), std::nullopt) << serial;
        // Each file path's folder is compared with AppDataPath itself, so a file in a subfolder
        // would fail too.
        for (const QString code : {"LS", "TS", "PS"})
            EXPECT_EQ(QFileInfo(path(code)).absolutePath(), AppDataPath()) << serial;
    }
    // Nothing but the settings folder (and its files) appeared in the test's root.
    QDirIterator it(env.path(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // Walks every file under the temporary root, including subfolders. Each one must lie inside
    // the settings folder, which also holds the log.
    while (it.hasNext()) {
        const QString file = it.next();
        EXPECT_TRUE(file.startsWith(AppDataPath() + "/")) << file.toStdString();
    }
}

// The code is logged before it is checked, so even "XX" leaves a line. SL on a missing file
// succeeds silently, and only the bad limit file adds an error line, giving four lines.
TEST_F(SettingsTest, EveryCallLogsItsCodeFirst)
{
    settings.Voreinstellungen("SL");
    settings.Voreinstellungen("XX");
    writeBytes(path("LL"), "5;7\r\n");
    settings.Voreinstellungen("LL");
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Voreinstellungen: SL");
    EXPECT_EQ(lines[1], "Voreinstellungen: XX");
    EXPECT_EQ(lines[2], "Voreinstellungen: LL");
    EXPECT_TRUE(lines[3].startsWith("Voreinstellungen Error: Probleme beim Lesen Datei Limit.ini: ")) << lines[3].toStdString();
}

// Empty, lower-case, too-long and wrong-second-letter codes return nullopt and create nothing. The
// only file in the folder afterwards is the event log.
TEST_F(SettingsTest, UnknownCodesDoNothing)
{
    for (const char* code : {"XX", "", "ll", "LLX", "PX"})
        EXPECT_EQ(settings.Voreinstellungen(QString::fromUtf8(code)), std::nullopt) << code;
    EXPECT_TRUE(QDir(AppDataPath()).entryList(QDir::Files).contains("OxelConnectLog.txt"));
    EXPECT_EQ(QDir(AppDataPath()).entryList(QDir::Files).size(), 1);
}

// ---- limits ---------------------------------------------------------------

namespace {

// Expected limits and rule flag after loading the file under the given locale, and whether an
// error is expected.
struct LimitCase {
    const char* name;
    QLocale locale;
    QByteArray file;
    double min, max, target;
    bool rule;
    bool fault;
};

// The locale's number without group separators, as the limits window shows it.
QString ungrouped(QLocale locale, double value)
{
    // German 1500 gives "1500" instead of "1.500", so the expected texts match the "locale
    // grouping" case.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

// Values before each load: 1, 2, 3, rule on.
const LimitCase kLimitCases[] = {
    {"comma locale, no fourth field", kGerman, "12,5;40;20;\r\n", 12.5, 40, 20, false, false},
    {"point locale, no fourth field", kEnglish, "12.5;40;20;\r\n", 12.5, 40, 20, false, false},
    {"rule on", kGerman, "10;50;30;1;\r\n", 10, 50, 30, true, false},
    {"rule off", kEnglish, "10;50;30;0;", 10, 50, 30, false, false},
    {"rule as word", kGerman, "10;50;30;Wahr;", 10, 50, 30, true, false},
    {"rule as English word", kEnglish, "10;50;30;FALSE;", 10, 50, 30, false, false},
    {"rule any other number", kGerman, "10;50;30;-2;", 10, 50, 30, true, false},
    {"rule empty field", kGerman, "10;50;30;;", 10, 50, 30, true, true},
    {"rule not a flag", kGerman, "10;50;30;ja;", 10, 50, 30, true, true},
    {"last non-blank line wins", kGerman, "10;50;30;1;\r\n20;60;40;0;\r\n", 20, 60, 40, false, false},
    {"blank lines skipped", kEnglish, "\r\n   \r\n10;50;30;1;\r\n\r\n  \r\n", 10, 50, 30, true, false},
    {"blanks around fields", kGerman, "  10 ; 50,5 ; 30 ;1;  ", 10, 50.5, 30, true, false},
    {"empty file keeps values", kGerman, "", 1, 2, 3, true, false},
    {"only blank lines keep values", kGerman, "\r\n \r\n", 1, 2, 3, true, false},
    {"too few fields", kGerman, "5;7", 5, 2, 3, true, true},
    {"no separator at all", kEnglish, "5", 1, 2, 3, true, true},
    {"third field not a number", kGerman, "4;8;x;1;", 4, 8, 3, true, true},
    {"empty first field", kGerman, ";8;9;1;", 1, 2, 3, true, true},
    {"not finite", kEnglish, "inf;8;9;", 1, 2, 3, true, true},
    {"fault on the second line", kGerman, "10;50;30;1;\r\nabc\r\n", 10, 50, 30, true, true},
    {"other separator on comma locale", kGerman, "12.5;40.25;20;", 12.5, 40.25, 20, false, false},
    {"other separator on point locale", kEnglish, "12,5;40,25;20;", 12.5, 40.25, 20, false, false},
    {"locale grouping", kGerman, "1.500;2;3;", 1500, 2, 3, false, false},
    {"extra fields ignored", kEnglish, "1;2;3;1;9;x;", 1, 2, 3, true, false},
    {"LF line ends", kEnglish, "1;2;3;0;\n4;5;6;1;\n", 4, 5, 6, true, false},
};

} // namespace

// Each case runs in both languages, starting from 1, 2, 3 with the rule on so untouched values
// show. Fields are taken one by one until a fault: "5;7" keeps 5 but leaves max at 2. A line that
// ends after the third ";" turns the rule off, while an empty fourth field followed by ";" is a
// fault that leaves it on.
TEST_F(SettingsTest, LoadLimits)
{
    for (const auto& c : kLimitCases) {
        for (int language : {0, 1}) {
            QLocale::setDefault(c.locale);
            texts.setLanguage(language);
            // Limits is built as min, max, target, rule, then the three display texts.
            settings.limits = Limits{1, 2, 3, true, "1", "2", "3"};
            writeBytes(path("LL"), c.file);
            const auto error = settings.Voreinstellungen("LL");
            EXPECT_EQ(settings.limits.MinLimit, c.min) << c.name;
            EXPECT_EQ(settings.limits.MaxLimit, c.max) << c.name;
            EXPECT_EQ(settings.limits.TargetValue, c.target) << c.name;
            EXPECT_EQ(settings.limits.Rule8020Enabled, c.rule) << c.name;
            // The display texts are rebuilt from the resulting values even when a fault stopped
            // the load partway.
            EXPECT_EQ(settings.limits.MinLimitText, ungrouped(c.locale, c.min)) << c.name;
            EXPECT_EQ(settings.limits.MaxLimitText, ungrouped(c.locale, c.max)) << c.name;
            EXPECT_EQ(settings.limits.TargetText, ungrouped(c.locale, c.target)) << c.name;
            // ASSERT here stops the whole test on the first mismatch, because the checks below
            // need the error to match the case.
            ASSERT_EQ(error.has_value(), c.fault) << c.name;
            if (!error)
                continue;
            const QString prefix = language == 0 ? "Probleme beim Lesen Datei Limit.ini: "
                                                 : "problems reading file  Limit.ini: ";
            EXPECT_TRUE(error->startsWith(prefix)) << c.name << ": " << error->toStdString();
            EXPECT_GT(error->size(), prefix.size()) << c.name << ": the fault must be described";
            // The same text is logged with the "Voreinstellungen Error: " prefix.
            EXPECT_EQ(logLines().last(), "Voreinstellungen Error: " + *error) << c.name;
        }
    }
}

TEST_F(SettingsTest, FaultDescriptionsNameLineAndField)
{
    writeBytes(path("LL"), "\r\n5;7\r\n");
    const auto german = settings.Voreinstellungen("LL");
    ASSERT_TRUE(german);
    // Field 2 is reported as missing because no ";" follows the 7.
    EXPECT_EQ(*german, "Probleme beim Lesen Datei Limit.ini: Zeile 2: Feld 2 (MaxLimit) fehlt, kein \";\" danach");
    texts.setLanguage(1);
    writeBytes(path("LL"), "4;8;x;1;");
    const auto english = settings.Voreinstellungen("LL");
    ASSERT_TRUE(english);
    EXPECT_EQ(*english, "problems reading file  Limit.ini: line 1: field 3 (TargetValue) \"x\" is not a number");
}

// Switching to a new serial makes LL create an empty limit file for it. The empty file changes
// nothing, so the limits of the previous instrument stay in memory.
TEST_F(SettingsTest, NewInstrumentGetsAnEmptyLimitFileAndKeepsThePreviousLimits)
{
    writeBytes(path("LL"), "10;50;30;1;\r\n");
    ASSERT_EQ(settings.Voreinstellungen("LL"), std::nullopt);
    identity.deviceSerialNumber = "777";
    ASSERT_FALSE(QFile::exists(path("LL")));
    EXPECT_EQ(settings.Voreinstellungen("LL"), std::nullopt);
    EXPECT_TRUE(QFile::exists(path("LL")));
    EXPECT_EQ(readBytes(path("LL")), QByteArray());
    EXPECT_EQ(settings.limits.MinLimit, 10);
    EXPECT_EQ(settings.limits.MaxLimit, 50);
    EXPECT_TRUE(settings.limits.Rule8020Enabled);
}

// Saving writes locale decimals without grouping and with enough digits to read back exactly, as
// 0.30000000000000004 shows. Very small or large values use exponent form, the rule is written as
// 1 or 0, and each field ends with ";" before CRLF. Reloading into empty Limits restores every
// value.
TEST_F(SettingsTest, SaveLimitsInLocaleNumbersAndReadThemBack)
{
    struct Case {
        QLocale locale;
        Limits limits;
        QByteArray file;
    };
    const Case cases[] = {
        {kGerman, {12.5, 40, 20.25, true, {}, {}, {}}, "12,5;40;20,25;1;\r\n"},
        {kEnglish, {12.5, 40, 20.25, false, {}, {}, {}}, "12.5;40;20.25;0;\r\n"},
        // No grouping and no digits lost on large or odd values.
        {kGerman, {1234567.891, -0.1, 0.30000000000000004, false, {}, {}, {}},
         "1234567,891;-0,1;0,30000000000000004;0;\r\n"},
        {kEnglish, {1e-7, 1e21, 0, true, {}, {}, {}}, "1E-07;1E+21;0;1;\r\n"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        settings.limits = c.limits;
        ASSERT_EQ(settings.Voreinstellungen("LS"), std::nullopt);
        EXPECT_EQ(readBytes(path("LS")), c.file);
        settings.limits = Limits{};
        ASSERT_EQ(settings.Voreinstellungen("LL"), std::nullopt);
        EXPECT_EQ(settings.limits.MinLimit, c.limits.MinLimit);
        EXPECT_EQ(settings.limits.MaxLimit, c.limits.MaxLimit);
        EXPECT_EQ(settings.limits.TargetValue, c.limits.TargetValue);
        EXPECT_EQ(settings.limits.Rule8020Enabled, c.limits.Rule8020Enabled);
    }
}

// ---- keystroke settings ---------------------------------------------------

TEST_F(SettingsTest, LoadKeystrokeSettings)
{
    // The fields are forward flag, target app, include flags and line end. The line end takes the
    // rest of the line, including further ";". A field before it counts only when a ";" follows,
    // so "1;Editor;1010" keeps the old flags and line end and reports a fault. A bad flag changes
    // nothing.
    struct Case {
        const char* name;
        QByteArray file;
        bool enabled;
        const char* app;
        const char* flags;
        const char* lineEnd;
        bool fault;
    };
    // Values before each load: off, "old", "1111", "KEINS".
    const Case cases[] = {
        {"empty flags become 0000", "1;Editor;;ENTER\r\n", true, "Editor", "0000", "ENTER", false},
        {"all fields", "0;gedit;1010;KEINS", false, "gedit", "1010", "KEINS", false},
        {"line end keeps the rest", "1;app;1100;ENTER;more", true, "app", "1100", "ENTER;more", false},
        {"empty line end", "1;app;1100;", true, "app", "1100", "", false},
        {"last non-blank line wins", "1;a;0001;ENTER\r\n\r\n0;b;0010;KEINS\r\n  \r\n", false, "b", "0010", "KEINS",
         false},
        {"empty file keeps values", "", false, "old", "1111", "KEINS", false},
        {"flag as word", "True;x;0000;ENTER", true, "x", "0000", "ENTER", false},
        {"flag not a flag", "an;x;0000;ENTER", false, "old", "1111", "KEINS", true},
        {"too few fields", "1;Editor;1010", true, "Editor", "1111", "KEINS", true},
        {"no separator", "1", false, "old", "1111", "KEINS", true},
        {"Windows-1252 name", "1;Gr\xF6\xDF" "e;0000;ENTER", true, "Gr\xC3\xB6\xC3\x9F" "e", "0000", "ENTER", false},
    };
    // The expected values do not depend on the language; only the error prefix does.
    for (const auto& c : cases) {
        for (int language : {0, 1}) {
            texts.setLanguage(language);
            settings.keys = KeySettings{false, "old", "1111", "KEINS"};
            writeBytes(path("TL"), c.file);
            const auto error = settings.Voreinstellungen("TL");
            EXPECT_EQ(settings.keys.KeyForwardEnabled, c.enabled) << c.name;
            EXPECT_EQ(settings.keys.KeyTargetApp, QString::fromUtf8(c.app)) << c.name;
            EXPECT_EQ(settings.keys.KeyIncludeFlags, QString::fromUtf8(c.flags)) << c.name;
            EXPECT_EQ(settings.keys.KeyLineEnd, QString::fromUtf8(c.lineEnd)) << c.name;
            ASSERT_EQ(error.has_value(), c.fault) << c.name;
            if (error)
                EXPECT_TRUE(error->startsWith(language == 0 ? "Probleme beim Lesen Datei Tastatur.ini: "
                                                            : "problems reading file  Datei Tastatur.ini: "))
                    << error->toStdString();
        }
    }
}

// The app name is written as Windows-1252 bytes, the same form the load test decodes, and the flag
// as 1. Loading into empty KeySettings restores all four fields.
TEST_F(SettingsTest, SaveKeystrokeSettings)
{
    settings.keys = KeySettings{true, QString::fromUtf8("/usr/bin/Größe"), "1010", "ENTER"};
    ASSERT_EQ(settings.Voreinstellungen("TS"), std::nullopt);
    EXPECT_EQ(readBytes(path("TS")), QByteArray("1;/usr/bin/Gr\xF6\xDF" "e;1010;ENTER\r\n"));
    settings.keys = KeySettings{};
    ASSERT_EQ(settings.Voreinstellungen("TL"), std::nullopt);
    EXPECT_TRUE(settings.keys.KeyForwardEnabled);
    EXPECT_EQ(settings.keys.KeyTargetApp, QString::fromUtf8("/usr/bin/Größe"));
    EXPECT_EQ(settings.keys.KeyIncludeFlags, "1010");
    EXPECT_EQ(settings.keys.KeyLineEnd, "ENTER");
}

// A ";" in the app or flags, or a line break in the app or line end, would corrupt the one-line
// format. Such a save fails with a write error, and the file saved first stays byte for byte.
TEST_F(SettingsTest, KeystrokeTextsThatWouldBreakTheLineAreRefusedAndTheOldFileKept)
{
    settings.keys = KeySettings{false, "gedit", "0000", "KEINS"};
    ASSERT_EQ(settings.Voreinstellungen("TS"), std::nullopt);
    const QByteArray before = readBytes(path("TS"));
    struct Case { const char* app; const char* flags; const char* lineEnd; };
    const Case cases[] = {{"a;b", "0000", "ENTER"}, {"a\nb", "0000", "ENTER"}, {"a", "00;0", "ENTER"},
                          {"a", "0000", "EN\r\nTER"}};
    for (const auto& c : cases) {
        for (int language : {0, 1}) {
            texts.setLanguage(language);
            settings.keys = KeySettings{true, c.app, c.flags, c.lineEnd};
            const auto error = settings.Voreinstellungen("TS");
            ASSERT_TRUE(error) << c.app;
            EXPECT_TRUE(error->startsWith(language == 0 ? "Probleme beim Schreiben Datei Tastatur.ini: "
                                                        : "problems writing file  Datei Tastatur.ini: "));
            EXPECT_EQ(readBytes(path("TS")), before);
        }
    }
}

// ---- language -------------------------------------------------------------

TEST_F(SettingsTest, FirstStartCreatesLanguageFileWithZero)
{
    // Language 1 is set first so that resetting to 0 is visible. A missing Language.ini is created
    // with "0" and CRLF, and onLanguageLoaded fires once.
    texts.setLanguage(1);
    ASSERT_FALSE(QFile::exists(path("SL")));
    int calls = 0;
    settings.onLanguageLoaded = [&] { ++calls; };
    EXPECT_EQ(settings.Voreinstellungen("SL"), std::nullopt);
    EXPECT_EQ(readBytes(path("SL")), QByteArray("0\r\n"));
    EXPECT_EQ(texts.language(), 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(SettingsTest, LoadLanguage)
{
    struct Case {
        const char* name;
        QLocale locale;
        QByteArray file;
        int language;
        bool fault;
    };
    // Only the first line counts, read in the current locale and cut to its integer part. Any
    // result of at least 1 selects English (1), so 3, 1e300 and "1,7" give 1. Empty, blank, 0.9
    // and negative values give 0. A line that is not a number is a fault that keeps the language
    // and skips the callback.
    const Case cases[] = {
        {"zero", kGerman, "0\r\n", 0, false},
        {"one plus further lines", kGerman, "1\r\n0\r\nxyz\r\n", 1, false},
        {"three is English", kGerman, "3", 1, false},
        {"huge", kEnglish, "1e300", 1, false},
        {"empty file", kGerman, "", 0, false},
        {"empty first line", kGerman, "\r\n1\r\n", 0, false},
        {"blank first line", kGerman, "   \r\n1\r\n", 0, false},
        {"integer part, comma", kGerman, "1,7", 1, false},
        {"integer part, point", kEnglish, "0.9", 0, false},
        {"negative", kEnglish, "-2", 0, false},
        {"blanks", kGerman, " 1 ", 1, false},
        {"not a number", kGerman, "English", -1, true},
    };
    for (const auto& c : cases) {
        // Starting from both languages shows that a load sets the language rather than toggling
        // it.
        for (int before : {0, 1}) {
            QLocale::setDefault(c.locale);
            texts.setLanguage(before);
            int calls = 0;
            settings.onLanguageLoaded = [&] { ++calls; };
            writeBytes(path("SL"), c.file);
            const auto error = settings.Voreinstellungen("SL");
            ASSERT_EQ(error.has_value(), c.fault) << c.name;
            EXPECT_EQ(texts.language(), c.fault ? before : c.language) << c.name;
            EXPECT_EQ(calls, c.fault ? 0 : 1) << c.name;
            // The error prefix follows the language that was active before the failed load.
            if (error)
                EXPECT_TRUE(error->startsWith(before == 0 ? "Probleme beim Lesen Datei & Language.ini: "
                                                          : "problems reading file Language.ini:"))
                    << error->toStdString();
        }
    }
}

TEST_F(SettingsTest, SaveLanguage)
{
    // The second pass writes 0 after the first wrote 1, so each read back must overwrite a
    // different previous language.
    for (int language : {1, 0}) {
        texts.setLanguage(language);
        ASSERT_EQ(settings.Voreinstellungen("SS"), std::nullopt);
        EXPECT_EQ(readBytes(path("SS")), QByteArray::number(language) + "\r\n");
        texts.setLanguage(1 - language);
        ASSERT_EQ(settings.Voreinstellungen("SL"), std::nullopt);
        EXPECT_EQ(texts.language(), language);
    }
}

// ---- project labels and project data ---------------------------------------

TEST_F(SettingsTest, ProjectLabelsSkipCommentsAndBlankLinesAndStopAtSix)
{
    // Lines starting with "#" and blank lines are skipped. Each of the next six lines is
    // "German;English;", and the seventh label line and the line without ";" are never read, so
    // neither causes a fault.
    writeBytes(path("PI"), "# Beschriftungen\r\n"
                           "Kunde;Customer;\r\n"
                           "\r\n"
                           "Auftrag;Order;\r\n"
                           "#Auftrag;Order;\r\n"
                           "Bauteil;Part;\r\n"
                           "Pr\xC3\xBC" "fer;Inspector;\r\n"
                           "Ort;Place;\r\n"
                           "Bemerkung;Remark;\r\n"
                           "Siebte;Seventh;\r\n"
                           "ohne Semikolon\r\n");
    for (int language : {0, 1}) {
        texts.setLanguage(language);
        settings.project = ProjectData{};
        ASSERT_EQ(settings.Voreinstellungen("PI"), std::nullopt);
        const char* german[] = {"", "Kunde", "Auftrag", "Bauteil", "Prüfer", "Ort", "Bemerkung"};
        const char* english[] = {"", "Customer", "Order", "Part", "Inspector", "Place", "Remark"};
        for (int i = 1; i <= 6; ++i) {
            // The caption is the part for the current language, while ProjectLabels keeps the
            // whole line for both languages. Index 0 stays unused.
            EXPECT_EQ(settings.project.LabelCaptions[i], QString::fromUtf8(language ? english[i] : german[i])) << i;
            EXPECT_EQ(settings.project.ProjectLabels[i],
                      QString::fromUtf8(german[i]) + ";" + QString::fromUtf8(english[i]) + ";")
                << i;
        }
        EXPECT_TRUE(settings.project.ProjectLabels[0].isEmpty());
    }
}

// English needs the second ";" to end its caption, while German needs only the first. The long
// line is stored cut to 60 characters, but its caption is kept whole.
TEST_F(SettingsTest, ProjectLabelFaultsAndLongLines)
{
    const QString longLine = QString(70, 'L') + ";E;";
    struct Case {
        const char* name;
        int language;
        QString file;
        bool fault;
    };
    const Case cases[] = {
        {"German line without ;", 0, "Kunde\r\n", true},
        {"English line without ;", 1, "Kunde\r\n", true},
        {"English line with one ;", 1, "Kunde;Customer\r\n", true},
        {"German line with one ;", 0, "Kunde;Customer\r\n", false},
        {"long line", 0, longLine, false},
    };
    for (const auto& c : cases) {
        texts.setLanguage(c.language);
        settings.project = ProjectData{};
        // Every case writes only the first label line, so ProjectLabels[1] is the slot compared
        // below.
        writeBytes(path("PI"), c.file.toUtf8());
        const auto error = settings.Voreinstellungen("PI");
        ASSERT_EQ(error.has_value(), c.fault) << c.name;
        // The label line is stored before its caption is cut out.
        EXPECT_EQ(settings.project.ProjectLabels[1], SplitLines(c.file).value(0).left(60)) << c.name;
        if (error)
            EXPECT_TRUE(error->startsWith(c.language == 0 ? "Probleme beim Lesen Datei Projekt.ini: "
                                                          : "problems reading file  Datei Projekt.ini: "));
    }
    // After the last case, which is the long line, the caption holds all 70 characters, although
    // the stored line was cut to 60.
    EXPECT_EQ(settings.project.LabelCaptions[1], QString(70, 'L'));
}

// A missing label file is created empty and the captions in memory are left alone.
TEST_F(SettingsTest, MissingProjectLabelFileIsCreatedEmpty)
{
    settings.project.LabelCaptions[1] = "keep";
    EXPECT_EQ(settings.Voreinstellungen("PI"), std::nullopt);
    EXPECT_TRUE(QFile::exists(path("PI")));
    EXPECT_EQ(readBytes(path("PI")), QByteArray());
    EXPECT_EQ(settings.project.LabelCaptions[1], "keep");
}

// The first six lines fill Fields[1..6], and a "DT " line carries a date in the locale's short
// format. A two-digit year is read as 2024 in the expected case. Blank lines and missing lines
// keep the old field, and text is trimmed, cut to 30 characters and decoded from Windows-1252.
// None of these cases is a fault.
TEST_F(SettingsTest, LoadProjectData)
{
    const QString longText = QString(40, 'x');
    struct Case {
        const char* name;
        QLocale locale;
        QByteArray file;
        std::array<const char*, 7> fields; // 1..6
        QDate date;
    };
    const QDate before(2020, 1, 2);
    const Case cases[] = {
        {"full, German date", kGerman, "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nDT 05.03.2024\r\n",
         {"", "A", "B", "C", "D", "E", "F"}, QDate(2024, 3, 5)},
        {"US date", kEnglish, "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nDT 3/5/2024\r\n", {"", "A", "B", "C", "D", "E", "F"},
         QDate(2024, 3, 5)},
        {"two-digit year", kGerman, "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nDT 05.03.24\r\n",
         {"", "A", "B", "C", "D", "E", "F"}, QDate(2024, 3, 5)},
        {"blank line keeps field", kGerman, "A\r\nB\r\n   \r\nD\r\nE\r\nF\r\nDT 05.03.2024\r\n",
         {"", "A", "B", "old3", "D", "E", "F"}, QDate(2024, 3, 5)},
        {"no date keeps date", kGerman, "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nDT kein Datum\r\n",
         {"", "A", "B", "C", "D", "E", "F"}, before},
        {"empty date keeps date", kGerman, "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nDT \r\n", {"", "A", "B", "C", "D", "E", "F"},
         before},
        {"short file", kGerman, "A\r\n\r\nC\r\n", {"", "A", "old2", "C", "old4", "old5", "old6"}, before},
        {"empty file", kGerman, "", {"", "old1", "old2", "old3", "old4", "old5", "old6"}, before},
        {"fields trimmed and cut to 30", kGerman, "  " + longText.toUtf8() + "  \r\n", {"", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         "old2", "old3", "old4", "old5", "old6"}, before},
        {"Windows-1252 text", kGerman, "Gr\xF6\xDF" "e\r\n", {"", "Größe", "old2", "old3", "old4", "old5", "old6"}, before},
        {"extra lines ignored", kGerman, "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nDT 05.03.2024\r\nG\r\nH\r\n",
         {"", "A", "B", "C", "D", "E", "F"}, QDate(2024, 3, 5)},
        {"date line early", kGerman, "DT 01.02.2023\r\n", {"", "DT 01.02.2023", "old2", "old3", "old4", "old5", "old6"},
         QDate(2023, 2, 1)},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        settings.project = ProjectData{};
        // Prefilling "old1" to "old6" makes every field the file leaves untouched visible.
        for (int i = 1; i <= 6; ++i)
            settings.project.Fields[i] = QStringLiteral("old%1").arg(i);
        settings.project.Date = before;
        writeBytes(path("PL"), c.file);
        // An unreadable date only keeps the old date and does not report an error.
        EXPECT_EQ(settings.Voreinstellungen("PL"), std::nullopt) << c.name;
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(settings.project.Fields[i], QString::fromUtf8(c.fields[i])) << c.name << " field " << i;
        EXPECT_EQ(settings.project.Date, c.date) << c.name;
    }
}

// Fields are written untrimmed and uncut, so the 45-character field reads back at 30. Text is
// written in Windows-1252, a CRLF inside a field becomes a space, and the date line uses the
// locale's short format with a four-digit year.
TEST_F(SettingsTest, SaveProjectDataWithFourDigitYears)
{
    struct Case {
        QLocale locale;
        QByteArray dateLine;
    };
    const Case cases[] = {{kGerman, "DT 05.03.2024"}, {kEnglish, "DT 3/5/2024"},
                          {QLocale(QLocale::English, QLocale::UnitedKingdom), "DT 05/03/2024"}};
    const QString longText = QString(45, 'y');
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        settings.project = ProjectData{};
        // Index 0 of the seven-entry array is unused; the file holds entries 1 to 6.
        settings.project.Fields = {"", longText, "", QString::fromUtf8("Prüfer"), "D", "E", "two\r\nlines"};
        settings.project.Date = QDate(2024, 3, 5);
        ASSERT_EQ(settings.Voreinstellungen("PS"), std::nullopt);
        EXPECT_EQ(readBytes(path("PS")),
                  longText.toLatin1() + "\r\n\r\nPr\xFC" "fer\r\nD\r\nE\r\ntwo lines\r\n" + c.dateLine + "\r\n");

        settings.project = ProjectData{};
        ASSERT_EQ(settings.Voreinstellungen("PL"), std::nullopt);
        EXPECT_EQ(settings.project.Fields[1], longText.left(30));
        EXPECT_EQ(settings.project.Fields[3], QString::fromUtf8("Prüfer"));
        EXPECT_EQ(settings.project.Date, QDate(2024, 3, 5));
    }
    // No date set: the line is written without a date and reads back as none.
    settings.project = ProjectData{};
    ASSERT_EQ(settings.Voreinstellungen("PS"), std::nullopt);
    EXPECT_EQ(readBytes(path("PS")), QByteArray("\r\n\r\n\r\n\r\n\r\n\r\nDT \r\n"));
}

// ---- folders and unreadable files ------------------------------------------

TEST(Settings, MissingDataFolderIsCreated)
{
    // A plain TEST with no fixture, so the data folder does not exist beforehand. LL must create
    // the folder and an empty limit file. The locale is reset by hand at the end, since there is
    // no TearDown.
    TempEnv env;
    QLocale::setDefault(kGerman);
    Texts texts;
    EventLog log(EventLog::defaultPath());
    DeviceIdentity identity;
    Settings settings(texts, log, identity);
    ASSERT_FALSE(QDir(AppDataPath()).exists());
    EXPECT_EQ(settings.Voreinstellungen("LL"), std::nullopt);
    EXPECT_TRUE(QFile::exists(AppDataPath() + "/Limit_.ini"));

    // A second TempEnv moves AppDataPath while settings keeps running. The save still lands in the
    // new folder, so the path is resolved on each call, and unset fields are written as 0.
    TempEnv env2;
    ASSERT_FALSE(QDir(AppDataPath()).exists());
    settings.limits.MinLimit = 2.5;
    EXPECT_EQ(settings.Voreinstellungen("LS"), std::nullopt);
    EXPECT_EQ(readBytes(AppDataPath() + "/Limit_.ini"), QByteArray("2,5;0;0;0;\r\n"));
    QLocale::setDefault(QLocale::c());
}

// A plain file where the configuration home belongs makes every folder creation fail. Each code
// must then return the prefix that errorMessage gives for its code and language, followed by the
// path involved.
TEST(Settings, FolderThatCannotBeCreatedGivesTheMessageOfEachCode)
{
    TempEnv env;
    // A file where the configuration home should be: no folder can be made below it.
    writeBytes(env.configHome(), "not a folder");
    Texts texts;
    EventLog log(EventLog::defaultPath());
    DeviceIdentity identity;
    Settings settings(texts, log, identity);
    struct Case { const char* code; const char* german; const char* english; };
    const Case cases[] = {
        {"LL", "Probleme beim Lesen Datei Limit.ini: ", "problems reading file  Limit.ini: "},
        {"LS", "Probleme beim Schreiben Datei Limit.ini: ", "problems writing file  Limit.ini: "},
        {"SL", "Probleme beim Lesen Datei & Language.ini: ", "problems reading file Language.ini:"},
        {"SS", "Probleme beim Schreiben Datei Language.ini: ", "problems writing file Language.ini: "},
        {"PI", "Probleme beim Lesen Datei Projekt.ini: ", "problems reading file  Datei Projekt.ini: "},
        {"PL", "Probleme beim Lesen Datei Projektdaten.ini: ", "problems reading file  Projektdaten.ini: "},
        {"PS", "Probleme beim Schreiben Datei Projektdaten.ini: ", "problems writing file  Datei Projektdaten.ini: "},
        {"TL", "Probleme beim Lesen Datei Tastatur.ini: ", "problems reading file  Datei Tastatur.ini: "},
        {"TS", "Probleme beim Schreiben Datei Tastatur.ini: ", "problems writing file  Datei Tastatur.ini: "},
    };
    for (const auto& c : cases) {
        for (int language : {0, 1}) {
            texts.setLanguage(language);
            const QString expected = QString::fromUtf8(language ? c.english : c.german);
            EXPECT_EQ(Settings::errorMessage(c.code, language), expected);
            const auto error = settings.Voreinstellungen(c.code);
            ASSERT_TRUE(error) << c.code;
            EXPECT_TRUE(error->startsWith(expected)) << error->toStdString();
            EXPECT_TRUE(error->contains(AppDataPath())) << error->toStdString();
        }
    }
    EXPECT_EQ(texts.language(), 1); // a failed SL leaves the language alone
}

// A folder in place of the limit file and a 2 MiB keystroke file are both rejected as read errors.
TEST_F(SettingsTest, UnreadableOrOversizedFilesAreFaults)
{
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(path("LL")));
    auto error = settings.Voreinstellungen("LL");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith("Probleme beim Lesen Datei Limit.ini: "));

    QByteArray big(2 * 1024 * 1024, 'x');
    writeBytes(path("TL"), big);
    error = settings.Voreinstellungen("TL");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith("Probleme beim Lesen Datei Tastatur.ini: "));
}

// A FIFO would block the reader for ever, a link to /dev/zero would fill the
// memory: both are refused like any unreadable file, quickly.
TEST_F(SettingsTest, FilesThatAreNoFilesAreRefusedWithoutBlocking)
{
    // The FIFO takes the language file's name and /dev/zero is linked as the limit file with an
    // empty serial. The keystroke link is made under serial "7", because path() follows the
    // current serial. The serial is cleared again before the loop.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("SL")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("LL")));
    identity.deviceSerialNumber = "7";
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("TL")));
    identity.deviceSerialNumber.clear();
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {{"SL", "Probleme beim Lesen Datei & Language.ini: "},
                          {"LL", "Probleme beim Lesen Datei Limit.ini: "}};
    for (const Case& c : cases) {
        const auto error = settings.Voreinstellungen(c.code);
        ASSERT_TRUE(error) << c.code;
        EXPECT_TRUE(error->startsWith(QString::fromUtf8(c.message))) << error->toStdString();
        // The German error text states that the path is not an ordinary file.
        EXPECT_TRUE(error->contains("keine gewöhnliche Datei")) << error->toStdString();
    }
    // Switching back to serial "7" makes TL read the /dev/zero link, which must also come back as
    // an error.
    identity.deviceSerialNumber = "7";
    EXPECT_TRUE(settings.Voreinstellungen("TL"));
}

// Serials that a replacing scheme mapped to one name keep limits of their own.
TEST_F(SettingsTest, CollidingSerialsKeepTheirOwnLimits)
{
    // "a/b", "a\\b" and "a_b" differ only in one character, and the two long serials share their
    // first 64 characters. Each gets a distinct MinLimit, which must read back unchanged after all
    // five are saved.
    const QStringList serials = {"a/b", "a\\b", "a_b", QString(64, '9') + "1", QString(64, '9') + "2"};
    for (int i = 0; i < serials.size(); ++i) {
        identity.deviceSerialNumber = serials[i];
        settings.limits.MinLimit = i + 1;
        ASSERT_EQ(settings.Voreinstellungen("LS"), std::nullopt);
    }
    for (int i = 0; i < serials.size(); ++i) {
        identity.deviceSerialNumber = serials[i];
        ASSERT_EQ(settings.Voreinstellungen("LL"), std::nullopt);
        EXPECT_EQ(settings.limits.MinLimit, i + 1) << serials[i].toStdString();
    }
    // The file of an ordinary serial written before keeps its name.
    writeBytes(AppDataPath() + "/Limit_AB-12_3.ini", "4;5;6;0;\r\n");
    // This serial is plain, so the file written by hand under its unchanged name is found and
    // read.
    identity.deviceSerialNumber = "AB-12_3";
    ASSERT_EQ(settings.Voreinstellungen("LL"), std::nullopt);
    EXPECT_EQ(settings.limits.MinLimit, 4);
}

// Both separators are accepted in either locale. German reads "12.5" as 12.5 but "1.500" as 1500,
// and English reads "1,500" as 1500. Blanks are trimmed and exponents are allowed, while nan,
// infinities, empty text and two points are rejected. numberText writes the locale's decimal
// separator without grouping.
TEST(SettingsNumbers, ParseAndFormat)
{
    struct Case {
        QLocale locale;
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {kGerman, "12,5", 12.5},   {kGerman, "12.5", 12.5},    {kGerman, " -3 ", -3.0},  {kGerman, "1.500", 1500.0},
        {kGerman, "1.500,5", 1500.5}, {kGerman, "", std::nullopt}, {kGerman, "abc", std::nullopt},
        {kEnglish, "12.5", 12.5},  {kEnglish, "12,5", 12.5},   {kEnglish, "1,500", 1500.0},  {kEnglish, "1e3", 1000.0},
        {kEnglish, "nan", std::nullopt}, {kEnglish, "-inf", std::nullopt}, {kEnglish, "12.5.1", std::nullopt},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(Settings::parseNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    }
    QLocale::setDefault(kGerman);
    EXPECT_EQ(Settings::numberText(12.5), "12,5");
    EXPECT_EQ(Settings::numberText(12345.5), "12345,5");
    QLocale::setDefault(kEnglish);
    EXPECT_EQ(Settings::numberText(12345.5), "12345.5");

    struct FlagCase { const char* text; std::optional<bool> value; };
    // A flag is a number, with 0 false and any other value true, or a German or English true/false
    // word in any letter case. Anything else gives nullopt.
    const FlagCase flags[] = {{"0", false}, {"1", true}, {"-1", true}, {"0.0", false}, {"TRUE", true},
                              {"false", false}, {"Wahr", true}, {"fALSCH", false}, {"ja", std::nullopt},
                              {"", std::nullopt}, {"yes", std::nullopt}};
    for (const auto& f : flags)
        EXPECT_EQ(Settings::parseFlag(QString::fromUtf8(f.text)), f.value) << f.text;
    QLocale::setDefault(QLocale::c());
}
