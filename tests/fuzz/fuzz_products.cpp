// Product data (products.json) under arbitrary bytes: refused with the file
// named and a reason, leaving the loaded data unchanged, or loaded whole.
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
    for (const BrandingRow& r : d.brandingRows)
        if (r.serialFrom && r.serialTo && *r.serialFrom > *r.serialTo)
            std::abort();
    return 0;
}
