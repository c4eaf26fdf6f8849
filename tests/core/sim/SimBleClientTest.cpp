/*
 * Drives the simulated BLE client through SimHarness against built-in instruments and checks what
 * a client program would see. It covers what discovery reports for each filter, and that events
 * come later from the event loop in call order. It also covers the text answers to commands, file
 * reads in 32-byte blocks, listings and storage data that end with an empty value, and live
 * readings in both layouts. Injected faults include silenced operations, replaced answers and link
 * loss at a counted operation. The helpers parse answers the way the client program does. Every
 * case builds its own harness, so fault settings, counters and connections never carry over.
 */
#include "SimHarness.h"

#include "sim/MemoryImage.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <cmath>

using namespace oxel;
using namespace oxel::sim;
using oxel::sim::test::SimHarness;

namespace {

// UUIDs as text, used to assemble the expected discovery lines.
const QString kCmdSvc = QString::fromLatin1(uuid::CommandService);
const QString kProbeSvc = QString::fromLatin1(uuid::ProbeService);
const QString kDataSvc = QString::fromLatin1(uuid::DataService);
const QString kCmdChr = QString::fromLatin1(uuid::CommandCharacteristic);
const QString kTraceChr = QString::fromLatin1(uuid::TraceCharacteristic);
const QString kMeasureChr = QString::fromLatin1(uuid::MeasureCharacteristic);
const QString kInfoChr = QString::fromLatin1(uuid::StorageInfoCharacteristic);
const QString kDataChr = QString::fromLatin1(uuid::StorageDataCharacteristic);

// The information record as the program parses it: key letter, ":", value,
// one separator; the value ends two characters before the next colon.
QMap<QChar, QString> parseRecord(QString text)
{
    // Worked example on "T:11 S:100001 ...": c = 2, the next colon is at 6 so n = 7, and mid(2, 2)
    // gives "11".
    QMap<QChar, QString> out;
    while (!text.isEmpty()) {
        // c is one past the first colon, so 0 means no colon and 1 means a colon with no key
        // letter before it; both end the loop.
        const int c = int(text.indexOf(QLatin1Char(':'))) + 1;
        if (c == 0 || c < 2)
            break;
        // With no later colon, the value runs to the '!' terminator. The +2 makes the same -3
        // below end the value just before '!'.
        int n = int(text.indexOf(QLatin1Char(':'), c + 1)) + 1;
        if (n == 0)
            n = int(text.indexOf(QLatin1Char('!'))) + 1 + 2;
        out[text.at(c - 2)] = text.mid(c, n - c - 3);
        // Drops n - 2 characters, which leaves the text from the next key letter on; with n = 7,
        // "T:11 " is removed and "S:100001 ..." remains.
        text = text.right(text.size() - n + 2);
    }
    return out;
}

// Halves of a dual reading: one line each.
QPair<QString, QString> dualHalves(const QString& whole)
{
    // Splits after the first line feed, so both halves keep their CR LF. Without a line feed, lf
    // is -1 and the first half is empty.
    const qsizetype lf = whole.indexOf(QLatin1Char('\n'));
    return {whole.left(lf + 1), whole.mid(lf + 1)};
}

// CR LF becomes two spaces so the column offsets stay those of columnReadingText. For the token
// layout, the outer spaces and the '!' are dropped as well.
QString live(const QString& answer, bool tokenLayout)
{
    QString t = answer;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
    if (tokenLayout) {
        t = t.trimmed();
        t.remove(QLatin1Char('!'));
    }
    return t;
}

// A ThicknessA definition whose only memory is the named file, filled with i*3+1 cut to a byte, so
// a block read from the wrong offset differs. firstFileNumber is the number the first open
// returns.
InstrumentDefinition withFile(const QString& name, int size, int firstFileNumber = 1)
{
    InstrumentDefinition d = builtinInstrument(DeviceModel::ThicknessA);
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char(i * 3 + 1);
    d.memories = {SimMemory{name, image, {}}};
    d.firstFileNumber = firstFileNumber;
    return d;
}

} // namespace

// --- discovery ------------------------------------------------------------------

TEST(SimDiscovery, ServicesAndCharacteristicsPerFilter)
{
    // Each line reads kind|service|characteristic|uuid, where kind 0 is a service and 1 a
    // characteristic. The ids S1 and S1/C1 are what later reads and writes address.
    const QString both = kCmdSvc + QLatin1Char(',') + kDataSvc;
    const QStringList cmdSvc{QStringLiteral("0|S1||") + kCmdSvc, QStringLiteral("1|S1|S1/C1|") + kCmdChr,
                             QStringLiteral("1|S1|S1/C2|") + kTraceChr};
    const QStringList probeSvc{QStringLiteral("0|S3||") + kProbeSvc, QStringLiteral("1|S3|S3/C1|") + kCmdChr,
                               QStringLiteral("1|S3|S3/C2|") + kTraceChr};
    const QStringList dataFull{QStringLiteral("0|S2||") + kDataSvc, QStringLiteral("1|S2|S2/C1|") + kInfoChr,
                               QStringLiteral("1|S2|S2/C2|") + kDataChr, QStringLiteral("1|S2|S2/C3|") + kMeasureChr};
    // Models without storage characteristics expose only the measure characteristic under the data
    // service.
    const QStringList dataMeasure{QStringLiteral("0|S2||") + kDataSvc, QStringLiteral("1|S2|S2/C3|") + kMeasureChr};
    // No filter and a filter naming both services give the same result, and the filter ignores
    // case. A filter holding only the data service leaves out the command service. FluxmeterA's
    // command characteristic under the probe service appears only without a filter.
    const struct {
        DeviceModel model;
        QString filter;
        QStringList expected;
    } cases[] = {
        {DeviceModel::ThicknessA, QString(), cmdSvc + dataFull},
        {DeviceModel::ThicknessA, both, cmdSvc + dataFull},
        {DeviceModel::ThicknessA, both.toLower(), cmdSvc + dataFull},
        {DeviceModel::ThicknessA, kDataSvc, dataFull},
        {DeviceModel::ThicknessB, QString(), cmdSvc + dataFull},
        {DeviceModel::FluxmeterA, QString(), probeSvc + dataMeasure},
        // Filtered discovery never finds a command characteristic under the probe service.
        {DeviceModel::FluxmeterA, both, dataMeasure},
    };
    // A new harness per case, so each discovery runs on a fresh connection.
    for (const auto& c : cases) {
        SimHarness h(c.model);
        ASSERT_TRUE(h.connect());
        EXPECT_EQ(h.discover(c.filter), c.expected) << modelName(c.model).toStdString() << " " << c.filter.toStdString();
    }
}

// --- event delivery ----------------------------------------------------------------

TEST(SimClient, EventsArriveFromTheEventLoopInCallOrder)
{
    // connectTo must not emit connected synchronously; the spy waits for the event loop to deliver
    // it.
    SimHarness h(DeviceModel::ThicknessA);
    QSignalSpy connected(&h.client, &BleClient::connected);
    h.client.connectTo(h.instrument->address());
    EXPECT_EQ(connected.count(), 0);  // never inside the call
    ASSERT_TRUE(connected.wait(2000));

    // With 60 ms write latency, the ack and the read answer are both queued. The read still
    // arrives after the ack and already carries the answer. At least 55 ms must pass, leaving
    // slack for timer precision.
    h.client.setLatency(Op::Write, 60);
    QStringList order;
    QObject::connect(&h.client, &BleClient::writeResponse, [&] { order << QStringLiteral("ack"); });
    QObject::connect(&h.client, &BleClient::value, [&](auto, auto, const QByteArray& v) { order << QString::fromLatin1(v); });
    QElapsedTimer t;
    t.start();
    h.client.write(h.sid(Role::Command), h.cid(Role::Command), "$gcv!");
    h.client.read(h.sid(Role::Command), h.cid(Role::Command));
    // Nothing is delivered inside the calls themselves.
    EXPECT_TRUE(order.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 3000);
    EXPECT_GE(t.elapsed(), 55);
    EXPECT_EQ(order, (QStringList{QStringLiteral("ack"), QStringLiteral("$gcv?4.10!")}));
}

TEST(SimClient, MisuseGivesErrorEvents)
{
    // Misuse is reported by later error events, not by return values. The cases are reading before
    // connecting, using ids discovery did not give for this instrument, and writing to the measure
    // characteristic. FluxmeterA keeps its command characteristic under the probe service and has
    // no storage characteristics.
    SimHarness h(DeviceModel::FluxmeterA);
    QSignalSpy errors(&h.client, &BleClient::error);
    h.client.read(QStringLiteral("S1"), QStringLiteral("S1/C1"));  // not connected
    ASSERT_TRUE(errors.wait(2000));
    EXPECT_EQ(errors.takeFirst().at(0).toInt(), int(ErrorNotConnected));

    ASSERT_TRUE(h.connect());
    h.client.read(QStringLiteral("S1"), QStringLiteral("S1/C1"));  // command service id of another generation
    ASSERT_TRUE(errors.wait(2000));
    EXPECT_EQ(errors.takeFirst().at(0).toInt(), int(ErrorUnknownIdentifier));
    h.client.read(QStringLiteral("S2"), QStringLiteral("S2/C1"));  // no storage characteristics here
    ASSERT_TRUE(errors.wait(2000));
    EXPECT_EQ(errors.takeFirst().at(0).toInt(), int(ErrorUnknownIdentifier));
    // Only the refused write counts toward attOperations; the three refused reads before it add
    // nothing.
    h.client.write(h.sid(Role::Measure), h.cid(Role::Measure), "x");
    ASSERT_TRUE(errors.wait(2000));
    EXPECT_EQ(errors.takeFirst().at(0).toInt(), int(ErrorNotPermitted));
    EXPECT_EQ(h.client.attOperations(), 1);  // the refused write still went over the air
}

TEST(SimClient, ScanAdvertisesEveryReachableInstrument)
{
    // The last added instrument is made unreachable, so the scan must report one advertisement
    // fewer than the model count. The first advertisement carries ThicknessA's address and name,
    // and its third argument is negative.
    SimBleClient client;
    client.addBuiltinInstruments();
    client.instruments().last()->reachable = false;
    QSignalSpy started(&client, &BleClient::scanStarted);
    QSignalSpy adverts(&client, &BleClient::advertisement);
    client.setActiveScan(true);
    client.startScan(QString());
    ASSERT_TRUE(started.wait(2000));
    QTRY_COMPARE_WITH_TIMEOUT(adverts.size(), int(simulatedModels().size()) - 1, 3000);
    const QList<QVariant> first = adverts.first();
    EXPECT_EQ(first.at(0).toString(), builtinInstrument(DeviceModel::ThicknessA).address);
    EXPECT_EQ(first.at(1).toString(), builtinInstrument(DeviceModel::ThicknessA).name);
    EXPECT_LT(first.at(2).toInt(), 0);

    QSignalSpy stopped(&client, &BleClient::scanStopped);
    client.stopScan();
    ASSERT_TRUE(stopped.wait(2000));
}

TEST(SimClient, AdvertisementsRepeatWhileScanning)
{
    // A 20 ms interval produces several repeats quickly. After stopScan, a first 60 ms wait lets
    // anything already queued arrive, and the count must then hold over the next 60 ms.
    SimHarness h(DeviceModel::ThicknessB);
    h.client.setAdvertisementInterval(20);
    QSignalSpy adverts(&h.client, &BleClient::advertisement);
    h.client.startScan(QString());
    QTRY_VERIFY_WITH_TIMEOUT(adverts.size() >= 3, 3000);
    h.client.stopScan();
    QTest::qWait(60);
    const int after = int(adverts.size());
    QTest::qWait(60);
    EXPECT_EQ(adverts.size(), after);
}

TEST(SimClient, DisconnectDropsEventsOfTheEndedConnection)
{
    // A read with 50 ms latency is still in flight when the connection closes, and its value must
    // never be delivered. A requested disconnect reports 0 and "Disconnected", unlike "Offline"
    // for a lost link in the fault tests. The second disconnect call emits no second event.
    SimHarness h(DeviceModel::ThicknessA);
    ASSERT_TRUE(h.connect());
    h.client.setLatency(Op::Read, 50);
    QSignalSpy values(&h.client, &BleClient::value);
    QSignalSpy gone(&h.client, &BleClient::disconnected);
    h.client.read(h.sid(Role::Command), h.cid(Role::Command));
    h.client.disconnectFromDevice();
    h.client.disconnectFromDevice();  // the second does nothing
    ASSERT_TRUE(gone.wait(2000));
    EXPECT_EQ(gone.first().at(0).toInt(), 0);
    EXPECT_EQ(gone.first().at(1).toString(), QStringLiteral("Disconnected"));
    QTest::qWait(100);
    EXPECT_EQ(values.size(), 0);
    EXPECT_EQ(gone.size(), 1);
    EXPECT_TRUE(h.connect());  // the instrument can be connected again
}

// --- command answers --------------------------------------------------------------------

TEST(SimAnswers, Formats)
{
    // Each command runs on a fresh connection, and the whole answer is matched against an anchored
    // pattern. Answers echo the command name and end with '!'. A CR LF before the command is
    // tolerated. An unknown command, and any file command on a storage-scheme model, give an empty
    // answer.
    const struct {
        DeviceModel model;
        QByteArray command;
        const char* pattern;
    } cases[] = {
        {DeviceModel::ThicknessA, "$oxel00!", R"(^\$oxel00T:11 S:100001 R:835 V:2\.1 B:3 H:1\.4 M:D0CF5E100001 U:ym!$)"},
        {DeviceModel::ThicknessA, "\r\n$oxel00!", R"(^\$oxel00T:11 S:100001 R:835 )"},
        {DeviceModel::ThicknessA, "$gpi!", R"(^\$gpiT:11 S:200001 R:105 U:ym!$)"},
        {DeviceModel::ThicknessA, "$gfi!", R"(^\$gfi.*M:5440)"},
        {DeviceModel::ThicknessB, "$gfi!", R"(^\$gfi.*M:4096)"},
        {DeviceModel::ThicknessA, "$gcv!", R"(^\$gcv\?4\.10!$)"},
        {DeviceModel::ThicknessB, "$gcv!", R"(^\$gcv\?1\.38!$)"},
        {DeviceModel::ThicknessA, "$glt!", R"(^\$glt\?\d{4}-\d\d-\d\d/\d\d:\d\d:\d\d!$)"},
        {DeviceModel::ThicknessA, "$sdp?1!", R"(^\$sdp!$)"},
        {DeviceModel::ThicknessA, "$ls!", R"(^\$ls\?004 061440 m001 s001 t001 setup!$)"},
        {DeviceModel::FluxmeterA, "$ls!", R"(^\$ls.{11} m001 s001 setup!$)"},
        {DeviceModel::ThicknessA, "$fr?m001!", R"(^\$fr\?1 496!$)"},
        {DeviceModel::ThicknessA, "$fr?nothing!", R"(^\$fr\?0 0!$)"},
        {DeviceModel::ThicknessA, "$fc?7!", R"(^\$fc\?7 2!$)"},
        {DeviceModel::ThicknessA, "$rd?7 32!", R"(^\$rd\?7 0 00!$)"},
        {DeviceModel::ThicknessA, "$xyz!", R"(^$)"},
        {DeviceModel::ThicknessB, "$ls!", R"(^$)"},  // the storage scheme has no file commands
    };
    // Worked numbers: "$fr?m001!" opens file 1 with 496 bytes, which is 160 + 21 * 16, the m001
    // image size from InstrumentDefinitionTest. For file 7, which was never opened, a read gives
    // offset 0, count 00 and no data, and a close gives 2, the same as a second close in SimFiles.
    for (const auto& c : cases) {
        SimHarness h(c.model);
        ASSERT_TRUE(h.connect());
        const QString answer = QString::fromLatin1(h.ask(c.command));
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.pattern)).match(answer).hasMatch())
            << c.command.constData() << " -> " << answer.toStdString();
    }
}

TEST(SimAnswers, InformationRecordsParseIntoTheirFields)
{
    // The device record starts after the seven-character "$oxel00" echo and the program record
    // after the four-character "$gpi". parseRecord then yields one value per key letter.
    SimHarness h(DeviceModel::FieldmeterA);
    ASSERT_TRUE(h.connect());
    const QString device = QString::fromLatin1(h.ask("$oxel00!")).mid(7);
    const auto f = parseRecord(device);
    EXPECT_EQ(f.value('T'), QStringLiteral("11"));
    EXPECT_EQ(f.value('S'), QStringLiteral("100007"));
    EXPECT_EQ(f.value('R'), QStringLiteral("830"));
    EXPECT_EQ(f.value('M'), QStringLiteral("D0CF5E100007"));
    EXPECT_EQ(f.value('U'), QStringLiteral("A/cm"));
    const auto p = parseRecord(QString::fromLatin1(h.ask("$gpi!")).mid(4));
    EXPECT_EQ(p.value('T'), QStringLiteral("11"));
    EXPECT_EQ(p.value('S'), QStringLiteral("200007"));
    EXPECT_EQ(p.value('R'), QStringLiteral("105"));
}

TEST(SimAnswers, SetTimeHasNoAnswerAndSetsTheClock)
{
    // Setting the time gives an empty answer. The clock read back must be within 3 seconds of the
    // set time, allowing for the exchanges in between.
    SimHarness h(DeviceModel::ThicknessA);
    ASSERT_TRUE(h.connect());
    EXPECT_EQ(h.ask("$slt?2030-01-02/03:04:05!\r\n"), QByteArray());
    const QString answer = QString::fromLatin1(h.ask("$glt!"));
    const QDateTime t = QDateTime::fromString(answer.mid(5, 19), QStringLiteral("yyyy-MM-dd/HH:mm:ss"));
    ASSERT_TRUE(t.isValid()) << answer.toStdString();
    EXPECT_LE(std::abs(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)).secsTo(t)), 3);

    // An unreadable time leaves the clock as it was.
    h.ask("$slt?tomorrow!");
    const QString again = QString::fromLatin1(h.ask("$glt!"));
    EXPECT_TRUE(again.startsWith(QStringLiteral("$glt?2030-01-02/03:04"))) << again.toStdString();
}

TEST(SimAnswers, AnswerStaysReadableAndWaitsForTheAnswerDelay)
{
    // With an 80 ms answer delay, a read right after the acknowledged write gets an empty value,
    // not an error. Once the delay has passed the answer is there, and reading it twice gives it
    // twice, so reading a single answer does not consume it.
    SimHarness h(DeviceModel::ThicknessA);
    ASSERT_TRUE(h.connect());
    h.client.setAnswerDelay(80);
    ASSERT_TRUE(h.writeAndAck(Role::Command, "$gcv!"));
    EXPECT_EQ(h.readValue(Role::Command), QByteArray());  // not ready yet
    QTest::qWait(100);
    EXPECT_EQ(h.readValue(Role::Command), QByteArray("$gcv?4.10!"));
    EXPECT_EQ(h.readValue(Role::Command), QByteArray("$gcv?4.10!"));
}

// --- file scheme ------------------------------------------------------------------------

TEST(SimFiles, ReadInThirtyTwoByteBlocks)
{
    // The sizes cover a partial last block (70 = 2 * 32 + 6), exact multiples (64 and 32), a file
    // smaller than one block (5), and the 496 bytes of m001 (15 * 32 + 16).
    const struct { int size; int fullReads; int lastRead; } cases[] = {
        {70, 2, 6}, {64, 2, 0}, {32, 1, 0}, {5, 0, 5}, {496, 15, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        SimHarness h(withFile(QStringLiteral("m009"), c.size));
        ASSERT_TRUE(h.connect());
        const QByteArray image = h.instrument->definition().memories.first().image;
        // Counters are reset after connecting, so only the file exchanges below are counted.
        h.client.resetCounters();

        const QString open = QString::fromLatin1(h.ask("$fr?m009!"));
        EXPECT_EQ(open, QStringLiteral("$fr?1 %1!").arg(c.size));
        QByteArray collected;
        QList<int> counts;
        auto readBlock = [&](int n) {
            const QString a = QString::fromLatin1(h.ask(QStringLiteral("$rd?1 %1!").arg(n).toLatin1()));
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral(R"(^\$rd\?1 (\d+) (\d\d)([0-9A-F]*)!$)")).match(a);
            ASSERT_TRUE(m.hasMatch()) << a.toStdString();
            EXPECT_EQ(m.captured(1).toInt(), collected.size());  // offset before the read
            const int count = m.captured(2).toInt();
            EXPECT_EQ(m.captured(3).size(), 2 * count);
            counts << count;
            collected += QByteArray::fromHex(m.captured(3).toLatin1());
        };
        int remaining = c.size;
        // Requests full 32-byte blocks while they fit, then one read for exactly the remainder, so
        // no request goes past the end.
        for (int i = 0; i < c.fullReads; ++i, remaining -= 32)
            readBlock(32);
        if (remaining > 0)
            readBlock(remaining);
        EXPECT_EQ(collected, image);
        QList<int> expected(c.fullReads, 32);
        if (c.lastRead)
            expected << c.lastRead;
        EXPECT_EQ(counts, expected);
        // One write and one read per block, and the same for the open.
        EXPECT_EQ(h.client.attOperations(), 2 * (int(expected.size()) + 1));

        // At the end of the file, a further read reports offset = size and count 00 with no data.
        // The first close gives 0; closing the same file number again gives 2.
        EXPECT_EQ(h.ask("$rd?1 32!"), QByteArray("$rd?1 ") + QByteArray::number(c.size) + " 00!");
        EXPECT_EQ(h.ask("$fc?1!"), QByteArray("$fc?1 0!"));
        EXPECT_EQ(h.ask("$fc?1!"), QByteArray("$fc?1 2!"));
    }
}

TEST(SimFiles, FileNumbersCountFromTheDefinition)
{
    // firstFileNumber 55 numbers the first opened file. Opening the same memory again gets 56, so
    // each open takes a new number.
    SimHarness h(withFile(QStringLiteral("m001"), 40, 55));
    ASSERT_TRUE(h.connect());
    EXPECT_EQ(h.ask("$fr?m001!"), QByteArray("$fr?55 40!"));
    // Asking for 32 of the 40 bytes gives offset 0 and count 32.
    EXPECT_TRUE(h.ask("$rd?55 32!").startsWith("$rd?55 0 32"));
    EXPECT_EQ(h.ask("$fr?m001!"), QByteArray("$fr?56 40!"));
}

TEST(SimFiles, BuiltinMemoryReadsBackAsItsImage)
{
    // The data is cut from the end of each answer: the final '!' with 2*n hex digits before it for
    // the n bytes requested. The joined text must equal toHex of the image, which requires
    // unchanged bytes in upper-case hex.
    SimHarness h(DeviceModel::ThicknessA);
    ASSERT_TRUE(h.connect());
    const QByteArray image = h.instrument->definition().memory(QStringLiteral("t001"))->image;
    const QString open = QString::fromLatin1(h.ask("$fr?t001!"));
    ASSERT_EQ(open, QStringLiteral("$fr?1 %1!").arg(image.size()));
    QString hex;
    for (int left = int(image.size()); left > 0; left -= 32) {
        const QByteArray a = h.ask(QStringLiteral("$rd?1 %1!").arg(qMin(32, left)).toLatin1());
        const int n = qMin(32, left);
        hex += QString::fromLatin1(a.mid(a.size() - 1 - 2 * n, 2 * n));
    }
    EXPECT_EQ(hex, MemoryImage::toHex(image));
}

// --- listing ------------------------------------------------------------------------------

TEST(SimListing, SplitOverSeveralReadsThenAnEmptyRead)
{
    // The reference listing comes from a separate harness with default settings. With 12-character
    // chunks, the first answer lacks the '!', further command reads return the next pieces, and an
    // empty value ends the listing. The joined pieces must equal the whole listing.
    SimHarness whole(DeviceModel::ThicknessA);
    ASSERT_TRUE(whole.connect());
    const QByteArray full = whole.ask("$ls!");

    SimHarness h(DeviceModel::ThicknessA);
    h.client.faults().answers.listingChunkSize = 12;
    ASSERT_TRUE(h.connect());
    const QByteArray first = h.ask("$ls!");
    EXPECT_TRUE(first.startsWith("$ls"));
    EXPECT_FALSE(first.contains('!'));
    QByteArray collected = first;
    int reads = 0;
    for (;;) {
        const std::optional<QByteArray> v = h.readValue(Role::Command);
        ASSERT_TRUE(v.has_value());
        if (v->isEmpty())
            break;
        collected += *v;
        // Stops a listing that never ends from hanging the test.
        ASSERT_LT(++reads, 20);
    }
    EXPECT_EQ(collected, full);
    EXPECT_EQ(h.readValue(Role::Command), QByteArray());
}

TEST(SimListing, NeverEndingListing)
{
    // With endlessListing, every read returns a non-empty piece without '!'. A reader waiting for
    // the terminator or an empty value would therefore never finish; 30 reads are checked.
    SimHarness h(DeviceModel::ThicknessA);
    h.client.faults().answers.endlessListing = true;
    ASSERT_TRUE(h.connect());
    EXPECT_TRUE(h.ask("$ls!").startsWith("$ls"));
    for (int i = 0; i < 30; ++i) {
        const std::optional<QByteArray> v = h.readValue(Role::Command);
        ASSERT_TRUE(v.has_value());
        EXPECT_FALSE(v->isEmpty());
        EXPECT_FALSE(v->contains('!'));
    }
}

// --- storage scheme -------------------------------------------------------------------------

TEST(SimStorage, DirectorySelectChunksRelease)
{
    // The info characteristic lists the memory count, then one line per memory with its name and
    // line count. Memory 1 has 12 lines, memory 2 has 7, and memory 3 has none.
    SimHarness h(DeviceModel::ThicknessB);
    ASSERT_TRUE(h.connect());
    EXPECT_EQ(h.readValue(Role::StorageInfo), QByteArray("3\n1,12\n2,7\n3,0\n"));

    // Writing a memory name to the info characteristic selects it. Its 12 lines then come from the
    // data characteristic five per chunk (5, 5, 2), joined by line feeds with no trailing one,
    // because each split gives exactly the line count. An empty value follows once all are read.
    ASSERT_TRUE(h.writeAndAck(Role::StorageInfo, "1"));
    QStringList lines;
    QList<int> chunkSizes;
    for (;;) {
        const std::optional<QByteArray> v = h.readValue(Role::StorageData);
        ASSERT_TRUE(v.has_value());
        if (v->isEmpty())
            break;
        const QStringList chunk = QString::fromLatin1(*v).split(QLatin1Char('\n'));
        chunkSizes << int(chunk.size());
        lines += chunk;
        ASSERT_LT(chunkSizes.size(), 10);
    }
    EXPECT_EQ(chunkSizes, (QList<int>{5, 5, 2}));
    EXPECT_EQ(lines, h.instrument->definition().memory(QStringLiteral("1"))->lines);
    EXPECT_EQ(h.readValue(Role::StorageData), QByteArray());

    // Selecting again starts from the top; releasing leaves nothing to read.
    ASSERT_TRUE(h.writeAndAck(Role::StorageInfo, "1"));
    EXPECT_EQ(QString::fromLatin1(*h.readValue(Role::StorageData)).split(QLatin1Char('\n')).first(), lines.first());
    // "-" releases the selection and leaves selectedStorage empty.
    ASSERT_TRUE(h.writeAndAck(Role::StorageInfo, "-"));
    EXPECT_EQ(h.instrument->selectedStorage(), QString());
    EXPECT_EQ(h.readValue(Role::StorageData), QByteArray());

    // An empty memory and a name missing from the directory are both acknowledged at the write,
    // then read as empty rather than as an error.
    for (const QByteArray name : {QByteArray("3"), QByteArray("9")}) {  // empty memory, unknown memory
        ASSERT_TRUE(h.writeAndAck(Role::StorageInfo, name));
        EXPECT_EQ(h.readValue(Role::StorageData), QByteArray()) << name.constData();
    }
}

// --- live readings ---------------------------------------------------------------------------

TEST(SimLive, ColumnLayoutUntilDataModeOne)
{
    // takeReading returns false and queues nothing while the measure characteristic has no
    // subscriber. After subscribing, the notification arrives on the measure characteristic id in
    // the column layout.
    SimHarness h(DeviceModel::ThicknessA);
    ASSERT_TRUE(h.connect());
    const SimReading r{3, 85.3, 1, QStringLiteral("ym"), QStringLiteral("NF"), QDateTime(QDate(2024, 7, 15), QTime(12, 30, 10))};
    EXPECT_FALSE(h.client.takeReading(r));  // not subscribed yet
    ASSERT_TRUE(h.subscribeMeasure());
    EXPECT_TRUE(h.client.isSubscribed(Role::Measure));

    QSignalSpy values(&h.client, &BleClient::value);
    ASSERT_TRUE(h.client.takeReading(r));
    ASSERT_TRUE(values.wait(2000));
    EXPECT_EQ(values.first().at(1).toString(), h.cid(Role::Measure));
    const QString column = live(QString::fromLatin1(values.first().at(2).toByteArray()), false);
    EXPECT_EQ(column.mid(0, 4).trimmed(), QStringLiteral("3"));
    EXPECT_EQ(column.mid(6, 10).trimmed(), QStringLiteral("85.3"));
    EXPECT_EQ(column.mid(17, 4).trimmed(), QStringLiteral("ym"));
    EXPECT_EQ(column.mid(22, 3).trimmed(), QStringLiteral("NF"));
    EXPECT_EQ(column.mid(26, 19), QStringLiteral("2024-07-15 12:30:10"));

    // "$sdp?1!" switches this instrument to the token layout for the following readings.
    EXPECT_EQ(h.ask("$sdp?1!"), QByteArray("$sdp!"));
    values.clear();
    ASSERT_TRUE(h.client.takeReading(r));
    ASSERT_TRUE(values.wait(2000));
    EXPECT_EQ(live(QString::fromLatin1(values.first().at(2).toByteArray()), true),
              QStringLiteral("3 85.3 ym NF 2024-07-15/12:30:10"));
}

TEST(SimLive, DualReadingSplitsIntoItsTwoReadings)
{
    // Each pair is sent once per layout. Both readings arrive in one notification as two lines
    // ending in CR LF, which dualHalves splits. In the token layout, 12.5 and 48.7 print to the
    // same width, so only that pair gives halves of equal length.
    const QDateTime t(QDate(2024, 7, 15), QTime(12, 30, 10));
    const struct { double front; double rear; bool sameLength; } values[] = {
        {112.4, 48.7, false}, {5.0, 1234.5, false}, {1234.5, 1.2, false}, {12.5, 48.7, true}};
    for (bool token : {false, true}) {
        for (const auto& v : values) {
            SimHarness h(DeviceModel::ThicknessA);
            ASSERT_TRUE(h.connect());
            h.instrument->setTokenLayout(token);
            ASSERT_TRUE(h.subscribeMeasure());
            const SimReading front{5, v.front, 1, QStringLiteral("ym"), QStringLiteral("DFE"), t};
            const SimReading rear{5, v.rear, 1, QStringLiteral("ym"), QStringLiteral("DNF"), t};
            QSignalSpy spy(&h.client, &BleClient::value);
            ASSERT_TRUE(h.client.takeDualReading(front, rear));
            ASSERT_TRUE(spy.wait(2000));
            const QString whole = QString::fromLatin1(spy.first().at(2).toByteArray());
            ASSERT_TRUE(whole.contains(QStringLiteral("DNF")));
            const auto [a, b] = dualHalves(whole);
            EXPECT_TRUE(a.endsWith(QStringLiteral("\r\n")) && b.endsWith(QStringLiteral("\r\n")));
            if (token) {
                // The token layout writes each value as long as it is: no
                // padding evens out the halves.
                EXPECT_EQ(a.size() == b.size(), v.sameLength) << a.toStdString() << b.toStdString();
                EXPECT_EQ(live(a, true), tokenReadingText(front, {}).chopped(1));
                EXPECT_EQ(live(b, true), tokenReadingText(rear, {}).chopped(1));
            } else {
                // live turns each CR LF into two spaces; left(45) keeps just the column text of
                // each half.
                EXPECT_EQ(live(a, false).left(45), columnReadingText(front, {}));
                EXPECT_EQ(live(b, false).left(45), columnReadingText(rear, {}));
            }
        }
    }
}

TEST(SimLive, PlaybackUsesTheInstrumentClockAndStopsOnUnsubscribe)
{
    // The definition's clock runs two days behind. The first played-back reading carries that
    // earlier date in its date field at offset 26, so playback stamps readings with the instrument
    // clock.
    InstrumentDefinition d = builtinInstrument(DeviceModel::ThicknessB);
    d.clockOffsetSeconds = -2 * 86400;
    SimHarness h(d);
    ASSERT_TRUE(h.connect());
    ASSERT_TRUE(h.subscribeMeasure());
    QSignalSpy values(&h.client, &BleClient::value);
    h.client.startLivePlayback(10);
    QTRY_VERIFY_WITH_TIMEOUT(values.size() >= 3, 3000);
    const QString first = QString::fromLatin1(values.first().at(2).toByteArray());
    EXPECT_EQ(first.mid(26, 10), QDate::currentDate().addDays(-2).toString(QStringLiteral("yyyy-MM-dd")));

    QSignalSpy unsub(&h.client, &BleClient::unsubscribed);
    // Once the unsubscribe is confirmed, no more values may arrive, even though playback keeps
    // running until stopLivePlayback.
    h.client.unsubscribe(h.sid(Role::Measure), h.cid(Role::Measure));
    ASSERT_TRUE(unsub.wait(2000));
    const int count = int(values.size());
    QTest::qWait(60);
    EXPECT_EQ(values.size(), count);
    h.client.stopLivePlayback();
}

// --- faults ---------------------------------------------------------------------------------

TEST(SimFaults, SilencedAnswer)
{
    // silenceAnswer drops the answer to $gcv. The write is still acknowledged, but a read within
    // 150 ms brings no value at all, not even an empty one.
    SimHarness h(DeviceModel::ThicknessA);
    h.client.faults().silenceAnswer(QStringLiteral("$gcv"));
    ASSERT_TRUE(h.connect());
    ASSERT_TRUE(h.writeAndAck(Role::Command, "$gcv!"));
    EXPECT_FALSE(h.readValue(Role::Command, 150).has_value());
    EXPECT_EQ(h.ask("$gfi!").left(4), QByteArray("$gfi"));  // other commands still answer
}

TEST(SimFaults, SilencedOperations)
{
    // Silencing Op::Subscribe for every role and the $oxel00 write on the command role withholds
    // only their confirmations.
    SimHarness h(DeviceModel::ThicknessA);
    h.client.faults().silence(Op::Subscribe);
    h.client.faults().silence(Op::Write, Role::Command, QStringLiteral("$oxel00"));
    ASSERT_TRUE(h.connect());
    QSignalSpy subscribed(&h.client, &BleClient::subscribed);
    h.client.subscribe(h.sid(Role::Measure), h.cid(Role::Measure));
    EXPECT_FALSE(subscribed.wait(150));
    EXPECT_FALSE(h.writeAndAck(Role::Command, "$oxel00!", 150));
    // The instrument took the command all the same.
    EXPECT_TRUE(h.readValue(Role::Command)->startsWith("$oxel00"));
}

TEST(SimFaults, LinkLossAtAChosenOperation)
{
    // loseLink counts matching operations and drops the link at the given one. The read of the
    // $fr? answer is read 1, so the third read is the second $rd? read, after one good block.
    // Counting only $rd? writes, the second write fails after one good block. The first $rd? read
    // fails before any block.
    const struct {
        const char* what;
        std::function<void(Faults&)> arm;
        int okCommands;  // "$rd?1 32!" exchanges that succeed first
    } cases[] = {
        {"third read", [](Faults& f) { f.loseLink(Op::Read, 3); }, 1},
        {"second $rd? write", [](Faults& f) { f.loseLink(Op::Write, 2, Role::Command, QStringLiteral("$rd?")); }, 1},
        {"first $rd? read", [](Faults& f) { f.loseLink(Op::Read, 1, Role::Command, QStringLiteral("$rd?")); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimHarness h(withFile(QStringLiteral("m001"), 200));
        c.arm(h.client.faults());
        ASSERT_TRUE(h.connect());
        QSignalSpy gone(&h.client, &BleClient::disconnected);
        QSignalSpy values(&h.client, &BleClient::value);
        ASSERT_EQ(h.ask("$fr?m001!"), QByteArray("$fr?1 200!"));
        // Each round writes a block request, reads the answer and lets pending events settle. The
        // loop stops as soon as the link is gone.
        for (int i = 0; i < 4 && gone.isEmpty(); ++i) {
            h.client.write(h.sid(Role::Command), h.cid(Role::Command), "$rd?1 32!");
            h.client.read(h.sid(Role::Command), h.cid(Role::Command));
            h.settle();
        }
        ASSERT_EQ(gone.size(), 1);
        EXPECT_EQ(gone.first().at(0).toInt(), 0);
        // A lost link is reported as 0 with the reason "Offline".
        EXPECT_EQ(gone.first().at(1).toString(), QStringLiteral("Offline"));
        EXPECT_EQ(values.size(), 1 + c.okCommands);  // "$fr?" answer and the good blocks
        EXPECT_FALSE(h.client.isConnected());
        EXPECT_TRUE(h.connect());  // back in range: the same address connects again
    }
}

TEST(SimFaults, DropLinkAndUnreachableInstrument)
{
    // dropLink ends the connection as a loss. With the instrument unreachable, a new connectTo
    // still emits connected, but with a non-zero first argument.
    SimHarness h(DeviceModel::ThicknessA);
    ASSERT_TRUE(h.connect());
    QSignalSpy gone(&h.client, &BleClient::disconnected);
    h.instrument->reachable = false;
    h.client.dropLink();
    ASSERT_TRUE(gone.wait(2000));
    EXPECT_EQ(gone.first().at(1).toString(), QStringLiteral("Offline"));
    QSignalSpy connected(&h.client, &BleClient::connected);
    h.client.connectTo(h.instrument->address());
    ASSERT_TRUE(connected.wait(2000));
    EXPECT_NE(connected.first().at(0).toInt(), 0);
}

TEST(SimFaults, ConnectAndDiscoveryFaults)
{
    {
        // A silenced connect never reports connected.
        SimHarness h(DeviceModel::ThicknessA);
        h.client.faults().silence(Op::Connect);
        QSignalSpy connected(&h.client, &BleClient::connected);
        h.client.connectTo(h.instrument->address());
        EXPECT_FALSE(connected.wait(150));
    }
    {
        // A lost link at connect reports connected with a non-zero status, and the next attempt
        // succeeds.
        SimHarness h(DeviceModel::ThicknessA);
        h.client.faults().loseLink(Op::Connect);
        QSignalSpy connected(&h.client, &BleClient::connected);
        h.client.connectTo(h.instrument->address());
        ASSERT_TRUE(connected.wait(2000));
        EXPECT_NE(connected.first().at(0).toInt(), 0);
        EXPECT_TRUE(h.connect());  // the fault hit the first attempt only
    }
    {
        SimHarness h(DeviceModel::ThicknessA);
        // The final argument 1 silences only the first discovery. It returns nothing, and the
        // second returns all seven lines.
        h.client.faults().silence(Op::Discover, Role::Any, {}, 1);
        ASSERT_TRUE(h.connect());
        EXPECT_TRUE(h.discover().isEmpty());
        EXPECT_EQ(h.discover().size(), 7);  // two services, five characteristics
    }
    {
        SimHarness h(DeviceModel::ThicknessA);
        // Losing the link during discovery returns nothing and emits exactly one "Offline"
        // disconnect.
        h.client.faults().loseLink(Op::Discover);
        ASSERT_TRUE(h.connect());
        QSignalSpy gone(&h.client, &BleClient::disconnected);
        EXPECT_TRUE(h.discover().isEmpty());
        ASSERT_EQ(gone.size(), 1);
        EXPECT_EQ(gone.first().at(1).toString(), QStringLiteral("Offline"));
    }
}

TEST(SimFaults, ReplacedAnswers)
{
    SimHarness h(DeviceModel::ThicknessA);
    // The count 2 replaces only the second $gcv answer. The $gpi replacement has no count and
    // applies to the first $gpi answer, and it need not be a well-formed record.
    h.client.faults().replaceAnswer(QStringLiteral("$gcv"), "$gcv?abc!", 2);
    h.client.faults().replaceAnswer(QStringLiteral("$gpi"), "$gpiT12 S:3");
    ASSERT_TRUE(h.connect());
    EXPECT_EQ(h.ask("$gcv!"), QByteArray("$gcv?4.10!"));
    EXPECT_EQ(h.ask("$gcv!"), QByteArray("$gcv?abc!"));
    EXPECT_EQ(h.ask("$gcv!"), QByteArray("$gcv?4.10!"));
    EXPECT_EQ(h.ask("$gpi!"), QByteArray("$gpiT12 S:3"));
}

TEST(SimFaults, FileSizeZero)
{
    SimHarness h(DeviceModel::ThicknessA);
    // fileSizeZero keeps the file number but reports size 0 on open.
    h.client.faults().answers.fileSizeZero = true;
    ASSERT_TRUE(h.connect());
    EXPECT_EQ(h.ask("$fr?m001!"), QByteArray("$fr?1 0!"));
}

TEST(SimFaults, NoAdapter)
{
    // With noAdapter, startScan emits nothing during the call. ErrorNoAdapter arrives later as an
    // error event, scanStarted is never emitted, and the client does not count as scanning.
    SimHarness h(DeviceModel::ThicknessA);
    h.client.faults().noAdapter = true;
    QSignalSpy started(&h.client, &BleClient::scanStarted);
    QSignalSpy errors(&h.client, &BleClient::error);
    h.client.startScan(QString());
    EXPECT_EQ(errors.size(), 0);
    ASSERT_TRUE(errors.wait(2000));
    EXPECT_EQ(errors.first().at(0).toInt(), int(ErrorNoAdapter));
    EXPECT_EQ(started.size(), 0);
    EXPECT_FALSE(h.client.isScanning());
}

TEST(SimCounters, CountEveryAttOperation)
{
    // Discovery adds nothing to attOperations. The six operations are ask's write and read, the
    // post, the info read, one subscribe and one unsubscribe. commandsWritten lists command
    // payloads from both write and post, in call order.
    SimHarness h(DeviceModel::ThicknessB);
    ASSERT_TRUE(h.connect());
    h.discover();
    h.ask("$gcv!");
    h.client.post(h.sid(Role::Command), h.cid(Role::Command), "$glt!");
    h.settle();
    h.readValue(Role::StorageInfo);
    h.subscribeMeasure();
    QSignalSpy unsub(&h.client, &BleClient::unsubscribed);
    h.client.unsubscribe(h.sid(Role::Measure), h.cid(Role::Measure));
    ASSERT_TRUE(unsub.wait(2000));
    EXPECT_EQ(h.client.writeCount(), 1);
    EXPECT_EQ(h.client.postCount(), 1);
    EXPECT_EQ(h.client.readCount(), 2);
    EXPECT_EQ(h.client.subscribeCount(), 1);
    EXPECT_EQ(h.client.unsubscribeCount(), 1);
    EXPECT_EQ(h.client.attOperations(), 6);
    EXPECT_EQ(h.client.commandsWritten(), (QStringList{QStringLiteral("$gcv!"), QStringLiteral("$glt!")}));
    // resetCounters clears every counter, including attOperations.
    h.client.resetCounters();
    EXPECT_EQ(h.client.attOperations(), 0);
}
