#pragma once
// One program instance at a time: a lock file in the settings folder. A lock
// left behind by a crashed run is taken over (its process no longer exists).
#include <QLockFile>
#include <QString>
#include <memory>

namespace oxel::gui {

class SingleInstance {
public:
    explicit SingleInstance(const QString& folder);
    // True when this process now holds the lock.
    bool acquire();
    // "already running" in the stored language.
    static QString alreadyRunningText();

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace oxel::gui
