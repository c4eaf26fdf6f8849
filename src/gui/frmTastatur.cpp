/*
 * A dialog for the keystroke-forwarding settings in ctx.settings.keys. It holds an on/off box, the
 * target program path with a file chooser, four boxes for the parts of a reading, and Enter or
 * nothing as the line end. showSettings maps the keys into the controls through
 * KeyWindowFromSettings. OK gathers the controls into a KeyWindowValues, applies it with
 * ApplyKeyWindow, saves with the "TS" call and closes. loadSettings reads the file first with
 * "TL". chooseFile and messageBox are replaceable function members.
 */
#include "frmTastatur.h"

#include "AppContext.h"
#include "keys/KeyForwarding.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace oxel {

frmTastatur::frmTastatur(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmTastatur"));
    const Texts& t = ctx.texts;
    setWindowTitle(t.message(14));

    fraTastatur = new QGroupBox(t.message(62), this);
    fraTastatur->setObjectName(QStringLiteral("fraTastatur"));
    lblTE = new QLabel(t.message(63), fraTastatur);
    lblTE->setObjectName(QStringLiteral("lblTE"));
    lblTE->setWordWrap(true);
    chkTastatur = new QCheckBox(t.message(64), fraTastatur);
    chkTastatur->setObjectName(QStringLiteral("chkTastatur"));
    lblAnwendung = new QLabel(t.message(65), fraTastatur);
    lblAnwendung->setObjectName(QStringLiteral("lblAnwendung"));
    txtAnwendung = new QLineEdit(fraTastatur);
    txtAnwendung->setObjectName(QStringLiteral("txtAnwendung"));
    txtAnwendung->setMinimumWidth(txtAnwendung->fontMetrics().averageCharWidth() * 40);
    // The filter lets a double click on the path field open the chooser, like the "…" button.
    txtAnwendung->installEventFilter(this);
    lblAnwendung->setBuddy(txtAnwendung);
    cmdAnwendung = new QToolButton(fraTastatur);
    cmdAnwendung->setObjectName(QStringLiteral("cmdAnwendung"));
    cmdAnwendung->setText(QStringLiteral("\u2026"));
    cmdAnwendung->setToolTip(t.caption(1));

    auto* appRow = new QHBoxLayout;
    appRow->addWidget(txtAnwendung, 1);
    appRow->addWidget(cmdAnwendung);

    frmWerte = new QGroupBox(t.message(66), fraTastatur);
    frmWerte->setObjectName(QStringLiteral("frmWerte"));
    chkNr = new QCheckBox(t.message(70), frmWerte);
    chkDatum = new QCheckBox(t.message(67), frmWerte);
    chkEinheit = new QCheckBox(t.message(2), frmWerte);
    chkMaterial = new QCheckBox(QStringLiteral("Material"), frmWerte);
    chkNr->setObjectName(QStringLiteral("chkNr"));
    chkDatum->setObjectName(QStringLiteral("chkDatum"));
    chkEinheit->setObjectName(QStringLiteral("chkEinheit"));
    chkMaterial->setObjectName(QStringLiteral("chkMaterial"));
    auto* valuesRow = new QHBoxLayout(frmWerte);
    valuesRow->addWidget(chkNr);
    valuesRow->addWidget(chkDatum);
    valuesRow->addWidget(chkEinheit);
    valuesRow->addWidget(chkMaterial);
    valuesRow->addStretch(1);

    frmZeilenEnde = new QGroupBox(t.message(68), fraTastatur);
    frmZeilenEnde->setObjectName(QStringLiteral("frmZeilenEnde"));
    optEnter = new QRadioButton(QStringLiteral("Enter"), frmZeilenEnde);
    optKeins = new QRadioButton(t.message(69), frmZeilenEnde);
    optEnter->setObjectName(QStringLiteral("optEnter"));
    optKeins->setObjectName(QStringLiteral("optKeins"));
    auto* endRow = new QHBoxLayout(frmZeilenEnde);
    endRow->addWidget(optEnter);
    endRow->addWidget(optKeins);
    endRow->addStretch(1);

    auto* frameLayout = new QVBoxLayout(fraTastatur);
    frameLayout->addWidget(lblTE);
    frameLayout->addWidget(chkTastatur);
    frameLayout->addSpacing(6);
    frameLayout->addWidget(lblAnwendung);
    frameLayout->addLayout(appRow);
    frameLayout->addWidget(frmWerte);
    frameLayout->addWidget(frmZeilenEnde);

    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);

    auto* main = new QVBoxLayout(this);
    main->addWidget(fraTastatur);
    main->addLayout(buttons);

    chooseFile = [](QWidget* parent, const QString& current) {
        // The default chooser starts in the folder of the path now in the field and returns an
        // empty string when cancelled.
        return QFileDialog::getOpenFileName(parent, QString(), QFileInfo(current).absolutePath());
    };
    connect(cmdAnwendung, &QToolButton::clicked, this, &frmTastatur::browse);
    connect(cmdOk, &QPushButton::clicked, this, &frmTastatur::cmdOk_Click);
    showSettings();
}

bool frmTastatur::loadSettings()
{
    // On a read error the message comes first, but the controls are still filled from the keys in
    // memory.
    if (const auto err = m_ctx.settings.Voreinstellungen(QStringLiteral("TL"))) {
        if (messageBox)
            messageBox(this, *err);
        showSettings();
        return false;
    }
    showSettings();
    return true;
}

void frmTastatur::showSettings()
{
    KeySettings& k = m_ctx.settings.keys;
    // An empty flag string is replaced by "0000" in the shared settings before conversion, so the
    // stored value changes too.
    if (k.KeyIncludeFlags.isEmpty())
        k.KeyIncludeFlags = QStringLiteral("0000");
    const KeyWindowValues v = KeyWindowFromSettings(k);
    chkTastatur->setChecked(v.chkTastatur);
    txtAnwendung->setText(v.txtAnwendung);
    // Exactly one radio button ends up checked; both sit in the same group box and exclude each
    // other.
    if (v.optEnter)
        optEnter->setChecked(true);
    else
        optKeins->setChecked(true);
    chkNr->setChecked(v.chkNr);
    chkDatum->setChecked(v.chkDatum);
    chkEinheit->setChecked(v.chkEinheit);
    chkMaterial->setChecked(v.chkMaterial);
}

bool frmTastatur::eventFilter(QObject* watched, QEvent* event)
{
    // The double click is consumed here, so the line edit does not also handle it.
    if (watched == txtAnwendung && event->type() == QEvent::MouseButtonDblClick) {
        browse();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmTastatur::browse()
{
    if (!chooseFile)
        return;
    const QString path = chooseFile(this, txtAnwendung->text());
    // A cancelled chooser leaves the field as it was.
    if (!path.isEmpty())
        txtAnwendung->setText(path);
}

void frmTastatur::cmdOk_Click()
{
    KeyWindowValues v;
    v.chkTastatur = chkTastatur->isChecked();
    v.txtAnwendung = txtAnwendung->text();
    // Enter counts as chosen unless "none" is checked, so with neither radio checked Enter wins.
    v.optEnter = !optKeins->isChecked();
    v.chkNr = chkNr->isChecked();
    v.chkDatum = chkDatum->isChecked();
    v.chkEinheit = chkEinheit->isChecked();
    v.chkMaterial = chkMaterial->isChecked();
    // A true result raises targetAppChanged before the settings are saved.
    if (ApplyKeyWindow(m_ctx.settings.keys, v))
        emit targetAppChanged();
    chkTastatur->setChecked(v.chkTastatur);

    // A failed save only shows a message. settingsSaved is still emitted and the dialog still
    // closes, with the values kept in memory.
    if (const auto err = m_ctx.settings.Voreinstellungen(QStringLiteral("TS"))) {
        if (messageBox)
            messageBox(this, *err);
    }
    emit settingsSaved();
    accept();
}

} // namespace oxel
