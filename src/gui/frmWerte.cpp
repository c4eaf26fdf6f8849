/*
 * Edits the settings' limits object directly through m_limits, so an accepted entry takes effect
 * at once and is announced with limitsEdited. An event filter checks each of the three boxes on
 * focus loss: ValidateLimitInput decides what a box may hold, then oxel::CheckLimits compares the
 * limits with each other. Every message goes through say to the messageBox callback. The save
 * button only re-checks the boxes, sets LimitsChanged and emits limitsSaved before accepting.
 */
#include "frmWerte.h"

#include "AppContext.h"
#include "app/AppInfo.h"
#include "app/Texts.h"
#include "table/Statistics.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace oxel {

// m_limits binds to ctx.settings.limits, so every accepted entry changes the shared settings at
// once.
frmWerte::frmWerte(AppContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_limits(ctx.settings.limits)
{
    setObjectName(QStringLiteral("frmWerte"));
    const Texts& t = ctx.texts;
    setWindowTitle(t.message(39));

    lblMinLimit = new QLabel(t.statistic(3), this);
    lblMaxLimit = new QLabel(t.statistic(2), this);
    lblSoll = new QLabel(t.message(45), this);
    txtMinLimit = new QLineEdit(this);
    txtMaxLimit = new QLineEdit(this);
    txtSoll = new QLineEdit(this);
    chk8020 = new QCheckBox(t.language() == 1 ? QStringLiteral("80/20 rule (ISO 19840)")
                                              : QStringLiteral("80/20 Regel (ISO 19840)"),
                            this);
    cmdInfo = new QPushButton(t.caption(41), this);
    cmdLoeschen = new QPushButton(t.caption(44), this);
    cmdSpeichern = new QPushButton(t.caption(43), this);

    lblMinLimit->setObjectName(QStringLiteral("lblMinLimit"));
    lblMaxLimit->setObjectName(QStringLiteral("lblMaxLimit"));
    lblSoll->setObjectName(QStringLiteral("lblSoll"));
    txtMinLimit->setObjectName(QStringLiteral("txtMinLimit"));
    txtMaxLimit->setObjectName(QStringLiteral("txtMaxLimit"));
    txtSoll->setObjectName(QStringLiteral("txtSoll"));
    chk8020->setObjectName(QStringLiteral("chk8020"));
    cmdInfo->setObjectName(QStringLiteral("cmdInfo"));
    cmdLoeschen->setObjectName(QStringLiteral("cmdLoeschen"));
    cmdSpeichern->setObjectName(QStringLiteral("cmdSpeichern"));

    // Twelve characters at most; the width fits "0000000.000" plus 16 pixels, and the filter lets
    // focus loss trigger validation.
    for (QLineEdit* box : {txtMinLimit, txtMaxLimit, txtSoll}) {
        box->setAlignment(Qt::AlignRight);
        box->setMaxLength(12);
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000000.000")) + 16);
        box->installEventFilter(this);
    }
    lblMinLimit->setBuddy(txtMinLimit);
    lblMaxLimit->setBuddy(txtMaxLimit);
    lblSoll->setBuddy(txtSoll);

    auto* form = new QFormLayout;
    // Maximum, target, minimum from top to bottom; cmdSpeichern checks in this same order.
    form->addRow(lblMaxLimit, txtMaxLimit);
    form->addRow(lblSoll, txtSoll);
    form->addRow(lblMinLimit, txtMinLimit);

    auto* ruleRow = new QHBoxLayout;
    ruleRow->addWidget(chk8020);
    ruleRow->addStretch(1);
    ruleRow->addWidget(cmdInfo);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdLoeschen);
    buttons->addStretch(1);
    buttons->addWidget(cmdSpeichern);

    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(ruleRow);
    main->addSpacing(8);
    main->addLayout(buttons);

    // Enter in a box must not close the dialog as a default button would.
    cmdSpeichern->setAutoDefault(false);
    cmdLoeschen->setAutoDefault(false);
    cmdInfo->setAutoDefault(false);

    // Without the rule on the instrument, the box and its info button are both hidden and
    // disabled.
    if (!ctx.identity.rule8020Available()) {
        chk8020->setEnabled(false);
        chk8020->setVisible(false);
        cmdInfo->setEnabled(false);
        cmdInfo->setVisible(false);
    }

    showValues();
    connect(chk8020, &QCheckBox::clicked, this, &frmWerte::chk8020_Click);
    connect(cmdInfo, &QPushButton::clicked, this, &frmWerte::cmdInfo_Click);
    connect(cmdLoeschen, &QPushButton::clicked, this, &frmWerte::cmdLoeschen_Click);
    connect(cmdSpeichern, &QPushButton::clicked, this, &frmWerte::cmdSpeichern_Click);
    setSizeGripEnabled(false);
}

void frmWerte::showValues()
{
    // m_loading makes chk8020_Click ignore the check state set here.
    m_loading = true;
    txtMinLimit->setText(LimitNumberText(m_limits.MinLimit));
    txtMaxLimit->setText(LimitNumberText(m_limits.MaxLimit));
    txtSoll->setText(LimitNumberText(m_limits.TargetValue));
    chk8020->setChecked(m_limits.Rule8020Enabled);
    m_loading = false;
}

void frmWerte::say(const QString& text)
{
    if (messageBox)
        messageBox(this, text);
}

bool frmWerte::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus taken by another window (a message box, a popup) is not the
        // user leaving the field.
        if (box && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
            if (!validateField(box))
                QTimer::singleShot(0, box, [box] {
                    box->setFocus(Qt::OtherFocusReason);
                    box->selectAll();
                });
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool frmWerte::validateField(QLineEdit* box)
{
    double* limit = nullptr;
    QString* text = nullptr;
    if (box == txtMinLimit) {
        limit = &m_limits.MinLimit;
        text = &m_limits.MinLimitText;
    } else if (box == txtMaxLimit) {
        limit = &m_limits.MaxLimit;
        text = &m_limits.MaxLimitText;
    } else if (box == txtSoll) {
        limit = &m_limits.TargetValue;
        text = &m_limits.TargetText;
    } else {
        return true;
    }

    const QString input = box->text();
    const LimitInput in = ValidateLimitInput(input, m_ctx.texts);
    if (!in.accepted) {
        // The refused box is remembered so cmdSpeichern does not repeat the same message.
        m_rejectedBox = box;
        say(in.message);
        return false;
    }
    if (m_rejectedBox == box)
        m_rejectedBox = nullptr;
    // A non-empty message with an accepted entry means the input was changed; it is shown, and the
    // changed text is written back.
    const bool corrected = !in.message.isEmpty();
    if (corrected)
        say(in.message);
    // The box gets the accepted text only when it differs, then value and text are stored.
    if (box->text() != in.text)
        box->setText(in.text);
    *limit = in.value;
    *text = in.text;
    // Only an entry taken as typed is checked against the other limits.
    if (!corrected && !input.trimmed().isEmpty())
        CheckLimits();
    // Emitted for blank and corrected entries as well, though those skip the cross-check.
    emit limitsEdited();
    return true;
}

void frmWerte::CheckLimits()
{
    // The qualified name calls the free function, not this member; of its results only the minimum
    // box is rewritten here, and messages are shown in order.
    const CheckLimitsResult r = oxel::CheckLimits(m_limits, m_ctx.texts);
    if (r.minLimitAdjusted)
        txtMinLimit->setText(r.minLimitText);
    for (const QString& m : r.messages)
        say(m);
}

void frmWerte::chk8020_Click()
{
    if (m_loading)
        return;
    m_limits.Rule8020Enabled = chk8020->isChecked();
    CheckLimits();
    emit limitsEdited();
}

QString frmWerte::Info8020Text(int language)
{
    return Rule8020InfoText(language);
}

void frmWerte::cmdInfo_Click()
{
    say(Info8020Text(m_ctx.texts.language()));
}

void frmWerte::cmdLoeschen_Click()
{
    m_limits.MinLimit = 0.0;
    m_limits.MaxLimit = 0.0;
    m_limits.TargetValue = 0.0;
    m_limits.MinLimitText = QStringLiteral("0");
    m_limits.MaxLimitText = QStringLiteral("0");
    m_limits.TargetText = QStringLiteral("0");
    m_limits.Rule8020Enabled = false;
    showValues();
    emit limitsEdited();
}

void frmWerte::cmdSpeichern_Click()
{
    // A box still holding text that is no number keeps the dialog open: the
    // limits it stands for were never taken over.
    for (QLineEdit* box : {txtMaxLimit, txtSoll, txtMinLimit}) {
        const LimitInput in = ValidateLimitInput(box->text(), m_ctx.texts);
        if (!in.accepted) {
            // The message is skipped when this box was already refused on leaving it, since it was
            // shown then.
            if (m_rejectedBox != box)
                say(in.message);
            m_rejectedBox = box;
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
            return;
        }
    }
    // Values need no copying here; accepted entries were stored on leaving each box.
    LimitsChanged = true;
    emit limitsSaved();
    accept();
}

} // namespace oxel
