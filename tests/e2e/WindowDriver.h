/*
 * Drives the whole program in Qt Test through its own windows. PromptRecorder replaces the
 * program's prompt callbacks: message boxes are logged and answered from a queue, and file dialogs
 * return queued paths. TestApp optionally writes a Language.ini and then builds the application
 * context and a simulated Bluetooth client holding the given instruments. The main window is
 * created last with the recorder's prompts, and its link pauses are shortened. Controls are looked
 * up by objectName. Every wait runs the event loop in a bounded loop, so a stuck program fails a
 * test instead of hanging it.
 */
#pragma once
// Helpers for driving the windows from Qt Test: message boxes and file
// dialogs answered by the test, controls found by objectName, bounded waits.
#include "Prompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <deque>
#include <functional>

// One recorded message box: its icon, title and text.
struct ShownMessage {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// Records every message box and answers with the queued buttons (Yes when
// nothing is queued); file dialogs return the queued paths (empty = cancel).
class PromptRecorder {
public:
    QList<ShownMessage> messages;
    // Answers are taken front first, one for each message box shown.
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> savePaths;
    std::deque<QString> openPaths;
    // The filter of every save and open dialog, in the order of the calls.
    QStringList fileFilters;

    oxel::gui::Prompts prompts()
    {
        oxel::gui::Prompts p;
        // A queued answer that the box does not offer is replaced. The replacement is Ok if the
        // box offers Ok, otherwise Yes. For example, a queued No on an Ok-only box returns Ok. The
        // Yes used when the queue is empty goes through the same check.
        p.message = [this](QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text,
                           QMessageBox::StandardButtons buttons) {
            messages.append({icon, title, text});
            QMessageBox::StandardButton a = QMessageBox::Yes;
            if (!answers.empty()) {
                a = answers.front();
                answers.pop_front();
            }
            if (!(buttons & a))
                a = (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
            return a;
        };
        // Parent, caption and start folder are ignored. Only the filter is recorded before the
        // next queued path is returned.
        p.saveFile = [this](QWidget*, const QString&, const QString&, const QString& filter) {
            fileFilters.append(filter);
            if (savePaths.empty())
                return QString();
            QString s = savePaths.front();
            savePaths.pop_front();
            return s;
        };
        p.openFile = [this](QWidget*, const QString&, const QString&, const QString& filter) {
            fileFilters.append(filter);
            if (openPaths.empty())
                return QString();
            QString s = openPaths.front();
            openPaths.pop_front();
            return s;
        };
        return p;
    }

    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : messages)
            out << m.text;
        return out;
    }
    // saw matches a substring of a message's text only, never its title.
    bool saw(const QString& part) const
    {
        for (const auto& m : messages)
            if (m.text.contains(part))
                return true;
        return false;
    }
};

template <typename T>
T* control(QObject* root, const char* name)
{
    // findChild searches the whole subtree by objectName. When nothing matches, a warning is
    // logged and null is returned.
    T* c = root->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("control %s not found", name);
    return c;
}

// Processes events until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before any waiting, so an already true condition returns at once.
    // The time limit is checked only after a false result, so a wait can overrun by one round of
    // about 25 ms.
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Each round processes events for up to 20 ms and then waits 5 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The whole program on simulated instruments, driven through its windows.
#include "BLE.h"
#include "LongMemory.h"
#include "TempEnv.h"
#include "frmTransfer.h"

#include "AppContext.h"
#include "app/AppInfo.h"
#include "link/Link.h"
#include "link/Session.h"
#include "sim/MemoryImage.h"
#include "sim/SimBleClient.h"
#include "sim/SimInstrument.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QLineEdit>
#include <memory>

class TestApp {
public:
    TempEnv env;
    PromptRecorder prompts;
    std::unique_ptr<oxel::AppContext> ctx;
    std::unique_ptr<oxel::sim::SimBleClient> sim;
    std::unique_ptr<oxel::gui::frmTransfer> window;

    explicit TestApp(const QList<oxel::sim::InstrumentDefinition>& instruments, const QByteArray& language = {})
    {
        // A null language (the default) writes no file. Otherwise the given bytes replace
        // Language.ini in the app data folder, and this happens before the context is constructed.
        if (!language.isNull()) {
            QDir().mkpath(oxel::AppDataPath());
            QFile f(oxel::AppDataPath() + QStringLiteral("/Language.ini"));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(language);
        }
        ctx = std::make_unique<oxel::AppContext>();
        sim = std::make_unique<oxel::sim::SimBleClient>();
        // Every instrument is added to the simulator before the window is created.
        for (const auto& def : instruments)
            sim->addInstrument(def);
        window = std::make_unique<oxel::gui::frmTransfer>(*ctx, *sim, prompts.prompts());
        window->setExitTimeouts(2000, 0);
        // The pause between choosing a device and connecting is for the radio, not for tests.
        window->link().limits().selectPauseMs = 0;
        window->link().limits().reconnectPauseMs = 50;
        window->show();
    }

    static oxel::sim::InstrumentDefinition model(const char* code)
    {
        // Returns a copy of the built-in definition for the given code, dereferenced without a
        // check.
        return *oxel::sim::builtinInstrument(QLatin1String(code));
    }

    template <typename T>
    T* get(const char* name) const { return control<T>(window.get(), name); }
    oxel::gui::BLE* ble() const { return window->connectionWindow(); }

    void click(const char* name)
    {
        auto* b = get<QAbstractButton>(name);
        // QVERIFY2 returns from click, not from the calling test. A missing, hidden or disabled
        // button therefore fails the test and skips the mouse click.
        QVERIFY2(b, name);
        QVERIFY2(b->isVisible() && b->isEnabled(), name);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Connect through the windows: connect button, scan, choose the line, connect.
    bool connectThroughWindows(int row = 0)
    {
        // The spy exists before any click, so a sessionReady emitted during the nested event
        // processing is still counted.
        QSignalSpy ready(window.get(), &oxel::gui::frmTransfer::sessionReady);
        QTest::mouseClick(get<QPushButton>("cmdConnect"), Qt::LeftButton);
        if (!waitUntil([&] { return ble()->isVisible(); }, 2000)) {
            qWarning("connection window not shown");
            return false;
        }
        QTest::mouseClick(ble()->cmdScan, Qt::LeftButton);
        // row selects the list line, so the wait needs more than row entries. Each stage has its
        // own limit: 2 s for the window, 3 s for the listing, 20 s for the session.
        if (!waitUntil([&] { return ble()->lbdevices->count() > row; }, 3000)) {
            qWarning("no device listed; scan button reads %s", qPrintable(ble()->cmdScan->text()));
            return false;
        }
        ble()->lbdevices->setCurrentRow(row);
        QTest::mouseClick(ble()->cmdConnectB, Qt::LeftButton);
        if (!waitUntil([&] { return ready.count() > 0; }, 20000)) {
            qWarning("session not ready; log: %s", qPrintable(ble()->txtLog->text()));
            return false;
        }
        return true;
    }

    // Connect pressed while unsaved Online readings are shown, and the
    // discard question answered No: asked once, no connection window.
    void declineDiscardOnConnect()
    {
        // Only the discard question should be answered here, so the queue holds just No and
        // earlier messages are dropped.
        prompts.messages.clear();
        prompts.answers = {QMessageBox::No};
        QTest::mouseClick(get<QPushButton>("cmdConnect"), Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages.first().text.endsWith(QStringLiteral("Ungespeicherte Messwerte verwerfen?")));
        // The 100 ms pause gives a connection window time to appear before the check that it did
        // not.
        QTest::qWait(100);
        QVERIFY(!ble()->isVisible());
    }

    // A memory of 3000 readings (about 48 KB: 1500 blocks) named m090 on
    // the file-scheme instrument, before connecting.
    void addLongMemory(const QString& address)
    {
        // Appends to the simulated instrument's definition, so the memory is listed only if this
        // runs before connecting.
        sim->instrument(address)->definition().memories.append(LongMemory(true));
    }
    void chooseMemory(const QString& name)
    {
        auto* box = get<QComboBox>("cmbSpeicher");
        // A prefix match is used because the entries are padded. A name that is not found gives
        // index -1 and clears the selection.
        box->setCurrentIndex(box->findText(name, Qt::MatchStartsWith));
    }

    // The model of the MSFlex view; cell returns a cell's display text.
    QAbstractItemModel* table() const { return window->MSFlex->model(); }
    int rows() const { return table()->rowCount(); }
    QString cell(int row, int column) const { return table()->index(row, column).data().toString(); }
};
