#pragma once
// Who the instrument is, from its advertised name: the eighteen
// identification rules, the capability profile per model, the battery glyph.
#include "link/ProductData.h"
#include "model/DeviceIdentity.h"

#include <QColor>
#include <QString>
#include <optional>

namespace oxel {

struct IdentificationResult {
    bool matched = false;            // at least one rule matched
    DeviceModel model = DeviceModel::None;
    DeviceFamily family = DeviceFamily::None;
    bool frmPicShown = true;
    std::optional<QColor> frameColour; // set by rules that name one; later rules without one keep it
    std::optional<QString> brandingCode; // set by rules that name a branding row
    int lastRule = 0;                // number of the last matching rule
};

// Rules 1..18 in order; every matching rule applies all its settings, so a
// later match overrides an earlier one.
IdentificationResult IdentifyDevice(const QString& deviceName, const ProductData& data);

// What the main window shows of an identified instrument: its picture and
// the branding (own, or a partner's by identification rule or serial range).
struct ProductView {
    bool frmPicShown = true;
    QString brandingCode;          // empty: own branding
    QString picturePath;           // empty: none
    bool pictureStretched = false;
    bool lblNameShown = false;     // partner instruments show their name instead of the picture
    QString framePicturePath;      // own branding only
    QString logoPath;
    QString iconPath;
    QString companyCaption;
    QColor brandColour;
};
// frmPicShown and ruleBranding as identification left them. The model's row
// of the product data gives picture, stretching and frame; a serial number
// inside a branding row's range overrides the rule's branding.
ProductView ChooseProductView(DeviceModel model, bool frmPicShown, const QString& ruleBranding,
                              const QString& serialNumber, const ProductData& data);

// The probe line of the information display. An instrument of the storage
// scheme has its probe built in: it shows its own type number (the device
// record's "T") and has no probe serial number or version; the others show
// the probe record.
struct ProbeLine {
    bool builtIn = false;
    QString type;          // as received: probe type code, or the instrument's type number
    QString serialNumber;  // empty when built in
    QString version;       // empty when built in
    // "type / serial number", or the type alone when built in.
    QString text() const;
};
ProbeLine ProbeLineOf(const DeviceIdentity& id);

// Seven capability flags of a model; empty for a model without a profile
// (the caller then keeps the previous profile).
QString ProfileForModel(DeviceModel model);

// Battery glyph by profile flag 1: "J" full, "K" medium, "L" low; empty when
// nothing is shown (value 0 or another profile).
QString BatteryGlyph(double value, int protocolLevel);

} // namespace oxel
