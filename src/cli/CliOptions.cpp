#include "cli/CliOptions.h"

namespace oxel::cli {

const QList<OptionSpec>& OptionSpecs()
{
    static const QList<OptionSpec> specs = {
        {"--device", "ADDRESS", "real instrument: its address (12 hex digits as the scan shows it)"},
        {"--demo", "MODEL|FILE.json", "simulated instrument: a model code (ThicknessA ...) or a definition file"},
        {"--lang", "de|en", "language of texts and messages"},
        {"--count", "N", "live: stop after N readings (default 10)"},
        {"--wait", "SECONDS", "scan: scan time (default 5); live: longest pause between readings (default 60)"},
        {"--set", nullptr, "clock: set the instrument's clock from this computer first"},
        {"--mes", "FILE", "read/open: save the table as a .mes file"},
        {"--csv", "FILE", "read/open: export the table as CSV"},
        {"--per-line", "N", "CSV: readings per line, 1 to 19 (default 1)"},
        {"--min", nullptr, "CSV: add each line's minimum"},
        {"--max", nullptr, "CSV: add each line's maximum"},
        {"--mean", nullptr, "CSV: add each line's mean"},
        {"--report", nullptr, "read/open: print the report text"},
        {"--xlsx", "FILE", "read/open: write an Excel workbook"},
        {"--chart", nullptr, "workbook: add the chart sheet"},
        {"--docx", "FILE", "read/open: write a Word document with the report"},
        {"--pdf", "FILE", "read/open: write the report as PDF"},
        {"--help", nullptr, "this text (also -h)"},
        {"--version", nullptr, "print the version and exit (also -v)"},
    };
    return specs;
}

int CliOptions::intValue(const QString& name, int fallback) const
{
    bool ok = false;
    const int v = values.value(name).toInt(&ok);
    return ok ? v : fallback;
}

bool ParseArguments(const QStringList& args, CliOptions* out, QString* error)
{
    CliOptions o;
    for (int i = 0; i < args.size(); ++i) {
        QString a = args.at(i);
        if (a == QLatin1String("-h"))
            a = QStringLiteral("--help");
        else if (a == QLatin1String("-v"))
            a = QStringLiteral("--version");
        if (a.startsWith(QLatin1String("--"))) {
            QString name = a;
            QString inlineValue;
            bool hasInline = false;
            const int eq = a.indexOf(QLatin1Char('='));
            if (eq > 0) {
                name = a.left(eq);
                inlineValue = a.mid(eq + 1);
                hasInline = true;
            }
            const OptionSpec* match = nullptr;
            for (const OptionSpec& s : OptionSpecs())
                if (name == QLatin1String(s.name))
                    match = &s;
            if (!match) {
                *error = QStringLiteral("unknown option %1").arg(name);
                return false;
            }
            const QString key = name.mid(2);
            if (match->valueName) {
                if (hasInline) {
                    o.values.insert(key, inlineValue);
                } else if (i + 1 < args.size()) {
                    o.values.insert(key, args.at(++i));
                } else {
                    *error = QStringLiteral("%1 needs %2").arg(name, QLatin1String(match->valueName));
                    return false;
                }
            } else {
                o.values.insert(key, QStringLiteral("1"));
            }
            continue;
        }
        if (o.command.isEmpty())
            o.command = a;
        else
            o.arguments.append(a);
    }
    if (o.has(QStringLiteral("help")) && o.command.isEmpty())
        o.command = QStringLiteral("help");
    if (o.has(QStringLiteral("version")) && o.command.isEmpty())
        o.command = QStringLiteral("version");
    if (o.command.isEmpty()) {
        *error = QStringLiteral("no command given");
        return false;
    }
    *out = o;
    return true;
}

QString UsageText()
{
    QString t = QStringLiteral(
        "Usage: oxel-connect-cli [options] COMMAND [ARGUMENTS]\n"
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
        QString left = QLatin1String(s.name);
        if (s.valueName)
            left += QLatin1Char(' ') + QLatin1String(s.valueName);
        t += QStringLiteral("  %1 %2\n").arg(left, -26).arg(QLatin1String(s.help));
    }
    t += QStringLiteral(
        "\nExit codes: 0 done, 1 usage, 2 no Bluetooth adapter, 3 instrument not found or not connected,\n"
        "            4 instrument did not answer in time, 5 link lost, 6 nothing to read (also an empty memory when files were asked for,\n"
        "            or a memory list the instrument cut off) or other failure,\n"
        "            130 / 143 stopped by Ctrl+C / SIGTERM (a readout under way is called off first).\n");
    return t;
}

} // namespace oxel::cli
