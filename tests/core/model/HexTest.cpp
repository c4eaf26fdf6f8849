/*
 * Tests the hex and date helpers: little-endian integer and float decoding with an ok flag, hex to
 * binary-digit strings and to Windows-1252 text, dates from six hex bytes, from record fields and
 * from ISO-like text, the device's date-time text, and hex dumps of text. Each test is
 * independent, and invalid input is expected to give 0, an empty string or an invalid QDateTime
 * rather than a partial result.
 */
#include "model/Hex.h"
#include "ModelTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace oxel;
using oxel::test::U;

TEST(Hex, LittleEndianNumbers)
{
    struct Case {
        const char* hex;
        qint64 asLong;
        bool ok;
    };
    // The byte count picks the width: two bytes are read as signed 16-bit, four as signed 32-bit,
    // and one as unsigned. Empty, odd-length, non-hex or over-long input gives 0 with ok false.
    const Case cases[] = {
        {"FFFF", -1, true},          // 16-bit signed
        {"0180", -32767, true},
        {"ff7f", 32767, true},       // lower case
        {"FFFFFFFF", -1, true},      // 32-bit signed
        {"40420F00", 1000000, true},
        {"A0860100", 100000, true},  // reading numbers above 32767 stay whole
        {"80", 128, true},           // a single byte is unsigned
        {"", 0, false},
        {"123", 0, false},           // odd length
        {"0G00", 0, false},          // not hex
        {"00000000000000000000", 0, false}, // more than 8 bytes
    };
    for (const auto& c : cases) {
        // ok starts as the opposite of the expected value, so the check proves the call wrote it.
        bool ok = !c.ok;
        EXPECT_EQ(HexLEToLong(QString::fromLatin1(c.hex), &ok), c.asLong) << c.hex;
        EXPECT_EQ(ok, c.ok) << c.hex;
    }
}

TEST(Hex, SinglesAndShorts)
{
    bool ok = false;
    // "F" reads four bytes as a 32-bit float; without it the bytes are read as a signed 16-bit
    // integer returned as a float. Bad hex gives 0 and clears ok.
    EXPECT_EQ(HexLEToNumber(u"0000803F", QStringLiteral("F"), &ok), 1.0f);
    EXPECT_TRUE(ok);
    EXPECT_EQ(HexLEToNumber(u"000020C1", QStringLiteral("F")), -10.0f);
    EXPECT_EQ(HexLEToNumber(u"FFFF"), -1.0f);
    EXPECT_EQ(HexLEToNumber(u"0001"), 256.0f);
    EXPECT_TRUE(std::isnan(HexLEToNumber(u"0000C07F", QStringLiteral("F"))));
    EXPECT_EQ(HexLEToNumber(u"zz00803F", QStringLiteral("F"), &ok), 0.0f);
    EXPECT_FALSE(ok);
}

TEST(Hex, BinaryAndText)
{
    // Each hex digit becomes four bits, and characters that are not hex are dropped ("x-1" gives
    // "0001").
    EXPECT_EQ(HexToBinary(u"0C"), QStringLiteral("00001100"));
    EXPECT_EQ(HexToBinary(u"a5"), QStringLiteral("10100101"));
    EXPECT_EQ(HexToBinary(u"x-1"), QStringLiteral("0001"));
    EXPECT_EQ(HexToBinary(u""), QString());

    // Pairs from the end, "00" left out, Windows-1252 characters.
    EXPECT_EQ(HexToText(u"41004243"), QStringLiteral("CBA"));
    EXPECT_EQ(HexToText(u"6DB5"), U("µm"));
    EXPECT_EQ(HexToText(u"0000"), QString());
    EXPECT_EQ(HexToText(u"41zz42"), QStringLiteral("BA")); // a pair that is no hex is left out
    EXPECT_EQ(HexToText(u"14142"), QStringLiteral("BA"));  // odd: the lone first digit is ignored
}

// HexDateToDate and RecordDateToDate must agree with ParseIsoDateTime on the same moment.
// ParseIsoDateTime accepts "/" or "T" as separators and ignores trailing text.
TEST(Hex, DatesFromBytesAndTexts)
{
    const QDateTime expected(QDate(2024, 7, 15), QTime(12, 30, 10));
    EXPECT_EQ(HexDateToDate(u"0A1E0C0F0718"), expected);
    EXPECT_EQ(RecordDateToDate({10, 30, 12, 15, 7, 24}), expected);
    EXPECT_EQ(ParseIsoDateTime(u"2024-07-15 12:30:10"), expected);
    EXPECT_EQ(ParseIsoDateTime(u"2024/07/15T12:30:10 trailing"), expected);

    const char16_t* noDates[] = {
        u"0A1E0C0F0D18", // month 13
        u"0A1E0C1E0218", // 30 February
        u"0A3C0C0F0718", // minute 60
        u"0A1E0C0F07",   // short
        u"0A1E0C0F07zz", // not hex
    };
    for (const char16_t* d : noDates)
        EXPECT_FALSE(HexDateToDate(d).isValid()) << QString::fromUtf16(d).toStdString();
    // An all-zero record is no valid date.
    EXPECT_FALSE(RecordDateToDate({0, 0, 0, 0, 0, 0}).isValid());

    const char16_t* noIso[] = {
        u"2024-07-15 12:30",    // short
        u"2024-13-15 12:30:10", // month 13
        u"2024-07-1x 12:30:10",
        u"+024-07-15 12:30:10",
        u"2024-07-15 25:30:10",
        u"",
    };
    for (const char16_t* d : noIso)
        EXPECT_FALSE(ParseIsoDateTime(d).isValid()) << QString::fromUtf16(d).toStdString();
}

TEST(Hex, DeviceDateTimeAndHexDump)
{
    // Seconds are required: a date-time text without them gives an empty string.
    EXPECT_EQ(ToDeviceDateTime(QStringLiteral("15.07.2024 12:30:10")), QStringLiteral("2024-07-15/12:30:10"));
    EXPECT_EQ(ToDeviceDateTime(QStringLiteral("15.07.2024 12:30")), QString());

    // Each character becomes its Windows-1252 byte, written in upper case, space-separated and
    // without a leading zero ("\n" gives "A").
    EXPECT_EQ(TextToHexDump(U("µm")), QStringLiteral("B5 6D"));
    EXPECT_EQ(TextToHexDump(QStringLiteral("A\n")), QStringLiteral("41 A"));
    EXPECT_EQ(TextToHexDump(U("Î¼")), QStringLiteral("CE BC"));
    EXPECT_EQ(TextToHexDump(QString()), QString());
}
