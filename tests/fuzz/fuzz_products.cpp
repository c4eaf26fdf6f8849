// Product data (products.json) under arbitrary bytes: refused with the file
// named and a reason, leaving the loaded data unchanged, or loaded whole.
#include "link/Identification.h"
#include "link/ProductData.h"

#include <cstdint>
#include <cstdlib>

using namespace oxel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ProductData d;
    d.admissionTokens = QStringList{QStringLiteral("kept")};
    QString error;
    const QString path = QStringLiteral("/data/products.json");
    if (!d.parse(bytes, path, &error)) {
        if (!error.startsWith(path) || d.admissionTokens != QStringList{QStringLiteral("kept")})
            std::abort();
        return 0;
    }
    d.admits(QStringLiteral("OxMini 7"));
    for (int n = 0; n <= 21; ++n)
        d.hasToken(QStringLiteral("OxMini 7"), n);
    d.brandingForSerial(QString::fromLatin1(bytes.left(20)));
    d.brandingForSerial(QStringLiteral("900500"));
    // Every model's view, with and without a partner's branding: each model
    // has at most one row.
    for (const DeviceModel m : {DeviceModel::None, DeviceModel::ThicknessA, DeviceModel::ThicknessB,
                                DeviceModel::FerriteA, DeviceModel::FieldmeterD, DeviceModel::FluxmeterA}) {
        int rows = 0;
        for (const ProductViewRow& v : d.views)
            rows += v.model == m ? 1 : 0;
        if (rows > 1 || (m == DeviceModel::None && rows != 0))
            std::abort();
        ChooseProductView(m, true, QStringLiteral("A"), QStringLiteral("900500"), d);
        ChooseProductView(m, false, QString(), QString::fromLatin1(bytes.left(12)), d);
    }
    for (const BrandingRow& r : d.brandingRows)
        if (r.serialFrom && r.serialTo && *r.serialFrom > *r.serialTo)
            std::abort();
    return 0;
}
