#pragma once
// Settings of the keystroke forwarding: on/off, the target program, which
// parts of a reading are typed and the line end. Typing itself is done by the
// keys layer; this window only edits and saves the settings.
#include "DialogMessage.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>

namespace oxel {

class AppContext;
struct KeySettings;

class frmTastatur : public QDialog {
    Q_OBJECT
public:
    // Shows ctx.settings.keys; OK writes them back and saves them (TS).
    explicit frmTastatur(AppContext& ctx, QWidget* parent = nullptr);

    // Loads the settings file (TL) and shows its values. False (after a
    // message) when the file could not be read.
    bool loadSettings();
    // Puts ctx.settings.keys into the controls.
    void showSettings();

    MessageFn messageBox = DefaultMessage;
    // The file chooser of txtAnwendung; returns the chosen path or empty.
    std::function<QString(QWidget*, const QString& current)> chooseFile;

    QGroupBox* fraTastatur;
    QLabel* lblTE;
    QCheckBox* chkTastatur;
    QLabel* lblAnwendung;
    QLineEdit* txtAnwendung;
    QToolButton* cmdAnwendung;
    QGroupBox* frmWerte;
    QCheckBox* chkNr;
    QCheckBox* chkDatum;
    QCheckBox* chkEinheit;
    QCheckBox* chkMaterial;
    QGroupBox* frmZeilenEnde;
    QRadioButton* optEnter;
    QRadioButton* optKeins;
    QPushButton* cmdOk;

    void cmdOk_Click();

signals:
    // The target program changed while forwarding is on: the mark that it
    // was started no longer holds.
    void targetAppChanged();
    // Settings stored and saved; the receiver starts the target program when
    // forwarding is on and it has not been started yet.
    void settingsSaved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void browse();
    AppContext& m_ctx;
};

} // namespace oxel
