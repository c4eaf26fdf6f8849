/*
 * Shows name/value rows about the instrument, its probe and this program, with an OK button that
 * accepts the dialog. The constructor makes each label and read-only field through the two
 * helpers, stacks them in a form and calls refresh. refresh sets every caption and value from
 * ctx.texts and ctx.identity and can be called again later. It picks one of two row layouts by
 * whether ProbeLineOf reports a built-in probe. It hides rows that would stay empty and may
 * rewrite ctx.identity.deviceName.
 */
#include "frmInfo.h"

#include "AppContext.h"
#include "app/AppInfo.h"
#include "app/FrontTexts.h"
#include "link/Identification.h"
#include "link/ProductData.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace oxel {

namespace {

QLineEdit* ReadOnlyField(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFrame(true);
    // Wide enough for about 34 average characters, so typical values show without scrolling.
    e->setMinimumWidth(e->fontMetrics().averageCharWidth() * 34);
    return e;
}

QLabel* Label(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

frmInfo::frmInfo(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmInfo"));
    lblGeraet = Label("lblGeraet", this);
    lblGeraetSoft = Label("lblGeraetSoft", this);
    lblPCSoft = Label("lblPCSoft", this);
    lblMacAdr = Label("lblMacAdr", this);
    lblSondentyp = Label("lblSondentyp", this);
    lblSondenversion = Label("lblSondenversion", this);
    lblFlashbaustein = Label("lblFlashbaustein", this);
    txtGeraet = ReadOnlyField("txtGeraet", this);
    txtGeraeteSoft = ReadOnlyField("txtGeraeteSoft", this);
    txtPCSoft = ReadOnlyField("txtPCSoft", this);
    txtMacAdr = ReadOnlyField("txtMacAdr", this);
    txtSondentyp = ReadOnlyField("txtSondentyp", this);
    txtSondenversion = ReadOnlyField("txtSondenversion", this);
    txtFlashbaustein = ReadOnlyField("txtFlashbaustein", this);

    auto* form = new QFormLayout;
    form->addRow(lblGeraet, txtGeraet);
    form->addRow(lblGeraetSoft, txtGeraeteSoft);
    form->addRow(lblPCSoft, txtPCSoft);
    form->addRow(lblMacAdr, txtMacAdr);
    form->addRow(lblSondentyp, txtSondentyp);
    form->addRow(lblSondenversion, txtSondenversion);
    form->addRow(lblFlashbaustein, txtFlashbaustein);

    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);

    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
    refresh();
}

void frmInfo::refresh()
{
    const Texts& t = m_ctx.texts;
    DeviceIdentity& id = m_ctx.identity;
    const bool english = t.language() == 1;

    setWindowTitle(t.message(14));
    lblGeraet->setText(t.message(43) + QStringLiteral("/SNR"));
    lblGeraetSoft->setText(t.message(44));
    lblPCSoft->setText(english ? QStringLiteral("PC Software") : QStringLiteral("PC Software"));
    lblMacAdr->setText(FrontTextOf(FrontText::MacAddress, t));
    lblSondentyp->setText(t.message(74));
    lblSondenversion->setText(t.message(84));
    lblFlashbaustein->setText(FrontTextOf(FrontText::MemoryChip, t));

    txtPCSoft->setText(ProgramVersion());
    txtMacAdr->setText(id.deviceMacText);
    txtFlashbaustein->setText(id.memoryChipText);

    // A built-in probe means the instrument has no separate probe, so the device and probe rows
    // are filled differently.
    const ProbeLine probe = ProbeLineOf(id);
    const bool probeLess = probe.builtIn;
    if (probeLess) {
        // The name is cut at its first dot and stored back into the shared identity, so the
        // shortening lasts for later readers; "ABC.12" becomes "ABC", and a second refresh finds
        // no dot and leaves it alone.
        const int dot = id.deviceName.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            id.deviceName = id.deviceName.left(dot);
        const QString typeNumber = id.probeKind.trimmed();
        // The trimmed probe kind is looked up as a device type number. A known model shows as
        // "model / serial"; an empty or unknown number falls back to the shortened name.
        const auto model = m_ctx.products.deviceTypeTexts.constFind(typeNumber);
        if (!typeNumber.isEmpty() && model != m_ctx.products.deviceTypeTexts.constEnd())
            txtGeraet->setText(*model + QStringLiteral(" / ") + id.deviceSerialNumber);
        else
            txtGeraet->setText(id.deviceName);
        // An empty infoFieldV shows the firmware version alone; otherwise infoFieldH and a slash
        // go in front of it.
        txtGeraeteSoft->setText(id.infoFieldV.isEmpty()
                                    ? id.deviceFirmwareVersion
                                    : id.infoFieldH + QLatin1Char('/') + id.deviceFirmwareVersion);
        txtSondentyp->setText(probe.type.trimmed());
        txtSondenversion->clear();
    } else {
        txtGeraet->setText(id.deviceName + QStringLiteral(" / ") + id.deviceSerialNumber);
        txtGeraeteSoft->setText(id.deviceFirmwareVersion);
        // With a separate probe the type caption gains "/SNR", like the device row, and the probe
        // text fills the field.
        lblSondentyp->setText(t.message(74) + QStringLiteral("/SNR"));
        txtSondentyp->setText(probe.text());
        txtSondenversion->setText(probe.version);
    }
    // A probe-less instrument has no probe version: leave out the empty row.
    lblSondenversion->setVisible(!probeLess);
    txtSondenversion->setVisible(!probeLess);
    // The chip row only when the instrument told its chip.
    lblFlashbaustein->setVisible(!id.memoryChipText.isEmpty());
    txtFlashbaustein->setVisible(!id.memoryChipText.isEmpty());
    // Each cursor moves to the start, so long values show their beginning after setText.
    for (QLineEdit* e : {txtGeraet, txtGeraeteSoft, txtPCSoft, txtMacAdr, txtSondentyp, txtSondenversion,
                         txtFlashbaustein})
        e->setCursorPosition(0);
}

} // namespace oxel
