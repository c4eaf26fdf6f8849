#include "files/ProjectWindow.h"

#include "app/Texts.h"

namespace oxel {

ProjectWindowCaptions ProjectCaptions(const Texts& texts)
{
    ProjectWindowCaptions c;
    c.window = texts.message(14);
    c.saveButton = texts.caption(43);
    c.clearButton = texts.caption(44);
    c.fieldsFrame = texts.message(38);
    c.dateLabel = texts.message(46);
    c.frame1 = texts.message(21);
    return c;
}

QStringList LoadProjectForWindow(Settings& settings, const QDateTime& now)
{
    QStringList errors;
    if (const auto e = settings.Voreinstellungen(QStringLiteral("PI")))
        errors << *e;
    if (const auto e = settings.Voreinstellungen(QStringLiteral("PL")))
        errors << *e;
    ProjectData& p = settings.project;
    if (!p.Date.isValid() || p.Date.year() == 1899) {
        p.Date = now.date();
        p.Time = now.time().toString(QStringLiteral("HH:mm"));
    }
    return errors;
}

void ClearProjectFields(ProjectData& project, const QDate& today)
{
    project.Date = today;
    project.Time = QStringLiteral("00:00");
    for (int i = 1; i <= 6; ++i)
        project.Fields[static_cast<size_t>(i)].clear();
}

std::optional<QString> SaveProject(Settings& settings) { return settings.Voreinstellungen(QStringLiteral("PS")); }

QString ProjectFieldText(const QString& text) { return text.left(30); }

} // namespace oxel
