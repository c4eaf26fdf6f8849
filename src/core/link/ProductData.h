#pragma once
// Product data (data/products.json): advertised-name tokens, identification
// tokens, pictures, branding. The identification rules themselves are code
// (Identification.h); only their tokens come from here.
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
    QHash<QString, QString> pictures;        // model name -> file in the data folder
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
    // Picture file of a model (full path in the data folder); empty when none.
    QString picturePath(DeviceModel model) const;

    QString folder; // folder the file was loaded from
};

} // namespace oxel
