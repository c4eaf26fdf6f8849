#pragma once
// Options of the CSV export: readings per line and the optional statistics
// columns. OK checks the count and hands the choice to the main window.
#include "DialogMessage.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace oxel {

class Texts;

class frmCSV : public QDialog {
    Q_OBJECT
public:
    explicit frmCSV(const Texts& texts, QWidget* parent = nullptr);

    MessageFn messageBox = DefaultMessage;

    QLabel* lblCSV;
    QGroupBox* frmAnzahl;
    QLineEdit* txtAnzahl;
    QGroupBox* frmStat;
    QCheckBox* chkMin;
    QCheckBox* chkMax;
    QCheckBox* chkMittel;
    QPushButton* cmdOk;

signals:
    // Emitted by a valid OK before the window closes; the receiver runs
    // CSVSpeichern with these options.
    void exportRequested(int perLine, bool minimum, bool maximum, bool mean);

private:
    void cmdOk_Click();
    const Texts& m_texts;
};

} // namespace oxel
