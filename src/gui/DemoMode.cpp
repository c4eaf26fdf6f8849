/*
 * Sets up demo mode around a simulated BLE client. AddDemoInstrument builds an instrument
 * definition, from a JSON file or a built-in model, and adds it to the simulator; on failure it
 * writes a reason into problem and returns false. PrepareDemoSettings writes a limit file for the
 * first instrument when it is a thickness model and has no such file yet. AddDemoMenu adds a menu
 * whose actions make the simulator take a reading or drop the link. Its texts follow the window's
 * language actions.
 */
#include "DemoMode.h"

#include "frmTransfer.h"

#include "AppContext.h"
#include "app/AppInfo.h"
#include "app/TextCodec.h"
#include "sim/SimBleClient.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace oxel::gui {

bool AddDemoInstrument(sim::SimBleClient& simulator, const QString& choice, QString* problem)
{
    sim::InstrumentDefinition def;
    // A ".json" suffix in any letter case selects a definition file; anything else is a model
    // code.
    if (choice.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) {
        QString why;
        if (!sim::loadInstrumentDefinition(choice, &def, &why)) {
            *problem = QStringLiteral("cannot use ") + choice + QStringLiteral(": ") + why;
            return false;
        }
    } else {
        // An empty choice falls back to ThicknessA.
        const QString model = choice.isEmpty() ? QStringLiteral("ThicknessA") : choice;
        const auto builtin = sim::builtinInstrument(model);
        if (!builtin) {
            *problem = QStringLiteral("unknown model: ") + model;
            return false;
        }
        def = *builtin;
    }
    simulator.addInstrument(def);
    // A little latency, as over the air, so progress and waits are visible.
    simulator.setAllLatencies(8);
    return true;
}

void PrepareDemoSettings(const sim::SimBleClient& simulator)
{
    const auto instruments = simulator.instruments();
    // Without instruments, or for other models, no file is written.
    if (instruments.isEmpty())
        return;
    const auto& def = instruments.first()->definition();
    if (def.model != DeviceModel::ThicknessA && def.model != DeviceModel::ThicknessB)
        return;
    const QString path = AppDataPath() + QStringLiteral("/Limit_") + SafeFileName(def.serial) + QStringLiteral(".ini");
    // An existing limit file is left as it is.
    if (QFile::exists(path))
        return;
    QDir().mkpath(AppDataPath());
    // Minimum, maximum, target, 80/20 rule: a band that some readings miss.
    const QString line = def.model == DeviceModel::ThicknessA ? QStringLiteral("80;90;0;0;") : QStringLiteral("56;68;0;0;");
    // Written atomically, with a CRLF line end.
    WriteTextFileAtomic(path, line + QStringLiteral("\r\n"));
}

void AddDemoMenu(frmTransfer& window, sim::SimBleClient& simulator)
{
    QMenu* demo = window.menuBar()->addMenu(QString());
    demo->setObjectName(QStringLiteral("mnuDemo"));
    QAction* reading = demo->addAction(QString());
    reading->setObjectName(QStringLiteral("mnuDemoReading"));
    reading->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* offline = demo->addAction(QString());
    offline->setObjectName(QStringLiteral("mnuDemoOffline"));

    // The actions call the simulator by reference. The simulator is the context object, so the
    // connections end when it is destroyed.
    QObject::connect(reading, &QAction::triggered, &simulator, [&simulator] { simulator.takeNextReading(); });
    QObject::connect(offline, &QAction::triggered, &simulator, [&simulator] { simulator.dropLink(); });

    auto retitle = [&window, demo, reading, offline] {
        // Language code 1 gives the English texts; any other code gives the German ones.
        const bool english = window.context().texts.language() == 1;
        demo->setTitle(QStringLiteral("Demo"));
        reading->setText(english ? QStringLiteral("Take a reading on the instrument")
                                 : QStringLiteral("Messung am Gerät auslösen"));
        offline->setText(english ? QStringLiteral("Instrument goes out of range")
                                 : QStringLiteral("Gerät verlässt die Funkreichweite"));
    };
    retitle();
    // retitle runs again whenever the English or German action fires; the demo menu is the context
    // object, so these connections end with the menu.
    QObject::connect(window.English, &QAction::triggered, demo, retitle);
    QObject::connect(window.German, &QAction::triggered, demo, retitle);
}

} // namespace oxel::gui
