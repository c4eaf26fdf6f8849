/*
 * Fixes the binary layout that MemoryImage builds. There is a 160-byte header with a reversed
 * series-name field, six packed date bytes, and little-endian counts and floats. It is followed by
 * 16-byte series items, 4-byte float values or trace samples whose statistics land in the header.
 * The hex conversion is tested in both directions, including which separators and digits it
 * accepts.
 */
#include "sim/MemoryImage.h"

#include <gtest/gtest.h>

using namespace oxel::sim;

namespace {

// Reads the header's series name the way the program does: byte pairs from
// the end of the field towards its start, zero bytes left out.
QString nameAsRead(const QByteArray& header)
{
    QString out;
    // The name field spans bytes 8 to 121. Reading it backwards and skipping zeros can yield
    // "Bridge 4" only if the header stores the name back to front.
    const QByteArray field = header.mid(8, 114);
    for (int i = int(field.size()) - 1; i >= 0; --i)
        if (field.at(i) != '\0')
            out += QChar(uchar(field.at(i)));
    return out;
}

} // namespace

TEST(MemoryImage, HeaderLayout)
{
    MemoryHeader h;
    h.seriesName = QStringLiteral("Bridge 4");
    h.date = QDateTime(QDate(2024, 7, 15), QTime(12, 30, 10));
    h.sampleCount = 0x0102;
    h.sampleIntervalMs = 10;
    h.traceMin = 1.0f;
    h.pulseTimeMs = -2.0f;
    const QByteArray b = MemoryImage::header(h);
    ASSERT_EQ(b.size(), 160);
    const QString hex = MemoryImage::toHex(b);
    // Date bytes run seconds, minutes, hours, day, month, then year minus 2000: 0x0A = 10, 0x1E =
    // 30, 0x0C = 12, 0x0F = 15, 0x07 = 7, 0x18 = 24.
    EXPECT_EQ(hex.mid(122 * 2, 12), QStringLiteral("0A1E0C0F0718"));  // 15.07.2024 12:30:10
    // Multi-byte fields are little-endian: 0x0102 is stored as 02 01, the interval 10 as 0A 00,
    // 1.0f as 0000803F, and -2.0f at offset 156 as 000000C0.
    EXPECT_EQ(hex.mid(128 * 2, 4), QStringLiteral("0201"));
    EXPECT_EQ(hex.mid(130 * 2, 4), QStringLiteral("0A00"));
    EXPECT_EQ(hex.mid(132 * 2, 8), QStringLiteral("0000803F"));
    EXPECT_EQ(hex.mid(156 * 2, 8), QStringLiteral("000000C0"));
    EXPECT_EQ(nameAsRead(b), QStringLiteral("Bridge 4"));
}

TEST(MemoryImage, SeriesItemLayout)
{
    SeriesItem it;
    it.flag = MemoryImage::flagByte(QStringLiteral("FLX"));
    it.time = QDateTime(QDate(2024, 7, 15), QTime(12, 30, 10));
    it.value = 1.0f;
    it.number = 0x01020304;
    // Byte 0 is zero and byte 1 is the flag (FLX is 0x0C). Then come the six date bytes as in the
    // header, the value as a little-endian float, and the number as a little-endian 32-bit
    // integer, so 0x01020304 becomes 04030201.
    EXPECT_EQ(MemoryImage::toHex(MemoryImage::seriesItem(it)), QStringLiteral("000C0A1E0C0F07180000803F04030201"));
}

TEST(MemoryImage, FlagBytes)
{
    EXPECT_EQ(MemoryImage::flagByte(QStringLiteral("FE")), 0x00);
    EXPECT_EQ(MemoryImage::flagByte(QStringLiteral("NF")), 0x01);
    EXPECT_EQ(MemoryImage::flagByte(QStringLiteral("FLD")), 0x0F);
    // The second argument sets the 0x80 deleted bit on top of the type.
    EXPECT_EQ(MemoryImage::flagByte(QStringLiteral("FE"), true), 0x80);
    EXPECT_EQ(MemoryImage::flagByte(QString()), 0x0B);  // keeps the previous type
}

TEST(MemoryImage, MemoriesAreHeaderPlusItems)
{
    MemoryHeader h;
    // After the same 160-byte header, values take 4 bytes each and series items take 16.
    EXPECT_EQ(MemoryImage::valueMemory(h, {1.0f, 2.0f, 3.0f}).size(), 160 + 12);
    EXPECT_EQ(MemoryImage::seriesMemory(h, {SeriesItem{}, SeriesItem{}}).size(), 160 + 32);
    EXPECT_EQ(MemoryImage::toHex(MemoryImage::valueMemory(h, {1.0f})).right(8), QStringLiteral("0000803F"));

    // For the samples 1, 3 and 2, the header gets count 3, minimum 1, maximum 3 and mean 2. The
    // standard deviation of 1 is the sample form: squared deviations sum to 2, divided by n - 1 =
    // 2.
    const QByteArray trace = MemoryImage::traceMemory(h, {1.0f, 3.0f, 2.0f});
    ASSERT_EQ(trace.size(), 160 + 12);
    const QString hex = MemoryImage::toHex(trace);
    EXPECT_EQ(hex.mid(128 * 2, 4), QStringLiteral("0300"));        // sample count
    EXPECT_EQ(hex.mid(132 * 2, 8), QStringLiteral("0000803F"));    // minimum 1
    EXPECT_EQ(hex.mid(136 * 2, 8), QStringLiteral("00004040"));    // maximum 3
    EXPECT_EQ(hex.mid(140 * 2, 8), QStringLiteral("00000040"));    // mean 2
    EXPECT_EQ(hex.mid(148 * 2, 8), QStringLiteral("0000803F"));    // standard deviation 1
}

TEST(MemoryImage, InvalidDateAndLongNames)
{
    MemoryHeader h;
    // A 200-character name is cut to the 114-byte field and the header stays at 160 bytes. The
    // default, invalid date is written as six zero bytes.
    h.seriesName = QString(200, QLatin1Char('x'));
    const QByteArray b = MemoryImage::header(h);
    ASSERT_EQ(b.size(), 160);
    EXPECT_EQ(nameAsRead(b).size(), 114);
    EXPECT_EQ(b.mid(122, 6), QByteArray(6, '\0'));
}

TEST(MemoryImage, HexRoundTrip)
{
    QByteArray out;
    // fromHex skips spaces and newlines and accepts both cases, but rejects an odd digit count or
    // a non-hex character. toHex writes upper case.
    EXPECT_TRUE(MemoryImage::fromHex(QStringLiteral("00ff 80\n3F"), &out));
    EXPECT_EQ(out, QByteArray::fromHex("00ff803f"));
    EXPECT_FALSE(MemoryImage::fromHex(QStringLiteral("0"), &out));
    EXPECT_FALSE(MemoryImage::fromHex(QStringLiteral("0g"), &out));
    EXPECT_EQ(MemoryImage::toHex(QByteArray::fromHex("0aff")), QStringLiteral("0AFF"));
}
