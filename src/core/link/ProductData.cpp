#include "link/ProductData.h"

#include "app/AppInfo.h"
#include "link/LinkText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace oxel {

namespace {
bool ContainsToken(const QString& name, const QString& token)
{
    return !token.isEmpty() && name.contains(token, Qt::CaseSensitive);
}

QStringList Strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        if (x.isString())
            out.append(x.toString());
    return out;
}

std::optional<qint64> OptionalNumber(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return static_cast<qint64>(v.toDouble());
    if (v.isString() && IsNumericText(v.toString()))
        return static_cast<qint64>(ValueOfText(v.toString()));
    return std::nullopt;
}
} // namespace

QString ProductData::defaultPath() { return DataFolder() + QStringLiteral("/products.json"); }

ProductData ProductData::loadDefault(QString* error)
{
    ProductData d;
    d.load(defaultPath(), error);
    return d;
}

bool ProductData::load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, pe.errorString());
        return false;
    }
    folder = QFileInfo(path).absolutePath();
    const QJsonObject o = doc.object();
    admissionTokens = Strings(o.value(QLatin1String("admissionTokens")));
    unfilteredDiscoveryTokens = Strings(o.value(QLatin1String("unfilteredDiscoveryTokens")));
    identificationTokens.fill(QString());
    const QJsonObject ids = o.value(QLatin1String("identificationTokens")).toObject();
    for (auto it = ids.begin(); it != ids.end(); ++it) {
        bool ok = false;
        const int n = it.key().toInt(&ok);
        if (ok && n >= 1 && n <= 20)
            identificationTokens[n] = it.value().toString();
    }
    pictures.clear();
    const QJsonObject pics = o.value(QLatin1String("pictures")).toObject();
    for (auto it = pics.begin(); it != pics.end(); ++it)
        pictures.insert(it.key(), it.value().toString());
    const QJsonObject own = o.value(QLatin1String("ownBranding")).toObject();
    if (!own.isEmpty()) {
        ownBranding.frame = own.value(QLatin1String("frame")).toString(ownBranding.frame);
        ownBranding.logo = own.value(QLatin1String("logo")).toString(ownBranding.logo);
        ownBranding.icon = own.value(QLatin1String("icon")).toString(ownBranding.icon);
        ownBranding.caption = own.value(QLatin1String("caption")).toString(ownBranding.caption);
        const QJsonArray c = own.value(QLatin1String("colour")).toArray();
        if (c.size() == 3)
            ownBranding.colour = QColor(c[0].toInt(), c[1].toInt(), c[2].toInt());
    }
    brandingRows.clear();
    for (const QJsonValue& v : o.value(QLatin1String("brandingRows")).toArray()) {
        const QJsonObject r = v.toObject();
        BrandingRow row;
        row.code = r.value(QLatin1String("code")).toString();
        row.logo = r.value(QLatin1String("logo")).toString();
        row.icon = r.value(QLatin1String("icon")).toString();
        row.caption = r.value(QLatin1String("caption")).toString();
        row.serialFrom = OptionalNumber(r, "serialFrom");
        row.serialTo = OptionalNumber(r, "serialTo");
        if (!row.code.isEmpty())
            brandingRows.append(row);
    }
    deviceTypeTexts.clear();
    for (const QJsonValue& v : o.value(QLatin1String("deviceTypeTexts")).toArray()) {
        const QJsonObject r = v.toObject();
        deviceTypeTexts.insert(r.value(QLatin1String("type")).toString(), r.value(QLatin1String("text")).toString());
    }
    return true;
}

bool ProductData::admits(const QString& name) const
{
    if (name.startsWith(QLatin1Char('.')))
        return true;
    for (const QString& t : admissionTokens)
        if (ContainsToken(name, t))
            return true;
    return false;
}

bool ProductData::unfilteredDiscovery(const QString& name) const
{
    for (const QString& t : unfilteredDiscoveryTokens)
        if (ContainsToken(name, t))
            return true;
    return false;
}

bool ProductData::hasToken(const QString& name, int n) const
{
    if (n < 1 || n > 20)
        return false;
    return ContainsToken(name, identificationTokens[n]);
}

const BrandingRow* ProductData::branding(const QString& code) const
{
    for (const BrandingRow& r : brandingRows)
        if (r.code == code)
            return &r;
    return nullptr;
}

QString ProductData::brandingForSerial(const QString& serialText) const
{
    const QString t = serialText.trimmed();
    if (!IsNumericText(t))
        return {};
    const double serial = ValueOfText(t);
    for (const BrandingRow& r : brandingRows) {
        if (r.serialFrom && r.serialTo && serial >= double(*r.serialFrom) && serial <= double(*r.serialTo))
            return r.code;
    }
    return {};
}

QString ProductData::picturePath(DeviceModel model) const
{
    const QString file = pictures.value(modelName(model));
    if (file.isEmpty())
        return {};
    return QDir(folder.isEmpty() ? DataFolder() : folder).filePath(file);
}

} // namespace oxel
