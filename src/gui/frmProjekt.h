#pragma once
// Project data window: six labelled free-text fields and the project date,
// kept per instrument. Not modal; save writes the file and hides the window.
#include "DialogMessage.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QWidget>
#include <array>

namespace oxel {

class AppContext;

class frmProjekt : public QWidget {
    Q_OBJECT
public:
    explicit frmProjekt(AppContext& ctx, QWidget* parent = nullptr);

    // cmdProjekt of the main window: loads the labels (PI) and the data (PL)
    // of the connected instrument, shows them and raises the window.
    void loadAndShow();
    // Puts the labels, fields and date of ctx.settings.project into the controls.
    void showProject();

    MessageFn messageBox = DefaultMessage;

    // Index 1..6 used, as the fields are numbered.
    std::array<QLabel*, 7> lblFelder{};
    std::array<QLineEdit*, 7> txtFelder{};
    QDateEdit* DTPDate;
    QTimeEdit* DTPTime;
    QPushButton* cmdSpeichern;
    QPushButton* cmdLoeschen;
    QGroupBox* frmRahmen;
    QGroupBox* Frame1;
    QLabel* lblDtp;

signals:
    // The data were written (PS succeeded).
    void projectSaved();

private:
    void cmdSpeichern_Click();
    void cmdLoeschen_Click();
    void applyCaptions();

    AppContext& m_ctx;
};

} // namespace oxel
