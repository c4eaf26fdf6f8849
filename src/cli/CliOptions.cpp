/*
 * Parses the command line into CliOptions and writes the help text, both driven by the one table
 * of option specs, so an option added there is accepted and listed alike. ParseArguments hands
 * help and version back as commands, stores every other option given under its long name without
 * dashes, and takes the first positional argument as the command. Errors come back as a single
 * line made by UsageError.
 */
#include "cli/CliOptions.h"

#include <QCommandLineParser>

namespace oxel::cli {

const QList<OptionSpec>& OptionSpecs()
{
    // Built once on first call. Names keep their dashes here; ParseArguments strips two from long
    // names and one from short ones.
    static const QList<OptionSpec> specs = {
        {"--device", nullptr, "ADDRESS", "real instrument: its address (12 hex digits as the scan shows it)"},
        {"--demo", nullptr, "MODEL|FILE.json", "simulated instrument: a model code (ThicknessA ...) or a definition file"},
        {"--lang", nullptr, "de|en", "language of labels and messages (default: the saved language)"},
        {"--json", nullptr, nullptr, "info, list, read, live, open: print JSON on standard output"},
        {"--count", nullptr, "N", "live: stop after N readings (default 10)"},
        {"--wait", nullptr, "SECONDS", "scan: scan time (default 5); live: longest pause between readings (default 60)"},
        {"--set", nullptr, nullptr, "clock: set the instrument's clock from this computer first"},
        {"--mes", nullptr, "FILE", "read/open: save the table as a .mes file (- : standard output)"},
        {"--csv", nullptr, "FILE", "read/open: export the table as CSV (- : standard output)"},
        {"--per-line", nullptr, "N", "CSV: readings per line, 1 to 19 (default 1)"},
        {"--min", nullptr, nullptr, "CSV: add each line's minimum"},
        {"--max", nullptr, nullptr, "CSV: add each line's maximum"},
        {"--mean", nullptr, nullptr, "CSV: add each line's mean"},
        {"--report", nullptr, nullptr, "read/open: print the report text"},
        {"--xlsx", nullptr, "FILE", "read/open: write an Excel workbook (- : standard output, not a terminal)"},
        {"--chart", nullptr, nullptr, "workbook: add the chart sheet"},
        {"--docx", nullptr, "FILE", "read/open: write a Word document with the report (- : as --xlsx)"},
        {"--pdf", nullptr, "FILE", "read/open: write the report as PDF (- : as --xlsx)"},
        {"--help", "-h", nullptr, "print this text and exit"},
        {"--version", "-v", nullptr, "print the version and exit"},
    };
    return specs;
}

int CliOptions::intValue(const QString& name, int fallback) const
{
    // A missing option gives an empty string, which fails toInt, so absent and non-numeric values
    // both give the fallback: with "--count abc", intValue("count", 10) returns 10.
    bool ok = false;
    const int v = values.value(name).toInt(&ok);
    return ok ? v : fallback;
}

QString UsageError(const QString& what)
{
    return QStringLiteral("oxel-connect-cli: %1 (see --help)").arg(what);
}

bool ParseArguments(const QStringList& args, CliOptions* out, QString* error)
{
    QCommandLineParser parser;
    QList<QCommandLineOption> options;
    for (const OptionSpec& s : OptionSpecs()) {
        // The short name goes first so that names().constLast() below is always the long name, the
        // key under which values are stored.
        QStringList names{QLatin1String(s.name).mid(2)};
        if (s.shortName)
            names.prepend(QLatin1String(s.shortName).mid(1));
        QCommandLineOption o(names, QLatin1String(s.help));
        if (s.valueName)
            o.setValueName(QLatin1String(s.valueName));
        options << o;
        parser.addOption(o);
    }
    // The parser treats the first entry as the program name, so one is put in front of the user's
    // arguments.
    const bool parsed = parser.parse(QStringList{QStringLiteral("oxel-connect-cli")} + args);

    CliOptions o;
    // Help and version answer before anything else, mistakes included.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"))) {
        o.command = parser.isSet(QStringLiteral("help")) ? QStringLiteral("help") : QStringLiteral("version");
        *out = o;
        return true;
    }
    if (!parsed) {
        // A trailing period is dropped so the message runs straight into " (see --help)"; out is
        // left unchanged.
        QString text = parser.errorText();
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        *error = UsageError(text);
        return false;
    }
    for (int i = 0; i < options.size(); ++i) {
        const QCommandLineOption& opt = options.at(i);
        if (!parser.isSet(opt))
            continue;
        // Flags, which have no value name, are stored as "1", so intValue(name, 0) reads them as
        // 1.
        const QString key = opt.names().constLast();
        // An option given twice: the last one counts.
        o.values.insert(key, opt.valueName().isEmpty() ? QStringLiteral("1") : parser.values(opt).constLast());
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        *error = UsageError(QStringLiteral("no command given"));
        return false;
    }
    // The command is not checked here: "read m001 --json" gives command "read", arguments ["m001"]
    // and values {"json": "1"}.
    o.command = positional.first();
    o.arguments = positional.mid(1);
    *out = o;
    return true;
}

QString UsageText()
{
    QString t = QStringLiteral(
        "Usage: oxel-connect-cli [options] COMMAND [ARGUMENTS]\n"
        "Reads magnetic measuring instruments over Bluetooth LE and measurement files from the command line.\n"
        "Data goes to standard output; messages, warnings and \"written\" lines to standard error.\n"
        "\n"
        "Commands:\n"
        "  scan            list the instruments in range\n"
        "  info            identify the instrument and show its identity, probe and battery\n"
        "  list            list the instrument's memories\n"
        "  read MEMORY     read a memory (name as listed, e.g. m001 or 1) and print its readings\n"
        "  live            print live readings as they are taken\n"
        "  clock           show the instrument's clock (--set: set it from this computer first)\n"
        "  battery         show the battery value\n"
        "  demo            info, list and read of the first memory\n"
        "  open FILE.mes   show a saved measurement file (no instrument needed)\n"
        "\n"
        "Options:\n");
    for (const OptionSpec& s : OptionSpecs()) {
        // Four spaces stand in for "-h, " so the long names of all options line up.
        QString left = s.shortName ? QLatin1String(s.shortName) + QStringLiteral(", ") : QStringLiteral("    ");
        left += QLatin1String(s.name);
        if (s.valueName)
            left += QLatin1Char(' ') + QLatin1String(s.valueName);
        // A field width of -28 pads the left part with spaces on its right to 28 characters, so
        // the help texts start in one column: "-h, --help", 10 characters, gets 18 spaces; a
        // longer left part pushes its text further right.
        t += QStringLiteral("  %1 %2\n").arg(left, -28).arg(QLatin1String(s.help));
    }
    t += QStringLiteral(
        "\nA progress line is shown on standard error while a memory is read, when standard error is a terminal.\n"
        "\nExit codes: 0 done, 1 usage, 2 no Bluetooth adapter, 3 instrument not found or not connected,\n"
        "            4 instrument did not answer in time, 5 link lost, 6 nothing to read (also an empty memory when files were asked for,\n"
        "            or a memory list the instrument cut off) or other failure,\n"
        "            130 / 143 stopped by Ctrl+C / SIGTERM (a readout under way is called off first).\n");
    return t;
}

} // namespace oxel::cli
