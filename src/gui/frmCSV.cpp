/*
 * Builds the CSV options dialog in code: a count field, three statistics checkboxes and OK, with
 * captions taken from the text tables. OK validates the count through ValidateCsvCount. Only a
 * valid count emits exportRequested and then accepts, so the receiver has the options before the
 * dialog closes; otherwise the check's message shows and the dialog stays open.
 */
#include "frmCSV.h"

#include "app/Texts.h"
#include "files/CsvExport.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace oxel {

frmCSV::frmCSV(const Texts& texts, QWidget* parent) : QDialog(parent), m_texts(texts)
{
    // Object names match the member names, so findChild can locate each widget by the same name.
    setObjectName(QStringLiteral("frmCSV"));
    setWindowTitle(texts.message(89));

    lblCSV = new QLabel(texts.message(88), this);
    lblCSV->setObjectName(QStringLiteral("lblCSV"));
    lblCSV->setWordWrap(true);

    frmAnzahl = new QGroupBox(texts.message(86), this);
    frmAnzahl->setObjectName(QStringLiteral("frmAnzahl"));
    // Starts at 10; the length limit only bounds typing, and the count itself is judged on OK.
    txtAnzahl = new QLineEdit(QStringLiteral("10"), frmAnzahl);
    txtAnzahl->setObjectName(QStringLiteral("txtAnzahl"));
    txtAnzahl->setAlignment(Qt::AlignRight);
    txtAnzahl->setMaxLength(6);
    // Wide enough for five digits plus 16 pixels for frame and margin.
    txtAnzahl->setFixedWidth(txtAnzahl->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    auto* countRow = new QHBoxLayout(frmAnzahl);
    countRow->addWidget(txtAnzahl);
    countRow->addWidget(new QLabel(QStringLiteral("(1 \u2013 19)"), frmAnzahl));
    countRow->addStretch(1);

    frmStat = new QGroupBox(texts.message(87), this);
    frmStat->setObjectName(QStringLiteral("frmStat"));
    chkMin = new QCheckBox(texts.statistic(3), frmStat);
    chkMax = new QCheckBox(texts.statistic(2), frmStat);
    chkMittel = new QCheckBox(texts.statistic(18), frmStat);
    chkMin->setObjectName(QStringLiteral("chkMin"));
    chkMax->setObjectName(QStringLiteral("chkMax"));
    chkMittel->setObjectName(QStringLiteral("chkMittel"));
    auto* statRow = new QHBoxLayout(frmStat);
    statRow->addWidget(chkMin);
    statRow->addWidget(chkMax);
    statRow->addWidget(chkMittel);
    statRow->addStretch(1);

    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);

    auto* main = new QVBoxLayout(this);
    main->addWidget(lblCSV);
    main->addWidget(frmAnzahl);
    main->addWidget(frmStat);
    main->addLayout(buttons);
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);

    connect(cmdOk, &QPushButton::clicked, this, &frmCSV::cmdOk_Click);
}

void frmCSV::cmdOk_Click()
{
    const CsvCountCheck check = ValidateCsvCount(txtAnzahl->text(), m_texts);
    // A failed check maps to 0, so a rejected text and a count of 0 both take the error path.
    const int n = check.ok ? check.count : 0;
    if (n == 0) {
        // If messageBox is emptied, nothing is shown, but the field still gets focus with its text
        // selected for retyping.
        if (messageBox)
            messageBox(this, check.message);
        txtAnzahl->setFocus();
        txtAnzahl->selectAll();
        return;
    }
    emit exportRequested(n, chkMin->isChecked(), chkMax->isChecked(), chkMittel->isChecked());
    accept();
}

} // namespace oxel
