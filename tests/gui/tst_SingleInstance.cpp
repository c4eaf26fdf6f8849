// One program instance: a later start hands its file to the running window,
// which shows it as "Datei öffnen" does; a dead instance blocks nothing; Qt's
// own texts follow the program's language.
#include "../e2e/WindowDriver.h"

#include "ExternalOpen.h"
#include "QtTranslations.h"
#include "SingleInstance.h"

#include "app/TextCodec.h"

#include <QDialogButtonBox>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace oxel;
using namespace oxel::gui;

namespace {

// Every line of the written reading file ends in CR LF.
const QString kCrLf = QStringLiteral("\r\n");

// Writes a header line, a blank line and `readings` lines. Line i holds a two-digit second, the
// number i and the value 10 + i, so 4 readings end with 14,0. The path is returned even when the
// write failed, after only a warning.
QString writeMes(const QString& folder, const QString& name, int readings)
{
    QString text = QStringLiteral("#  15.07.2024 09:05") + kCrLf + kCrLf;
    for (int i = 1; i <= readings; ++i)
        text += QStringLiteral("15.07.2024 12:30:%1        %2        %3,0 µm    FE")
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(10 + i)
            + kCrLf;
    const QString path = folder + QLatin1Char('/') + name;
    if (!WriteTextFileAtomic(path, text))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

// A later start, as a second process would make it: blocking, on its own thread.
SingleInstance::Outcome startElsewhere(const QString& name, const QStringList& files, int answerMs = 5000)
{
    // The blocking start runs on another thread because the first instance lives on this thread
    // and can only answer while this thread's event loop runs.
    auto later = std::async(std::launch::async, [=] {
        SingleInstance second(name);
        return second.start(files, answerMs);
    });
    // Polling with qWait instead of calling get() directly keeps events processed, so the first
    // instance can take the request.
    while (later.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    return later.get();
}

// What a killed instance leaves behind: a socket file nobody listens on.
bool leaveDeadSocket(const QString& path)
{
    // Binding a Unix socket creates its file, and closing it without listen leaves a file that no
    // one accepts connections on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    // The copy stops one byte short of sun_path, so the zeroed struct keeps a terminating zero; a
    // longer path is cut.
    std::memcpy(addr.sun_path, p.constData(), size_t(qMin<qsizetype>(p.size(), sizeof(addr.sun_path) - 1)));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    // Both checks are needed so the test really starts from a leftover socket file.
    return bound && QFileInfo(path).exists();
}

} // namespace

class tst_SingleInstance : public QObject {
    Q_OBJECT
private slots:
    void laterStartHandsItsFileToTheRunningWindow();
    void laterStartWithoutFileBringsTheWindowForward();
    void deadInstanceNeverBlocksTheNextStart();
    void silentInstanceIsReportedNotWaitedFor();
    void strayRequestsAreIgnored();
    void eachSettingsFolderHasItsOwnInstance();
    void qtTextsFollowTheLanguage();
};

void tst_SingleInstance::laterStartHandsItsFileToTheRunningWindow()
{
    TestApp app({});
    QTemporaryDir files;
    const QString path = writeMes(files.path(), QStringLiteral("Bruecke.mes"), 4);

    SingleInstance first(QDir(files.path()).filePath(QStringLiteral("sock")));
    QCOMPARE(first.start({}), SingleInstance::Outcome::Running);
    QObject::connect(&first, &SingleInstance::activated, app.window.get(),
                     [&](const QStringList& handed) { OpenFromOutside(*app.window, handed); });

    // A relative name is meant in the folder of the later start.
    const QString before = QDir::currentPath();
    // The working folder is changed only around the later start, so the relative name resolves in
    // the files folder. It is restored before any check can return early.
    QDir::setCurrent(files.path());
    const auto outcome = startElsewhere(first.serverName(), {QStringLiteral("Bruecke.mes")});
    QDir::setCurrent(before);
    QCOMPARE(outcome, SingleInstance::Outcome::HandedOver);

    // Four readings give four rows. Row 3, column 2 holds 10 + 4, shown as 14,0, and is compared
    // after its comma is swapped for a dot.
    QVERIFY(waitUntil([&] { return app.rows() == 4; }));
    QCOMPARE(app.cell(3, 2).trimmed().replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("14.0"));
    // The option's caption is the file name followed by the reading count in brackets.
    QCOMPARE(app.get<QRadioButton>("optFE")->text(), QStringLiteral("Bruecke.mes (4)"));
    // Not connected: the file's name and its statistics are on show all the same.
    QVERIFY(app.get<QWidget>("optFE")->isVisible());
    QVERIFY(app.get<QWidget>("lstStat")->isVisible());
    QVERIFY(app.prompts.messages.isEmpty());
    Q_UNUSED(path);
}

void tst_SingleInstance::laterStartWithoutFileBringsTheWindowForward()
{
    TestApp app({});
    QTemporaryDir dir;
    SingleInstance first(QDir(dir.path()).filePath(QStringLiteral("sock")));
    QCOMPARE(first.start({}), SingleInstance::Outcome::Running);
    // A marker entry means an empty list can only come from the handler, which shows the
    // activation arrived carrying no files.
    QStringList received{QStringLiteral("not called")};
    QObject::connect(&first, &SingleInstance::activated, app.window.get(), [&](const QStringList& handed) {
        received = handed;
        OpenFromOutside(*app.window, handed);
    });
    // Minimizing first makes the bring-forward visible in the two checks below.
    app.window->showMinimized();

    QCOMPARE(startElsewhere(first.serverName(), {}), SingleInstance::Outcome::HandedOver);
    QVERIFY(waitUntil([&] { return received.isEmpty(); }));
    QVERIFY(app.window->isVisible());
    QVERIFY(!app.window->isMinimized());
    QCOMPARE(app.rows(), 0);
}

void tst_SingleInstance::deadInstanceNeverBlocksTheNextStart()
{
    QTemporaryDir dir;
    const QString name = QDir(dir.path()).filePath(QStringLiteral("sock"));
    QVERIFY(leaveDeadSocket(name));
    // The lock of a start that was killed half-way is as dead as its owner.
    QFile lock(name + QStringLiteral(".lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // Whatever this lock content names must neither stop the next start from taking over nor make
    // it wait out a timeout, as the time bound below shows.
    lock.write("999999\noxel-connect\nnohost\n");
    lock.close();

    QElapsedTimer t;
    t.start();
    SingleInstance next(name);
    QCOMPARE(next.start({}), SingleInstance::Outcome::Running);
    // The 4000 ms bound shows the start neither waits on the dead socket nor sits out the lock.
    QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
    // ... and it answers the start after it.
    QCOMPARE(startElsewhere(name, {}), SingleInstance::Outcome::HandedOver);
}

void tst_SingleInstance::silentInstanceIsReportedNotWaitedFor()
{
    QTemporaryDir dir;
    const QString name = QDir(dir.path()).filePath(QStringLiteral("sock"));
    // Listens but never answers, as a stopped process would.
    QLocalServer mute;
    QVERIFY(mute.listen(name));
    QElapsedTimer t;
    t.start();
    // The later start gets 300 ms for an answer. The 3000 ms bound shows it gives up near that
    // limit and reports NoAnswer instead of hanging.
    QCOMPARE(startElsewhere(name, {}, 300), SingleInstance::Outcome::NoAnswer);
    QVERIFY(t.elapsed() < 3000);
}

void tst_SingleInstance::strayRequestsAreIgnored()
{
    QTemporaryDir dir;
    SingleInstance first(QDir(dir.path()).filePath(QStringLiteral("sock")));
    QCOMPARE(first.start({}), SingleInstance::Outcome::Running);
    QList<QStringList> received;
    QObject::connect(&first, &SingleInstance::activated, &first,
                     [&](const QStringList& files) { received << files; });

    struct Case {
        QByteArray request;
        QStringList files; // empty: no activation expected when `activates` is false
        bool activates;
    };
    // Relative names and unknown commands are dropped while absolute names are kept; a request
    // without end is discarded; a 70 KiB line with no newline must not activate; paths arrive
    // cleaned of "..".
    const QList<Case> cases = {
        {"open relative.mes\nopen /abs/ok.mes\nfrob\nend\n", {QStringLiteral("/abs/ok.mes")}, true},
        {"open /never/ended.mes\n", {}, false},                          // no "end": dropped
        {QByteArray(70 * 1024, 'x'), {}, false},                          // endless line: cut off
        {"open /a/../b/c.mes\nend\n", {QStringLiteral("/b/c.mes")}, true}, // cleaned
    };
    for (const Case& c : cases) {
        received.clear();
        QLocalSocket s;
        s.connectToServer(first.serverName());
        QVERIFY(s.waitForConnected(1000));
        s.write(c.request);
        s.flush();
        // The pause gives the server time to read and judge the request, and for the cases
        // expected to stay silent it is the only wait.
        QTest::qWait(200);
        if (c.activates) {
            QVERIFY(waitUntil([&] { return !received.isEmpty(); }));
            QCOMPARE(received.first(), c.files);
        } else {
            QVERIFY2(received.isEmpty(), c.request.left(40).constData());
        }
        // Aborting between cases means each request arrives on a fresh connection and no half-read
        // data carries over.
        s.abort();
    }
}

void tst_SingleInstance::eachSettingsFolderHasItsOwnInstance()
{
    // A trailing slash names the same folder and so maps to the same server name, while a
    // different folder maps to a different one.
    const QString a = SingleInstance::serverNameFor(QStringLiteral("/home/x/.config/Oxel Connect"));
    QCOMPARE(SingleInstance::serverNameFor(QStringLiteral("/home/x/.config/Oxel Connect/")), a);
    QVERIFY(SingleInstance::serverNameFor(QStringLiteral("/tmp/t/config/Oxel Connect")) != a);
    // A socket path has room for about 100 bytes.
    QVERIFY(QFile::encodeName(a).size() < 100);
}

void tst_SingleInstance::qtTextsFollowTheLanguage()
{
    // German translation files are optional on a system, so the test is skipped rather than failed
    // without them.
    if (!QFile::exists(QtTranslations::folder() + QStringLiteral("/qt_de.qm")))
        QSKIP("Qt's German catalogue (qt6-translations-l10n) is not installed");
    // A new button box is built on each call so its text comes from the translators installed at
    // that moment; the & accelerator mark is stripped.
    auto cancelText = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
    };
    // With this start the program comes up in German, as the first check confirms.
    TestApp app({}, "0\r\n");
    QCOMPARE(cancelText(), QStringLiteral("Abbrechen"));
    app.window->English->trigger();
    QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    app.window->German->trigger();
    QCOMPARE(cancelText(), QStringLiteral("Abbrechen"));
    // The window gone, Qt's texts are its own again.
    app.window.reset();
    QCOMPARE(cancelText(), QStringLiteral("Cancel"));
}

QTEST_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
