/*
 * Loads the product data JSON into a ProductData and answers lookups on it. load reads the file
 * with a size limit and passes the bytes to parse. parse checks the JSON syntax and that the top
 * level is an object, then lets the anonymous Parse build a fresh value. Parse's readers throw
 * Invalid on any wrongly typed entry. Only a complete parse replaces *this, so a refused file
 * leaves the earlier data as it was. The lookups match device names by case-sensitive token
 * containment, choose branding by code or serial range, and resolve files against the folder the
 * data came from.
 */
#include "link/ProductData.h"

#include "app/AppInfo.h"
#include "app/LocalFile.h"
#include "link/LinkText.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace oxel {

namespace {
bool ContainsToken(const QString& name, const QString& token)
{
    // An empty token matches nothing, so a blank entry in a token list never admits every name.
    return !token.isEmpty() && name.contains(token, Qt::CaseSensitive);
}

// A broken data file is refused with what is wrong, never half loaded: a
// wrong type would otherwise read as "no tokens" and the instrument would
// be blamed for what the file lacks.
struct Invalid {
    QString reason;
};

QStringList Strings(const QJsonObject& o, const char* key, bool required)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing key is refused only when required. A present key must be an array of strings, and
    // one non-string element refuses the whole file.
    if (v.isUndefined() && !required)
        return {};
    if (!v.isArray())
        throw Invalid{QStringLiteral("\"%1\" must be a list of texts").arg(QLatin1String(key))};
    QStringList out;
    for (const QJsonValue& x : v.toArray()) {
        if (!x.isString())
            throw Invalid{QStringLiteral("\"%1\" must be a list of texts").arg(QLatin1String(key))};
        out.append(x.toString());
    }
    return out;
}

QJsonObject Object(const QJsonObject& o, const char* key, const QString& where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing key gives an empty object, so callers treat an absent object and {} alike.
    if (v.isUndefined())
        return {};
    if (!v.isObject())
        throw Invalid{QStringLiteral("\"%1\"%2 must be an object").arg(QLatin1String(key), where)};
    return v.toObject();
}

QString Text(const QJsonObject& o, const char* key, const QString& where, const QString& fallback = {})
{
    const QJsonValue v = o.value(QLatin1String(key));
    // The fallback lets ownBranding keep its defaults for fields the file leaves out.
    if (v.isUndefined())
        return fallback;
    if (!v.isString())
        throw Invalid{QStringLiteral("\"%1\"%2 must be a text").arg(QLatin1String(key), where)};
    return v.toString();
}

// The objects of a list; a list holding anything else is refused.
QVector<QJsonObject> Objects(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    // Built once, so a non-array and a non-object element are refused with the same message.
    const Invalid wrong{QStringLiteral("\"%1\" must be a list of objects").arg(QLatin1String(key))};
    if (!v.isArray())
        throw wrong;
    QVector<QJsonObject> out;
    for (const QJsonValue& x : v.toArray()) {
        if (!x.isObject())
            throw wrong;
        out.append(x.toObject());
    }
    return out;
}

bool Flag(const QJsonObject& o, const char* key, const QString& where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return false;
    if (!v.isBool())
        throw Invalid{QStringLiteral("\"%1\"%2 must be true or false").arg(QLatin1String(key), where)};
    return v.toBool();
}

// Serial numbers are whole numbers of at most 15 digits: anything else (a
// fraction, a negative, 1e300) is refused before it becomes a 64-bit integer.
std::optional<qint64> OptionalSerial(const QJsonObject& o, const char* key, const QString& where)
{
    // Fifteen digits stay below 2^53, so every admitted value is an exact double and the cast at
    // the end cannot lose digits.
    constexpr double kMaxSerial = 999999999999999.0;
    const QJsonValue v = o.value(QLatin1String(key));
    // A JSON null counts as absent, so the range stays open on that side.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    double d = 0;
    // Numeric strings are accepted too: "1200" is read as 1200, while "12x" is refused.
    if (v.isDouble())
        d = v.toDouble();
    else if (v.isString() && IsNumericText(v.toString()))
        d = ValueOfText(v.toString());
    else
        throw Invalid{QStringLiteral("\"%1\"%2 must be a number").arg(QLatin1String(key), where)};
    // Refuses NaN, negatives, values above the limit and fractions. For example, 12.5 fails
    // because floor gives 12.
    if (!std::isfinite(d) || d < 0 || d > kMaxSerial || d != std::floor(d))
        throw Invalid{QStringLiteral("\"%1\"%2 must be a whole number from 0 to %3")
                          .arg(QLatin1String(key), where, QString::number(kMaxSerial, 'f', 0))};
    return static_cast<qint64>(d);
}

ProductData Parse(const QJsonObject& o)
{
    ProductData d;
    // Admission tokens must be present. The unfiltered-discovery list may be left out.
    d.admissionTokens = Strings(o, "admissionTokens", true);
    d.unfilteredDiscoveryTokens = Strings(o, "unfilteredDiscoveryTokens", false);
    const QJsonValue idsValue = o.value(QLatin1String("identificationTokens"));
    // A missing key is not an object either, so identificationTokens is in effect required.
    if (!idsValue.isObject())
        throw Invalid{QStringLiteral("\"identificationTokens\" must be an object of texts numbered 1 to 20")};
    const QJsonObject ids = idsValue.toObject();
    for (auto it = ids.begin(); it != ids.end(); ++it) {
        bool ok = false;
        const int n = it.key().toInt(&ok);
        // Keys must read as integers 1 to 20 with string values. Numbers the file omits keep the
        // value a default ProductData has.
        if (!ok || n < 1 || n > 20 || !it.value().isString())
            throw Invalid{QStringLiteral("\"identificationTokens\" must be an object of texts numbered 1 to 20")};
        d.identificationTokens[n] = it.value().toString();
    }
    // The 1-based index names the offending row in refusal messages.
    int index = 0;
    for (const QJsonObject& r : Objects(o, "productViews")) {
        ++index;
        const QString in = QStringLiteral(" in product view %1").arg(index);
        ProductViewRow row;
        row.model = modelFromName(Text(r, "model", in));
        if (row.model == DeviceModel::None)
            throw Invalid{QStringLiteral("\"model\"%1 must name a model").arg(in)};
        // Each model may have only one view. Earlier rows are searched linearly, and a repeat
        // refuses the file.
        for (const ProductViewRow& earlier : d.views)
            if (earlier.model == row.model)
                throw Invalid{QStringLiteral("\"model\"%1 names %2 a second time").arg(in, modelName(row.model))};
        row.picture = Text(r, "picture", in);
        row.partnerPicture = Text(r, "partnerPicture", in);
        row.stretched = Flag(r, "stretched", in);
        row.hidesPictureFrame = Flag(r, "hidesPictureFrame", in);
        d.views.append(row);
    }
    const QJsonObject own = Object(o, "ownBranding", {});
    // An absent or empty ownBranding leaves every default in place.
    if (!own.isEmpty()) {
        const QString in = QStringLiteral(" in \"ownBranding\"");
        OwnBranding& b = d.ownBranding;
        b.frame = Text(own, "frame", in, b.frame);
        b.logo = Text(own, "logo", in, b.logo);
        b.icon = Text(own, "icon", in, b.icon);
        b.caption = Text(own, "caption", in, b.caption);
        const QJsonValue cv = own.value(QLatin1String("colour"));
        if (!cv.isUndefined()) {
            const QJsonArray c = cv.toArray();
            // toArray of a non-array is empty, so the isArray test is what catches a wrong type
            // here.
            bool ok = cv.isArray() && c.size() == 3;
            for (const QJsonValue& x : c)
                ok = ok && x.isDouble() && x.toDouble() >= 0 && x.toDouble() <= 255;
            if (!ok)
                throw Invalid{QStringLiteral("\"colour\" in \"ownBranding\" must be three numbers from 0 to 255")};
            b.colour = QColor(c[0].toInt(), c[1].toInt(), c[2].toInt());
        }
    }
    index = 0;
    for (const QJsonObject& r : Objects(o, "brandingRows")) {
        ++index;
        const QString in = QStringLiteral(" in branding row %1").arg(index);
        BrandingRow row;
        row.code = Text(r, "code", in);
        row.logo = Text(r, "logo", in);
        row.icon = Text(r, "icon", in);
        row.caption = Text(r, "caption", in);
        // Both serial bounds are optional. Their order is checked only when both are given, and
        // brandingForSerial skips a row that lacks either.
        row.serialFrom = OptionalSerial(r, "serialFrom", in);
        row.serialTo = OptionalSerial(r, "serialTo", in);
        if (row.serialFrom && row.serialTo && *row.serialFrom > *row.serialTo)
            throw Invalid{QStringLiteral("\"serialFrom\"%1 is above \"serialTo\"").arg(in)};
        // A row without a code is still checked for errors, but is not kept.
        if (!row.code.isEmpty())
            d.brandingRows.append(row);
    }
    index = 0;
    for (const QJsonObject& t : Objects(o, "deviceTypeTexts")) {
        ++index;
        const QString in = QStringLiteral(" in device type text %1").arg(index);
        // An absent type or text is read as an empty string.
        d.deviceTypeTexts.insert(Text(t, "type", in), Text(t, "text", in));
    }
    return d;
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
    const LocalFileRead read = ReadLocalFile(path, FileLimits::ProductDataBytes);
    if (!read.ok()) {
        // The failure text carries the path in native separators together with the reason the file
        // read failed.
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                                  LocalFileFaultText(read, FileLimits::ProductDataBytes));
        return false;
    }
    return parse(read.bytes, path, error);
}

bool ProductData::parse(const QByteArray& json, const QString& path, QString* error)
{
    auto refuse = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("not valid JSON at byte %1: %2").arg(pe.offset).arg(pe.errorString()));
    if (!doc.isObject())
        return refuse(QStringLiteral("the top level is not a JSON object"));
    try {
        // Parsing into a local value means a thrown Invalid never touches *this. Picture paths
        // later resolve against the data file's absolute folder.
        ProductData d = Parse(doc.object());
        d.folder = QFileInfo(path).absolutePath();
        *this = std::move(d);
    } catch (const Invalid& bad) {
        return refuse(bad.reason);
    }
    return true;
}

bool ProductData::admits(const QString& name) const
{
    // A name starting with "." is admitted whatever the tokens say.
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
    // Numbers outside 1 to 20 never match, which also keeps the lookup inside the token table.
    if (n < 1 || n > 20)
        return false;
    return ContainsToken(name, identificationTokens[n]);
}

const BrandingRow* ProductData::branding(const QString& code) const
{
    // The first row with the code wins. The pointer refers into brandingRows and stays valid only
    // while the data is not replaced.
    for (const BrandingRow& r : brandingRows)
        if (r.code == code)
            return &r;
    return nullptr;
}

QString ProductData::brandingForSerial(const QString& serialText) const
{
    // Leading and trailing blanks are ignored. " 1500 " against a row from 1000 to 2000 returns
    // that row's code, and the first matching row wins. Non-numeric text gives an empty code.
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

const ProductViewRow* ProductData::view(DeviceModel model) const
{
    for (const ProductViewRow& r : views)
        if (r.model == model)
            return &r;
    return nullptr;
}

QString ProductData::picturePath(DeviceModel model) const
{
    const ProductViewRow* row = view(model);
    // A model without a view, or a view without a picture, gives an empty path.
    return row ? dataFilePath(row->picture) : QString();
}

QString ProductData::dataFilePath(const QString& file) const
{
    if (file.isEmpty())
        return {};
    // An empty folder, as before any successful load, falls back to DataFolder().
    return QDir(folder.isEmpty() ? DataFolder() : folder).filePath(file);
}

} // namespace oxel
