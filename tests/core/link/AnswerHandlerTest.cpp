// The answer handler, format by format, and the number conversions it uses.
#include "link/AnswerHandler.h"
#include "link/LinkText.h"

#include <gtest/gtest.h>

using namespace oxel;

namespace {

// The two words HandleAnswer puts in brackets after a memory chip code.
// MemoryChipCodeWithNewOrOldWord expects "new" after 5440 and "old" after 3210, so the code that
// is received decides which word is used.
const ChipWords kWords{QStringLiteral("new"), QStringLiteral("old")};

// Every TEST_F starts with default-constructed state and identity for HandleAnswer to write. Tests
// that loop over cases reset st or id themselves, so that nothing from one case carries into the
// next.
struct Handler : ::testing::Test {
    LinkState st;
    DeviceIdentity id;
    // Sends one answer through HandleAnswer using the fixture's own state. The origin defaults to
    // the command characteristic, which most answer formats need before they are handled at all.
    AnswerEffect run(const QString& v, AnswerOrigin o = AnswerOrigin::Command)
    {
        return HandleAnswer(st, id, o, v, kWords);
    }
};

} // namespace

TEST(LinkText, ValueOfTextReadsSignDigitsAndPointOnly)
{
    // Each case holds a text, the value ValueOfText reads from it, and whether IsNumericText
    // accepts the whole text. Worked example: "12,5" reads as 12 because reading stops at the
    // comma, and the leftover text makes it non-numeric. "1e3" gives 1 because no exponent is
    // read, while the blanks around " 42 " are allowed.
    struct Case { const char* text; double value; bool numeric; };
    const Case cases[] = {
        {"12.5", 12.5, true},     {"  -3.25", -3.25, true}, {"+7", 7, true},   {"4.3!", 4.3, false},
        {"12,5", 12, false},      {"abc", 0, false},        {"", 0, false},    {".5", 0.5, true},
        {"3.", 3, true},          {"1e3", 1, false},        {"-", 0, false},   {" 42 ", 42, true},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ValueOfText(QString::fromLatin1(c.text)), c.value) << c.text;
        EXPECT_EQ(IsNumericText(QString::fromLatin1(c.text)), c.numeric) << c.text;
    }
}

TEST(LinkText, IntegerConversionsRoundHalfToEvenAndStayInRange)
{
    // A value exactly halfway goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2
    // and 0.5 gives 0. A value outside the target type is clamped, so 99999 gives 32767 and 1e12
    // gives 2147483647.
    EXPECT_EQ(RoundToInt16(2.5), 2);
    EXPECT_EQ(RoundToInt16(3.5), 4);
    EXPECT_EQ(RoundToInt16(-2.5), -2);
    EXPECT_EQ(RoundToInt16(99999), 32767);
    EXPECT_EQ(RoundToInt16(-99999), -32768);
    EXPECT_EQ(RoundToInt32(1e12), 2147483647);
    EXPECT_EQ(RoundToInt32(0.5), 0);
    EXPECT_EQ(RoundToInt32(1.5), 2);
}

TEST(LinkText, MidNeverFaults)
{
    // Mid uses a one-based start, so start 2 with length 3 on "abcdef" gives "bcd". A start of 0
    // with length 2 covers positions 0 and 1, which yields only "a". A start past the end or below
    // zero gives an empty string instead of faulting.
    EXPECT_EQ(Mid(QStringLiteral("abcdef"), 2, 3), QStringLiteral("bcd"));
    EXPECT_EQ(Mid(QStringLiteral("abc"), 5, 2), QString());
    EXPECT_EQ(Mid(QStringLiteral("abc"), 0, 2), QStringLiteral("a"));
    EXPECT_EQ(Mid(QStringLiteral("abc"), -3, 2), QString());
    EXPECT_EQ(RightText(QStringLiteral("abc"), -1), QString());
    // InStr searches from a one-based position and returns a one-based index. Searching ":" from 3
    // in "a:b:c" finds position 4, and a search that finds nothing returns 0.
    EXPECT_EQ(InStr(QStringLiteral("a:b:c"), QStringLiteral(":"), 3), 4);
    EXPECT_EQ(InStr(QStringLiteral("abc"), QStringLiteral(":"), 9), 0);
}

TEST_F(Handler, BatteryStoresTheNumberWithoutTheClosingCharacter)
{
    // WaitCode is set to 55 beforehand, so the test can see that a complete answer sets it back to
    // 0.
    st.WaitCode = 55;
    // The text between "?" and the closing "!" goes into AnswerText and is also parsed into
    // BatteryValue. The effect reports both completion and a battery change.
    const AnswerEffect fx = run(QStringLiteral("$gcv?4.12!"));
    EXPECT_EQ(st.AnswerText, QStringLiteral("4.12"));
    EXPECT_DOUBLE_EQ(st.BatteryValue, 4.12);
    EXPECT_EQ(st.WaitCode, 0);
    EXPECT_TRUE(fx.complete);
    EXPECT_TRUE(fx.batteryChanged);
}

TEST_F(Handler, NonNumericBatteryKeepsTheOldValue)
{
    st.BatteryValue = 3.9;
    // "low" is not numeric, so BatteryValue keeps 3.9 while WaitCode is still cleared. A bare
    // "$gcv?" with nothing after it also leaves the value alone.
    run(QStringLiteral("$gcv?low!"));
    EXPECT_DOUBLE_EQ(st.BatteryValue, 3.9);
    EXPECT_EQ(st.WaitCode, 0);
    run(QStringLiteral("$gcv?"));
    EXPECT_DOUBLE_EQ(st.BatteryValue, 3.9);
}

TEST_F(Handler, TimeAndDataModeAnswers)
{
    st.WaitCode = 55;
    // The time answer is kept only as text in AnswerText; no date fields are parsed out of it.
    run(QStringLiteral("$glt?2024-03-05/07:08:09!"));
    EXPECT_EQ(st.AnswerText, QStringLiteral("2024-03-05/07:08:09"));
    EXPECT_EQ(st.WaitCode, 0);
    st.WaitCode = 55;
    // "$sdp!" carries no value, yet it still counts as complete and clears WaitCode.
    EXPECT_TRUE(run(QStringLiteral("$sdp!")).complete);
    EXPECT_EQ(st.WaitCode, 0);
}

TEST_F(Handler, FileAnswers)
{
    // Each case runs one answer on a fresh state with WaitCode 55. An open answer sets the handle
    // and size but leaves WaitCode at 55. Other answers put their status number into WaitCode, and
    // "$fw?4 6!" also sets handle 4. When no number can be read, or the blank is missing, the
    // result is 99. An open answer without a blank and "!" takes nothing.
    struct Case { const char* value; qint16 wait; qint16 handle; qint32 size; bool opened; };
    const Case cases[] = {
        {"$fr?3 70!", 55, 3, 70, true},          // open: WaitCode untouched
        {"$fr?7 0!", 55, 7, 0, true},            // size 0 is an answer too
        {"$fr?3", 55, 0, 0, false},              // no blank, no "!": nothing taken
        {"$fc?3 0!", 0, 0, 0, false},            // close: status
        {"$fc?3 2!", 2, 0, 0, false},
        {"$fc?x 0!", 99, 0, 0, false},           // no number after "?"
        {"$fc?3!", 99, 0, 0, false},             // no blank
        {"$wr?5 1!", 0, 0, 0, false},
        {"$wr?abc!", 99, 0, 0, false},
        {"$rm?1 0!", 0, 0, 0, false},
        {"$fmod!", 0, 0, 0, false},
        {"$fw?4 6!", 6, 4, 0, false},
        {"$fwu?3", 3, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The state is reset on every pass, because the fixture keeps st across runs inside one
        // test.
        st = LinkState();
        st.WaitCode = 55;
        run(QString::fromLatin1(c.value));
        EXPECT_EQ(st.WaitCode, c.wait) << c.value;
        EXPECT_EQ(st.FileHandle, c.handle) << c.value;
        EXPECT_EQ(st.FileSize, c.size) << c.value;
        EXPECT_EQ(st.FileOpenAnswered, c.opened) << c.value;
    }
}

TEST_F(Handler, ReadFileTakesTheDataFromTheEnd)
{
    // The first number after "?" goes into WaitCode. The data are cut from the end using a
    // two-digit count with two characters per unit, so "04DEADBEEF" keeps the last eight
    // characters. Worked example: "02xyzABCD" keeps "ABCD" and ignores "xyz". Too few characters,
    // non-hex data, a second blank beyond eight characters, or an echo without data leave WaitCode
    // at 55 and AnswerText empty.
    struct Case { const char* value; qint16 wait; const char* data; };
    const Case cases[] = {
        {"$rd?3 0 04DEADBEEF!", 3, "DEADBEEF"},
        {"$rd?3 32 02xyzABCD!", 3, "ABCD"},                 // whatever stands between count and data
        {"$rd?55 64 010A!", 55, "0A"},                       // file number 55 is taken as it is
        {"$rd?3 0 00!", 3, ""},
        {"$rd?3 123456789 02ABCD!", 55, ""},                 // second blank beyond eight characters
        {"$rd?3 0 08AB!", 55, ""},                           // fewer data than the count says
        {"$rd?3 0 02ZZZZ!", 55, ""},                         // not hexadecimal
        {"$rd?3 32!", 55, ""},                               // the command echoed
    };
    for (const Case& c : cases) {
        st = LinkState();
        st.WaitCode = 55;
        const AnswerEffect fx = run(QString::fromLatin1(c.value));
        EXPECT_EQ(st.WaitCode, c.wait) << c.value;
        EXPECT_EQ(st.AnswerText, QString::fromLatin1(c.data)) << c.value;
        // An answer counts as complete whenever WaitCode left 55. The case whose file number is
        // itself 55 also counts as complete, since WaitCode cannot show the change there.
        EXPECT_EQ(fx.complete, c.wait != 55 || QByteArray(c.value).contains("?55 ")) << c.value;
    }
}

TEST_F(Handler, ListingIsCollectedOverSeveralReads)
{
    // First read: taken whole.
    st.WaitCode = 55;
    // The first listing chunk has no closing "!", yet it is stored whole, "$ls?" head included,
    // and WaitCode is cleared.
    run(QStringLiteral("$ls?002 061440 m001"));
    EXPECT_EQ(st.AnswerText, QStringLiteral("$ls?002 061440 m001"));
    EXPECT_EQ(st.WaitCode, 0);
    // Continuation chunks are appended until the closing "!".
    st.ListingPending = true;
    // While ListingPending is set, each read is appended to AnswerText. The flag stays set until a
    // chunk ending in "!" arrives.
    run(QStringLiteral(" s001"));
    EXPECT_TRUE(st.ListingPending);
    run(QStringLiteral(" t001!"));
    EXPECT_FALSE(st.ListingPending);
    EXPECT_EQ(st.AnswerText, QStringLiteral("$ls?002 061440 m001 s001 t001!"));
    // An empty read ends a listing too.
    st.ListingPending = true;
    // An empty read also ends a pending listing and sets EmptyValueSeen.
    run(QString());
    EXPECT_FALSE(st.ListingPending);
    EXPECT_TRUE(st.EmptyValueSeen);
}

TEST_F(Handler, RepeatedListingSetsWaitCode20)
{
    st.AnswerText = QStringLiteral("$ls?001");
    // A listing whose head matches the text already in AnswerText sets WaitCode to 20. With other
    // stored text, the same answer clears WaitCode to 0.
    run(QStringLiteral("$ls?001 000100 m001!"));
    EXPECT_EQ(st.WaitCode, 20);
    st.AnswerText = QStringLiteral("other");
    run(QStringLiteral("$ls?001 000100 m001!"));
    EXPECT_EQ(st.WaitCode, 0);
}

TEST_F(Handler, MemoryChipCodeWithNewOrOldWord)
{
    // Only the code after "M:" up to the blank is taken, and then the bracketed word is added.
    run(QStringLiteral("$gfiM:5440 C:4096!"));
    EXPECT_EQ(id.memoryChipText, QStringLiteral("5440(new)"));
    run(QStringLiteral("$gfiM:3210!"));
    EXPECT_EQ(id.memoryChipText, QStringLiteral("3210(old)"));
    EXPECT_EQ(st.WaitCode, 0);
    // Only from the command characteristic.
    run(QStringLiteral("$gfiM:5440!"), AnswerOrigin::Measure);
    EXPECT_EQ(id.memoryChipText, QStringLiteral("3210(old)"));
}

TEST_F(Handler, ProbeRecordTypeAndSerial)
{
    st.WaitCode = 55;
    // "T:" fills probeTypeCode and "S:" fills probeSerialNumber. WaitCode is cleared and the
    // effect reports an identity change.
    const AnswerEffect fx = run(QStringLiteral("$gpiT:12 S:345!"));
    EXPECT_EQ(id.probeTypeCode, QStringLiteral("12"));
    EXPECT_EQ(id.probeSerialNumber, QStringLiteral("345"));
    EXPECT_EQ(st.WaitCode, 0);
    EXPECT_TRUE(fx.identityChanged);
    // "R:" fills probeVersion, and the probe record's "S:" stays out of deviceSerialNumber.
    run(QStringLiteral("$gpiT:31 S:99001 R:2.4!"));
    EXPECT_EQ(id.probeVersion, QStringLiteral("2.4"));
    EXPECT_TRUE(id.deviceSerialNumber.isEmpty());
}

TEST_F(Handler, DeviceRecordFields)
{
    // Each letter key fills its own field, and "U:" is converted into the unit text expected
    // below.
    run(QStringLiteral("$oxel00T:1234567 S:100234 R:835 V:2 B:7 H:3 N:x A:y M:D0CF5E100001 U:ym!"));
    EXPECT_EQ(id.probeKind, QStringLiteral("67"));      // five or more characters: the last two
    EXPECT_EQ(id.deviceSerialNumber, QStringLiteral("100234"));
    EXPECT_EQ(id.deviceFirmwareVersion, QStringLiteral("835"));
    EXPECT_EQ(id.infoFieldV, QStringLiteral("2"));
    EXPECT_EQ(id.infoFieldB, QStringLiteral("7"));
    EXPECT_EQ(id.infoFieldH, QStringLiteral("3"));
    EXPECT_EQ(id.deviceMacText, QStringLiteral("D0CF5E100001"));
    EXPECT_EQ(id.currentUnit, QString(QChar(0xB5)) + QStringLiteral("m"));
    run(QStringLiteral("$oxel00T:4711 S:1!"));
    EXPECT_EQ(id.probeKind, QStringLiteral("4711"));    // four characters stay whole
}

TEST_F(Handler, DamagedRecordsKeepWhatWasParsed)
{
    // The records are cut after a key, have empty values, or carry stray colons and "!". The loop
    // only checks that HandleAnswer returns on each of them.
    const char* damaged[] = {"$oxel00S:77 R", "$oxel00S:77 R:", "$oxel00:::", "$oxel00!:!:", "$gpi:5", "$gpi", "$oxel00S:12"};
    for (const char* v : damaged) {
        id = DeviceIdentity();
        run(QString::fromLatin1(v));
    }
    id = DeviceIdentity();
    // A record cut short still keeps the fields read before the cut.
    run(QStringLiteral("$oxel00S:12"));
    EXPECT_EQ(id.deviceSerialNumber, QStringLiteral("12"));
    // The echo of the command carries no field and does not end the wait.
    st.WaitCode = 55;
    EXPECT_FALSE(run(QStringLiteral("$oxel00!")).complete);
    EXPECT_EQ(st.WaitCode, 55);
}

TEST_F(Handler, StorageDirectory)
{
    // The first line gives the number of memories, and each further line is "name,count". The
    // lists are indexed from 1, with an empty name and 0 at index 0.
    run(QStringLiteral("2\nM1,10\nM2,3"), AnswerOrigin::StorageInfo);
    EXPECT_EQ(st.MemoryCount, 2);
    EXPECT_EQ(st.MemoryNames, (QStringList{QString(), QStringLiteral("M1"), QStringLiteral("M2")}));
    EXPECT_EQ(st.MemoryValueCounts, (QVector<qint16>{0, 10, 3}));
    EXPECT_EQ(st.WaitCode, 0);
    // More memories announced than lines delivered: only those delivered.
    run(QStringLiteral("5\n1, 4\n"), AnswerOrigin::StorageInfo);
    EXPECT_EQ(st.MemoryCount, 2);
    EXPECT_EQ(st.MemoryNames.value(1), QStringLiteral("1"));
    EXPECT_EQ(st.MemoryValueCounts.value(1), 4);
    // A count of 0 and a negative count both leave MemoryCount at 0.
    run(QStringLiteral("0\n"), AnswerOrigin::StorageInfo);
    EXPECT_EQ(st.MemoryCount, 0);
    run(QStringLiteral("-4"), AnswerOrigin::StorageInfo);
    EXPECT_EQ(st.MemoryCount, 0);
}

TEST_F(Handler, StorageDataAndLiveReadingsByOrigin)
{
    st.WaitCode = 55;
    // Storage data are stored exactly as received, newlines included, and WaitCode is cleared.
    run(QStringLiteral("line1\nline2"), AnswerOrigin::StorageData);
    EXPECT_EQ(st.AnswerText, QStringLiteral("line1\nline2"));
    EXPECT_EQ(st.WaitCode, 0);
    run(QString(), AnswerOrigin::StorageData);
    EXPECT_TRUE(st.EmptyValueSeen);
    // Text from the Measure origin goes unchanged into LiveAnswer and sets liveReading.
    const AnswerEffect fx = run(QStringLiteral("   1    12.5 ym   FE"), AnswerOrigin::Measure);
    EXPECT_TRUE(fx.liveReading);
    EXPECT_EQ(st.LiveAnswer, QStringLiteral("   1    12.5 ym   FE"));
    // The same text from the command characteristic is no live reading.
    EXPECT_FALSE(run(QStringLiteral("   2    1.0 ym"), AnswerOrigin::Command).liveReading);
}
