#pragma once
// The commands of oxel-connect-cli as testable functions: Run() takes the
// arguments and the two output channels and returns the exit code.
#include "cli/CliOptions.h"

#include <QIODevice>

namespace oxel::cli {

enum ExitCode {
    ExitOk = 0,
    ExitUsage = 1,
    ExitNoAdapter = 2,
    ExitNoDevice = 3,
    ExitTimeout = 4,
    ExitLinkLost = 5,
    ExitFailure = 6,
};

// Standard output carries the data (tables, JSON, a file written to "-"),
// standard error the messages, warnings, "written" lines and the progress.
struct Console {
    QIODevice* out = nullptr;
    QIODevice* err = nullptr;
    bool outIsTerminal = false; // binary files are not written to a terminal
    bool errIsTerminal = false; // the progress line is shown only on a terminal
};

int Run(const QStringList& args, const Console& console);
int Run(const CliOptions& options, const Console& console);

} // namespace oxel::cli
