/*
 * Checks the event log file in the application data folder. Each WriteLog appends one line ending
 * in CRLF, encoded as Windows-1252, and an empty text gives an empty line. DeleteLog empties an
 * existing file but never creates one. With no folder, or with a default-constructed log that has
 * no path, writes and deletes are silently dropped.
 */
#include "app/AppInfo.h"
#include "app/EventLog.h"
#include "TempEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace oxel;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing file and an empty file both read as empty, so tests check existence separately.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EventLogTest : public ::testing::Test {
protected:
    // Members are built before SetUp runs. Because env is declared before log, defaultPath already
    // points into the TempEnv home, and the log does not need the folder until the first write.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(AppDataPath())); }
    TempEnv env;
    EventLog log{EventLog::defaultPath()};
};

} // namespace

TEST_F(EventLogTest, LivesInAppDataPath)
{
    EXPECT_EQ(EventLog::defaultPath(), AppDataPath() + "/OxelConnectLog.txt");
}

TEST_F(EventLogTest, LinesAreWrittenAsGivenWithCrLfInWindows1252)
{
    log.WriteLog("Start Oxelconnect");
    log.WriteLog("");
    log.WriteLog(QString::fromUtf8("Größe µm €"));
    log.WriteLog("Voreinstellungen: SL");
    EXPECT_EQ(readAll(log.path()),
              QByteArray("Start Oxelconnect\r\n\r\nGr\xF6\xDF" "e \xB5m \x80\r\nVoreinstellungen: SL\r\n"));
}

TEST_F(EventLogTest, DeleteLogTruncatesAndLaterEntriesAppend)
{
    log.WriteLog("old run");
    log.DeleteLog();
    ASSERT_TRUE(QFile::exists(log.path()));
    // The file is kept at zero bytes, so the next entry starts a fresh file instead of appending
    // to the old run.
    EXPECT_EQ(QFileInfo(log.path()).size(), 0);
    log.WriteLog("Start Oxelconnect");
    EXPECT_EQ(readAll(log.path()), QByteArray("Start Oxelconnect\r\n"));
}

TEST_F(EventLogTest, DeleteLogLeavesAMissingFileMissing)
{
    ASSERT_FALSE(QFile::exists(log.path()));
    log.DeleteLog();
    EXPECT_FALSE(QFile::exists(log.path()));
}

TEST(EventLog, MissingFolderOrNoPathIsSilent)
{
    TempEnv env;
    ASSERT_FALSE(QDir(AppDataPath()).exists());
    EventLog log(EventLog::defaultPath());
    log.WriteLog("lost");
    log.DeleteLog();
    EXPECT_FALSE(QFile::exists(log.path()));
    EXPECT_FALSE(QDir(AppDataPath()).exists()); // the log never creates the folder

    EventLog unset;
    unset.WriteLog("nowhere");
    unset.DeleteLog();
}
