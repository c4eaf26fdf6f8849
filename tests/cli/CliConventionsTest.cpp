// The command line's conventions: parsing mistakes, standard output against
// standard error, "-" as a file name, JSON, one language per run and the
// progress line on a terminal.
#include "RunCli.h"
#include "TempEnv.h"
#include "app/AppInfo.h"
#include "cli/CliApp.h"
#include "cli/CliProgress.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace oxel::cli;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal only to
// empty output.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A parse failure is reported without stopping the test. QJsonDocument then yields an empty
// object, so later field checks fail instead of crashing.
QJsonObject ParseJson(const QString& text)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(text.toUtf8(), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString() << "\n" << text.toStdString();
    return d.object();
}

// Runs the built program through a shell (pipes and redirections as a user
// types them).
struct Shell {
    int rc;
    QByteArray out;
    QByteArray err;
};
// Waits at most 60 s. The exit code is that of the whole shell command, which for a pipeline is
// the code of its last command.
Shell RunShell(const QString& command)
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}
// Spliced unquoted into shell command lines, so the path must hold no spaces or shell
// metacharacters.
const QString kCli = QStringLiteral(OXEL_CLI);

// Accepts whole seconds followed by either Z or a ±hh:mm offset; fractional seconds or a missing
// offset do not match.
const QRegularExpression kIsoTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$"));

} // namespace

// Help and version answer first, also beside mistakes; every mistake is one
// line on standard error, nothing on standard output, exit code 1.
TEST(CliConventions, ArgumentsTable)
{
    TempEnv env;
    // Compared byte for byte at the end of the test, including the trailing newline.
    const QString version = QStringLiteral("oxel-connect-cli ") + oxel::ProgramVersion() + QLatin1Char('\n');
    struct Case {
        QStringList args;
        int rc;
        const char* out; // standard output starts with this (help, version)
        const char* err; // the one line on standard error contains this
        // True only for the xlsx case. Its refusal applies only when standard output is a
        // terminal, so RunCli is asked to make it one.
        bool outTerminal = false;
    };
    // "--frob -h" and "--version info" show that help and version win over a mistake or a command.
    // Every other row must fail with exit code ExitUsage.
    const Case cases[] = {
        {{"-h"}, ExitOk, "Usage: oxel-connect-cli", nullptr},
        {{"--help"}, ExitOk, "Usage: oxel-connect-cli", nullptr},
        {{"read", "--help"}, ExitOk, "Usage: oxel-connect-cli", nullptr},
        {{"--frob", "-h"}, ExitOk, "Usage: oxel-connect-cli", nullptr},
        {{"-v"}, ExitOk, "oxel-connect-cli V", nullptr},
        {{"--version", "info"}, ExitOk, "oxel-connect-cli V", nullptr},
        {{}, ExitUsage, nullptr, "no command given"},
        {{"--frob", "info"}, ExitUsage, nullptr, "Unknown option 'frob'"},
        {{"-x", "info"}, ExitUsage, nullptr, "Unknown option 'x'"},
        {{"info", "--demo"}, ExitUsage, nullptr, "Missing value after '--demo'"},
        {{"frob"}, ExitUsage, nullptr, "unknown command frob"},
        {{"--demo", "ThicknessA", "read"}, ExitUsage, nullptr, "read needs the name of a memory"},
        {{"open"}, ExitUsage, nullptr, "open needs the path of a .mes file"},
        {{"--demo", "ThicknessA", "--lang", "fr", "info"}, ExitUsage, nullptr, "--lang takes de or en"},
        {{"--demo", "NoSuchModel", "info"}, ExitUsage, nullptr, "unknown demo instrument NoSuchModel"},
        {{"--demo", "ThicknessA", "battery", "--json"}, ExitUsage, nullptr, "--json goes with"},
        {{"--demo", "ThicknessA", "read", "m001", "--csv", "-", "--report"}, ExitUsage, nullptr,
         "only one output can go to standard output"},
        {{"--demo", "ThicknessA", "read", "m001", "--mes", "-", "--json"}, ExitUsage, nullptr,
         "only one output can go to standard output"},
        {{"--demo", "ThicknessA", "read", "m001", "--xlsx", "-"}, ExitUsage, nullptr,
         "a binary file is not written to a terminal", true},
    };
    for (const Case& c : cases) {
        const QString what = c.args.join(' ');
        const Result r = RunCli(c.args, c.outTerminal);
        EXPECT_EQ(r.rc, c.rc) << what.toStdString() << "\n" << r.err.toStdString();
        // Help and version go to standard output alone, with nothing on standard error.
        if (c.out) {
            EXPECT_TRUE(r.out.startsWith(c.out)) << what.toStdString() << "\n" << r.out.toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << what.toStdString() << "\n" << r.err.toStdString();
        }
        // A mistake is exactly one line on standard error, prefixed with the program name, and
        // leaves standard output empty.
        if (c.err) {
            EXPECT_TRUE(r.out.isEmpty()) << what.toStdString() << "\n" << r.out.toStdString();
            EXPECT_EQ(r.err.count('\n'), 1) << what.toStdString() << "\n" << r.err.toStdString();
            EXPECT_TRUE(r.err.endsWith('\n'));
            EXPECT_TRUE(r.err.startsWith("oxel-connect-cli: ")) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << what.toStdString() << "\n" << r.err.toStdString();
        }
    }
    EXPECT_EQ(RunCli({"-v"}).out, version);
}

// Data on standard output, messages and "written" lines on standard error.
TEST(CliConventions, DataOnStandardOutputMessagesOnStandardError)
{
    TempEnv env;
    const QString csv = env.path() + "/a.csv";
    const Result r = RunCli({"--demo", "ThicknessA", "--lang", "en", "read", "m001", "--csv", csv});
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("written ") + csv + QLatin1Char('\n'));
    EXPECT_FALSE(r.out.contains("written"));
    EXPECT_TRUE(r.out.contains("Count 20")) << r.out.toStdString();
}

// "-" writes that output, and only it, to standard output: the same bytes
// as the file; binary files too when standard output is no terminal.
TEST(CliConventions, DashWritesTheFileToStandardOutput)
{
    TempEnv env;
    struct Case {
        const char* option;
        const char* file;
    };
    // The same read is run twice per format, once into a file and once with "-".
    for (const Case c : {Case{"--csv", "a.csv"}, Case{"--mes", "a.mes"}, Case{"--xlsx", "a.xlsx"},
                         Case{"--docx", "a.docx"}}) {
        const QString path = env.path() + "/" + c.file;
        const Bytes file = RunCliBytes({"--demo", "ThicknessA", "--lang", "en", "read", "m001", c.option, path});
        ASSERT_EQ(file.rc, ExitOk) << c.option << file.err.toStdString();
        const Bytes dash = RunCliBytes({"--demo", "ThicknessA", "--lang", "en", "read", "m001", c.option, "-"});
        ASSERT_EQ(dash.rc, ExitOk) << c.option << dash.err.toStdString();
        // With "-", not even the "written" line appears on standard error, so standard output
        // carries only the file.
        EXPECT_TRUE(dash.err.isEmpty()) << c.option << dash.err.toStdString();
        // No file named after the dash in the working folder.
        EXPECT_FALSE(QFile::exists(QStringLiteral("-") + QString::fromLatin1(c.file).mid(1))) << c.option;
        // The text formats must match the file byte for byte. The zip formats are only checked to
        // start with the container's signature.
        if (QLatin1String(c.option) == QLatin1String("--csv") || QLatin1String(c.option) == QLatin1String("--mes"))
            EXPECT_EQ(dash.out, ReadFile(path)) << c.option;
        else
            EXPECT_TRUE(dash.out.startsWith("PK")) << c.option; // a zip container, nothing before it
    }
}

// German and English: every label of a run in the one language asked for.
TEST(CliConventions, OneLanguagePerRun)
{
    TempEnv env;
    struct Case {
        QStringList args;
        QStringList german;
        QStringList english;
    };
    const QString csv = env.path() + "/l.csv";
    const Case cases[] = {
        {{"--demo", "ThicknessA", "info"},
         {"Modell ", "Adresse ", "MAC Adresse ", "Profil ", "Datenformat ", "Messeinheit ", "Speicherbaustein ",
          "Firma ", "Batterie ", "(mittel)"},
         {"Model ", "Address ", "MAC address ", "Profile ", "Data layout ", "Unit ", "Memory chip ", "Branding ",
          "Battery ", "(medium)"}},
        {{"--demo", "ThicknessB", "info"}, {"Typ ", "Spalten"}, {"Type ", "column"}},
        {{"--demo", "ThicknessA", "read", "m001", "--csv", csv},
         {"Nr.", "Messwert", "Typ ", "Datum Zeit", "Anzahl 20", "geschrieben: "},
         {"No.", "Value", "Type ", "Date Time", "Count 20", "written "}},
        {{"--demo", "FieldmeterB", "read", "t001"}, {"Messkurve: 40 Werte"}, {"Trace: 40 values"}},
        {{"--demo", "ThicknessB", "read", "3"}, {"Speicher leer"}, {"Memory empty"}},
        {{"--demo", "ThicknessB", "read", "9"}, {"kein Speicher 9; das Gerät nennt:"},
         {"no memory 9; the instrument lists:"}},
    };
    for (const Case& c : cases) {
        // Pass 0 asks for German and pass 1 for English, with --lang placed before the case's own
        // arguments.
        for (int lang = 0; lang < 2; ++lang) {
            const Result r = RunCli(QStringList{"--lang", lang ? "en" : "de"} + c.args);
            const QString all = r.out + r.err;
            const QStringList& wanted = lang ? c.english : c.german;
            const QStringList& other = lang ? c.german : c.english;
            for (const QString& w : wanted)
                EXPECT_TRUE(all.contains(w)) << c.args.join(' ').toStdString() << " lang " << lang << ": " << w.toStdString()
                                             << "\n" << all.toStdString();
            // Every label of the other language must be absent unless it also appears in the
            // wanted list.
            for (const QString& o : other)
                if (!wanted.contains(o))
                    EXPECT_FALSE(all.contains(o)) << c.args.join(' ').toStdString() << " lang " << lang << ": "
                                                  << o.toStdString() << "\n" << all.toStdString();
        }
    }
}

// Without --lang the saved language counts, as in the window.
TEST(CliConventions, DefaultLanguageIsTheSavedOne)
{
    TempEnv env;
    // With no saved setting the output starts in German.
    EXPECT_TRUE(RunCli({"--demo", "ThicknessA", "battery"}).out.startsWith("Batterie"));
    // Writing "1" into Language.ini makes the next run print English. An explicit --lang de still
    // overrides that saved setting.
    const QString folder = env.configHome() + "/Oxel Connect";
    QFile f(folder + "/Language.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1\r\n");
    f.close();
    EXPECT_TRUE(RunCli({"--demo", "ThicknessA", "battery"}).out.startsWith("Battery"));
    EXPECT_TRUE(RunCli({"--demo", "ThicknessA", "--lang", "de", "battery"}).out.startsWith("Batterie"));
}

// --json for each command it serves: the documented fields, numbers as
// numbers, time stamps with their offset.
TEST(CliConventions, JsonOfEachCommand)
{
    TempEnv env;
    QJsonObject o = ParseJson(RunCli({"--demo", "ThicknessA", "info", "--json"}).out);
    EXPECT_EQ(o["command"].toString(), "info");
    const QJsonObject instrument = o["instrument"].toObject();
    EXPECT_EQ(instrument["model"].toString(), "ThicknessA");
    EXPECT_EQ(instrument["family"].toString(), "ThicknessGauge");
    // The battery value must be a JSON number while its level is a word.
    EXPECT_TRUE(instrument["battery"].toObject()["value"].isDouble());
    EXPECT_EQ(instrument["battery"].toObject()["level"].toString(), "medium");
    for (const char* key : {"name", "address", "serialNumber", "firmware", "macAddress", "profile", "dataLayout",
                            "unit", "probe", "memoryChip", "branding", "identification"})
        EXPECT_TRUE(instrument.contains(key)) << key;

    o = ParseJson(RunCli({"--demo", "ThicknessA", "list", "--json"}).out);
    EXPECT_EQ(o["command"].toString(), "list");
    EXPECT_TRUE(o["complete"].toBool());
    ASSERT_FALSE(o["memories"].toArray().isEmpty());
    EXPECT_TRUE(o["memories"].toArray().first().toString().startsWith("m001"));

    const QString mes = env.path() + "/j.mes";
    // With both --json and --mes, the JSON goes to standard output and the "written" line goes to
    // standard error.
    const Result read = RunCli({"--demo", "ThicknessA", "--lang", "en", "read", "m001", "--json", "--mes", mes});
    ASSERT_EQ(read.rc, ExitOk) << read.err.toStdString();
    EXPECT_TRUE(read.err.startsWith("written ")) << read.err.toStdString();
    o = ParseJson(read.out);
    EXPECT_EQ(o["command"].toString(), "read");
    EXPECT_EQ(o["memory"].toString(), "m001");
    const QJsonArray rows = o["readings"].toArray();
    ASSERT_EQ(rows.size(), 20);
    const QJsonObject first = rows.first().toObject();
    EXPECT_EQ(first["number"].toInt(), 1);
    EXPECT_TRUE(first["value"].isDouble());
    EXPECT_EQ(first["unit"].toString(), QStringLiteral("\u00b5m"));
    EXPECT_TRUE(kIsoTime.match(first["time"].toString()).hasMatch()) << first["time"].toString().toStdString();
    const QJsonObject stats = o["statistics"].toObject();
    EXPECT_EQ(stats["count"].toInt(), 20);
    for (const char* key : {"minimum", "maximum", "mean", "standardDeviation"})
        EXPECT_TRUE(stats[key].isDouble()) << key;
    EXPECT_LE(stats["minimum"].toDouble(), stats["mean"].toDouble());
    EXPECT_EQ(stats["unit"].toString(), QStringLiteral("\u00b5m"));
    EXPECT_FALSE(stats["lines"].toArray().isEmpty());
    EXPECT_TRUE(stats["rule8020"].isNull()); // no limits saved for this instrument
    const QJsonObject notRead = o["notRead"].toObject();
    EXPECT_FALSE(notRead["malformed"].toBool());
    EXPECT_EQ(notRead["invalidValues"].toInt(), 0);

    o = ParseJson(RunCli({"--lang", "en", "open", mes, "--json"}).out);
    EXPECT_EQ(o["command"].toString(), "open");
    EXPECT_EQ(o["readings"].toArray().size(), 20);
    // Opening the file just written must give the same mean, so the .mes file round-trips the
    // readings.
    EXPECT_EQ(o["statistics"].toObject()["mean"], stats["mean"]);
    EXPECT_FALSE(o["notRead"].toObject()["truncated"].toBool());

    o = ParseJson(RunCli({"--demo", "ThicknessA", "live", "--count", "3", "--json"}).out);
    EXPECT_EQ(o["command"].toString(), "live");
    EXPECT_TRUE(o["complete"].toBool());
    const QJsonArray live = o["readings"].toArray();
    ASSERT_EQ(live.size(), 3);
    EXPECT_TRUE(live.at(0).toObject()["value"].isDouble());
    // Each live reading in the JSON carries a stored flag, and here it is true.
    EXPECT_TRUE(live.at(0).toObject()["stored"].toBool());
}

// The program itself: JSON through a pipe into python's JSON reader.
TEST(CliConventions, JsonPipesIntoPython)
{
    TempEnv env;
    const QString mes = env.path() + "/p.mes";
    const QString demo = kCli + " --demo ThicknessA ";
    // Order matters: the read command writes the .mes file that the last command opens.
    const QStringList commands = {
        demo + "info --json", demo + "list --json", demo + "read m001 --json --mes '" + mes + "'",
        demo + "live --count 2 --json", kCli + " open '" + mes + "' --json"};
    for (const QString& c : commands) {
        // The pipeline's exit code is python's, so any JSON it cannot parse fails the case.
        const Shell s = RunShell(c + " | /usr/bin/python3 -m json.tool > /dev/null");
        EXPECT_EQ(s.rc, 0) << c.toStdString() << "\n" << s.err.toStdString();
    }
    // "-" at the program's real standard output.
    const Shell csv = RunShell(kCli + " --demo ThicknessA --lang en read m001 --csv - 2>/dev/null");
    EXPECT_EQ(csv.rc, 0);
    EXPECT_TRUE(csv.out.startsWith("Memory Memory m001 (20)")) << csv.out.toStdString();
}

// 12 of 40 gives 30 %, and 12 of 12 gives 100 %. The second argument picks the language: 1 for
// English, 0 for German. Clearing blocks switches the unit word from blocks to readings.
TEST(CliConventions, ProgressLineFormat)
{
    oxel::ReadProgress p;
    p.done = 12;
    p.total = 40;
    EXPECT_EQ(ProgressLine(p, 1), QStringLiteral("Reading memory: 12 of 40 blocks (30 %)"));
    EXPECT_EQ(ProgressLine(p, 0), QStringLiteral("Speicher einlesen: 12 von 40 Blöcken (30 %)"));
    p.blocks = false;
    p.done = 12;
    p.total = 12;
    EXPECT_EQ(ProgressLine(p, 1), QStringLiteral("Reading memory: 12 of 12 readings (100 %)"));
}

// The progress line appears only on a terminal, and ends at all of it.
TEST(CliConventions, ProgressOnlyOnATerminal)
{
    TempEnv env;
    for (const char* model : {"ThicknessA", "ThicknessB"}) {
        // ThicknessA reads m001 and ThicknessB its storage memory "1", so both memory schemes are
        // covered.
        const QString memory = QLatin1String(model) == QLatin1String("ThicknessA") ? "m001" : "1";
        const Result quiet = RunCli({"--demo", model, "--lang", "en", "read", memory});
        ASSERT_EQ(quiet.rc, ExitOk);
        EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
        // The third argument makes standard error a terminal. Standard output must be unchanged by
        // the progress line.
        const Result shown = RunCli({"--demo", model, "--lang", "en", "read", memory}, false, true);
        ASSERT_EQ(shown.rc, ExitOk);
        EXPECT_TRUE(shown.err.startsWith("\rReading memory: 0 of ")) << shown.err.toStdString();
        // The final update must show the count equal to the total, enforced by the backreference
        // \2, at 100 %. It ends with the erase-to-line-end sequence and a newline, e.g. "\rReading
        // memory: 6 of 6 blocks (100 %)\x1b[K\n".
        EXPECT_TRUE(shown.err.contains(QRegularExpression("\\r(Reading memory: (\\d+) of \\2 \\w+ \\(100 %\\))\\x1b\\[K\\n$")))
            << shown.err.toStdString();
        EXPECT_EQ(shown.out, quiet.out);
    }
    // A memory file of whole 32-byte blocks has no short last block: 192
    // bytes are 6 blocks, and the line ends at 6 of 6.
    QByteArray image(192, '\0');
    // Each reading fills 16 bytes, 12 from the hex, one number byte and three zeros. They start at
    // offsets 160 and 176, so the second ends exactly at byte 192.
    for (int i = 0; i < 2; ++i) // two readings of 10.0, numbered 1 and 2
        image.replace(160 + 16 * i, 16, QByteArray::fromHex("00000A1E0C0F071800002041") + char(i + 1) + QByteArray(3, '\0'));
    const QString path = env.path() + "/whole.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // --demo also accepts the path of a JSON file that gives the model and each memory's bytes in
    // hex.
    f.write(R"({"model": "ThicknessA", "memories": [{"name": "m001", "hex": ")" + image.toHex() + R"("}]})");
    f.close();
    const Result whole = RunCli({"--demo", path, "--lang", "en", "read", "m001"}, false, true);
    ASSERT_EQ(whole.rc, ExitOk) << whole.err.toStdString();
    EXPECT_TRUE(whole.err.endsWith("\rReading memory: 6 of 6 blocks (100 %)\x1b[K\n")) << whole.err.toStdString();

    // The program on a pseudo terminal, and with standard error in a pipe.
    const Shell tty = RunShell("script -qec \"" + kCli + " --demo ThicknessA --lang en read m001\" /dev/null");
    EXPECT_EQ(tty.rc, 0);
    EXPECT_TRUE(tty.out.contains("(100 %)")) << tty.out.toStdString();
    // Standard error goes into a pipe, which is no terminal, so no progress line may appear.
    const Shell pipe = RunShell(kCli + " --demo ThicknessA --lang en read m001 2>&1 | cat");
    EXPECT_EQ(pipe.rc, 0);
    EXPECT_FALSE(pipe.out.contains("Reading memory")) << pipe.out.toStdString();
}
