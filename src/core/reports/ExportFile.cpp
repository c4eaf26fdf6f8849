#include "reports/ExportFile.h"

#include "app/TextCodec.h"

#include "app/AppInfo.h"

#include <QDir>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

namespace oxel {

namespace {

// Reserves a unique name from a template and lets go of the file, so that a
// library writing by path can take it over.
QString ReserveName(const QString& templ, QString* error)
{
    QTemporaryFile file(templ);
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return QString();
    }
    const QString name = file.fileName();
    file.close();
    return name;
}

// Scratch files of ours that a killed export left behind: ".<name>.xlsx.XXXXXX"
// and the zip library's ".<name>.docx.XXXXXX.XXXXXX". Old enough that no
// export still writes them (one takes seconds).
void RemoveStaleScratchFiles(const QDir& folder)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.(xlsx|docx)\\.[A-Za-z0-9]{6}(\\.[A-Za-z0-9]{6})?$"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-15 * 60);
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& f : entries)
        if (pattern.match(f.fileName()).hasMatch() && f.lastModified().toUTC() < before)
            QFile::remove(f.absoluteFilePath());
}

} // namespace

QString NewExportFilePath(const QString& stem, const QString& suffix, QString* error)
{
    const QString folder = MessDataPath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    return ReserveName(folder + QLatin1Char('/') + stem + QStringLiteral("_XXXXXX.") + suffix, error);
}

QString ScratchFileBeside(const QString& target, QString* error)
{
    const QFileInfo info(target);
    if (target.isEmpty() || info.fileName().isEmpty()) {
        if (error)
            *error = QStringLiteral("No file name given");
        return QString();
    }
    if (!info.absoluteDir().exists()) {
        if (error)
            *error = QStringLiteral("Folder does not exist: %1")
                         .arg(QDir::toNativeSeparators(info.absolutePath()));
        return QString();
    }
    RemoveStaleScratchFiles(info.absoluteDir());
    return ReserveName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                           + QStringLiteral(".XXXXXX"),
                       error);
}

QString TakeScratchFile(const QString& scratch, QByteArray* bytes)
{
    QFile in(scratch);
    if (!in.open(QIODevice::ReadOnly)) {
        const QString error = in.errorString();
        QFile::remove(scratch);
        return error;
    }
    *bytes = in.readAll();
    in.close();
    QFile::remove(scratch);
    return QString();
}

QString CommitBytes(const QByteArray& bytes, const QString& target)
{
    QString error;
    return WriteFileAtomic(target, bytes, &error) ? QString() : error;
}

QString CommitScratchFile(const QString& scratch, const QString& target)
{
    // Copying through QSaveFile keeps the replace atomic on every platform
    // (a plain rename cannot replace an existing file on Windows).
    QByteArray bytes;
    const QString error = TakeScratchFile(scratch, &bytes);
    return error.isEmpty() ? CommitBytes(bytes, target) : error;
}

} // namespace oxel
