#pragma once
// What the project window (frmProjekt) needs besides the settings file
// operations PI, PL and PS: its captions, the first-use date, clearing, and
// the project date and time texts of the reports.
#include "config/Settings.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace oxel {

class Texts;

struct ProjectWindowCaptions {
    QString window;      // message 14
    QString saveButton;  // caption 43 (cmdSpeichern)
    QString clearButton; // caption 44 (cmdLoeschen)
    QString fieldsFrame; // message 38 (frmRahmen)
    QString dateLabel;   // message 46 (lblDtp)
    QString frame1;      // message 21 (Frame1)
};
ProjectWindowCaptions ProjectCaptions(const Texts& texts);

// cmdProjekt: labels (PI), then data (PL); a date never set shows `now`'s
// date and time. Returns the error texts to show (one per failed operation).
QStringList LoadProjectForWindow(Settings& settings, const QDateTime& now = QDateTime::currentDateTime());

// cmdLoeschen: date today, time "00:00", the six fields empty. Nothing saved.
void ClearProjectFields(ProjectData& project, const QDate& today = QDate::currentDate());

// cmdSpeichern: PS. Returns the error text when the save failed.
std::optional<QString> SaveProject(Settings& settings);

// Field text as the window keeps it: at most 30 characters.
QString ProjectFieldText(const QString& text);

} // namespace oxel
