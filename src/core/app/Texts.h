#pragma once
// The three bilingual text tables (captions 0..60, messages 0..100,
// statistics labels 0..20) and the current language (0 German, 1 English).
// Every language switch (menu, per-instrument language file, start-up) is
// announced by languageChanged; the views and caption holders listen to it.
#include <QLocale>
#include <QObject>
#include <QString>

#include <array>
#include <vector>

namespace oxel {

class EventLog;

class Texts : public QObject {
    Q_OBJECT
public:
    enum Table { Caption, Message, Statistic };

    Texts();

    int language() const { return m_language; }
    // Values above 1 are limited to 1 (a stored "3" gives English); below 0 give 0.
    // Announces the switch also when the language stays the same: a switch
    // re-applies every caption.
    void setLanguage(int language);

    // Text of the current language. Unlisted entries and entries outside the
    // table give an empty text.
    QString text(Table table, int entry) const;
    QString text(Table table, int entry, int language) const;
    QString caption(int entry) const { return text(Caption, entry); }
    QString message(int entry) const { return text(Message, entry); }
    QString statistic(int entry) const { return text(Statistic, entry); }
    // The locale dates are written and read in (the system's; under a C
    // locale the layout of the current language): for the DateText helpers.
    QLocale dateLocale() const;

    // Start-up step "fill the message and statistics tables": writes "Hallo"
    // to the log. The tables themselves are complete from construction on.
    void fillMessageTables(EventLog* log);

Q_SIGNALS:
    void languageChanged(int previousLanguage, int language);

private:
    int m_language = 0;
    // [table][entry][language]; language 2 exists but stays empty.
    std::array<std::vector<std::array<QString, 3>>, 3> m_tables;
};

} // namespace oxel
