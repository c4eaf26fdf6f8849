// The main window's decisions from what the application layer reports: the
// wait frame, the blocked commands, the reading box, the switch to Online,
// the wait bar and the memory list's note, as a table of cases.
#include "TransferPresenter.h"

#include "app/Texts.h"
#include "model/DeviceIdentity.h"

#include <QtTest>

using namespace oxel;
using namespace oxel::gui;

Q_DECLARE_METATYPE(oxel::SessionProcedure)
Q_DECLARE_METATYPE(oxel::SessionResult)

namespace {
// What a field of WindowChange says, as one text: "-" leaves it alone.
QString Shown(const std::optional<bool>& b) { return b ? (*b ? QStringLiteral("on") : QStringLiteral("off")) : QStringLiteral("-"); }
QString Shown(const std::optional<QString>& t) { return t ? QLatin1Char('"') + *t + QLatin1Char('"') : QStringLiteral("-"); }
} // namespace

class tst_TransferPresenter : public QObject {
    Q_OBJECT

private slots:
    void procedureEnds_data();
    void procedureEnds();
    void procedureBegins();
    void onlineAtConnectOnceTheSchemeIsKnown();
    void waitBarKeepsOneStepToSpare();
    void memoryListNoteFollowsTheLanguage();
};

void tst_TransferPresenter::procedureEnds_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<SessionProcedure>("procedure");
    QTest::addColumn<SessionResult>("result");
    QTest::addColumn<QString>("wait");
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("readingBox");
    QTest::addColumn<bool>("online");

    const auto read = SessionProcedure::MemoryRead;
    // File scheme: a memory read empties the box; an empty one says so.
    QTest::newRow("file, read") << "5LE2+-2" << read << SessionResult::Ok << "off" << "off" << "\"\"" << false;
    QTest::newRow("file, empty") << "5LE2+-2" << read << SessionResult::Empty << "off" << "off"
                                 << "\"Speicher leer\"" << false;
    // A failed or called-off readout leaves the box as it was.
    QTest::newRow("file, timeout") << "5LE2+-2" << read << SessionResult::Timeout << "off" << "off" << "-" << false;
    QTest::newRow("file, cancelled") << "5LE2+-2" << read << SessionResult::Cancelled << "off" << "off" << "-"
                                     << false;
    QTest::newRow("file, malformed") << "5LE2+-2" << read << SessionResult::Malformed << "off" << "off" << "-"
                                     << false;
    QTest::newRow("file, no memory") << "5LE2+-2" << read << SessionResult::NoMemory << "off" << "off" << "-"
                                     << false;
    // Storage scheme: a memory read leaves the box; an empty one says so,
    // without a clock as "ready"; an entry naming no memory goes to Online.
    QTest::newRow("storage, read") << "4LE2+-2" << read << SessionResult::Ok << "off" << "off" << "-" << false;
    QTest::newRow("storage, empty") << "4LE2+-2" << read << SessionResult::Empty << "off" << "off"
                                    << "\"Speicher leer\"" << false;
    QTest::newRow("storage without clock, empty") << "4-E2+-2" << read << SessionResult::Empty << "off" << "off"
                                                  << "\"BEREIT\"" << false;
    QTest::newRow("storage, no memory") << "4LE2+-2" << read << SessionResult::NoMemory << "off" << "off" << "-"
                                        << true;
    QTest::newRow("storage, link lost") << "4LE2+-2" << read << SessionResult::LinkLost << "off" << "off" << "-"
                                        << false;
    // Identification: the wait frame goes, however it ended; nothing else.
    QTest::newRow("identification, ok") << "5LE2+-2" << SessionProcedure::Identification << SessionResult::Ok
                                        << "off" << "-" << "-" << false;
    QTest::newRow("identification, lost") << "4LE2+-2" << SessionProcedure::Identification
                                          << SessionResult::LinkLost << "off" << "-" << "-" << false;
    // Listing, battery, clock: no wait frame, no blocking.
    QTest::newRow("list, empty") << "4LE2+-2" << SessionProcedure::MemoryList << SessionResult::NoMemory << "-"
                                 << "-" << "-" << false;
    QTest::newRow("battery, timeout") << "5LE2+-2" << SessionProcedure::Battery << SessionResult::Timeout << "-"
                                      << "-" << "-" << false;
}

void tst_TransferPresenter::procedureEnds()
{
    QFETCH(QString, profile);
    QFETCH(SessionProcedure, procedure);
    QFETCH(SessionResult, result);
    Texts texts;
    DeviceIdentity id;
    id.profile = profile;
    const TransferPresenter p(texts, id);
    const WindowChange c = p.procedureFinished(procedure, result);
    QTEST(Shown(c.waitShown), "wait");
    QTEST(Shown(c.blocked), "blocked");
    QTEST(Shown(c.readingBox), "readingBox");
    QTEST(c.switchToOnline, "online");
}

void tst_TransferPresenter::procedureBegins()
{
    Texts texts;
    DeviceIdentity id;
    id.profile = QStringLiteral("5LE2+-2");
    const TransferPresenter p(texts, id);
    const WindowChange read = p.procedureStarted(SessionProcedure::MemoryRead);
    QCOMPARE(Shown(read.waitShown), QStringLiteral("on"));
    QCOMPARE(read.waitText, QStringLiteral("Bitte warten...."));
    QVERIFY(read.waitCancellable);
    QCOMPARE(Shown(read.blocked), QStringLiteral("on"));
    QCOMPARE(Shown(read.readingBox), QStringLiteral("-"));
    // Identification: the wait frame, and nothing of the instrument before in the reading box.
    const WindowChange ident = p.procedureStarted(SessionProcedure::Identification);
    QCOMPARE(Shown(ident.waitShown), QStringLiteral("on"));
    QVERIFY(!ident.waitCancellable);
    QCOMPARE(Shown(ident.blocked), QStringLiteral("-"));
    QCOMPARE(Shown(ident.readingBox), QStringLiteral("\"\""));
    for (SessionProcedure quiet : {SessionProcedure::MemoryList, SessionProcedure::Battery, SessionProcedure::Clock}) {
        const WindowChange c = p.procedureStarted(quiet);
        QVERIFY(!c.waitShown && !c.blocked && !c.readingBox && !c.switchToOnline);
    }
}

void tst_TransferPresenter::onlineAtConnectOnceTheSchemeIsKnown()
{
    Texts texts;
    DeviceIdentity id;
    const TransferPresenter p(texts, id);
    const QList<QPair<QString, bool>> cases = {
        {QString(), false}, {QStringLiteral("?LE2+-2"), false}, {QStringLiteral("4LE2+-2"), true},
        {QStringLiteral("5LE2+-2"), true}, {QStringLiteral("XLE2+-2"), true}};
    for (const auto& [profile, online] : cases) {
        id.profile = profile;
        QVERIFY2(p.onlineAtConnect() == online, qPrintable(profile));
    }
}

void tst_TransferPresenter::waitBarKeepsOneStepToSpare()
{
    // Blocks or readings done of all: the bar stops one short of full, the
    // figure says done / total.
    WaitBarView v = TransferPresenter::waitBar(ReadProgress{0, 1505, true});
    QCOMPARE(v.value, 0);
    QCOMPARE(v.maximum, 1506);
    QCOMPARE(v.countText, QStringLiteral("0 / 1505"));
    v = TransferPresenter::waitBar(ReadProgress{1505, 1505, true});
    QCOMPARE(v.value, 1505);
    QCOMPARE(v.maximum, 1506);
    v = TransferPresenter::waitBar(ReadProgress{3, 8, false});
    QCOMPARE(v.countText, QStringLiteral("3 / 8"));
    // Nothing to read: a bar that cannot divide by zero.
    v = TransferPresenter::waitBar(ReadProgress{0, 0, true});
    QCOMPARE(v.maximum, 1);
    QCOMPARE(v.value, 0);
}

void tst_TransferPresenter::memoryListNoteFollowsTheLanguage()
{
    Texts texts;
    DeviceIdentity id;
    TransferPresenter p(texts, id);
    QVERIFY(p.memoryListNote().isEmpty());
    MemoryList cut;
    cut.entries = {QStringLiteral("m001")};
    cut.complete = false;
    p.setMemoryList(cut);
    QVERIFY(p.memoryListNote().startsWith(QStringLiteral("Speicherliste unvollständig")));
    texts.setLanguage(1);
    QVERIFY(p.memoryListNote().startsWith(QStringLiteral("Memory list incomplete")));
    // A complete list has nothing to say, in either language.
    p.setMemoryList(MemoryList{});
    QVERIFY(p.memoryListNote().isEmpty());
}

QTEST_MAIN(tst_TransferPresenter)
#include "tst_TransferPresenter.moc"
