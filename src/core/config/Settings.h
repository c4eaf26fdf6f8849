#pragma once
// Settings kept in small text files under AppDataPath(), loaded and saved by
// two-letter operation codes: LL LS (limits), TL TS (keystrokes), SL SS
// (language), PI (project labels), PL PS (project data).
#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace oxel {

class Texts;
class EventLog;
struct DeviceIdentity;

struct Limits {
    double MinLimit = 0.0;
    double MaxLimit = 0.0;
    double TargetValue = 0.0;
    bool Rule8020Enabled = false;
    QString MinLimitText;
    QString MaxLimitText;
    QString TargetText;
};

struct KeySettings {
    bool KeyForwardEnabled = false;
    QString KeyTargetApp;
    QString KeyIncludeFlags = QStringLiteral("0000");
    QString KeyLineEnd = QStringLiteral("ENTER");
};

struct ProjectData {
    // Index 1..6 used; 0 stays empty.
    std::array<QString, 7> ProjectLabels;   // first 60 characters of each label line
    std::array<QString, 7> LabelCaptions;   // label of the current language
    std::array<QString, 7> Fields;          // field texts
    QDate Date;                             // project date; invalid until set
    QString Time = QStringLiteral("00:00"); // time picker, not stored
};

class Settings {
public:
    Settings(Texts& texts, EventLog& log, const DeviceIdentity& identity);

    Limits limits;
    KeySettings keys;
    ProjectData project;

    // Runs one operation. Returns the error text to show (message of the
    // code and language followed by the fault's description) when the
    // operation failed; the log line has then been written. Values assigned
    // before the fault keep their new values.
    std::optional<QString> Voreinstellungen(const QString& code);

    // Full path of the file an operation code uses (serial number made safe).
    QString filePath(const QString& code) const;

private:
    Texts& m_texts;
    EventLog& m_log;
    const DeviceIdentity& m_identity;
};

} // namespace oxel
