#pragma once
// Device information window: instrument name and serial number, firmware,
// program version, radio address, probe type and version, memory chip.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace oxel {

class AppContext;

class frmInfo : public QDialog {
    Q_OBJECT
public:
    // Model texts of device type numbers come from ctx.products. For a
    // probe-less instrument the window shortens ctx.identity.deviceName at
    // its first ".".
    explicit frmInfo(AppContext& ctx, QWidget* parent = nullptr);

    // Fills the fields again from the identity (e.g. after the memory-chip answer).
    void refresh();

    QLabel* lblGeraet;
    QLabel* lblGeraetSoft;
    QLabel* lblPCSoft;
    QLabel* lblMacAdr;
    QLabel* lblSondentyp;
    QLabel* lblSondenversion;
    QLabel* lblFlashbaustein;
    QLineEdit* txtGeraet;
    QLineEdit* txtGeraeteSoft;
    QLineEdit* txtPCSoft;
    QLineEdit* txtMacAdr;
    QLineEdit* txtSondentyp;
    QLineEdit* txtSondenversion;
    QLineEdit* txtFlashbaustein;
    QPushButton* cmdOk;

private:
    AppContext& m_ctx;
};

} // namespace oxel
