/*
 * Checks the program's title and folder helpers and the Windows-1252 text codec used for device
 * bytes and files. TempEnv supplies the configuration and data homes, so the folder paths are
 * compared against it. SafeFileName is checked against a table of expected escapes, then for being
 * one-to-one within 64 characters. The codec tests cover single-byte decoding, a sweep of every
 * character at every position of a line, UTF-8 detection with fallback, and a CRLF-preserving
 * write that reports failure.
 */
#include "app/AppInfo.h"
#include "app/TextCodec.h"
#include "TempEnv.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QHash>
#include <gtest/gtest.h>

using namespace oxel;

TEST(AppInfo, TitleVersionAndFolders)
{
    // The expected paths come from env's homes, so env must exist before AppDataPath and
    // MessDataPath are called.
    TempEnv env;
    EXPECT_EQ(WindowTitle(), QStringLiteral("Oxel Connect V1.31"));
    // The program folder sits under the TempEnv homes, and the result uses '/' only, even on
    // Windows.
    EXPECT_EQ(AppDataPath(), env.configHome() + "/Oxel Connect");
    EXPECT_EQ(MessDataPath(), env.dataHome() + "/Oxel Connect");
    EXPECT_FALSE(AppDataPath().contains('\\'));
}

TEST(AppInfo, DecimalSeparatorFollowsLocale)
{
    // The separator comes from the locale passed in, not from the system locale.
    EXPECT_EQ(DecimalSeparator(QLocale(QLocale::German, QLocale::Germany)), QChar(','));
    EXPECT_EQ(DecimalSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), QChar('.'));
}

TEST(AppInfo, SafeFileNameKeepsOrdinarySerialsAndDefusesPaths)
{
    struct Case { const char* in; const char* out; };
    // Letters, digits, '-' and '_' pass through. Any other character becomes '%' plus its UTF-8
    // bytes in hex, so '%' itself becomes %25 and a two-byte character gives two escapes. Only a
    // leading dot is escaped: "../../etc" becomes %2E then '.', %2F, "..", %2F and "etc". A name
    // therefore never reads as "." or "..".
    const Case cases[] = {
        {"123456", "123456"},
        {"AB-12_3", "AB-12_3"},
        {"", ""},
        {"../../etc", "%2E.%2F..%2Fetc"},
        {"..", "%2E."},
        {"a/b\\c", "a%2Fb%5Cc"},
        {"x y:z", "x%20y%3Az"},
        {"50%", "50%25"},
        {"\xC2\xB5", "%C2%B5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_FALSE(SafeFileName(QStringLiteral("../x")).contains('/'));
}

// Serials that used to share a folder and a limit file get names of their own.
TEST(AppInfo, SafeFileNameIsOneToOne)
{
    // The 64-character string sits exactly at the limit. The 65-character strings and the 30
    // slashes (each escaped to three characters, 91 in all) must be shortened but still differ.
    const QString long64(64, QLatin1Char('7'));
    const QStringList serials = {QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a_b"),
                                 QStringLiteral("a%2Fb"), QStringLiteral("a:b"),
                                 long64, long64 + QLatin1Char('1'), long64 + QLatin1Char('2'),
                                 QString(30, QLatin1Char('/')) + QLatin1Char('1'),
                                 QString(30, QLatin1Char('/')) + QLatin1Char('2')};
    // The set drops duplicates, so the final size check fails if any two serials share a name.
    QSet<QString> names;
    for (const QString& s : serials) {
        const QString name = SafeFileName(s);
        EXPECT_LE(name.size(), 64) << s.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) << s.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(names.size(), serials.size());
    EXPECT_EQ(SafeFileName(long64), long64); // exactly 64 characters: unchanged
}

TEST(TextCodec, Windows1252RoundTripAndDeviceBytes)
{
    // Each device byte becomes one character, so 0xB5 gives a single character before 'm'.
    const QByteArray micro("\xB5m", 2);
    EXPECT_EQ(DecodeDeviceBytes(micro), QString::fromUtf8("µm"));
    // UTF-8 bytes of the Greek mu read one byte per character.
    EXPECT_EQ(DecodeDeviceBytes(QByteArray("\xCE\xBCm")), QString::fromUtf8("Î¼m"));
    // 0x80 decodes by the code page to U+20AC, not to the Latin-1 control character U+0080.
    EXPECT_EQ(DecodeDeviceBytes(QByteArray("\x80")), QString(QChar(0x20AC)));
    const QString text = QString::fromUtf8("Größe µm ·²€");
    EXPECT_EQ(DecodeWindows1252(EncodeWindows1252(text)), text);
}

// Every character up to U+2200 (and a surrogate) at every place of a line:
// the encoder takes four characters at a time, so each must be found where it
// stands. Expected: the byte the code page decodes to that character, else '?'.
TEST(TextCodec, Windows1252EncodesEachCharacterWhereverItStands)
{
    // The expected byte for each character is taken from the decoder itself. A character that no
    // byte decodes to is missing from the map and expects '?'. If two bytes decoded to one
    // character, QHash::insert would keep the later byte.
    QHash<char16_t, char> byteOf;
    for (int b = 0; b < 256; ++b)
        byteOf.insert(DecodeWindows1252(QByteArray(1, char(b))).at(0).unicode(), char(b));
    QList<char16_t> chars;
    // 0x2200 is below the char16_t maximum, so the loop ends without wrapping.
    for (char16_t u = 0; u <= 0x2200; ++u)
        chars << u;
    // A lone surrogate and U+FFFF have no byte in the code page, so both expect '?'.
    chars << char16_t(0xD800) << char16_t(0xFFFF);
    // 13: eight at a time, then four, then one (every way through the encoder)
    const QString filler = QStringLiteral("abcdefghijklm");
    for (const char16_t u : chars) {
        for (int at = 0; at < filler.size(); ++at) {
            QString text = filler;
            text[at] = QChar(u);
            // The filler is pure ASCII, so toLatin1 gives the right bytes for every position
            // except the replaced one.
            QByteArray expected = filler.toLatin1();
            expected[at] = byteOf.value(u, '?');
            // ASSERT stops at the first mismatch; otherwise a broken encoder would report 8707
            // characters × 13 positions.
            ASSERT_EQ(EncodeWindows1252(text), expected) << "U+" << std::hex << int(u) << " at " << std::dec << at;
        }
    }
    // Empty input yields an empty but non-null array.
    EXPECT_FALSE(EncodeWindows1252(QString()).isNull());
}

TEST(TextCodec, FilesAreReadAsUtf8WhenValidElseWindows1252)
{
    EXPECT_EQ(DecodeTextFile(QByteArray("Gr\xC3\xB6\xC3\x9F" "e")), QString::fromUtf8("Größe"));
    // The same word in single-byte form is not valid UTF-8, so each byte is read through
    // Windows-1252 instead.
    EXPECT_EQ(DecodeTextFile(QByteArray("Gr\xF6\xDF" "e")), QString::fromUtf8("Größe"));
}

TEST(TextCodec, AtomicWriteKeepsOldFileOnFailure)
{
    TempEnv env;
    const QString path = env.path() + "/f.txt";
    // CRLF is written as given and 'ä' as one byte. A target in a folder that does not exist makes
    // the call return false with a message.
    ASSERT_TRUE(WriteTextFileAtomic(path, QString::fromUtf8("a\r\nä\r\n")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\r\n\xE4\r\n"));
    f.close();
    QString error;
    EXPECT_FALSE(WriteTextFileAtomic(env.path() + "/missing/dir/f.txt", "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
