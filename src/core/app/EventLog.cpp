/*
 * Both methods open the file anew on each call and close it on return, so nothing stays open
 * between entries and an empty path makes each of them a no-op.
 */
#include "app/EventLog.h"

#include "app/AppInfo.h"
#include "app/TextCodec.h"

#include <QFile>

namespace oxel {

QString EventLog::defaultPath() { return AppDataPath() + QStringLiteral("/OxelConnectLog.txt"); }
QString EventLog::cliPath() { return AppDataPath() + QStringLiteral("/OxelConnectCliLog.txt"); }

void EventLog::WriteLog(const QString& text) const
{
    if (m_path.isEmpty())
        return;
    QFile f(m_path);
    // Append never creates the folder: without AppDataPath there is no log.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // Characters outside Windows-1252 are written as '?' bytes.
    f.write(EncodeWindows1252(text) + "\r\n");
}

void EventLog::DeleteLog() const
{
    if (m_path.isEmpty() || !QFile::exists(m_path))
        return;
    QFile f(m_path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.close();
}

} // namespace oxel
