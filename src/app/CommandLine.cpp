/*
 * Parses the window program's arguments into a ParseOutcome without needing an application object.
 * It rewrites "--demo=X" into two arguments and registers its own options. It also registers Qt's
 * window-system options, hidden, so the parser accepts them instead of failing. The result is help
 * or version text, a one-line error with exit code 1, or a CommandLine to run. Under --demo the
 * first positional argument not ending in .mes becomes the demo choice, every other positional is
 * a file, and more than one file is refused.
 */
#include "CommandLine.h"

#include "app/AppInfo.h"

#include <QCommandLineParser>

namespace oxel::app {

namespace {

// Qt's own window-system options: QApplication takes them from the same command line.
struct QtOption {
    // Without a value name an option is a plain flag; with one, the parser takes the next argument
    // as its value, so "-platform offscreen" does not leave "offscreen" behind as a file.
    const char* name;
    bool takesValue;
};
// Registered only so the parser does not reject them as unknown; the values are never read here,
// since QApplication reads them from argv itself.
constexpr QtOption kQtOptions[] = {
    {"platform", true},   {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},   {"qwindowtitle", true},  {"session", true},
    {"display", true},    {"geometry", true},           {"style", true},         {"stylesheet", true},
    {"reverse", false},   {"widgetcount", false},       {"nograb", false},       {"dograb", false},
};

const char* const kDescription =
    "Transfers, evaluates and exports the readings of hand-held magnetic measuring instruments\n"
    "over Bluetooth LE. A second start hands its file to the running window and ends.";

QString helpText(const QCommandLineParser& parser)
{
    // The parser's first help line is its own usage line; everything before the first newline is
    // replaced by the usage below.
    QString text = parser.helpText();
    // Without an application object the parser does not know the program's name.
    const int nl = text.indexOf(QLatin1Char('\n'));
    const QString usage = QStringLiteral("Usage: oxel-connect [options] [FILE.mes]");
    return usage + text.mid(nl)
        + QStringLiteral("\nExamples:\n"
                         "  oxel-connect                       connect to an instrument over Bluetooth LE\n"
                         "  oxel-connect readings.mes          show a saved measurement file\n"
                         "  oxel-connect --demo FerriteB       a simulated instrument of that model\n"
                         "  oxel-connect --demo my-gauge.json  a simulated instrument from a definition file\n"
                         "\nExit codes: 0 done, 1 wrong command line or the running window did not answer.\n");
}

} // namespace

ParseOutcome ParseCommandLine(const QStringList& given)
{
    // "--demo=MODEL" is the same as "--demo MODEL".
    QStringList args{QStringLiteral("oxel-connect")};
    for (const QString& a : given) {
        if (a.startsWith(QLatin1String("--demo=")) || a.startsWith(QLatin1String("-demo="))) {
            // The demo option is a flag without a value name, so the model travels as a positional
            // argument: "--demo=FerriteB" becomes "--demo", "FerriteB", exactly as if typed apart.
            args << QStringLiteral("--demo") << a.mid(a.indexOf(QLatin1Char('=')) + 1);
        } else {
            args << a;
        }
    }

    QCommandLineParser parser;
    // Single-dash long names as Qt's own options use them ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Use a simulated instrument instead of Bluetooth: the first argument that is not a .mes "
                       "file names the model (ThicknessA, ThicknessB, ThickLayerA, FerriteA, FerriteB, "
                       "PermeabilityA, FieldmeterA to FieldmeterD, FluxmeterA; default ThicknessA) or an "
                       "instrument definition file (.json)."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(demo);
    for (const QtOption& q : kQtOptions) {
        QCommandLineOption o(QString::fromLatin1(q.name));
        if (q.takesValue)
            o.setValueName(QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    parser.addPositionalArgument(QStringLiteral("FILE.mes"), QStringLiteral("Measurement file to show."),
                                 QStringLiteral("[FILE.mes]"));

    ParseOutcome out;
    // An unknown option or a missing option value ends here with the parser's own error text and
    // exit code 1.
    if (!parser.parse(args)) {
        out.error = QStringLiteral("oxel-connect: ") + parser.errorText() + QStringLiteral(" See --help.");
        out.exitCode = 1;
        return out;
    }
    // Help is checked before version, so giving both prints only the help.
    if (parser.isSet(help)) {
        out.output = helpText(parser);
        return out;
    }
    if (parser.isSet(version)) {
        out.output = QStringLiteral("oxel-connect ") + ProgramVersion() + QLatin1Char('\n');
        return out;
    }

    CommandLine cl;
    cl.demo = parser.isSet(demo);
    for (const QString& p : parser.positionalArguments()) {
        // Example: "--demo a.mes FerriteB" gives files [a.mes] and demoChoice FerriteB. In "--demo
        // FerriteB x" the choice is already taken, so x becomes a file. Without --demo every
        // positional is a file. ".MES" also counts as .mes.
        if (cl.demo && cl.demoChoice.isEmpty() && !p.endsWith(QLatin1String(".mes"), Qt::CaseInsensitive))
            cl.demoChoice = p;
        else
            cl.files << p;
    }
    // Example: two files give "one file at a time, not 2" and exit code 1; no run is set.
    if (cl.files.size() > 1) {
        out.error = QStringLiteral("oxel-connect: one file at a time, not %1. See --help.").arg(cl.files.size());
        out.exitCode = 1;
        return out;
    }
    out.run = cl;
    return out;
}

} // namespace oxel::app
