#pragma once
// The three bilingual text tables (captions 0..60, messages 0..100,
// statistics labels 0..20) and the current language (0 German, 1 English).
#include <QString>

#include <array>
#include <vector>

namespace oxel {

class EventLog;

class Texts {
public:
    enum Table { Caption, Message, Statistic };

    Texts();

    int language() const { return m_language; }
    // Values above 1 are limited to 1 (a stored "3" gives English); below 0 give 0.
    void setLanguage(int language);

    // Text of the current language. Unlisted entries and entries outside the
    // table give an empty text.
    QString text(Table table, int entry) const;
    QString text(Table table, int entry, int language) const;
    QString caption(int entry) const { return text(Caption, entry); }
    QString message(int entry) const { return text(Message, entry); }
    QString statistic(int entry) const { return text(Statistic, entry); }

    // Start-up step "fill the message and statistics tables": writes "Hallo"
    // to the log. The tables themselves are complete from construction on.
    void fillMessageTables(EventLog* log);

private:
    int m_language = 0;
    // [table][entry][language]; language 2 exists but stays empty.
    std::array<std::vector<std::array<QString, 3>>, 3> m_tables;
};

} // namespace oxel
