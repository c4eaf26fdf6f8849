#pragma once
// Files and texts that the command line writes from the shown table: .mes,
// CSV, report text, workbook, document and PDF. The same core functions serve
// the main window's buttons, so a batch conversion gives the same files.
// A file named "-" goes to standard output instead.
#include "cli/CliOptions.h"
#include "Evaluation.h"

#include <QTextStream>

namespace oxel {
class AppContext;
struct MemoryHeader;
}

namespace oxel::cli {

// The two channels of a run: data (text and bytes) and messages.
struct Channels {
    QTextStream& out;
    QTextStream& err;
    QIODevice* outDevice; // the bytes of a file written to "-"
};

// True when any output option (--mes, --csv, --report, --xlsx, --docx, --pdf) was given.
bool WantsOutputs(const CliOptions& o);
// True when something other than the table goes to standard output: a file
// named "-", the report or JSON. The table is then not printed.
bool StdoutTaken(const CliOptions& o);
// Checks the output options before anything is read, so a bad --per-line
// fails at once. Returns an empty text when they are fine.
QString CheckOutputOptions(const CliOptions& o, const Texts& texts, bool outIsTerminal);

// Writes every requested file (and prints the report for --report).
// traceHeader: header of a trace memory just read, else nullptr.
// Returns ExitOk, or ExitFailure when a file could not be written.
int WriteOutputs(AppContext& ctx, const CliOptions& o, const MemorySource& source,
                 const MemoryHeader* traceHeader, const Channels& io);

} // namespace oxel::cli
