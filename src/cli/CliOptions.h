#pragma once
// Command line of oxel-connect-cli. Options are described in one table
// (OptionSpecs in CliOptions.cpp) from which both the parser
// (QCommandLineParser) and the help text are made: adding an option is one
// row there and, when it takes part in a command, one look-up in that command.
#include <QHash>
#include <QString>
#include <QStringList>

namespace oxel::cli {

struct OptionSpec {
    const char* name;      // "--device"
    const char* shortName; // "-h", or nullptr
    const char* valueName; // nullptr for a flag
    const char* help;
};

const QList<OptionSpec>& OptionSpecs();

struct CliOptions {
    QString command;            // scan, info, list, read, live, clock, battery, demo, open; help, version
    QStringList arguments;      // positional arguments after the command
    QHash<QString, QString> values; // option name (without "--") -> value; flags map to "1"

    bool has(const QString& name) const { return values.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const { return values.value(name, fallback); }
    int intValue(const QString& name, int fallback) const;
};

// Parses argv (without the program name). -h/--help and -v/--version win
// over everything else (also over mistakes on the same line) and become the
// commands "help" and "version". Returns false with one line for unknown
// options, missing values or a missing command.
bool ParseArguments(const QStringList& args, CliOptions* out, QString* error);

// One line on standard error for a mistake on the command line.
QString UsageError(const QString& what);

QString UsageText();

} // namespace oxel::cli
