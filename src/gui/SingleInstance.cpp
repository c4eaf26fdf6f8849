#include "SingleInstance.h"

#include "app/AppInfo.h"

#include <QDir>
#include <QFile>

namespace oxel::gui {

SingleInstance::SingleInstance(const QString& folder)
    : m_folder(folder)
{
}

bool SingleInstance::acquire()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/oxel-connect.lock"));
    // Only a dead owner makes the lock stale, never its age: a run may last for days.
    m_lock->setStaleLockTime(0);
    // When the folder cannot hold a lock there is nothing to protect: go on.
    if (m_lock->tryLock(0))
        return true;
    return m_lock->error() != QLockFile::LockFailedError;
}

QString SingleInstance::alreadyRunningText()
{
    QFile f(AppDataPath() + QStringLiteral("/Language.ini"));
    bool english = false;
    if (f.open(QIODevice::ReadOnly))
        english = f.readLine().trimmed().toInt() >= 1;
    return english ? WindowTitle() + QStringLiteral(" is already running.")
                   : WindowTitle() + QStringLiteral(" läuft bereits.");
}

} // namespace oxel::gui
