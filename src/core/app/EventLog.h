#pragma once
// Plain-text event log of the current run: one line per entry, CR LF,
// Windows-1252, no time stamps. Failures are silent.
#include <QString>

namespace oxel {

class EventLog {
public:
    EventLog() = default;
    explicit EventLog(const QString& filePath) : m_path(filePath) {}
    // Default file: AppDataPath() + "/OxelConnectLog.txt".
    static QString defaultPath();
    // The command line's own log beside it: AppDataPath() + "/OxelConnectCliLog.txt",
    // so that a run of the command line never writes into the log of a running window.
    static QString cliPath();

    void setPath(const QString& filePath) { m_path = filePath; }
    QString path() const { return m_path; }

    // Appends one line (opens, appends text + CR LF, closes). Silent on failure.
    void WriteLog(const QString& text) const;
    // Truncates an existing log to zero length; a missing file stays missing.
    void DeleteLog() const;

private:
    QString m_path;
};

} // namespace oxel
