#pragma once
// Product data (data/products.json): advertised-name tokens, identification
// tokens, what the window shows of each model, branding. The identification
// rules themselves are code (Identification.h); only their tokens come from here.
#include "model/DeviceIdentity.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

namespace oxel {

struct BrandingRow {
    QString code;
    QString logo;
    QString icon;
    QString caption;
    std::optional<qint64> serialFrom;
    std::optional<qint64> serialTo;
};

// How the main window shows an instrument of one model.
struct ProductViewRow {
    DeviceModel model = DeviceModel::None;
    QString picture;               // file in the data folder
    // A partner's instrument (an identification rule names its branding)
    // shows this picture and its advertised name instead; empty: the model's
    // picture whatever the branding.
    QString partnerPicture;
    bool stretched = false;        // the picture fills its box
    bool hidesPictureFrame = false;
};

struct OwnBranding {
    QString frame = QStringLiteral("Rahmen.jpg");
    QString logo = QStringLiteral("Oxellogo.jpg");
    QString icon = QStringLiteral("Oxel.ico");
    QString caption = QStringLiteral("Harvik GmbH");
    QColor colour = QColor(0, 76, 151);
};

class ProductData {
public:
    QStringList admissionTokens;             // fourteen
    QStringList unfilteredDiscoveryTokens;   // twelve
    std::array<QString, 21> identificationTokens; // 1..20 used
    QVector<ProductViewRow> views;           // at most one per model
    OwnBranding ownBranding;
    QVector<BrandingRow> brandingRows;
    QHash<QString, QString> deviceTypeTexts; // device type number -> model text

    // Loads a products.json; false with the path and the reason when it cannot
    // be read or is not valid product data (then nothing changes).
    bool load(const QString& path, QString* error = nullptr);
    // The same for the file's bytes; `path` names the file in the reason.
    bool parse(const QByteArray& json, const QString& path, QString* error = nullptr);
    // DataFolder() + "/products.json".
    static QString defaultPath();
    static ProductData loadDefault(QString* error = nullptr);

    // An advertising device is listed when its name begins with "." or
    // contains an admission token.
    bool admits(const QString& deviceName) const;
    bool unfilteredDiscovery(const QString& deviceName) const;
    // Token n (1..20) is present in the name (case-sensitive; an empty token never matches).
    bool hasToken(const QString& deviceName, int n) const;
    const BrandingRow* branding(const QString& code) const;
    // Code of the first row whose serial range holds the number; empty when none.
    QString brandingForSerial(const QString& serialText) const;
    // The model's row; nullptr when the data has none.
    const ProductViewRow* view(DeviceModel model) const;
    // Picture file of a model (full path in the data folder); empty when none.
    QString picturePath(DeviceModel model) const;
    // A file of the data folder as a full path; empty for an empty name.
    QString dataFilePath(const QString& file) const;

    QString folder; // folder the file was loaded from
};

} // namespace oxel
