#include "app/AppInfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace oxel {

QString ProgramTitle() { return QStringLiteral("Oxel Connect"); }
QString ProgramVersion() { return QStringLiteral("V1.31"); }
QString WindowTitle() { return ProgramTitle() + QLatin1Char(' ') + ProgramVersion(); }

static QString xdgFolder(const char* variable, const QString& fallback)
{
    // Read the variable directly so that a test can point it elsewhere at run time.
    QString base = QString::fromLocal8Bit(qgetenv(variable));
    if (base.isEmpty())
        base = fallback;
    return QDir::cleanPath(base) + QLatin1Char('/') + ProgramTitle();
}

QString AppDataPath()
{
    return xdgFolder("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

QString MessDataPath()
{
    return xdgFolder("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString DataFolder()
{
    // Relative to the program file, so that an unpacked or relocated
    // installation finds its own data and never a build tree's.
    const QString installed = QDir::cleanPath(ProgramFolder() + QStringLiteral("/../share/oxel-connect"));
    if (QFileInfo(installed).isDir())
        return installed;
#ifdef OXEL_BUILD_DATA_DIR
    return QStringLiteral(OXEL_BUILD_DATA_DIR);
#else
    return installed;
#endif
}

QString ManualPath(int language)
{
    return DataFolder()
        + (language == 1 ? QStringLiteral("/manual/EN_Manual_Oxel_Connect.pdf")
                         : QStringLiteral("/manual/DE_Manual_Oxel_Connect.pdf"));
}

QChar DecimalSeparator(const QLocale& locale)
{
    // The locale's own answer is what writing 1.3 would show, at a fraction of
    // the cost (this runs once per formatted value).
    const QString point = locale.decimalPoint();
    return point.size() == 1 ? point.at(0) : QLatin1Char('.');
}

const std::array<QColor, 15>& Palette()
{
    static const std::array<QColor, 15> colours = {
        QColor(204, 204, 204), QColor(130, 130, 130), QColor(255, 255, 255), QColor(158, 232, 155),
        QColor(239, 162, 162), QColor(0, 100, 0),     QColor(255, 165, 0),   QColor(242, 180, 123),
        QColor(32, 157, 188),  QColor(214, 61, 61),   QColor(234, 240, 67),  QColor(51, 153, 255),
        QColor(0, 139, 156),   QColor(0, 76, 151),    QColor(22, 139, 200),
    };
    return colours;
}

QString SafeFileName(const QString& text)
{
    constexpr qsizetype kMaxName = 64;
    constexpr qsizetype kKeep = 40;
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'
            || c == '_' || (c == '.' && i > 0); // "." and ".." would name the folder itself or its parent
        if (ok) {
            out.append(QLatin1Char(c));
        } else {
            const auto b = static_cast<unsigned char>(c);
            out.append(QLatin1Char('%')).append(QLatin1Char(hex[b >> 4])).append(QLatin1Char(hex[b & 15]));
        }
    }
    if (out.size() <= kMaxName)
        return out;
    // Cut long names, never inside an escape, and keep them apart by a digest of the whole text.
    qsizetype keep = kKeep;
    if (out.at(keep - 1) == QLatin1Char('%'))
        keep -= 1;
    else if (out.at(keep - 2) == QLatin1Char('%'))
        keep -= 2;
    const QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().toUpper();
    return out.left(keep) + QLatin1Char('~') + QString::fromLatin1(digest.left(kMaxName - 1 - keep));
}

} // namespace oxel
