/*
 * A top-level, non-modal window for editing ctx.settings.project: six captioned text fields plus a
 * date and a time. loadAndShow reloads the captions and the stored project, reports each load
 * error through messageBox, fills the controls and brings the window forward. Save copies the
 * controls into the settings and writes them through SaveProject. The window hides and
 * projectSaved is emitted only when the write succeeds. Clear resets only the controls. The arrays
 * are used from index 1 to 6, so slot 0 stays null.
 */
#include "frmProjekt.h"

#include "AppContext.h"
#include "app/AppInfo.h"
#include "app/DateText.h"
#include "files/ProjectWindow.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTime>
#include <QVBoxLayout>

namespace oxel {

frmProjekt::frmProjekt(AppContext& ctx, QWidget* parent) : QWidget(parent, Qt::Window), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmProjekt"));

    frmRahmen = new QGroupBox(this);
    frmRahmen->setObjectName(QStringLiteral("frmRahmen"));
    auto* grid = new QGridLayout(frmRahmen);
    // Field i goes to grid row i-1, which leaves row 6 for the date and time.
    for (int i = 1; i <= 6; ++i) {
        lblFelder[i] = new QLabel(frmRahmen);
        lblFelder[i]->setObjectName(QStringLiteral("lblFelder_%1").arg(i));
        txtFelder[i] = new QLineEdit(frmRahmen);
        txtFelder[i]->setObjectName(QStringLiteral("txtFelder_%1").arg(i));
        txtFelder[i]->setMinimumWidth(txtFelder[i]->fontMetrics().averageCharWidth() * 34);
        // A field is loaded back with at most 30 characters: take no more, so
        // what is typed is what is kept.
        txtFelder[i]->setMaxLength(30);
        lblFelder[i]->setBuddy(txtFelder[i]);
        grid->addWidget(lblFelder[i], i - 1, 0);
        grid->addWidget(txtFelder[i], i - 1, 1);
    }
    lblDtp = new QLabel(frmRahmen);
    lblDtp->setObjectName(QStringLiteral("lblDtp"));
    DTPDate = new QDateEdit(frmRahmen);
    DTPDate->setObjectName(QStringLiteral("DTPDate"));
    DTPDate->setCalendarPopup(true);
    // The date format is set only here, from the date locale of the texts; applyCaptions does not
    // redo it.
    DTPDate->setDisplayFormat(ShortDateFormat(m_ctx.texts.dateLocale()));
    DTPTime = new QTimeEdit(frmRahmen);
    DTPTime->setObjectName(QStringLiteral("DTPTime"));
    // The same HH:mm form as the stored Time string, which showProject parses and save writes.
    DTPTime->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(DTPDate);
    dateRow->addWidget(DTPTime);
    dateRow->addStretch(1);
    grid->addWidget(lblDtp, 6, 0);
    grid->addLayout(dateRow, 6, 1);
    grid->setColumnStretch(1, 1);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    cmdLoeschen = new QPushButton(Frame1);
    cmdLoeschen->setObjectName(QStringLiteral("cmdLoeschen"));
    cmdSpeichern = new QPushButton(Frame1);
    cmdSpeichern->setObjectName(QStringLiteral("cmdSpeichern"));
    auto* buttons = new QHBoxLayout(Frame1);
    buttons->addWidget(cmdLoeschen);
    buttons->addStretch(1);
    buttons->addWidget(cmdSpeichern);

    auto* main = new QVBoxLayout(this);
    main->addWidget(frmRahmen);
    main->addWidget(Frame1);

    connect(cmdSpeichern, &QPushButton::clicked, this, &frmProjekt::cmdSpeichern_Click);
    connect(cmdLoeschen, &QPushButton::clicked, this, &frmProjekt::cmdLoeschen_Click);
    applyCaptions();
    showProject();
}

void frmProjekt::applyCaptions()
{
    // Captions come from the current texts, so calling this again picks up a change of language.
    const ProjectWindowCaptions c = ProjectCaptions(m_ctx.texts);
    cmdSpeichern->setText(c.saveButton);
    cmdLoeschen->setText(c.clearButton);
    frmRahmen->setTitle(c.fieldsFrame);
    lblDtp->setText(c.dateLabel);
    Frame1->setTitle(c.frame1);
    setWindowTitle(c.window);
}

void frmProjekt::showProject()
{
    const ProjectData& p = m_ctx.settings.project;
    for (int i = 1; i <= 6; ++i) {
        lblFelder[i]->setText(p.LabelCaptions[i]);
        txtFelder[i]->setText(p.Fields[i]);
    }
    // An invalid date marks project data never set. A stored time that does not parse as HH:mm
    // shows as 00:00.
    if (p.Date.isValid()) {
        DTPDate->setDate(p.Date);
        const QTime t = QTime::fromString(p.Time, QStringLiteral("HH:mm"));
        DTPTime->setTime(t.isValid() ? t : QTime(0, 0));
    } else {
        // No date ever set for this instrument: today and now.
        DTPDate->setDate(QDate::currentDate());
        DTPTime->setTime(QTime::currentTime());
    }
}

void frmProjekt::loadAndShow()
{
    applyCaptions();
    // One message per load error, then the controls show whatever the settings hold now. Without a
    // messageBox the errors are dropped.
    for (const QString& err : LoadProjectForWindow(m_ctx.settings))
        if (messageBox)
            messageBox(this, err);
    showProject();
    show();
    raise();
    activateWindow();
}

void frmProjekt::cmdSpeichern_Click()
{
    // The shared settings are changed before the write. After a failed save they hold the edited
    // values even though the file does not.
    ProjectData& p = m_ctx.settings.project;
    for (int i = 1; i <= 6; ++i)
        p.Fields[i] = txtFelder[i]->text();
    p.Date = DTPDate->date();
    p.Time = DTPTime->time().toString(QStringLiteral("HH:mm"));
    // SaveProject yields an error text on failure and nothing on success.
    if (const auto err = SaveProject(m_ctx.settings)) {
        // Not written: keep the window open so nothing typed is lost.
        if (messageBox)
            messageBox(this, *err);
        return;
    }
    emit projectSaved();
    hide();
}

void frmProjekt::cmdLoeschen_Click()
{
    // Only the window is cleared; the stored data stay until saved.
    ProjectData cleared = m_ctx.settings.project;
    // The cleared copy supplies the fields, date and time, so the window shows exactly what
    // clearing produces.
    ClearProjectFields(cleared);
    DTPDate->setDate(cleared.Date);
    DTPTime->setTime(QTime::fromString(cleared.Time, QStringLiteral("HH:mm")));
    for (int i = 1; i <= 6; ++i)
        txtFelder[i]->setText(cleared.Fields[i]);
}

} // namespace oxel
