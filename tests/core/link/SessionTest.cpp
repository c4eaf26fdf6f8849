// Session procedures against the simulated instruments: identification,
// both memory schemes, both answer layouts, both profile levels, and the
// faults every wait must survive.
#include "LinkRig.h"

#include "link/Identification.h"

#include "sim/MemoryImage.h"

#include <QSet>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace oxel;
using sim::Op;
using sim::Role;

namespace {

// Returns the RowsAdded argument of the i-th recorded rowsAdded emission. The spy must hold at
// least i+1 emissions.
RowsAdded Added(const QSignalSpy& spy, int i)
{
    return spy.at(i).at(0).value<RowsAdded>();
}

// Counts the entries with the given prefix, for example the "$rd?" block commands among those
// written.
int CountStartingWith(const QStringList& list, const QString& prefix)
{
    int n = 0;
    for (const QString& s : list)
        if (s.startsWith(prefix))
            ++n;
    return n;
}

// One identification case: the model to connect, the profile expected in the identity afterwards,
// and two commands that must or must not be sent.
struct InitCase {
    DeviceModel model;
    QString profile;
    bool probeAsked;       // "$gpi!" sent
    bool tokenLayout;      // "$sdp?1!" sent, units converted by the device
};

} // namespace

// Runs the same identification test once for each InitCase listed in INSTANTIATE_TEST_SUITE_P
// below.
class SessionInit : public ::testing::TestWithParam<InitCase> {};

TEST_P(SessionInit, IdentifiesAndAsksWhatTheProfileNeeds)
{
    const InitCase c = GetParam();
    LinkRig rig;
    ASSERT_TRUE(rig.connect(c.model));
    QSignalSpy identified(rig.session.get(), &Session::identified);
    QSignalSpy battery(rig.session.get(), &Session::batteryRead);
    ASSERT_EQ(rig.session->Initialisierung(), SessionResult::Ok);

    EXPECT_EQ(rig.id.model, c.model);
    EXPECT_EQ(rig.id.profile, c.profile);
    EXPECT_EQ(rig.id.unitsConvertedByDevice, c.tokenLayout);
    // Commands in the order they were written. The first two are fixed, and the battery read
    // "$gcv!" must come last.
    const QStringList cmds = rig.client.commandsWritten();
    ASSERT_GE(cmds.size(), 3);
    EXPECT_EQ(cmds.at(0), QStringLiteral("$oxel00!"));
    EXPECT_EQ(cmds.at(1), QStringLiteral("$gfi!"));
    EXPECT_EQ(cmds.contains(QStringLiteral("$gpi!")), c.probeAsked);
    EXPECT_EQ(cmds.contains(QStringLiteral("$sdp?1!")), c.tokenLayout);
    EXPECT_EQ(cmds.last(), QStringLiteral("$gcv!"));
    EXPECT_EQ(rig.id.deviceSerialNumber, rig.def(c.model).serial);
    EXPECT_FALSE(rig.id.memoryChipText.isEmpty());
    ASSERT_EQ(identified.count(), 1);
    ASSERT_EQ(battery.count(), 1);
    // The battery value reported by the signal equals the one defined for the simulated
    // instrument.
    EXPECT_DOUBLE_EQ(battery.at(0).at(0).toDouble(), rig.def(c.model).battery);
    EXPECT_FALSE(BatteryGlyph(battery.at(0).at(0).toDouble(), rig.id.protocolLevel()).isEmpty());

    // The connection header, five lines in order.
    const QStringList lines = rig.logLines();
    // The last "Logdatei " line wins, so the header of the most recent connection is the one
    // checked.
    int first = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).startsWith(QStringLiteral("Logdatei ")))
            first = i;
    ASSERT_GE(first, 0);
    // All four lines after the header line must exist before they are read by index.
    ASSERT_LT(first + 4, lines.size());
    EXPECT_TRUE(lines.at(first + 1).startsWith(QStringLiteral("App.Path = ")));
    EXPECT_TRUE(lines.at(first + 2).startsWith(QStringLiteral("AppDataPath = ")));
    EXPECT_TRUE(lines.at(first + 3).startsWith(QStringLiteral("MessDataPath = ")));
    // Model name and "Geraetename: " are joined with no separator between them.
    EXPECT_EQ(lines.at(first + 4),
              QStringLiteral("Geraet: ") + modelName(c.model) + QStringLiteral("Geraetename: ") + rig.def(c.model).name);
}

// Test names come from modelName(), so each instantiation is named after its device model.
INSTANTIATE_TEST_SUITE_P(
    Models, SessionInit,
    ::testing::Values(InitCase{DeviceModel::ThicknessA, "5LE2+-2", true, true},     // file scheme, fw 835
                      InitCase{DeviceModel::ThickLayerA, "5LE2+-2", true, false},   // fw 820: column layout
                      InitCase{DeviceModel::ThicknessB, "4LE2+-2", false, false},   // storage scheme
                      InitCase{DeviceModel::FieldmeterB, "5LE2--2", true, true},    // probe service, unfiltered
                      InitCase{DeviceModel::FluxmeterA, "5LE0--3", true, true}),
    [](const auto& info) { return modelName(info.param.model).toStdString(); });

TEST(SessionMemory, FileSchemeListAndReadout)
{
    LinkRig rig;
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    const QStringList entries = rig.session->memoryEntries();
    ASSERT_FALSE(entries.isEmpty());
    for (const QString& e : entries) {
        // Each listing entry is padded to 20 characters, and no name starting with "se" is
        // offered.
        EXPECT_EQ(e.size(), 20) << e.toStdString();
        EXPECT_FALSE(e.startsWith(QStringLiteral("se")));
    }
    EXPECT_TRUE(rig.link->state().MeasureSubscribed);

    // The trimmed entry is the memory's name, which finds its image in the instrument definition.
    const QString name = entries.first().trimmed();
    const sim::SimMemory* mem = rig.def(DeviceModel::ThicknessA).memory(name);
    ASSERT_NE(mem, nullptr);
    QSignalSpy read(rig.session.get(), &Session::memoryRead);
    // Clears the counters, so commandsWritten() and readCount() below cover only this readout.
    rig.client.resetCounters();
    ASSERT_EQ(rig.session->Read_Datei(entries.first()), SessionResult::Ok);
    const int size = int(mem->image.size());
    // The buffer holds the image as upper-case hex, two characters per byte. For example, 160
    // bytes give 320 characters.
    EXPECT_EQ(rig.link->state().DataBuffer.size(), 2 * size);
    EXPECT_EQ(rig.link->state().DataBuffer, QString::fromLatin1(mem->image.toHex().toUpper()));
    ASSERT_EQ(read.count(), 1);
    EXPECT_GT(read.at(0).at(2).toInt(), 0);
    EXPECT_EQ(rig.store.countRows(0), read.at(0).at(2).toInt());
    // One write and one read per block; the file is closed; live readings are back.
    const QStringList cmds = rig.client.commandsWritten();
    // Rounds up to whole 32-byte blocks. For example, 70 bytes give (70 + 31) / 32 = 3 blocks.
    const int blocks = (size + 31) / 32;
    EXPECT_EQ(CountStartingWith(cmds, QStringLiteral("$rd?")), blocks);
    EXPECT_EQ(cmds.last(), QStringLiteral("$fc?") + QString::number(rig.link->state().FileHandle) + QStringLiteral("!"));
    // One answer read per block, plus the answers to "$fr?" and "$fc?", for example 3 + 2 = 5 for
    // 70 bytes.
    EXPECT_EQ(rig.client.readCount(), blocks + 2); // + "$fr?" and "$fc?" answers
    EXPECT_TRUE(rig.link->state().MeasureSubscribed);
    EXPECT_FALSE(rig.session->busy());
}

// Two sizes that are not multiples of 32 do not both apply here: 64 bytes read as 32 + 32, while
// 70 bytes read as 32 + 32 + 6, so only the second ends in a short block.
TEST(SessionMemory, ShortLastBlockOnlyWhenTheSizeIsNoMultipleOf32)
{
    LinkRig rig;
    auto d = rig.def(DeviceModel::ThicknessA);
    for (int size : {64, 70}) {
        sim::SimMemory m;
        m.name = QStringLiteral("s0%1").arg(size);
        m.image = QByteArray(size, '\x01');
        d.memories << m;
    }
    // A distinct address makes the extended copy a separate instrument from the built-in
    // ThicknessA.
    d.address = QStringLiteral("D0CF5E10FFFF");
    rig.client.addInstrument(d);
    rig.link->connectTo(d.address, d.name);
    ASSERT_EQ(rig.link->waitConnected(5000), WaitOutcome::Done);
    ASSERT_EQ(rig.session->Initialisierung(), SessionResult::Ok);
    rig.client.resetCounters();
    rig.session->Read_Datei(QStringLiteral("s064"));
    rig.session->Read_Datei(QStringLiteral("s070"));
    QStringList rd;
    for (const QString& c : rig.client.commandsWritten())
        if (c.startsWith(QStringLiteral("$rd?")))
            rd << c.mid(c.indexOf(QLatin1Char(' ')) + 1);
    // Five commands in all: two for the 64-byte memory, then three for the 70-byte one.
    EXPECT_EQ(rd, (QStringList{"32!", "32!", "32!", "32!", "6!"}));
}

TEST(SessionMemory, StorageSchemeListAndReadout)
{
    // Language 0 here, unlike the rig's default of 1.
    LinkRig rig(0);
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessB));
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    const QStringList entries = rig.session->memoryEntries();
    ASSERT_FALSE(entries.isEmpty());
    // A storage entry is "S", the memory name, blanks, then the value count in parentheses.
    EXPECT_TRUE(entries.first().startsWith(QStringLiteral("S1    (")));
    EXPECT_EQ(rig.session->memoryBoxText(), entries.first());

    const sim::InstrumentDefinition def = rig.def(DeviceModel::ThicknessB);
    const sim::SimMemory& mem = def.memories.first();
    QSignalSpy chosen(rig.session.get(), &Session::memoryChosen);
    ASSERT_EQ(rig.session->cmdLesen(entries.first()), SessionResult::Ok);
    EXPECT_EQ(rig.store.countRows(0), mem.lines.size());
    ASSERT_EQ(chosen.count(), 1);
    const auto memory = chosen.at(0).at(0).value<ChosenMemory>();
    EXPECT_EQ(memory.name, QStringLiteral("1"));
    EXPECT_EQ(memory.count, mem.lines.size());
    // After the readout, the entry is rebuilt from the rows actually read, in the same format as
    // StorageEntry().
    EXPECT_EQ(memory.recountedEntry, Session::StorageEntry(QStringLiteral("S"), QStringLiteral("1"), mem.lines.size()));
    // The operation log must show exactly one "write S2/C1 -" during this readout.
    EXPECT_EQ(rig.client.operationLog().filter(QStringLiteral("write S2/C1 -")).size(), 1);
    EXPECT_TRUE(rig.link->state().MeasureSubscribed);
    EXPECT_TRUE(rig.logLines().contains(QStringLiteral("Ende Speicher lesen vor sub")));
}

TEST(SessionMemory, StorageEntriesThatNameNoMemory)
{
    LinkRig rig(1);
    ASSERT_TRUE(rig.ready(DeviceModel::FieldmeterD));
    // Passing message 47, the text the box shows for an empty directory, names no memory. So does
    // an "Mx" entry. They raise 83 and 82 in that order.
    EXPECT_EQ(rig.session->readStorageMemory(rig.texts.message(47)), SessionResult::NoMemory);
    EXPECT_EQ(rig.session->readStorageMemory(QStringLiteral("Mx    (3)   ")), SessionResult::NoMemory);
    EXPECT_EQ(rig.messages, (QList<int>{83, 82}));
}

TEST(SessionMemory, EmptyStorageDirectoryShowsMessage47)
{
    LinkRig rig(1);
    auto d = rig.def(DeviceModel::FieldmeterD);
    d.memories.clear();
    d.address = QStringLiteral("D0CF5E10EEEE");
    rig.client.addInstrument(d);
    rig.link->connectTo(d.address, d.name);
    ASSERT_EQ(rig.link->waitConnected(5000), WaitOutcome::Done);
    ASSERT_EQ(rig.session->Initialisierung(), SessionResult::Ok);
    // With no memories, SpeicherInfoLesen(true) returns Empty, leaves the list empty and puts
    // message 47 in the box.
    EXPECT_EQ(rig.session->SpeicherInfoLesen(true), SessionResult::Empty);
    EXPECT_TRUE(rig.session->memoryEntries().isEmpty());
    EXPECT_EQ(rig.session->memoryBoxText(), rig.texts.message(47));
}

TEST(SessionLive, ReadingsInBothLayoutsAndDualReadings)
{
    // Two models that differ in answer layout (see the SessionInit cases), with a fresh rig for
    // each.
    for (DeviceModel m : {DeviceModel::ThicknessA, DeviceModel::ThickLayerA}) {
        LinkRig rig;
        ASSERT_TRUE(rig.ready(m));
        ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
        QSignalSpy added(rig.session.get(), &Session::rowsAdded);
        sim::SimReading r{1, 12.5, 1, rig.def(m).unit, QStringLiteral("FE"), {}};
        ASSERT_TRUE(rig.client.takeReading(r));
        ASSERT_TRUE(added.wait(2000));
        EXPECT_TRUE(Added(added, 0).stored);
        // Live readings go to table 2, and the store switches its TableIndex to it.
        EXPECT_EQ(rig.store.TableIndex, 2);
        EXPECT_EQ(rig.store.countRows(2), 1);
        EXPECT_TRUE(Added(added, 0).displayText.contains(QStringLiteral("12")))
            << Added(added, 0).displayText.toStdString();
        // Pairs whose halves differ in length (the token layout writes values
        // as short as they are) and pairs of equal length. Thousands of µm are
        // shown without decimals.
        const struct { double front; double rear; } pairs[] = {{11.0, 22.0}, {1234.0, 1.2}, {1.2, 1234.0}};
        // One row from the single reading above. Each pair adds two rows, so the count runs 3, 5,
        // 7.
        int rows = 1;
        for (const auto& p : pairs) {
            sim::SimReading front{2, p.front, 1, rig.def(m).unit, QStringLiteral("DFE"), {}};
            sim::SimReading rear{2, p.rear, 1, rig.def(m).unit, QStringLiteral("DNF"), {}};
            added.clear();
            ASSERT_TRUE(rig.client.takeDualReading(front, rear));
            ASSERT_TRUE(added.wait(2000));
            rows += 2;
            const std::string what = modelName(m).toStdString() + " " + std::to_string(p.front) + "/"
                + std::to_string(p.rear);
            ASSERT_EQ(rig.store.countRows(2), rows) << what;
            // One answer, two rows: the report names both.
            EXPECT_EQ(Added(added, 0).first, rows - 1) << what;
            EXPECT_EQ(Added(added, 0).last, rows) << what;
            EXPECT_EQ(Added(added, 0).count(), 2) << what;
            EXPECT_DOUBLE_EQ(rig.store.row(2, rows - 1).Value, p.front) << what;
            EXPECT_EQ(rig.store.row(2, rows - 1).TypeCode, QStringLiteral("DFE")) << what;
            EXPECT_DOUBLE_EQ(rig.store.row(2, rows).Value, p.rear) << what;
            EXPECT_EQ(rig.store.row(2, rows).TypeCode, QStringLiteral("DNF")) << what;
        }
    }
}

// A paired answer is cut at its first line end, whatever the lengths of its
// halves; a pair without a second line is still cut by length.
TEST(SessionLive, PairedAnswerIsCutAtTheLineEnd)
{
    const struct {
        const char* answer;
        double front;
        double rear;
    } cases[] = {
        {"5 1234.0 ym DFE 2024-07-15/12:30:10!\r\n5 1.2 ym DNF 2024-07-15/12:30:11!\r\n", 1234.0, 1.2},
        {"5 1.2 ym DFE 2024-07-15/12:30:10!\r\n5 1234.0 ym DNF 2024-07-15/12:30:11!\r\n", 1.2, 1234.0},
        {"5 1.2 ym DFE 2024-07-15/12:30:10!\r\n5 1234.0 ym DNF 2024-07-15/12:30:11!", 1.2, 1234.0},
        // Halves of equal length, and the same with the line end replaced by
        // blanks: the length still finds the rear half.
        {"5 12.5 ym DFE 2024-07-15/12:30:10!\r\n5 48.7 ym DNF 2024-07-15/12:30:11!\r\n", 12.5, 48.7},
        {"5 12.5 ym DFE 2024-07-15/12:30:10!    5 48.7 ym DNF 2024-07-15/12:30:11!  ", 12.5, 48.7},
    };
    for (const auto& c : cases) {
        LinkRig rig;
        ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
        // The reading is fed straight in, without the radio. ThicknessA is in the layout the
        // device converts.
        ASSERT_TRUE(rig.id.unitsConvertedByDevice);
        rig.session->handleLiveReading(QString::fromLatin1(c.answer));
        ASSERT_EQ(rig.store.countRows(2), 2) << c.answer;
        EXPECT_DOUBLE_EQ(rig.store.row(2, 1).Value, c.front) << c.answer;
        EXPECT_EQ(rig.store.row(2, 1).TypeCode, QStringLiteral("DFE"));
        EXPECT_DOUBLE_EQ(rig.store.row(2, 2).Value, c.rear) << c.answer;
        EXPECT_EQ(rig.store.row(2, 2).TypeCode, QStringLiteral("DNF"));
        // The rear row's time ends in "11", so it was taken from the second half and not copied
        // from the first.
        EXPECT_EQ(rig.store.row(2, 2).TimeText.right(2), QStringLiteral("11")) << c.answer;
    }
}

TEST(SessionLive, The5001stReadingIsRefused)
{
    LinkRig rig;
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    // Presetting the counter to 5000 avoids taking 5000 readings. The next reading is stored and
    // makes 5001, and the one after it is refused.
    rig.store.TableIndex = 2;
    rig.store.OnlineCounter = 5000;
    const QString reading = QStringLiteral("1 12.5 ym FE 2024-03-05/07:08:09!");
    QSignalSpy added(rig.session.get(), &Session::rowsAdded);
    rig.session->handleLiveReading(reading);
    EXPECT_TRUE(Added(added, 0).stored);
    EXPECT_EQ(rig.store.OnlineCounter, 5001);
    rig.session->handleLiveReading(reading);
    EXPECT_FALSE(Added(added, 1).stored);
    EXPECT_FALSE(Added(added, 1).displayText.isEmpty()); // still shown
    EXPECT_EQ(rig.store.OnlineCounter, 5001);
    // Message 53 is raised once, for the refused reading only.
    EXPECT_EQ(rig.messages, QList<int>{53});
}

TEST(SessionLive, ReadingsDuringAProcedureAreEnteredAfterIt)
{
    LinkRig rig;
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    QSignalSpy added(rig.session.get(), &Session::rowsAdded);
    // A notification that slips in while the memory list is read.
    QObject::connect(rig.link.get(), &Link::stateChanged, [&] {
        static bool sent = false;
        if (!sent && rig.session->busy()) {
            sent = true;
            Q_EMIT rig.link->liveReading(QStringLiteral("1 12.5 ym FE 2024-03-05/07:08:09!"));
        }
    });
    ASSERT_EQ(rig.session->SpeicherInfoDatei(), SessionResult::Ok);
    // Nothing is entered while the listing runs. The row only arrives once the event loop runs in
    // the wait below.
    EXPECT_EQ(added.count(), 0);
    ASSERT_TRUE(added.wait(1000));
    EXPECT_EQ(rig.store.countRows(2), 1);
}

TEST(SessionClock, SetTimeTextAndNoReadAfterSetTime)
{
    // The set-time text has the form yyyy-MM-dd/hh:mm:ss, taken from the rig's fixed clock.
    EXPECT_EQ(Session::MakeSetTimeText(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))),
              QStringLiteral("2024-03-05/07:08:09"));
    LinkRig rig;
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    QString sent;
    rig.client.resetCounters();
    ASSERT_EQ(rig.session->WriteTime(&sent), SessionResult::Ok);
    EXPECT_EQ(sent, QStringLiteral("2024-03-05/07:08:09"));
    // Exactly one command, ending in "\r\n", and no other write.
    EXPECT_EQ(rig.client.commandsWritten(), QStringList{QStringLiteral("$slt?2024-03-05/07:08:09!\r\n")});
    rig.link->pause(300);
    // Even 300 ms later, no answer has been read after setting the time.
    EXPECT_EQ(rig.client.readCount(), 0);
    QString clock;
    ASSERT_EQ(rig.session->ReadTime(&clock), SessionResult::Ok);
    // Only the date, hour and minute are checked, since the instrument's clock keeps running.
    EXPECT_TRUE(clock.startsWith(QStringLiteral("2024-03-05/07:08:"))) << clock.toStdString();
}

TEST(SessionBattery, GlyphThresholds)
{
    // The profile is set to the flag text alone. For flag "5", 4.3 gives J, 3.9 gives K and 3.5
    // gives L. For flag "4", 1.4 gives J, 1.2 gives K and 1.1 gives L. A value of 0.0 or flag "X"
    // gives no glyph.
    struct Case { double v; const char* flag; const char* glyph; };
    const Case cases[] = {{4.3, "5", "J"}, {3.5, "5", "L"}, {3.9, "5", "K"}, {1.4, "4", "J"},
                          {1.1, "4", "L"}, {1.2, "4", "K"}, {0.0, "5", ""},  {4.0, "X", ""}};
    for (const Case& c : cases) {
        DeviceIdentity id;
        id.profile = QString::fromLatin1(c.flag);
        EXPECT_EQ(BatteryGlyph(c.v, id.protocolLevel()), QString::fromLatin1(c.glyph)) << c.v << c.flag;
    }
}

// ---------------------------------------------------------------- faults

class SessionFaults : public ::testing::Test {
protected:
    // gtest builds a new fixture for each TEST_F, so every fault test starts with its own fresh
    // rig.
    LinkRig rig;
    QElapsedTimer clock;
    void start() { clock.start(); }
    qint64 elapsed() const { return clock.elapsed(); }
    // After a failed procedure, either live readings are subscribed again or the link is down.
    // Either one passes.
    bool subscribedOrDown() const
    {
        return rig.link->state().MeasureSubscribed || !rig.link->isConnected();
    }
};

TEST_F(SessionFaults, SilentIdentityRecordEndsWithinTheCommandBound)
{
    ASSERT_TRUE(rig.connect(DeviceModel::ThicknessA));
    rig.client.faults().silenceAnswer(QStringLiteral("$oxel00"));
    start();
    EXPECT_EQ(rig.session->Initialisierung(), SessionResult::Timeout);
    // The identity command's wait ends within commandWaitMs plus 3000 ms of slack.
    EXPECT_LT(elapsed(), rig.link->limits().commandWaitMs + 3000);
    EXPECT_FALSE(rig.session->busy());
    EXPECT_TRUE(rig.messages.contains(29));
    // The rest of the initialisation ran: battery read.
    EXPECT_EQ(rig.client.commandsWritten().last(), QStringLiteral("$gcv!"));
}

TEST_F(SessionFaults, SilenceAtEachReadoutStep)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    const QString entry = rig.session->memoryEntries().first();
    struct Step { const char* command; int nth; };
    // Silences the nth answer (as counted by the fault setup) of the file-open step, then of a
    // later block read. Each must end in Timeout with nothing entered.
    for (const Step s : {Step{"$fr?", 0}, Step{"$rd?", 3}}) {
        rig.client.faults().clear();
        rig.client.faults().silenceAnswer(QString::fromLatin1(s.command), s.nth);
        start();
        EXPECT_EQ(rig.session->Read_Datei(entry), SessionResult::Timeout) << s.command;
        EXPECT_LT(elapsed(), rig.link->limits().commandWaitMs + 2000) << s.command;
        EXPECT_EQ(rig.store.countRows(0), 0);
        EXPECT_TRUE(subscribedOrDown());
        EXPECT_FALSE(rig.session->busy());
    }
    // Silent write response.
    rig.client.faults().clear();
    // Silences the write response for "$gcv" on the command channel.
    rig.client.faults().silence(Op::Write, Role::Command, QStringLiteral("$gcv"));
    start();
    EXPECT_EQ(rig.session->ReadBattery(), SessionResult::Timeout);
    EXPECT_LT(elapsed(), rig.link->limits().commandWaitMs + 2500);
    // The link still works afterwards.
    rig.client.faults().clear();
    rig.client.resetCounters();
    // On failure, prints the whole operation log, one operation per line.
    EXPECT_EQ(rig.session->Read_Datei(entry), SessionResult::Ok) << rig.client.operationLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(rig.store.countRows(0), 0);
}

// Each call from outside is one procedure with the result the caller gets,
// however many steps run inside it (a readout's $gpi! and file procedure, a
// refresh's listing); a call while another runs is refused without a report,
// so it cannot end what the running one shows.
TEST_F(SessionFaults, EachCallIsOneReportedProcedure)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    const QString entry = rig.session->memoryEntries().first();
    QList<QPair<SessionProcedure, SessionResult>> reports;
    int open = 0;
    // open goes up on each start and down on each finish, so 0 at the end means every start had
    // its finish.
    QObject::connect(rig.session.get(), &Session::procedureStarted, [&](SessionProcedure) { ++open; });
    QObject::connect(rig.session.get(), &Session::procedureFinished, [&](SessionProcedure p, SessionResult r) {
        --open;
        reports.append({p, r});
    });
    SessionResult refusedDuringReadout = SessionResult::Ok;
    // At the first progress step, a second call is made and must return Busy without a report of
    // its own.
    QObject::connect(rig.session.get(), &Session::readProgress, [&](const ReadProgress& p) {
        if (p.done == 1)
            refusedDuringReadout = rig.session->ReadBattery();
    });

    // The readout stalls at a later block, so cmdLesen ends in Timeout.
    rig.client.faults().silenceAnswer(QStringLiteral("$rd?"), 3);
    EXPECT_EQ(rig.session->cmdLesen(entry), SessionResult::Timeout);
    EXPECT_EQ(refusedDuringReadout, SessionResult::Busy);
    rig.client.faults().clear();
    EXPECT_EQ(rig.session->cmdRefresh(), SessionResult::Ok);
    EXPECT_EQ(rig.session->cmdLesen(entry), SessionResult::Ok);
    EXPECT_EQ(open, 0);
    // Three reports, not more: the refused ReadBattery adds none, and each call's inner steps fold
    // into one report.
    const QList<QPair<SessionProcedure, SessionResult>> expected = {
        {SessionProcedure::MemoryRead, SessionResult::Timeout},
        {SessionProcedure::MemoryList, SessionResult::Ok},
        {SessionProcedure::MemoryRead, SessionResult::Ok}};
    EXPECT_EQ(reports, expected);
}

TEST_F(SessionFaults, LinkLostDuringFileReadout)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    const QString entry = rig.session->memoryEntries().first();
    // Loses the link on a later "$rd?" read, part way through the readout.
    rig.client.faults().loseLink(Op::Read, 4, Role::Command, QStringLiteral("$rd?"));
    QSignalSpy lost(rig.link.get(), &Link::linkLost);
    start();
    EXPECT_EQ(rig.session->Read_Datei(entry), SessionResult::LinkLost);
    EXPECT_LT(elapsed(), 3000);
    EXPECT_EQ(rig.store.countRows(0), 0);
    EXPECT_TRUE(rig.link->state().DataBuffer.isEmpty());
    EXPECT_FALSE(rig.link->isConnected());
    EXPECT_TRUE(rig.link->wentOffline());
    EXPECT_FALSE(rig.link->state().MeasureSubscribed);
    EXPECT_FALSE(rig.link->state().DeviceAddress.isEmpty());
    ASSERT_FALSE(rig.eventsOf(LinkEvent::Kind::Down).isEmpty());
    EXPECT_TRUE(rig.eventsOf(LinkEvent::Kind::Down).last().offline);
    EXPECT_TRUE(rig.messages.contains(72)); // the cause: out of range
    EXPECT_EQ(lost.count(), 1);
    // "ReConnect" brings the link back without a new scan and lists the memories again.
    rig.link->Reconnect();
    ASSERT_EQ(rig.link->waitConnected(rig.link->limits().connectWaitMs), WaitOutcome::Done);
    // After Reconnect, the memories are listed again before the next readout, which then succeeds.
    EXPECT_EQ(rig.session->listMemories(), SessionResult::Ok);
    EXPECT_TRUE(rig.link->isConnected());
    EXPECT_FALSE(rig.session->memoryEntries().isEmpty());
    EXPECT_EQ(rig.session->Read_Datei(entry), SessionResult::Ok);
}

TEST_F(SessionFaults, LinkLostDuringStorageReadout)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessB));
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    const QString entry = rig.session->memoryEntries().first();
    // Loses the link on a read of the storage data channel, part way through.
    rig.client.faults().loseLink(Op::Read, 2, Role::StorageData);
    start();
    EXPECT_EQ(rig.session->readStorageMemory(entry), SessionResult::LinkLost);
    EXPECT_LT(elapsed(), 3000);
    EXPECT_EQ(rig.store.countRows(0), 0);
    EXPECT_FALSE(rig.session->busy());
}

TEST_F(SessionFaults, SilentStorageReadEndsWithinItsBound)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessB));
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    const QString entry = rig.session->memoryEntries().first();
    rig.client.faults().silence(Op::Read, Role::StorageData, {}, 2);
    start();
    EXPECT_EQ(rig.session->readStorageMemory(entry), SessionResult::Timeout);
    // The storage read wait ends within storageReadWaitMs plus 2500 ms.
    EXPECT_LT(elapsed(), rig.link->limits().storageReadWaitMs + 2500);
    EXPECT_EQ(rig.store.countRows(0), 0);
    EXPECT_TRUE(subscribedOrDown());
}

TEST_F(SessionFaults, MalformedAnswers)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    const QString entry = rig.session->memoryEntries().first();
    // Four different broken "$rd?" answers. Each may end as Timeout or Malformed, but must end in
    // time and enter nothing.
    const QByteArray bad[] = {"$rd?1 0 02ZZZZ!", "$rd?", "garbage", "$rd?1 0 04AB!"};
    for (const QByteArray& b : bad) {
        rig.client.faults().clear();
        rig.client.faults().replaceAnswer(QStringLiteral("$rd?"), b, 2);
        start();
        const SessionResult r = rig.session->Read_Datei(entry);
        EXPECT_TRUE(r == SessionResult::Timeout || r == SessionResult::Malformed) << b.constData();
        EXPECT_LT(elapsed(), rig.link->limits().commandWaitMs + 2000) << b.constData();
        EXPECT_EQ(rig.store.countRows(0), 0) << b.constData();
    }
    // A short block (fewer bytes than asked for) is not taken as the memory.
    rig.client.faults().clear();
    // One block answer carries fewer bytes than the 32 asked for, so the readout is Malformed.
    rig.client.faults().replaceAnswer(QStringLiteral("$rd?"), "$rd?1 0 01AB!", 1);
    EXPECT_EQ(rig.session->Read_Datei(entry), SessionResult::Malformed);
    EXPECT_EQ(rig.store.countRows(0), 0);
}

TEST_F(SessionFaults, FileSizeZero)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    const QString entry = rig.session->memoryEntries().first();
    // A reported size of zero means no blocks are read, the file is still closed once with "$fc?",
    // and the result is Empty.
    rig.client.faults().answers.fileSizeZero = true;
    rig.client.resetCounters();
    start();
    EXPECT_EQ(rig.session->Read_Datei(entry), SessionResult::Empty);
    EXPECT_LT(elapsed(), 2000);
    EXPECT_EQ(CountStartingWith(rig.client.commandsWritten(), QStringLiteral("$rd?")), 0);
    EXPECT_EQ(CountStartingWith(rig.client.commandsWritten(), QStringLiteral("$fc?")), 1);
    EXPECT_TRUE(rig.link->state().MeasureSubscribed);
}

TEST_F(SessionFaults, NeverEndingListing)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    // The listing never ends on its own. The wait stops after listingWaitMs, clears
    // ListingPending, marks the list incomplete and keeps the names received so far.
    rig.client.faults().answers.endlessListing = true;
    start();
    rig.session->SpeicherInfoDatei();
    EXPECT_LT(elapsed(), rig.link->limits().listingWaitMs + 1000);
    EXPECT_FALSE(rig.link->state().ListingPending);
    EXPECT_TRUE(rig.link->listingIncomplete());
    ASSERT_FALSE(rig.session->memoryEntries().isEmpty());
    EXPECT_EQ(rig.session->memoryEntries().first().trimmed(), rig.def(DeviceModel::ThicknessA).memories.first().name);
    EXPECT_TRUE(rig.link->state().MeasureSubscribed);
}

TEST_F(SessionFaults, ListingInChunks)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    // Answers arrive in 9-byte pieces, and the names must still be put together whole.
    rig.client.faults().answers.listingChunkSize = 9;
    EXPECT_EQ(rig.session->SpeicherInfoDatei(), SessionResult::Ok);
    EXPECT_FALSE(rig.link->listingIncomplete());
    QStringList names;
    for (const QString& e : rig.session->memoryEntries())
        names << e.trimmed();
    QStringList expected;
    // Expected names: those starting with m, s or t, except any starting with "se", in definition
    // order.
    for (const auto& m : rig.def(DeviceModel::ThicknessA).memories)
        if (!m.name.startsWith(QStringLiteral("se")) &&
            (m.name.startsWith('m') || m.name.startsWith('s') || m.name.startsWith('t')))
            expected << m.name;
    EXPECT_EQ(names, expected);
}

TEST_F(SessionFaults, SubscribeWithoutAnswer)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    rig.client.faults().silence(Op::Subscribe);
    start();
    // A silenced subscription ends in Timeout within subscribeWaitMs plus 1500 ms.
    EXPECT_EQ(rig.session->SubscribeLive(), SessionResult::Timeout);
    EXPECT_LT(elapsed(), rig.link->limits().subscribeWaitMs + 1500);
}

TEST_F(SessionFaults, NoProcedureWithoutLink)
{
    // Without a link, identification and the battery read give NotConnected, while the file
    // readout gives LinkLost.
    EXPECT_EQ(rig.session->Initialisierung(), SessionResult::NotConnected);
    EXPECT_EQ(rig.session->Read_Datei(QStringLiteral("m001")), SessionResult::LinkLost);
    EXPECT_EQ(rig.session->ReadBattery(), SessionResult::NotConnected);
}

TEST(SessionMemory, StorageLinesShortOnesCountedEmptyOnesNot)
{
    LinkRig rig(0);
    auto d = rig.def(DeviceModel::ThicknessB);
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
    QStringList lines;
    for (int i = 1; i <= 6; ++i)
        lines << sim::columnReadingText(sim::SimReading{i, 50.0 + i, 1, QStringLiteral("ym"), QStringLiteral("FE"), t}, t);
    // After both inserts the list is r1, r2, short, r3, empty, r4, r5, r6: 8 lines.
    lines.insert(2, QStringLiteral("short"));   // counted, not entered
    lines.insert(4, QString());                 // neither
    sim::SimMemory m;
    m.name = QStringLiteral("7");
    m.lines = lines;                            // 8 lines: the directory says 8 values
    d.memories = {m};
    d.address = QStringLiteral("D0CF5E10DDDD");
    rig.client.addInstrument(d);
    rig.link->connectTo(d.address, d.name);
    ASSERT_EQ(rig.link->waitConnected(5000), WaitOutcome::Done);
    ASSERT_EQ(rig.session->Initialisierung(), SessionResult::Ok);
    ASSERT_EQ(rig.session->SpeicherInfoLesen(true), SessionResult::Ok);
    // The directory reports 8 values, because the empty line is still a line in the memory.
    ASSERT_EQ(rig.session->memoryEntries(), QStringList{QStringLiteral("S7    (8)   ")});
    rig.client.resetCounters();
    ASSERT_EQ(rig.session->readStorageMemory(rig.session->memoryEntries().first()), SessionResult::Ok);
    // Six readings entered; the short line took one of the eight places.
    EXPECT_EQ(rig.store.countRows(0), 6);
    // The sixth stored row has Number 6: the short line takes no number among the entered rows.
    EXPECT_EQ(rig.store.row(0, 6).Number, 6);
    // Seven lines count towards the eight announced, so the end comes with an empty read.
    EXPECT_EQ(rig.client.operationLog().filter(QStringLiteral("read S2/C2")).size(), 3);
}

TEST_F(SessionFaults, LinkLostDuringInitialisation)
{
    ASSERT_TRUE(rig.connect(DeviceModel::ThicknessA));
    // Loses the link at the first "$gpi" read during identification.
    rig.client.faults().loseLink(Op::Read, 1, Role::Command, QStringLiteral("$gpi"));
    QSignalSpy started(rig.session.get(), &Session::procedureStarted);
    QSignalSpy finished(rig.session.get(), &Session::procedureFinished);
    start();
    EXPECT_EQ(rig.session->Initialisierung(), SessionResult::LinkLost);
    EXPECT_LT(elapsed(), 2000);
    // One begin and one end, whatever the procedure ran into.
    ASSERT_EQ(started.count(), 1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.last().at(0).value<SessionProcedure>(), SessionProcedure::Identification);
    EXPECT_EQ(finished.last().at(1).value<SessionResult>(), SessionResult::LinkLost);
    EXPECT_FALSE(rig.session->busy());
    EXPECT_TRUE(rig.messages.contains(72)); // the cause: out of range
}

TEST_F(SessionFaults, SlowAnswersArePolledUntilTheAnswerTimerEnds)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    // Within the 1 s of polling: answered, with a few extra reads.
    rig.client.setAnswerDelay(300);
    rig.client.resetCounters();
    EXPECT_EQ(rig.session->ReadBattery(), SessionResult::Ok);
    EXPECT_GT(rig.client.readCount(), 1);
    EXPECT_LT(rig.client.readCount(), 200);
    // Beyond it: no answer, and the sender ends with the polling.
    rig.client.setAnswerDelay(1500);
    start();
    EXPECT_EQ(rig.session->ReadBattery(), SessionResult::Timeout);
    // A 1500 ms delay goes past the polling time. The call ends in Timeout within 1000 + 1500 =
    // 2500 ms.
    EXPECT_LT(elapsed(), 1000 + 1500);
}

// A flux meter in the column layout: the display text of a live reading shows
// the value converted into the unit set, like the stored row (it showed the
// unconverted number under the set unit).
TEST(SessionLive, FluxDisplayTextIsConvertedLikeTheRow)
{
    LinkRig rig;
    // The identity is set by hand with no connection: a flux meter in the column layout, with the
    // unit set to µVs.
    rig.id.model = oxel::DeviceModel::FluxmeterA;
    rig.id.family = oxel::DeviceFamily::Fluxmeter;
    rig.id.profile = QStringLiteral("5LE0--3");
    rig.id.currentUnit = QStringLiteral("\u00b5Vs");
    rig.id.unitsConvertedByDevice = false;
    QString display;
    int row = 0;
    QObject::connect(rig.session.get(), &oxel::Session::rowsAdded, [&](const oxel::RowsAdded& rows) {
        row = rows.last;
        display = rows.displayText;
    });
    // 1.910 mVs read under the µVs unit becomes 1.910 × 1000 = 1910 in the stored row.
    rig.session->handleLiveReading(QStringLiteral("   1       1.910 mVs  FLX 2024-07-15 12:30:10\r\n"));
    ASSERT_EQ(row, 1);
    EXPECT_DOUBLE_EQ(rig.store.row(oxel::MeasurementStore::OnlineTable, 1).Value, 1910.0);
    // The display text shows the same converted 1910.0 with the set unit.
    EXPECT_EQ(display.trimmed(), QStringLiteral("1910.0 \u00b5Vs"));
}

// ---------------------------------------------------------------- cancel, listing, lost link

namespace {

// A long memory on the connected instrument: 3000 readings (file scheme:
// about 48 KB, 1500 blocks; storage scheme: 3000 lines).
QString AddLongMemory(LinkRig& rig, DeviceModel m)
{
    // The memory is appended to the connected instrument's definition, so the later
    // Initialisierung and listing include it.
    sim::SimInstrument* inst = rig.client.instrument(rig.def(m).address);
    sim::SimMemory mem;
    const QDateTime t(QDate(2024, 7, 15), QTime(12, 30, 10));
    if (rig.def(m).scheme == sim::MemoryScheme::File) {
        mem.name = QStringLiteral("m090");
        QList<sim::SeriesItem> items;
        for (int i = 1; i <= 3000; ++i)
            items.append({0, t.addSecs(i), float(40 + i % 50), i, 0});
        sim::MemoryHeader h;
        h.seriesName = QStringLiteral("long");
        h.date = t;
        mem.image = sim::MemoryImage::seriesMemory(h, items);
    } else {
        mem.name = QStringLiteral("9");
        for (int i = 1; i <= 3000; ++i)
            mem.lines << sim::columnReadingText({i, 40.0 + i % 50, 1, QStringLiteral("ym"), QStringLiteral("FE"), t.addSecs(i)}, t);
    }
    inst->definition().memories.append(mem);
    return mem.name;
}

// Matches a file entry by its trimmed name, or a storage entry such as "S9    (3000)" by the name
// after its first character, or the name between blanks. Returns an empty string if nothing
// matches.
QString EntryNamed(const QStringList& entries, const QString& name)
{
    for (const QString& e : entries)
        if (e.trimmed() == name || e.contains(QLatin1Char(' ') + name + QLatin1Char(' ')) ||
            e.mid(1).startsWith(name + QLatin1Char(' ')))
            return e;
    return {};
}

} // namespace

class SessionCancel : public ::testing::TestWithParam<DeviceModel> {};

// Cancel ends a long readout the way a timeout does: within 2 s, nothing
// partial kept, live readings back on, no message; the next readout works.
TEST_P(SessionCancel, EndsALongReadoutWithinTwoSeconds)
{
    LinkRig rig;
    ASSERT_TRUE(rig.connect(GetParam()));
    const QString name = AddLongMemory(rig, GetParam());
    ASSERT_EQ(rig.session->Initialisierung(), SessionResult::Ok);
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    const QString entry = EntryNamed(rig.session->memoryEntries(), name);
    ASSERT_FALSE(entry.isEmpty()) << rig.session->memoryEntries().join('|').toStdString();
    // With no readout running, cancel() accepts nothing and returns false.
    EXPECT_FALSE(rig.session->cancel()); // nothing to call off yet

    QElapsedTimer sinceCancel;
    bool accepted = false;
    QObject::connect(rig.session.get(), &Session::readProgress, [&](const ReadProgress& p) {
        // Cancels once, at the 40th progress step. Since sinceCancel becomes valid as soon as it
        // starts, later steps skip this branch.
        if (p.done == 40 && !sinceCancel.isValid()) {
            EXPECT_TRUE(rig.session->cancellable());
            accepted = rig.session->cancel();
            sinceCancel.start();
        }
    });
    rig.messages.clear();
    rig.client.resetCounters();
    EXPECT_EQ(rig.session->cmdLesen(entry), SessionResult::Cancelled);
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_TRUE(accepted);
    EXPECT_LT(sinceCancel.elapsed(), 2000);
    EXPECT_EQ(rig.store.countRows(0), 0);
    EXPECT_TRUE(rig.link->state().MeasureSubscribed);
    EXPECT_FALSE(rig.session->busy());
    EXPECT_FALSE(rig.session->cancellable());
    EXPECT_TRUE(rig.messages.isEmpty());
    // In the file scheme, the cancelled readout still closes the file exactly once.
    if (rig.id.memoryScheme() == MemoryScheme::File)
        EXPECT_EQ(CountStartingWith(rig.client.commandsWritten(), QStringLiteral("$fc?")), 1);
    // Far fewer reads than the whole memory.
    EXPECT_LT(rig.client.readCount(), 400);

    // A late cancel spoils nothing: the next readout reads everything.
    EXPECT_FALSE(rig.session->cancel());
    // Removes every readProgress connection, so the second readout is not cancelled too.
    QObject::disconnect(rig.session.get(), &Session::readProgress, nullptr, nullptr);
    EXPECT_EQ(rig.session->cmdLesen(entry), SessionResult::Ok);
    // The second readout enters all 3000 readings.
    EXPECT_EQ(rig.store.countRows(0), 3000);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SessionCancel, ::testing::Values(DeviceModel::ThicknessA, DeviceModel::ThicknessB),
                         [](const auto& info) { return modelName(info.param).toStdString(); });

TEST(SessionListing, NamesOfAListingAnswer)
{
    struct Case {
        const char* answer;
        bool cutOff;
        QStringList names;
        bool complete;
    };
    // Each case gives a listing answer, whether the link cut it off, the names expected after
    // trimming, and whether the list counts as complete.
    const Case cases[] = {
        {"$ls?003 061440 m001 s002 t003!", false, {"m001", "s002", "t003"}, true},
        // "se..." and what is no memory name are dropped, repeats shown once.
        {"$ls?004 061440 m001 se01 x17 m#1 m001 \x01m2 t003!", false, {"m001", "t003"}, true},
        // Without the closing "!" the last name may be cut: left out, list incomplete.
        {"$ls?003 061440 m001 m002 m00", false, {"m001", "m002"}, false},
        // Cut off by the link: the same.
        {"$ls?009 061440 m001 m999 m999 m999 m99", true, {"m001", "m999"}, false},
        // Junk after the closing "!" is not a name.
        {"$ls?001 061440 m001! m777", false, {"m001"}, true},
        {"$ls!", false, {}, true},
    };
    for (const Case& c : cases) {
        // Starts with the opposite of the expected value, so the check proves the function writes
        // complete.
        bool complete = !c.complete;
        const QStringList got = MemoryNamesOfListing(QString::fromLatin1(c.answer), c.cutOff, &complete);
        QStringList trimmed;
        for (const QString& g : got) {
            // Every returned name is padded to 20 characters.
            EXPECT_EQ(g.size(), 20) << c.answer;
            trimmed << g.trimmed();
        }
        EXPECT_EQ(trimmed, c.names) << c.answer;
        EXPECT_EQ(complete, c.complete) << c.answer;
    }
}

// A slow link cuts a long listing at its continuation limit: the names so
// far, each once, and the list marked incomplete.
TEST_F(SessionFaults, SlowListingIsMarkedIncomplete)
{
    ASSERT_TRUE(rig.connect(DeviceModel::ThicknessA));
    sim::SimInstrument* inst = rig.client.instrument(rig.def(DeviceModel::ThicknessA).address);
    // Adds 250 memories, m100 to m349, each 160 zero bytes, so the listing becomes long.
    for (int i = 100; i < 350; ++i)
        inst->definition().memories.append({QStringLiteral("m%1").arg(i), QByteArray(160, '\0'), {}});
    ASSERT_EQ(rig.session->Initialisierung(), SessionResult::Ok);
    // 20-byte pieces and 60 ms per read slow the listing enough that it stops at its continuation
    // limit.
    rig.client.faults().answers.listingChunkSize = 20;
    rig.client.setLatency(Op::Read, 60);
    EXPECT_EQ(rig.session->SpeicherInfoDatei(), SessionResult::Ok);
    EXPECT_FALSE(rig.session->memoryListComplete());
    const QStringList entries = rig.session->memoryEntries();
    EXPECT_GT(entries.size(), 3);
    EXPECT_LT(entries.size(), inst->definition().memories.size());
    // A set of the entries is as large as the list, so no name appears twice.
    EXPECT_EQ(QSet<QString>(entries.begin(), entries.end()).size(), entries.size());
}

TEST_F(SessionFaults, EndlessListingShowsEachNameOnce)
{
    ASSERT_TRUE(rig.ready(DeviceModel::ThicknessA));
    rig.client.faults().answers.endlessListing = true;
    rig.session->SpeicherInfoDatei();
    EXPECT_FALSE(rig.session->memoryListComplete());
    const QStringList entries = rig.session->memoryEntries();
    EXPECT_EQ(QSet<QString>(entries.begin(), entries.end()).size(), entries.size());
    // "m999" padded to 20 characters appears exactly once, however often the endless listing
    // repeats it.
    EXPECT_EQ(entries.count(QStringLiteral("m999").leftJustified(20)), 1);
}

// A link lost in identification, listing, readout or clock names its cause
// (message 72), not "device not available" (29).
TEST_F(SessionFaults, LostLinkIsReportedAsOutOfRange)
{
    struct Case {
        const char* step;
        std::function<void(LinkRig&)> fault;
        std::function<SessionResult(LinkRig&)> run;
    };
    // Returns the first memory entry, or an empty string if there are none.
    auto entry = [](LinkRig& r) { return r.session->memoryEntries().value(0); };
    const Case cases[] = {
        {"identification", [](LinkRig& r) { r.client.faults().loseLink(Op::Read, 1, Role::Command, QStringLiteral("$gcv")); },
         [](LinkRig& r) { return r.session->Initialisierung(); }},
        {"listing", [](LinkRig& r) { r.client.faults().loseLink(Op::Read, 1, Role::Command, QStringLiteral("$ls")); },
         [](LinkRig& r) { return r.session->SpeicherInfoDatei(); }},
        {"readout", [](LinkRig& r) { r.client.faults().loseLink(Op::Read, 3, Role::Command, QStringLiteral("$rd?")); },
         [&](LinkRig& r) { return r.session->Read_Datei(entry(r)); }},
        {"clock", [](LinkRig& r) { r.client.faults().loseLink(Op::Read, 1, Role::Command, QStringLiteral("$glt")); },
         [](LinkRig& r) { QString t; return r.session->ReadTime(&t); }},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, separate from the fixture's own rig, so one case's fault
        // cannot reach the next.
        LinkRig r;
        ASSERT_TRUE(r.ready(DeviceModel::ThicknessA)) << c.step;
        ASSERT_EQ(r.session->afterConnect(), SessionResult::Ok) << c.step;
        r.messages.clear();
        c.fault(r);
        EXPECT_EQ(c.run(r), SessionResult::LinkLost) << c.step;
        EXPECT_TRUE(r.messages.contains(72)) << c.step;
        EXPECT_FALSE(r.messages.contains(29)) << c.step;
    }
}

// A storage memory whose lines are no readings is refused, not shown as a
// table without rows.
TEST_F(SessionFaults, StorageMemoryOfJunkLinesIsRefused)
{
    ASSERT_TRUE(rig.connect(DeviceModel::ThicknessB));
    sim::SimInstrument* inst = rig.client.instrument(rig.def(DeviceModel::ThicknessB).address);
    sim::SimMemory junk;
    junk.name = QStringLiteral("8");
    // None of these lines can be read as a reading, so the readout has no row to enter.
    junk.lines = {QStringLiteral("this is no reading at all"), QStringLiteral("short"),
                  QStringLiteral("############################")};
    inst->definition().memories.append(junk);
    ASSERT_EQ(rig.session->Initialisierung(), SessionResult::Ok);
    ASSERT_EQ(rig.session->afterConnect(), SessionResult::Ok);
    const QString entry = EntryNamed(rig.session->memoryEntries(), QStringLiteral("8"));
    ASSERT_FALSE(entry.isEmpty());
    rig.messages.clear();
    EXPECT_EQ(rig.session->cmdLesen(entry), SessionResult::Malformed);
    EXPECT_EQ(rig.store.countRows(0), 0);
    EXPECT_FALSE(rig.messages.isEmpty());
    // Even after the refusal, live readings are subscribed again.
    EXPECT_TRUE(rig.link->state().MeasureSubscribed);
}
