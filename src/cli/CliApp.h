#pragma once
// The commands of oxel-connect-cli as testable functions: Run() takes the
// arguments and two text streams and returns the exit code.
#include "cli/CliOptions.h"

#include <QTextStream>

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

int Run(const QStringList& args, QTextStream& out, QTextStream& err);
int Run(const CliOptions& options, QTextStream& out, QTextStream& err);

} // namespace oxel::cli
