// Product data and the identification rules.
#include "link/Identification.h"
#include "link/ProductData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oxel;

namespace {
ProductData Products()
{
    // A load failure is recorded as a failed expectation, but the data are still returned, so the
    // calling test goes on and reports its own checks.
    ProductData d;
    EXPECT_TRUE(d.load(QStringLiteral(OXEL_TEST_DATA_DIR) + "/products.json"));
    return d;
}
} // namespace

TEST(ProductData, LoadsTheShippedFile)
{
    const ProductData d = Products();
    // These counts hold only for the shipped file: 14 admission tokens, 12 unfiltered discovery
    // tokens, every identification token from 1 to 20, and 5 branding rows.
    EXPECT_EQ(d.admissionTokens.size(), 14);
    EXPECT_EQ(d.unfilteredDiscoveryTokens.size(), 12);
    for (int i = 1; i <= 20; ++i)
        EXPECT_FALSE(d.identificationTokens[i].isEmpty()) << i;
    EXPECT_EQ(d.brandingRows.size(), 5);
    // The serial is trimmed before it is matched, and the upper bound of a range is included:
    // 910499 still gives "E", while 910500 gives nothing. A serial with a leading letter matches
    // no row.
    EXPECT_EQ(d.brandingForSerial(QStringLiteral(" 900500 ")), QStringLiteral("D"));
    EXPECT_EQ(d.brandingForSerial(QStringLiteral("910499")), QStringLiteral("E"));
    EXPECT_EQ(d.brandingForSerial(QStringLiteral("910500")), QString());
    EXPECT_EQ(d.brandingForSerial(QStringLiteral("x900500")), QString());
    EXPECT_FALSE(d.picturePath(DeviceModel::ThicknessA).isEmpty());
}

TEST(ProductData, MissingOrBrokenFileIsReported)
{
    ProductData d;
    QString error;
    // load returns false and fills the error text when the file cannot be read.
    EXPECT_FALSE(d.load(QStringLiteral("/nonexistent/products.json"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A broken data file names itself and what is wrong, and loads nothing: a
// wrong type used to load as "no tokens", and the instrument took the blame.
TEST(ProductData, BrokenFileNamesTheFileAndTheFault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("products.json"));
    // This pair of required keys loads on its own, as the end of the test shows. Each case built
    // on it therefore fails only for the field it adds.
    const QByteArray tokens = R"("admissionTokens": ["Ox"], "identificationTokens": {"1": "Ox"})";
    const struct {
        QByteArray json;
        const char* reason;
    } cases[] = {
        {"[1, 2]", "not a JSON object"},
        {"{\"admissionTokens\": [", "not valid JSON"},
        {"{}", "admissionTokens"},
        {R"({"admissionTokens": 5, "identificationTokens": {}})", "\"admissionTokens\" must be a list of texts"},
        {R"({"admissionTokens": ["Ox", 3], "identificationTokens": {}})", "admissionTokens"},
        {R"({"admissionTokens": [], "identificationTokens": {"21": "x"}})", "identificationTokens"},
        {"{" + tokens + R"(, "productViews": {}})", "\"productViews\" must be a list of objects"},
        {"{" + tokens + R"(, "productViews": [{"model": "Toaster", "picture": "t.png"}]})",
         "\"model\" in product view 1 must name a model"},
        {"{" + tokens + R"(, "productViews": [{"model": "FerriteA"}, {"model": "FerriteA"}]})",
         "\"model\" in product view 2 names FerriteA a second time"},
        {"{" + tokens + R"(, "productViews": [{"model": "FerriteA", "stretched": "yes"}]})",
         "\"stretched\" in product view 1 must be true or false"},
        {"{" + tokens + R"(, "productViews": [{"model": "FerriteA", "picture": 7}]})", "\"picture\" in product view 1"},
        {"{" + tokens + R"(, "brandingRows": [{"code": "D", "serialFrom": 1e300, "serialTo": 2}]})",
         "\"serialFrom\" in branding row 1 must be a whole number"},
        {"{" + tokens + R"(, "brandingRows": [{"code": "D", "serialFrom": 1, "serialTo": -5}]})", "serialTo"},
        {"{" + tokens + R"(, "brandingRows": [{"code": "D", "serialFrom": 1.5, "serialTo": 2}]})", "serialFrom"},
        {"{" + tokens + R"(, "brandingRows": [{"code": "D", "serialFrom": 9, "serialTo": 2}]})", "above"},
        {"{" + tokens + R"(, "ownBranding": {"colour": [0, 0, 999]}})", "colour"},
    };
    for (const auto& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.json);
        f.close();
        // d starts from the shipped file, so the token count below shows that a refused file
        // leaves an earlier load untouched.
        ProductData d = Products();
        QString error;
        EXPECT_FALSE(d.load(path, &error)) << c.json.constData();
        // The error must begin with the file's path and contain the reason, so the message points
        // at the file rather than the instrument.
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.json.constData() << " -> " << error.toStdString();
        // The generic parser phrase must not appear, so that the reason always comes from the
        // check that failed.
        EXPECT_FALSE(error.contains(QLatin1String("no error occurred"))) << error.toStdString();
        EXPECT_EQ(d.admissionTokens.size(), 14) << "a refused file changes nothing";
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A serialFrom given as text is accepted and read as a number, so 900001 falls inside the row.
    f.write("{" + tokens + R"(, "brandingRows": [{"code": "D", "serialFrom": "900000", "serialTo": 900999}]})");
    f.close();
    ProductData d;
    ASSERT_TRUE(d.load(path));
    EXPECT_EQ(d.brandingForSerial(QStringLiteral("900001")), QStringLiteral("D"));
}

TEST(ProductData, AdmissionByDotOrToken)
{
    const ProductData d = Products();
    // A name like ".anything" is admitted without a token. Otherwise the name must contain a token
    // with matching case, and an empty name is refused.
    EXPECT_TRUE(d.admits(QStringLiteral(".anything")));
    EXPECT_TRUE(d.admits(QStringLiteral("My OxMini4")));
    EXPECT_FALSE(d.admits(QStringLiteral("oxmini4")));   // case-sensitive
    EXPECT_FALSE(d.admits(QStringLiteral("Headphones")));
    EXPECT_FALSE(d.admits(QString()));
    ProductData empty = d;
    empty.admissionTokens = QStringList{QString()};      // an empty token admits nothing
    // An empty token must not match, although every text contains the empty string.
    EXPECT_FALSE(empty.admits(QStringLiteral("Headphones")));
}

TEST(Identification, RulesInOrderLaterMatchesOverride)
{
    const ProductData d = Products();
    // Each case gives the model, whether the picture frame is shown, whether a frame colour is
    // set, the branding code, and the last rule that matched (0 for none). When no rule matches,
    // the model is None and frmPicShown stays true.
    struct Case { const char* name; DeviceModel model; bool frmPic; bool colour; const char* branding; int rule; };
    const Case cases[] = {
        {"Oxcoat 1", DeviceModel::ThicknessA, true, true, nullptr, 1},
        {"Vanta Coat", DeviceModel::ThicknessA, true, true, "A", 2},   // token 2 first, token 3 later
        {"OxThick", DeviceModel::ThicknessA, true, false, nullptr, 3},
        {"OxLayer", DeviceModel::ThickLayerA, true, false, nullptr, 4},
        {"OxFerrite", DeviceModel::FerriteB, true, true, nullptr, 5},
        {"Permio X", DeviceModel::PermeabilityA, true, false, "B", 7},
        {"OxField2", DeviceModel::FieldmeterB, true, true, nullptr, 8},
        {"OxFlux", DeviceModel::FluxmeterA, false, false, nullptr, 10},
        {"OxGauss", DeviceModel::FieldmeterD, false, false, nullptr, 12},
        {"Magno 3", DeviceModel::FieldmeterD, false, false, "C", 13},
        {"OxFerro", DeviceModel::FerriteA, false, false, nullptr, 14},
        {"OxMini4", DeviceModel::ThicknessB, false, false, nullptr, 15},
        {"Vanta Mini", DeviceModel::ThicknessB, false, false, "A", 16},
        {"Dura 5", DeviceModel::ThicknessB, false, false, "D", 17},
        {"Kora 5", DeviceModel::ThicknessB, false, false, "E", 18},
        // Rules 1 and 15: the model of rule 15, the frame colour of rule 1 stays.
        {"Oxcoat OxMini", DeviceModel::ThicknessB, false, true, nullptr, 15},
        {"oxcoat", DeviceModel::None, true, false, nullptr, 0},       // lower case is no token
        {"Headphones", DeviceModel::None, true, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        const IdentificationResult r = IdentifyDevice(QString::fromLatin1(c.name), d);
        EXPECT_EQ(r.model, c.model) << c.name;
        EXPECT_EQ(r.matched, c.rule != 0) << c.name;
        EXPECT_EQ(r.lastRule, c.rule) << c.name;
        EXPECT_EQ(r.frmPicShown, c.frmPic) << c.name;
        EXPECT_EQ(r.frameColour.has_value(), c.colour) << c.name;
        EXPECT_EQ(r.brandingCode.value_or(QString()), QString::fromLatin1(c.branding ? c.branding : "")) << c.name;
    }
    // The colour left behind by rule 1 is checked by its value.
    EXPECT_EQ(IdentifyDevice(QStringLiteral("Oxcoat OxMini"), d).frameColour, QColor(32, 157, 188));
}

TEST(Identification, ProfilePerModel)
{
    // Several models share a profile string, for example ThicknessB and FerriteA both give
    // "4LE2+-2".
    EXPECT_EQ(ProfileForModel(DeviceModel::ThicknessB), QStringLiteral("4LE2+-2"));
    EXPECT_EQ(ProfileForModel(DeviceModel::FerriteA), QStringLiteral("4LE2+-2"));
    EXPECT_EQ(ProfileForModel(DeviceModel::ThickLayerA), QStringLiteral("5LE2+-2"));
    EXPECT_EQ(ProfileForModel(DeviceModel::FieldmeterB), QStringLiteral("5LE2--2"));
    EXPECT_EQ(ProfileForModel(DeviceModel::FieldmeterC), QStringLiteral("5LE---3"));
    EXPECT_EQ(ProfileForModel(DeviceModel::FieldmeterD), QStringLiteral("4LE2--2"));
    EXPECT_EQ(ProfileForModel(DeviceModel::FerriteB), QStringLiteral("5LE2+-1"));
    EXPECT_EQ(ProfileForModel(DeviceModel::PermeabilityA), QStringLiteral("5LE2--3"));
    EXPECT_EQ(ProfileForModel(DeviceModel::FluxmeterA), QStringLiteral("5LE0--3"));
    // Shares FieldmeterB's profile, so its live readings are numbered and kept.
    EXPECT_EQ(ProfileForModel(DeviceModel::FieldmeterA), QStringLiteral("5LE2--2"));
    // A model that is not identified has no profile, only an empty string.
    EXPECT_EQ(ProfileForModel(DeviceModel::None), QString());
}

// What the main window shows of an identified instrument: own branding with
// the model's picture, a partner's branding (by rule or serial range) with the
// instrument's name instead, and the stretched pictures of the other models.
TEST(ProductView, PictureAndBrandingByModelRuleAndSerial)
{
    const ProductData d = Products();
    // With own branding, the model's picture is shown with the name label hidden, and the frame
    // picture and the own caption are filled in.
    const ProductView own = ChooseProductView(DeviceModel::ThicknessA, true, QString(), QStringLiteral("100"), d);
    EXPECT_EQ(own.picturePath, d.picturePath(DeviceModel::ThicknessA));
    EXPECT_FALSE(own.lblNameShown);
    EXPECT_TRUE(own.brandingCode.isEmpty());
    EXPECT_FALSE(own.framePicturePath.isEmpty());
    EXPECT_EQ(own.companyCaption, d.ownBranding.caption);

    const QString partner = d.brandingRows.first().code;
    // A partner's code from a rule gives the empty picture "leer.png" and the name label, with no
    // frame picture.
    const ProductView byRule = ChooseProductView(DeviceModel::ThicknessA, true, partner, QStringLiteral("100"), d);
    EXPECT_TRUE(byRule.picturePath.endsWith(QStringLiteral("leer.png")));
    EXPECT_TRUE(byRule.lblNameShown);
    EXPECT_EQ(byRule.brandingCode, partner);
    EXPECT_TRUE(byRule.framePicturePath.isEmpty());

    // The serial range wins over the rule's branding, the picture stays the model's.
    const ProductView bySerial = ChooseProductView(DeviceModel::ThicknessA, true, QString(), QStringLiteral("900500"), d);
    EXPECT_EQ(bySerial.brandingCode, QStringLiteral("D"));
    EXPECT_EQ(bySerial.picturePath, d.picturePath(DeviceModel::ThicknessA));

    // FerriteA stretches its picture and hides the frame even when a frame is asked for.
    const ProductView ferrite = ChooseProductView(DeviceModel::FerriteA, true, QString(), QString(), d);
    EXPECT_FALSE(ferrite.frmPicShown);
    EXPECT_TRUE(ferrite.pictureStretched);
    // An unidentified model gets no picture at all.
    EXPECT_TRUE(ChooseProductView(DeviceModel::None, true, QString(), QString(), d).picturePath.isEmpty());
}

// Every model's picture and branding, as the main window showed them when the
// choice was written in code; now the product data's rows decide. Over every
// model, each kind of branding (none, a partner's by rule, a code without a
// row, a serial inside a partner's range) and both states of the picture frame.
TEST(ProductView, EveryModelShowsWhatItShowedBefore)
{
    const ProductData d = Products();
    // The expected paths are built inside the product data's folder, matching how
    // ChooseProductView resolves file names.
    const QDir dir(d.folder);
    struct Row {
        DeviceModel model;
        const char* picture;    // own branding
        bool partnerShowsName;  // a partner's branding by rule: empty picture and the name
        bool stretched;
        bool frameHidden;
    };
    // Each row gives the picture under own branding, whether a rule's branding swaps in the empty
    // picture and the name, whether the picture is stretched, and whether the model hides the
    // frame.
    const Row rows[] = {
        {DeviceModel::ThicknessA, "thicknessA.png", true, false, false},
        {DeviceModel::ThickLayerA, "thicklayerA.png", true, false, false},
        {DeviceModel::FerriteB, "ferriteB.png", true, false, false},
        {DeviceModel::PermeabilityA, "permeabilityA.png", true, false, false},
        {DeviceModel::FieldmeterA, "fieldmeterAB.png", true, false, false},
        {DeviceModel::FieldmeterB, "fieldmeterAB.png", true, false, false},
        {DeviceModel::FieldmeterC, "fieldmeterC.png", true, false, false},
        {DeviceModel::FluxmeterA, "fluxmeterA.png", true, false, false},
        {DeviceModel::ThicknessB, "thicknessB.gif", false, true, false},
        {DeviceModel::FieldmeterD, "fieldmeterD.gif", false, true, false},
        {DeviceModel::FerriteA, "ferriteA.gif", false, true, true},
        {DeviceModel::None, nullptr, false, false, false},
    };
    struct Branding {
        const char* rule;    // branding code set by the identification rule
        const char* serial;
        const char* shown;   // branding code shown; empty: own
    };
    // Worked example: rule "A" with serial 910000 shows "E", because the serial range wins over
    // the rule's code.
    const Branding brandings[] = {
        {"", "", ""}, {"", "100", ""}, {"A", "100", "A"}, {"B", "", "B"},
        {"Q", "100", ""},            // no such row: own branding, but still a partner's instrument
        {"", "900500", "D"},         // the serial range decides the branding, not the picture
        {"A", "910000", "E"},
    };
    for (const Row& r : rows) {
        for (const Branding& b : brandings) {
            for (const bool frame : {true, false}) {
                const QString what = modelName(r.model) + QStringLiteral(" rule ") + QLatin1String(b.rule)
                                     + QStringLiteral(" serial ") + QLatin1String(b.serial)
                                     + (frame ? QStringLiteral(" framed") : QStringLiteral(" unframed"));
                const ProductView v = ChooseProductView(r.model, frame, QLatin1String(b.rule),
                                                        QLatin1String(b.serial), d);
                // The empty picture and the name appear whenever the model allows them and the
                // rule gave any code. This includes "Q", which has no row, so the shown branding
                // stays own.
                const bool partner = r.partnerShowsName && *b.rule != '\0';
                const QString picture = !r.picture ? QString()
                                        : partner  ? dir.filePath(QStringLiteral("leer.png"))
                                                   : dir.filePath(QLatin1String(r.picture));
                EXPECT_EQ(v.picturePath, picture) << qPrintable(what);
                EXPECT_EQ(v.lblNameShown, partner) << qPrintable(what);
                EXPECT_EQ(v.pictureStretched, r.stretched) << qPrintable(what);
                // The frame is shown only when it is asked for and the model does not hide it.
                EXPECT_EQ(v.frmPicShown, frame && !r.frameHidden) << qPrintable(what);
                EXPECT_EQ(v.brandingCode, QLatin1String(b.shown)) << qPrintable(what);
                // The brand colour is the same for every combination tested here.
                EXPECT_EQ(v.brandColour, QColor(0, 76, 151)) << qPrintable(what);
                // Own branding uses the folder's fixed frame, logo, icon and caption. A partner's
                // branding uses a logo and icon named after its code and the caption from its row.
                if (*b.shown == '\0') {
                    EXPECT_EQ(v.framePicturePath, dir.filePath(QStringLiteral("Rahmen.jpg"))) << qPrintable(what);
                    EXPECT_EQ(v.logoPath, dir.filePath(QStringLiteral("Oxellogo.jpg"))) << qPrintable(what);
                    EXPECT_EQ(v.iconPath, dir.filePath(QStringLiteral("Oxel.ico"))) << qPrintable(what);
                    EXPECT_EQ(v.companyCaption, QStringLiteral("Harvik GmbH")) << qPrintable(what);
                } else {
                    const QString code = QLatin1String(b.shown);
                    EXPECT_TRUE(v.framePicturePath.isEmpty()) << qPrintable(what);
                    EXPECT_EQ(v.logoPath, dir.filePath(QStringLiteral("logo_%1.png").arg(code))) << qPrintable(what);
                    EXPECT_EQ(v.iconPath, dir.filePath(QStringLiteral("icon_%1.ico").arg(code))) << qPrintable(what);
                    EXPECT_EQ(v.companyCaption, d.branding(code)->caption) << qPrintable(what);
                }
            }
        }
    }
}

// The probe line both front ends show: by scheme, the built-in probe's type
// number alone, or the probe record's type, serial number and version.
TEST(ProbeLine, ByMemoryScheme)
{
    struct Case {
        const char* profile;
        bool builtIn;
        const char* text;
        const char* version;
    };
    // Of these profiles, only "4LE2+-2" takes the built-in path. It shows probeKind exactly as
    // received, leading blank included, with no version. The other profiles, even unknown or empty
    // ones, show "type / serial" and the version.
    const Case cases[] = {
        {"4LE2+-2", true, " 41", ""},         // storage scheme: the instrument's type number, as received
        {"5LE2+-2", false, "112 / 2001", "105"},
        {"X", false, "112 / 2001", "105"},    // no memories, still a probe record
        {"", false, "112 / 2001", "105"},     // not identified yet
    };
    for (const Case& c : cases) {
        DeviceIdentity id;
        id.profile = QLatin1String(c.profile);
        id.probeKind = QStringLiteral(" 41");
        id.probeTypeCode = QStringLiteral("112");
        id.probeSerialNumber = QStringLiteral("2001");
        id.probeVersion = QStringLiteral("105");
        const ProbeLine p = ProbeLineOf(id);
        EXPECT_EQ(p.builtIn, c.builtIn) << c.profile;
        EXPECT_EQ(p.text(), QLatin1String(c.text)) << c.profile;
        EXPECT_EQ(p.version, QLatin1String(c.version)) << c.profile;
        // The serial number is empty exactly when the built-in path is taken.
        EXPECT_EQ(p.serialNumber.isEmpty(), c.builtIn) << c.profile;
    }
}
