#pragma once
// Where office exports land and how they get there: a temporary file under the
// measurement folder that the desktop then opens, or a path the caller names;
// either way the finished file replaces the target in one step.
#include <QFile>
#include <QString>

namespace oxel {

// Outcome of an export. On failure `error` holds the description to show and
// `logLine` the event-log line ("Open Excel:" / "Open Word:" + description).
struct ExportResult {
    bool ok = false;
    QString path;
    QString error;
    QString logLine;
};

// A new, unused file name under MessDataPath() ("<stem>_XXXXXX.<suffix>"),
// the folder created when missing. Empty with `error` set when that fails.
QString NewExportFilePath(const QString& stem, const QString& suffix, QString* error);

// Runs `produce` on a scratch file beside `target` and moves the result onto
// `target` atomically; a failure leaves an existing target untouched and
// removes the scratch file. `produce` returns an empty text on success or the
// description of what went wrong.
template <typename Produce>
QString WriteFileAtomically(const QString& target, Produce produce);

// Implementation detail of WriteFileAtomically, usable on its own: moves the
// finished `scratch` file onto `target` (QSaveFile semantics).
QString CommitScratchFile(const QString& scratch, const QString& target);
// Reads the finished `scratch` file and removes it (for a last change in
// memory before CommitBytes). Empty on success, else the error.
QString TakeScratchFile(const QString& scratch, QByteArray* bytes);
// Writes `bytes` onto `target` atomically (QSaveFile semantics).
QString CommitBytes(const QByteArray& bytes, const QString& target);
// A scratch file name in the folder of `target`; empty when none can be made.
// Scratch files of an earlier export killed midway (older than 15 minutes) in
// that folder are removed first.
QString ScratchFileBeside(const QString& target, QString* error);

template <typename Produce>
QString WriteFileAtomically(const QString& target, Produce produce)
{
    QString error;
    const QString scratch = ScratchFileBeside(target, &error);
    if (scratch.isEmpty())
        return error;
    error = produce(scratch);
    if (error.isEmpty())
        error = CommitScratchFile(scratch, target);
    else
        QFile::remove(scratch);
    return error;
}

} // namespace oxel
