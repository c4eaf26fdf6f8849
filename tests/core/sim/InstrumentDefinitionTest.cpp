/*
 * Checks the built-in simulated instruments and the JSON files that describe them. For each
 * simulated model, the built-in definition must agree with the product token tables from the test
 * data: its name must be admitted and identify the same model, its address must be unique, and it
 * must keep the rules about command host and scheme. Memory images and reading texts are checked
 * against their byte and column layouts. The file tests write into a fresh temporary folder and
 * round-trip every model through saveInstrumentDefinition and loadInstrumentDefinition, comparing
 * both sides through definitionToJson. Loading must refuse malformed input, bad field types and
 * non-regular files with an error naming the cause. The shipped example files must equal the
 * built-in definitions.
 */
#include "sim/InstrumentDefinition.h"
#include "sim/MemoryImage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace oxel;
using namespace oxel::sim;

namespace {

// A failed open counts as a test failure through EXPECT_TRUE, but the function still returns
// whatever parses from the empty read, so the checks that use it fail instead of crashing.
QJsonObject products()
{
    QFile f(QStringLiteral(OXEL_TEST_DATA_DIR "/products.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Uses a case-sensitive substring test and returns at the first token found; an empty array gives
// false.
bool containsAny(const QString& name, const QJsonArray& tokens)
{
    for (const QJsonValue& t : tokens)
        if (name.contains(t.toString()))
            return true;
    return false;
}

// The identification rules of the session, evaluated in order; a later match wins.
DeviceModel identify(const QString& name, const QJsonObject& tokens)
{
    // Token keys are the decimal rule numbers "1" to "20"; has(i) looks up that key and tests its
    // text as a substring of the name.
    auto has = [&](int i) { return name.contains(tokens.value(QString::number(i)).toString()); };
    // Stays None when no rule matches.
    DeviceModel m = DeviceModel::None;
    // Every match is evaluated before the loop, and later entries overwrite earlier ones. For
    // example, a name holding both token 5 and token 17 ends as ThicknessB, not ThickLayerA.
    const struct { bool match; DeviceModel model; } rules[] = {
        {has(1), DeviceModel::ThicknessA},      {has(2) && has(3), DeviceModel::ThicknessA},
        {has(4), DeviceModel::ThicknessA},      {has(5), DeviceModel::ThickLayerA},
        {has(6), DeviceModel::FerriteB},        {has(7), DeviceModel::PermeabilityA},
        {has(8), DeviceModel::PermeabilityA},   {has(9), DeviceModel::FieldmeterB},
        {has(10), DeviceModel::FieldmeterA},    {has(11), DeviceModel::FluxmeterA},
        {has(12), DeviceModel::FieldmeterC},    {has(13), DeviceModel::FieldmeterD},
        {has(14) || has(15), DeviceModel::FieldmeterD}, {has(16), DeviceModel::FerriteA},
        {has(17), DeviceModel::ThicknessB},     {has(18) && has(2), DeviceModel::ThicknessB},
        {has(19), DeviceModel::ThicknessB},     {has(20), DeviceModel::ThicknessB},
    };
    for (const auto& r : rules)
        if (r.match)
            m = r.model;
    return m;
}

} // namespace

// For each simulated model, the name must fit the 20 visible characters and either start with a
// dot or hold an admission token. It must map back to its own model through the same rules the
// session uses.
TEST(BuiltinInstruments, NamesAreAdmittedAndIdentifyTheirModel)
{
    const QJsonObject p = products();
    // Collects addresses across all models, so a repeated address fails at the second model that
    // uses it.
    QSet<QString> addresses;
    for (DeviceModel model : simulatedModels()) {
        const InstrumentDefinition d = builtinInstrument(model);
        // Labels every failure below with the model under test.
        SCOPED_TRACE(modelName(model).toStdString());
        EXPECT_EQ(d.model, model);
        EXPECT_LE(d.name.size(), 20);  // the device list shows 20 characters of the name
        EXPECT_TRUE(d.name.startsWith(QLatin1Char('.')) || containsAny(d.name, p.value("admissionTokens").toArray()));
        EXPECT_EQ(identify(d.name, p.value("identificationTokens").toObject()), model);
        // Twelve characters is the address written as hex digits without separators; the loader
        // enforces the same rule with its "12 hex digits" refusal.
        EXPECT_EQ(d.address.size(), 12);
        EXPECT_FALSE(addresses.contains(d.address));
        addresses.insert(d.address);

        // The command characteristic under the probe service is only found by
        // unfiltered discovery; without it and without storage characteristics
        // the data channel never becomes ready.
        const bool unfiltered = containsAny(d.name, p.value("unfilteredDiscoveryTokens").toArray());
        if (d.commandHost == CommandHost::ProbeService)
            EXPECT_TRUE(unfiltered);
        else
            EXPECT_TRUE(d.storageCharacteristics);
        // The scheme kept in the definition must equal the model's default scheme.
        EXPECT_EQ(d.scheme, schemeForModel(model));
    }
}

TEST(BuiltinInstruments, RealisticMemories)
{
    const InstrumentDefinition a = builtinInstrument(DeviceModel::ThicknessA);
    // Firmware is held as text; toInt gives 0 for non-numeric text, which fails the 832 lower
    // bound.
    EXPECT_GE(a.firmware.toInt(), 832);
    ASSERT_NE(a.memory("m001"), nullptr);
    ASSERT_NE(a.memory("s001"), nullptr);
    ASSERT_NE(a.memory("t001"), nullptr);
    // 21 series records, one of them deleted.
    EXPECT_EQ(a.memory("m001")->image.size(), 160 + 21 * 16);
    // Each record after the 160-byte header is 16 bytes long, and byte 1 holds its flag. Record 6
    // starts at 160 + 96 and carries 0x80, the deleted bit that flagByte sets. The first record is
    // FE (0x00) and the last, index 20, is NF (0x01).
    EXPECT_EQ(uchar(a.memory("m001")->image.at(160 + 6 * 16 + 1)), 0x80);
    EXPECT_EQ(uchar(a.memory("m001")->image.at(160 + 1)), 0x00);              // FE
    EXPECT_EQ(uchar(a.memory("m001")->image.at(160 + 20 * 16 + 1)), 0x01);    // NF

    const InstrumentDefinition flux = builtinInstrument(DeviceModel::FluxmeterA);
    QSet<int> nibbles;
    // Collects the low nibble of every record's flag, masking off the 0x80 deleted bit. The
    // fluxmeter memory must use exactly the four flag types 12 to 15; FLX is 0x0C and FLD 0x0F
    // according to MemoryImageTest.
    const QByteArray img = flux.memory("m001")->image;
    for (int at = 160; at + 16 <= img.size(); at += 16)
        nibbles.insert(uchar(img.at(at + 1)) & 0x0F);
    EXPECT_EQ(nibbles, (QSet<int>{12, 13, 14, 15}));

    // Storage-scheme models hold text lines instead of byte images. Each line must be 45
    // characters, the width columnReadingText produces. The storage data is served five lines per
    // chunk (see SimStorage), so more than five lines means more than one chunk.
    for (DeviceModel m : {DeviceModel::ThicknessB, DeviceModel::FieldmeterD, DeviceModel::FerriteA}) {
        const InstrumentDefinition d = builtinInstrument(m);
        EXPECT_EQ(d.scheme, sim::MemoryScheme::Storage);
        ASSERT_GE(d.memories.size(), 2);
        EXPECT_GT(d.memories.first().lines.size(), 5);  // more than one chunk
        for (const QString& line : d.memories.first().lines)
            EXPECT_EQ(line.size(), 45);
    }
}

// The string overload returns an optional: a known model code gives a definition, and an unknown
// one gives no value instead of a default.
TEST(BuiltinInstruments, ByModelCode)
{
    EXPECT_EQ(builtinInstrument(QStringLiteral("FieldmeterD"))->model, DeviceModel::FieldmeterD);
    EXPECT_FALSE(builtinInstrument(QStringLiteral("Toaster")).has_value());
}

TEST(ReadingTexts, ColumnLayoutPositions)
{
    // The column layout is fixed at 45 characters. The number is right-aligned in 0 to 3, the
    // value sits in 6 to 15, the unit is padded in 17 to 20, the flag is padded in 22 to 24, and
    // the date and time fill 26 to 44.
    SimReading r{7, 85.3, 1, QStringLiteral("ym"), QStringLiteral("FE"), QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))};
    const QString t = columnReadingText(r, {});
    ASSERT_EQ(t.size(), 45);
    // The number 7 is right-aligned to width 4.
    EXPECT_EQ(t.mid(0, 4), QStringLiteral("   7"));
    EXPECT_EQ(t.mid(6, 10).trimmed(), QStringLiteral("85.3"));
    EXPECT_EQ(t.mid(17, 4), QStringLiteral("ym  "));
    EXPECT_EQ(t.mid(22, 3), QStringLiteral("FE "));
    EXPECT_EQ(t.mid(26, 19), QStringLiteral("2024-03-05 07:08:09"));

    // Over-long fields are cut, never shift the columns.
    SimReading wide{123456, 123456789.25, 2, QStringLiteral("uVs cm"), QStringLiteral("FLMX"), r.time};
    // Number, value, unit and flag are all wider than their columns here. The length staying at 45
    // shows that each field is cut rather than widened.
    EXPECT_EQ(columnReadingText(wide, {}).size(), 45);
}

TEST(ReadingTexts, TokenLayoutHasFiveNonEmptyTokens)
{
    // The token layout separates fields by single spaces and ends with '!'. In the expected text
    // the spaces inside the unit are removed ("mVs cm" becomes "mVscm"), the empty flag becomes
    // '-', and date and time are joined by '/'.
    SimReading r{12, 1.5, 3, QStringLiteral("mVs cm"), QString(), QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))};
    const QString t = tokenReadingText(r, {});
    EXPECT_EQ(t, QStringLiteral("12 1.500 mVscm - 2024-03-05/07:08:09!"));
    QString body = t;
    body.remove(QLatin1Char('!'));
    // Splitting on single spaces after dropping the terminator fails if any field is empty or
    // contains a space, because either changes the token count.
    const QStringList tokens = body.split(QLatin1Char(' '));
    ASSERT_EQ(tokens.size(), 5);
    for (const QString& token : tokens)
        EXPECT_FALSE(token.isEmpty());
}

// Each test gets its own QTemporaryDir, removed with the fixture, so file names can repeat from
// test to test.
class DefinitionFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // ASSERT_TRUE inside a void helper returns only from the helper. The calling test goes on, and
    // its load then fails on the missing file.
    void writeFile(const char* name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// A non-default clock offset and a live entry whose raw bytes include a byte above 0x7F and CR LF
// make the round trip cover more than the built-in defaults.
TEST_F(DefinitionFiles, RoundTripKeepsEverything)
{
    for (DeviceModel model : simulatedModels()) {
        InstrumentDefinition d = builtinInstrument(model);
        d.clockOffsetSeconds = -3600;
        d.live << LiveEntry{{}, std::nullopt, QByteArray("raw \xb5m\r\n")};
        ASSERT_TRUE(saveInstrumentDefinition(path("d.json"), d));
        InstrumentDefinition back;
        QString error;
        ASSERT_TRUE(loadInstrumentDefinition(path("d.json"), &back, &error)) << error.toStdString();
        // The JSON forms must match. After that, images and lines are also compared byte for byte
        // and line for line.
        EXPECT_EQ(definitionToJson(back), definitionToJson(d)) << modelName(model).toStdString();
        ASSERT_EQ(back.memories.size(), d.memories.size());
        for (int i = 0; i < d.memories.size(); ++i) {
            EXPECT_EQ(back.memories.at(i).image, d.memories.at(i).image);
            EXPECT_EQ(back.memories.at(i).lines, d.memories.at(i).lines);
        }
        // The raw live bytes come back unchanged, including the high byte and the line ending.
        EXPECT_EQ(back.live.last().raw, QByteArray("raw \xb5m\r\n"));
    }
}

// The file gives only model, serial, firmware and one memory. The firmware number comes back as
// the text "831", while the name and the live entries come from the built-in ThicknessA.
TEST_F(DefinitionFiles, MissingFieldsTakeTheModelDefaults)
{
    writeFile("small.json", R"({"model": "ThicknessA", "serial": "777", "firmware": 831,
        "memories": [{"name": "m002", "hex": ["0000", "803F"]}]})");
    InstrumentDefinition d;
    QString error;
    ASSERT_TRUE(loadInstrumentDefinition(path("small.json"), &d, &error)) << error.toStdString();
    EXPECT_EQ(d.serial, QStringLiteral("777"));
    EXPECT_EQ(d.firmware, QStringLiteral("831"));
    EXPECT_EQ(d.name, builtinInstrument(DeviceModel::ThicknessA).name);
    ASSERT_EQ(d.memories.size(), 1);
    // The strings of a hex array are joined in order before decoding.
    EXPECT_EQ(d.memories.first().image, QByteArray::fromHex("0000803F"));
    EXPECT_FALSE(d.live.isEmpty());
}

TEST_F(DefinitionFiles, MalformedInputIsRefusedWithAReason)
{
    // Each case overwrites the same file and must fail with an error containing the reason
    // fragment. "{" fails while parsing, with a message naming an offset. "[]" parses but is not
    // an object. "ABC" has an odd number of hex digits.
    const struct { const char* json; const char* reason; } cases[] = {
        {"{", "offset"},
        {"[]", "not a JSON object"},
        {R"({"model": "Toaster"})", "unknown model"},
        {R"({"model": "ThicknessA", "address": "12:34"})", "12 hex digits"},
        {R"({"model": "ThicknessA", "memories": [{"name": "m001", "hex": "ABC"}]})", "hex"},
        {R"({"model": "ThicknessA", "memories": [{"name": "m 1", "hex": ""}]})", "blank"},
        {R"({"model": "ThicknessB", "memories": [{"name": "1", "lines": [5]}]})", "not a text"},
        {R"({"model": "ThicknessA", "live": [{"number": 1}]})", "value"},
        {R"({"model": "ThicknessA", "live": [{"pair": [{"value": 1}]}]})", "pair"},
        {R"({"model": "ThicknessA", "battery": "full"})", "battery"},
        {R"({"model": "ThicknessA", "scheme": "tape"})", "scheme"},
        // Numbers that become 64-bit integers are checked before the conversion.
        {R"({"model": "ThicknessA", "clockOffsetSeconds": 1e300})", "clockOffsetSeconds"},
        {R"({"model": "ThicknessA", "clockOffsetSeconds": -1e19})", "clockOffsetSeconds"},
        {R"({"model": "ThicknessA", "clockOffsetSeconds": 1.5})", "clockOffsetSeconds"},
        {R"({"model": "ThicknessA", "clockOffsetSeconds": "60"})", "clockOffsetSeconds"},
        {R"({"model": "ThicknessA", "freeBytes": 1e19})", "freeBytes"},
        {R"({"model": "ThicknessA", "freeBytes": -1})", "freeBytes"},
    };
    for (const auto& c : cases) {
        writeFile("bad.json", c.json);
        InstrumentDefinition d;
        QString error;
        EXPECT_FALSE(loadInstrumentDefinition(path("bad.json"), &d, &error)) << c.json;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.json << " -> " << error.toStdString();
    }
    // A missing path fails with some non-empty error text.
    InstrumentDefinition d;
    QString error;
    EXPECT_FALSE(loadInstrumentDefinition(path("missing.json"), &d, &error));
    EXPECT_FALSE(error.isEmpty());
    // Neither a FIFO (would block) nor a device (would never end) is read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.json")).constData(), 0600), 0);
    // zero.json is a symbolic link, so the regular-file check has to judge the device the link
    // points to. A failed mkfifo above stops the test.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero.json")));
    for (const char* name : {"fifo.json", "zero.json"}) {
        EXPECT_FALSE(loadInstrumentDefinition(path(name), &d, &error)) << name;
        EXPECT_TRUE(error.contains(QLatin1String("not a regular file"))) << error.toStdString();
    }
}

// Saving does not create missing parent folders; it returns false and fills the error.
TEST_F(DefinitionFiles, SaveIntoAMissingFolderFailsWithAReason)
{
    QString error;
    EXPECT_FALSE(saveInstrumentDefinition(dir.filePath(QStringLiteral("no/such/folder/d.json")),
                                          builtinInstrument(DeviceModel::ThicknessA), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Only .json files are looked at, so e.txt adds neither a definition nor an error. The expected
// order of results and errors requires a.json to claim the address before b.json repeats it, and
// b.json's error to come before d.json's parse error.
TEST_F(DefinitionFiles, FolderLoadSkipsBadFilesAndRepeatedAddresses)
{
    writeFile("a.json", R"({"model": "ThicknessA"})");
    writeFile("b.json", R"({"model": "FluxmeterA", "address": "D0CF5E100001"})");  // address of a.json
    writeFile("c.json", R"({"model": "FluxmeterA"})");
    writeFile("d.json", "not json");
    writeFile("e.txt", "ignored");
    QStringList errors;
    const QList<InstrumentDefinition> defs = loadInstrumentFolder(dir.path(), &errors);
    ASSERT_EQ(defs.size(), 2);
    EXPECT_EQ(defs.at(0).model, DeviceModel::ThicknessA);
    EXPECT_EQ(defs.at(1).model, DeviceModel::FluxmeterA);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral("already taken")));
    EXPECT_TRUE(errors.at(1).contains(QStringLiteral("d.json")));

    errors.clear();
    // A folder that does not exist gives an empty list and exactly one error.
    EXPECT_TRUE(loadInstrumentFolder(dir.filePath(QStringLiteral("none")), &errors).isEmpty());
    EXPECT_EQ(errors.size(), 1);
}

// There is one example per model, named after modelName in the sim data folder. Each must load,
// keep its model, have memories and equal the built-in definition in JSON form.
TEST(ExampleDefinitions, OnePerModelAndAllLoad)
{
    for (DeviceModel model : simulatedModels()) {
        const QString file = QStringLiteral(OXEL_TEST_DATA_DIR "/sim/") + modelName(model) + QStringLiteral(".json");
        InstrumentDefinition d;
        QString error;
        ASSERT_TRUE(loadInstrumentDefinition(file, &d, &error)) << error.toStdString();
        EXPECT_EQ(d.model, model);
        EXPECT_FALSE(d.memories.isEmpty());
        // The examples are the built-in instruments written out (rewrite them
        // with OXEL_WRITE_SIM_EXAMPLES=data/sim test_sim --gtest_filter=*Regenerate).
        EXPECT_EQ(definitionToJson(d), definitionToJson(builtinInstrument(model)));
    }
    QStringList errors;
    // Loading the whole folder must give one definition per model and no errors. So the folder
    // holds no other .json files, and no two examples share an address.
    EXPECT_EQ(loadInstrumentFolder(QStringLiteral(OXEL_TEST_DATA_DIR "/sim"), &errors).size(), simulatedModels().size());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Rewrites data/sim/<Model>.json from the built-in definitions when
// OXEL_WRITE_SIM_EXAMPLES names the target folder.
TEST(ExampleDefinitions, Regenerate)
{
    // An unset or empty variable skips the test, so ordinary runs write nothing.
    const QString target = qEnvironmentVariable("OXEL_WRITE_SIM_EXAMPLES");
    if (target.isEmpty())
        GTEST_SKIP() << "set OXEL_WRITE_SIM_EXAMPLES to a folder to rewrite the examples";
    for (DeviceModel model : simulatedModels()) {
        QString error;
        // Writes each built-in definition to <target>/<model name>.json, the same names the
        // previous test loads.
        ASSERT_TRUE(saveInstrumentDefinition(target + QLatin1Char('/') + modelName(model) + QStringLiteral(".json"),
                                             builtinInstrument(model), &error))
            << error.toStdString();
    }
}
