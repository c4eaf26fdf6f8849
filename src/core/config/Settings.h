#pragma once
// Settings kept in small text files under AppDataPath(), loaded and saved by
// two-letter operation codes: LL LS (limits), TL TS (keystrokes), SL SS
// (language), PI (project labels), PL PS (project data).
#include <QDate>
#include <QString>
#include <array>
#include <functional>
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

    // Runs one operation; logs "Voreinstellungen: " + code first. When the
    // operation fails it returns the text to show (the message of the code
    // in the current language followed by the fault's description) and logs
    // "Voreinstellungen Error: " + that text. Values assigned before the
    // fault keep their new values. Unknown codes do nothing.
    std::optional<QString> Voreinstellungen(const QString& code);

    // Full path of the file an operation code uses (serial number made safe);
    // empty for an unknown code.
    QString filePath(const QString& code) const;

    // Called after SL has set the language, so that the windows re-apply their
    // captions, table headings and memory selector texts.
    std::function<void()> onLanguageLoaded;

    // Numbers in the settings files: the locale's general format without group
    // separators and with as many digits as the value needs ("12,5" on German).
    static QString numberText(double value);
    // The locale's number parser; a text using the other decimal separator
    // ("12.5" on German, "12,5" on English) is read too, so that files survive
    // a change of the locale. Nothing for texts that are no finite number.
    static std::optional<double> parseNumber(const QString& text);
    // A number (0 false, any other true) or "True"/"False", "Wahr"/"Falsch" in
    // any case. Nothing for anything else.
    static std::optional<bool> parseFlag(const QString& text);
    // Message shown for a failed operation, before the fault's description.
    static QString errorMessage(const QString& code, int language);

private:
    Texts& m_texts;
    EventLog& m_log;
    const DeviceIdentity& m_identity;
};

} // namespace oxel
