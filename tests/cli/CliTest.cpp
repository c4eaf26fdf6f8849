// The command-line front end on simulated instruments: commands, output and
// exit codes.
#include "LongMemory.h"
#include "RunCli.h"
#include "TempEnv.h"
#include "app/AppInfo.h"
#include "app/EventLog.h"
#include "cli/CliApp.h"
#include "link/QtBleClient.h"
#include "sim/InstrumentDefinition.h"
#include "sim/MemoryImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

using namespace oxel::cli;

TEST(CliOptions, ParsesOptionsAnywhereAndRejectsUnknownOnes)
{
    CliOptions o;
    QString error;
    ASSERT_TRUE(ParseArguments({"read", "--demo", "ThicknessA", "m001", "--lang=en", "--set"}, &o, &error));
    EXPECT_EQ(o.command, QStringLiteral("read"));
    EXPECT_EQ(o.arguments, QStringList{"m001"});
    EXPECT_EQ(o.value("demo"), QStringLiteral("ThicknessA"));
    EXPECT_EQ(o.value("lang"), QStringLiteral("en"));
    EXPECT_TRUE(o.has("set"));
    EXPECT_FALSE(ParseArguments({"info", "--frob"}, &o, &error));
    EXPECT_FALSE(ParseArguments({"info", "--demo"}, &o, &error));
    EXPECT_FALSE(ParseArguments({}, &o, &error));
}

TEST(Cli, UsageErrors)
{
    TempEnv env;
    EXPECT_EQ(RunCli({"frob"}).rc, ExitUsage);
    EXPECT_EQ(RunCli({"--demo", "ThicknessA", "read"}).rc, ExitUsage);
    EXPECT_EQ(RunCli({"--demo", "NoSuchModel", "info"}).rc, ExitUsage);
    EXPECT_EQ(RunCli({"--demo", "ThicknessA", "--lang", "fr", "info"}).rc, ExitUsage);
    EXPECT_EQ(RunCli({"--help"}).rc, ExitOk);
}

TEST(Cli, HelpAndVersionInShortAndLongForm)
{
    TempEnv env;
    for (const char* help : {"-h", "--help"}) {
        const Result r = RunCli({help});
        EXPECT_EQ(r.rc, ExitOk) << help;
        EXPECT_TRUE(r.out.startsWith("Usage: oxel-connect-cli")) << help;
    }
    for (const char* version : {"-v", "--version"}) {
        const Result r = RunCli({version});
        EXPECT_EQ(r.rc, ExitOk) << version;
        EXPECT_EQ(r.out, QStringLiteral("oxel-connect-cli V1.31\n")) << version;
    }
}

TEST(Cli, DemoReadsInfoListAndFirstMemory)
{
    TempEnv env;
    const Result r = RunCli({"--demo", "ThicknessA", "--lang", "en", "demo"});
    EXPECT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("ThicknessA (ThicknessGauge)"));
    EXPECT_TRUE(r.out.contains("== read m001"));
    EXPECT_TRUE(r.out.contains("Count 20")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("5440(new)"));
}

TEST(Cli, StorageSchemeListAndRead)
{
    TempEnv env;
    Result r = RunCli({"--demo", "ThicknessB", "--lang", "en", "list"});
    EXPECT_EQ(r.rc, ExitOk);
    EXPECT_TRUE(r.out.startsWith("M1")) << r.out.toStdString();
    r = RunCli({"--demo", "ThicknessB", "--lang", "en", "read", "1"});
    EXPECT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Count 12")) << r.out.toStdString();
    r = RunCli({"--demo", "ThicknessB", "read", "9"});
    EXPECT_EQ(r.rc, ExitFailure);
    // An empty memory: said; files asked for are not written, and the exit code tells.
    r = RunCli({"--demo", "ThicknessB", "--lang", "en", "read", "3"});
    EXPECT_EQ(r.rc, ExitOk);
    EXPECT_TRUE(r.out.contains("Memory empty")) << r.out.toStdString();
    const QString csv = env.path() + "/empty.csv";
    r = RunCli({"--demo", "ThicknessB", "--lang", "en", "read", "3", "--csv", csv});
    EXPECT_EQ(r.rc, ExitFailure);
    EXPECT_TRUE(r.err.contains("no file written")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(csv));
    // The name as the list shows it, letter included, names the same memory.
    r = RunCli({"--demo", "ThicknessB", "--lang", "en", "read", "M2"});
    EXPECT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Count 7")) << r.out.toStdString();
}

TEST(Cli, LiveClockAndBattery)
{
    TempEnv env;
    Result r = RunCli({"--demo", "ThicknessA", "live", "--count", "2"});
    EXPECT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out.count('\n'), 2) << r.out.toStdString();
    r = RunCli({"--demo", "ThicknessA", "--lang", "en", "clock", "--set"});
    EXPECT_EQ(r.rc, ExitOk);
    EXPECT_TRUE(r.out.contains("Date/Time set done: "));
    r = RunCli({"--demo", "FieldmeterD", "--lang", "en", "battery"});
    EXPECT_EQ(r.rc, ExitOk);
    EXPECT_TRUE(r.out.contains("Battery"));
}

TEST(Cli, InstrumentFromADefinitionFile)
{
    TempEnv env;
    QTemporaryDir dir;
    const QString path = dir.filePath("mine.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"model": "ThicknessA", "serial": "900123"})");
    f.close();
    const Result r = RunCli({"--demo", path, "--lang", "en", "info"});
    EXPECT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("900123"));
    EXPECT_TRUE(r.out.contains("Duratest Ltd.")) << r.out.toStdString(); // serial-range branding

    // A name no rule knows: said so, not an empty model.
    f.setFileName(dir.filePath("unknown.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"model": "ThicknessA", "name": "Unknown 1"})");
    f.close();
    const Result u = RunCli({"--demo", dir.filePath("unknown.json"), "--lang", "en", "info"});
    EXPECT_TRUE(u.out.startsWith("Model              not identified\n")) << u.out.toStdString();
}

TEST(Cli, NoAdapterIsItsOwnExitCode)
{
    if (oxel::QtBleClient::adapterAvailable())
        GTEST_SKIP() << "this machine has a Bluetooth adapter";
    TempEnv env;
    EXPECT_EQ(RunCli({"--device", "D0CF5E100001", "info"}).rc, ExitNoAdapter);
    EXPECT_EQ(RunCli({"scan"}).rc, ExitNoAdapter);
}

// A memory read into files, then the .mes opened again: the same rows and the
// same statistics come back, and the CSV has the asked layout.
TEST(Cli, ReadWritesFilesAndOpenShowsTheSameTable)
{
    TempEnv env;
    const QString mes = env.path() + "/a.mes";
    const QString csv = env.path() + "/a.csv";
    const Result read = RunCli({"--demo", "ThicknessA", "--lang", "en", "read", "m001", "--mes", mes, "--csv", csv,
                                "--per-line", "3", "--min", "--mean"});
    ASSERT_EQ(read.rc, ExitOk) << read.err.toStdString();
    ASSERT_TRUE(QFile::exists(mes));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(1).trimmed(), QByteArray("Date/Time;Value1;Value2;Value3;Mininum;Average;"));

    const Result open = RunCli({"--lang", "en", "open", mes});
    ASSERT_EQ(open.rc, ExitOk) << open.err.toStdString();
    // Everything but the list head (memory caption vs. file name) and the
    // "written" lines is identical.
    auto body = [](const QString& out) {
        QStringList keep;
        for (const QString& l : out.split('\n'))
            if (!l.startsWith("written ") && l != "Memory m001" && !l.endsWith(".mes"))
                keep << l;
        return keep;
    };
    EXPECT_EQ(body(read.out), body(open.out));
    EXPECT_TRUE(open.out.contains("Count 20")) << open.out.toStdString();
}

TEST(Cli, FileOptionsAreCheckedBeforeAnythingIsRead)
{
    TempEnv env;
    struct Case { QStringList args; int rc; };
    const Case cases[] = {
        {{"--demo", "ThicknessA", "read", "m001", "--csv", "x.csv", "--per-line", "20"}, ExitUsage},
        {{"--demo", "ThicknessA", "read", "m001", "--per-line", "3"}, ExitUsage},
        {{"--demo", "ThicknessA", "info", "--mes", "x.mes"}, ExitUsage},
        {{"open"}, ExitUsage},
        {{"open", env.path() + "/missing.mes"}, ExitFailure},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunCli(c.args).rc, c.rc) << c.args.join(' ').toStdString();
}

TEST(Cli, ReportAndOfficeFilesFromASavedTable)
{
    TempEnv env;
    const QString mes = env.path() + "/b.mes";
    ASSERT_EQ(RunCli({"--demo", "ThicknessA", "read", "m001", "--mes", mes}).rc, ExitOk);
    const QString xlsx = env.path() + "/b.xlsx";
    const QString docx = env.path() + "/b.docx";
    const Result r = RunCli({"--lang", "en", "open", mes, "--report", "--xlsx", xlsx, "--chart", "--docx", docx});
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(xlsx));
    EXPECT_TRUE(QFile::exists(docx));
    // The report's value rows carry number, value and unit.
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("\\s21\\s+86\\.1 µm\\s+NF"))))
        << r.out.toStdString();
}

// What a read tells about its source: the memory caption names the memory in
// the statistics head and the CSV source line (as the main window's optFE),
// trace memories show their statistics, and flux readings that do not fit the
// set unit are marked and left out of the counts.
TEST(Cli, ReadNamesTheMemoryAndShowsWhatItCounts)
{
    TempEnv env;
    const QString csv = env.path() + "/m.csv";
    Result r = RunCli({"--demo", "ThicknessA", "--lang", "en", "read", "m001", "--csv", csv});
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\nMemory m001\n")) << r.out.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readLine().trimmed(), QByteArray("Memory Memory m001 (20) (Bridge girder 4)"));

    r = RunCli({"--demo", "ThicknessB", "--lang", "en", "read", "1", "--csv", csv});
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readLine().startsWith("Memory Memory 1 (12)"));

    r = RunCli({"--demo", "FieldmeterB", "--lang", "en", "read", "t001"});
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Trace: 40")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("\\npulse time +120\\.00 ms\\n"))) << r.out.toStdString();

    r = RunCli({"--demo", "FluxmeterA", "--lang", "en", "read", "m001"});
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("\\n +20 +0\\.000 +mVs .*  X\\n"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QRegularExpression("\\n +1 +1\\.910 .*X\\n"))) << r.out.toStdString();
    // The summary counts what the statistics count: the four fitting readings.
    EXPECT_TRUE(r.out.contains("Count 4  Minimum 1.675  Maximum 2.090  Average 1.871 mVs")) << r.out.toStdString();
}

// A paired reading (Fe and NFe of one measurement) fills two Online rows;
// both are shown, and --count counts readings.
TEST(Cli, LiveShowsBothRowsOfAPairedReading)
{
    TempEnv env;
    const Result r = RunCli({"--demo", "ThicknessA", "--lang", "en", "live", "--count", "6"});
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << r.out.toStdString();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines.at(i).startsWith(QString::number(i + 1).rightJustified(5) + ' ')) << lines.at(i).toStdString();
    EXPECT_EQ(lines.at(4), QStringLiteral("    5 112 \u00b5m"));
    EXPECT_EQ(lines.at(5), QStringLiteral("    6 48.7 \u00b5m"));
}

// A file opened with no instrument connected and saved again keeps the dates
// of its readings.
TEST(Cli, OpenedFileSavedAgainKeepsItsDates)
{
    TempEnv env;
    const QString first = env.path() + "/first.mes";
    const QString second = env.path() + "/second.mes";
    ASSERT_EQ(RunCli({"--demo", "ThicknessA", "read", "m001", "--mes", first}).rc, ExitOk);
    ASSERT_EQ(RunCli({"--lang", "en", "open", first, "--mes", second}).rc, ExitOk);
    const Result a = RunCli({"--lang", "en", "open", first});
    const Result b = RunCli({"--lang", "en", "open", second});
    ASSERT_EQ(b.rc, ExitOk) << b.err.toStdString();
    const QStringList rowsA = a.out.split('\n').filter(QRegularExpression("^ +\\d+ "));
    const QStringList rowsB = b.out.split('\n').filter(QRegularExpression("^ +\\d+ "));
    ASSERT_EQ(rowsA.size(), 20);
    EXPECT_EQ(rowsA, rowsB);
    EXPECT_TRUE(rowsB.first().contains(QRegularExpression("\\b2024 12:30:10$"))) << rowsB.first().toStdString();
}

// The limits saved for an instrument (with its 80/20 rule) take part in what a
// read shows and reports, as in the main window after connecting.
TEST(Cli, ReadEvaluatesAgainstTheInstrumentsLimits)
{
    TempEnv env;
    const QString folder = env.configHome() + "/Oxel Connect";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(folder + "/Limit_100001.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("80;95;85;1;\r\n");
    f.close();
    const Result r = RunCli({"--demo", "ThicknessA", "--lang", "en", "read", "m001", "--report"});
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    // 9 of 20 readings lie in 68..85 and 79.1 is below the minimum.
    EXPECT_TRUE(r.out.contains("\nData No 45 %\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("\\nMin Limit {5} +80 µm\\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("\\nTarget value {5} +85 µm\\n"))) << r.out.toStdString();
    // The same figures in the JSON statistics.
    const QJsonObject s = QJsonDocument::fromJson(RunCli({"--demo", "ThicknessA", "read", "m001", "--json"}).out.toUtf8())
                              .object()["statistics"]
                              .toObject();
    EXPECT_EQ(s["limits"].toObject()["minimum"].toDouble(), 80);
    EXPECT_EQ(s["limits"].toObject()["target"].toDouble(), 85);
    EXPECT_EQ(s["rule8020"].toObject()["percent"].toDouble(), 45);
    EXPECT_FALSE(s["rule8020"].toObject()["passed"].toBool(true));
}

// A memory the decoder cannot take over whole: the rows it could read are
// shown, and what was left out or replaced is said on the error stream.
TEST(Cli, ReadSaysWhatTheMemoryHeldThatCouldNotBeRead)
{
    TempEnv env;
    auto record = [](int number, const QByteArray& valueLe) {
        QByteArray r = QByteArray::fromHex("00000A1E0C0F0718") + valueLe;
        r.append(char(number)).append(3, '\0');
        return r;
    };
    QByteArray image(160, '\0');
    image += record(1, QByteArray::fromHex("00002041"));   // 10.0
    image += record(2, QByteArray::fromHex("0000C07F"));   // NaN
    image += record(3, QByteArray::fromHex("00003041"));   // 11.0
    image += QByteArray::fromHex("000102");                // a short last item
    const QString path = env.path() + "/odd.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"model": "ThicknessA", "memories": [{"name": "m001", "hex": ")" + image.toHex() + R"("}]})");
    f.close();
    const Result r = RunCli({"--demo", path, "--lang", "en", "read", "m001"});
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Count 3")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("memory data malformed: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("1 values were not numbers and are shown as 0")) << r.err.toStdString();
    // The JSON tells the same as figures.
    const Result j = RunCli({"--demo", path, "read", "m001", "--json"});
    ASSERT_EQ(j.rc, ExitOk) << j.err.toStdString();
    const QJsonObject notRead = QJsonDocument::fromJson(j.out.toUtf8()).object()["notRead"].toObject();
    EXPECT_TRUE(notRead["malformed"].toBool());
    EXPECT_EQ(notRead["invalidValues"].toInt(), 1);
}

// Numbers shown to the user follow the locale, the battery value included.
TEST(Cli, BatteryValueInTheLocalesFormat)
{
    TempEnv env;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const Result r = RunCli({"--demo", "ThicknessA", "--lang", "de", "battery"});
    QLocale::setDefault(QLocale::c());
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("^Batterie +4,10 \\(mittel\\)\\n$"))) << r.out.toStdString();
}

// Readings in different units: no minimum, maximum or mean over them in the
// summary either, as in the statistics list.
TEST(Cli, SummaryOverDifferentUnitsSaysItIsNotPossible)
{
    TempEnv env;
    const QString path = env.path() + "/mixed.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"model": "ThicknessB", "memories": [{"name": "1", "lines": [
        "   1        62.8 ym   FE  2024-07-15 12:30:10",
        "   2        2.35 mils NF  2024-07-15 12:30:30"]}]})");
    f.close();
    const Result r = RunCli({"--demo", path, "--lang", "en", "read", "1"});
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\nCount 2 Statistics not possible\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\n Statistics not possible\n cause of different\n")) << r.out.toStdString();
}

// Live readings are shown as the table stores them: a field meter set to mT
// whose live answers name µT shows the stored mT value.
TEST(Cli, LiveShowsTheStoredReading)
{
    TempEnv env;
    const Result r = RunCli({"--demo", "FieldmeterC", "--lang", "en", "live", "--count", "2"});
    ASSERT_EQ(r.rc, ExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("    1 0.544 mT\n    2 0.450 mT\n"));
}

// The command line keeps its own log, emptied at each start, and leaves the
// log of a running window alone.
TEST(Cli, KeepsItsOwnLogAndLeavesTheWindowsLogAlone)
{
    TempEnv env;
    QDir().mkpath(oxel::AppDataPath());
    const QString windowLog = oxel::EventLog::defaultPath();
    {
        QFile f(windowLog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Start Oxelconnect\r\n");
    }
    ASSERT_EQ(RunCli({"--demo", "ThicknessA", "info"}).rc, ExitOk);
    QFile cliLog(oxel::EventLog::cliPath());
    ASSERT_TRUE(cliLog.open(QIODevice::ReadOnly));
    const qint64 firstRun = cliLog.size();
    EXPECT_GT(firstRun, 0);
    cliLog.close();
    ASSERT_EQ(RunCli({"--demo", "ThicknessA", "info"}).rc, ExitOk);
    EXPECT_EQ(QFileInfo(oxel::EventLog::cliPath()).size(), firstRun); // emptied, not appended
    QFile w(windowLog);
    ASSERT_TRUE(w.open(QIODevice::ReadOnly));
    EXPECT_EQ(w.readAll(), QByteArray("Start Oxelconnect\r\n"));
}

// Ctrl+C ends a run early with 128 + SIGINT and a word on standard error,
// never with part of a memory printed as if it were all; the handler is
// gone with the run. (Calling a readout off halfway is the session's
// cancel, tested there and through the window.)
TEST(Cli, InterruptEndsTheRun)
{
    TempEnv env;
    QTemporaryDir dir;
    oxel::sim::InstrumentDefinition def = oxel::sim::builtinInstrument(oxel::DeviceModel::ThicknessA);
    def.memories.append(LongMemory(false));
    const QString path = dir.filePath("long.json");
    ASSERT_TRUE(oxel::sim::saveInstrumentDefinition(path, def));

    bool raised = false;
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        struct sigaction now = {};
        ::sigaction(SIGINT, nullptr, &now);
        if (raised || now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN)
            return;
        raised = true;
        ::raise(SIGINT);
    });
    poke.start(1);
    QElapsedTimer clock;
    clock.start();
    const Result r = RunCli({"--demo", path, "--lang", "en", "read", "m090"});
    poke.stop();
    ASSERT_TRUE(raised) << r.err.toStdString();
    EXPECT_EQ(r.rc, 128 + SIGINT) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("interrupted")) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("µm"))) << r.out.left(300).toStdString();
    EXPECT_LT(clock.elapsed(), 8000);
    struct sigaction after = {};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
}
