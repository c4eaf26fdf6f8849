/*
 * Builds the per-instrument folder under a base path and turns a save-dialog name into a full path
 * with an extension.
 */
#include "files/InstrumentFolder.h"

#include "app/AppInfo.h"

#include <QDir>
#include <QFileInfo>

namespace oxel {

QString InstrumentFolder(const QString& base, const DeviceIdentity& id, QString* error)
{
    QString folder = base;
    // The serial is trimmed and made safe for a path; a blank serial leaves the base folder
    // itself.
    const QString serial = SafeFileName(id.deviceSerialNumber.trimmed());
    if (!serial.isEmpty())
        folder += QLatin1Char('/') + serial;
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create folder ") + folder;
        return {};
    }
    return folder;
}

QString ChosenFilePath(const QString& chosenName, const QString& extension, const QString& folder)
{
    if (chosenName.isEmpty() || chosenName == QLatin1String(" "))
        return {};
    QString name = chosenName;
    // A plain substring test, so "A.csv.bak" gets no ".csv" appended.
    if (!name.contains(extension))
        name += extension;
    if (QFileInfo(name).isRelative())
        name = QDir(folder).filePath(name);
    return name;
}

} // namespace oxel
