#pragma once
// Points the XDG folders at a fresh temporary directory for the lifetime of
// the object, so tests never touch the user's real settings or data.
#include <QTemporaryDir>
#include <QByteArray>
#include <QString>
#include <QStandardPaths>
#include <QFile>

class TempEnv {
public:
    TempEnv()
    {
        QStandardPaths::setTestModeEnabled(false);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
    }
    QString path() const { return dir.path(); }
    QString configHome() const { return dir.path() + "/config"; }
    QString dataHome() const { return dir.path() + "/data"; }

private:
    QTemporaryDir dir;
};
