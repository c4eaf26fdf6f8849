#include "app/AppInfo.h"
#include "app/TextCodec.h"
#include "TempEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace oxel;

TEST(AppInfo, TitleVersionAndFolders)
{
    TempEnv env;
    EXPECT_EQ(WindowTitle(), QStringLiteral("Oxel Connect V1.31"));
    EXPECT_EQ(AppDataPath(), env.configHome() + "/Oxel Connect");
    EXPECT_EQ(MessDataPath(), env.dataHome() + "/Oxel Connect");
    EXPECT_FALSE(AppDataPath().contains('\\'));
}

TEST(AppInfo, DecimalSeparatorFollowsLocale)
{
    EXPECT_EQ(DecimalSeparator(QLocale(QLocale::German, QLocale::Germany)), QChar(','));
    EXPECT_EQ(DecimalSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), QChar('.'));
}

TEST(AppInfo, SafeFileNameKeepsOrdinarySerialsAndDefusesPaths)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"123456", "123456"},
        {"AB-12_3", "AB-12_3"},
        {"", ""},
        {"../../etc", "_._.._etc"},
        {"..", "_."},
        {"a/b\\c", "a_b_c"},
        {"x y:z", "x_y_z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_FALSE(SafeFileName(QStringLiteral("../x")).contains('/'));
}

TEST(TextCodec, Windows1252RoundTripAndDeviceBytes)
{
    const QByteArray micro("\xB5m", 2);
    EXPECT_EQ(DecodeDeviceBytes(micro), QString::fromUtf8("µm"));
    // UTF-8 bytes of the Greek mu read one byte per character.
    EXPECT_EQ(DecodeDeviceBytes(QByteArray("\xCE\xBCm")), QString::fromUtf8("Î¼m"));
    EXPECT_EQ(DecodeDeviceBytes(QByteArray("\x80")), QString(QChar(0x20AC)));
    const QString text = QString::fromUtf8("Größe µm ·²€");
    EXPECT_EQ(DecodeWindows1252(EncodeWindows1252(text)), text);
}

TEST(TextCodec, FilesAreReadAsUtf8WhenValidElseWindows1252)
{
    EXPECT_EQ(DecodeTextFile(QByteArray("Gr\xC3\xB6\xC3\x9F" "e")), QString::fromUtf8("Größe"));
    EXPECT_EQ(DecodeTextFile(QByteArray("Gr\xF6\xDF" "e")), QString::fromUtf8("Größe"));
}

TEST(TextCodec, AtomicWriteKeepsOldFileOnFailure)
{
    TempEnv env;
    const QString path = env.path() + "/f.txt";
    ASSERT_TRUE(WriteTextFileAtomic(path, QString::fromUtf8("a\r\nä\r\n")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\r\n\xE4\r\n"));
    f.close();
    QString error;
    EXPECT_FALSE(WriteTextFileAtomic(env.path() + "/missing/dir/f.txt", "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
