#pragma once
// Limits dialog: minimum, maximum, target value and the 80/20 rule switch.
// Each field is checked when it loses the focus; the limits change as they
// are entered, and the save button marks them for saving.
#include "DialogMessage.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace oxel {

class AppContext;
struct Limits;

class frmWerte : public QDialog {
    Q_OBJECT
public:
    // Edits ctx.settings.limits in place; captions from ctx.texts; the 80/20
    // box and its info button are hidden when the instrument's profile flag 5
    // is "-".
    explicit frmWerte(AppContext& ctx, QWidget* parent = nullptr);

    // Set by cmdSpeichern: the caller saves the limits (LS).
    bool LimitsChanged = false;

    // Every information box of the dialog goes through here.
    MessageFn messageBox = DefaultMessage;

    // Lines of the 80/20 information box (language 0 German, 1 English),
    // joined with CR LF, one empty line before the last.
    static QString Info8020Text(int language);

    // Validation of one box, as on leaving it. Returns false when the focus
    // has to stay in the box.
    bool validateField(QLineEdit* box);
    void CheckLimits();

    QLabel* lblMinLimit;
    QLabel* lblMaxLimit;
    QLabel* lblSoll;
    QLineEdit* txtMinLimit;
    QLineEdit* txtMaxLimit;
    QLineEdit* txtSoll;
    QCheckBox* chk8020;
    QPushButton* cmdInfo;
    QPushButton* cmdLoeschen;
    QPushButton* cmdSpeichern;

signals:
    // A limit or the rule switch changed (the main window recolours and
    // rebuilds the limits button caption).
    void limitsEdited();
    // The dialog was left with its save button.
    void limitsSaved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValues();
    void chk8020_Click();
    void cmdInfo_Click();
    void cmdLoeschen_Click();
    void cmdSpeichern_Click();
    void say(const QString& text);

    AppContext& m_ctx;
    Limits& m_limits;
    bool m_loading = false;
    QLineEdit* m_rejectedBox = nullptr; // last box refused on leaving it
};

} // namespace oxel
