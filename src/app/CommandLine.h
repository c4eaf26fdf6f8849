#pragma once
// Command line of the window program, read before any display is opened so
// that help, version and mistakes are answered on a terminal without one.
#include <QString>
#include <QStringList>
#include <optional>

namespace oxel::app {

struct CommandLine {
    bool demo = false;
    QString demoChoice;  // model code or .json file; empty: the default model
    QStringList files;   // .mes files to show
};

struct ParseOutcome {
    std::optional<CommandLine> run; // set: go on and start the program
    QString output;                 // help or version text (standard output)
    QString error;                  // one line (standard error)
    int exitCode = 0;
};

// `args` without the program name.
ParseOutcome ParseCommandLine(const QStringList& args);

} // namespace oxel::app
