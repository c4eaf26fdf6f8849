// oxel-connect: the windowed program.
//
//   oxel-connect [FILE.mes]                 talks to instruments over Bluetooth LE
//   oxel-connect --demo [MODEL|FILE.json]   a simulated instrument
//   oxel-connect --help | --version
#include "CommandLine.h"
#include "DemoMode.h"
#include "ExternalOpen.h"
#include "Pictures.h"
#include "SingleInstance.h"
#include "frmTransfer.h"

#include "AppContext.h"
#include "app/AppInfo.h"
#include "link/QtBleClient.h"
#include "sim/InstrumentDefinition.h"
#include "sim/SimBleClient.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// Name of the desktop entry and the icon; on Wayland also the window's app id.
const char* const kDesktopId = "de.harvik.OxelConnect";

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv)
{
    // Help, version and mistakes are answered before a display is needed.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const oxel::app::ParseOutcome parsed = oxel::app::ParseCommandLine(given);
    print(stdout, parsed.output);
    print(stderr, parsed.error.isEmpty() ? QString() : parsed.error + QLatin1Char('\n'));
    if (!parsed.run)
        return parsed.exitCode;
    const oxel::app::CommandLine& options = *parsed.run;
    const QString& model = options.demoChoice;
    if (options.demo && !model.isEmpty() && !model.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)
        && !oxel::sim::builtinInstrument(model)) {
        print(stderr, QStringLiteral("oxel-connect: unknown model %1. See --help.\n").arg(model));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(oxel::ProgramTitle());
    QApplication::setApplicationVersion(oxel::ProgramVersion());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication::setWindowIcon(oxel::LoadIcon(oxel::DataFolder() + QStringLiteral("/Oxel.ico")));

    // Before anything touches the shared event log: a later start hands over and ends.
    oxel::gui::SingleInstance instance;
    switch (instance.start(options.files)) {
    case oxel::gui::SingleInstance::Outcome::HandedOver:
        return 0;
    case oxel::gui::SingleInstance::Outcome::NoAnswer:
        QMessageBox::information(nullptr, oxel::WindowTitle(), oxel::gui::SingleInstance::alreadyRunningText());
        return 1;
    case oxel::gui::SingleInstance::Outcome::Running:
        break;
    }

    std::unique_ptr<oxel::BleClient> client;
    oxel::sim::SimBleClient* simulator = nullptr;
    if (options.demo) {
        auto sim = std::make_unique<oxel::sim::SimBleClient>();
        QString problem;
        if (!oxel::gui::AddDemoInstrument(*sim, options.demoChoice, &problem)) {
            print(stderr, QStringLiteral("oxel-connect: ") + problem + QLatin1Char('\n'));
            return 1;
        }
        simulator = sim.get();
        client = std::move(sim);
    } else {
        client = std::make_unique<oxel::QtBleClient>();
    }

    oxel::AppContext ctx;
    if (!ctx.productsError.isEmpty())
        print(stderr, QStringLiteral("product data: ") + ctx.productsError + QLatin1Char('\n'));
    if (simulator)
        oxel::gui::PrepareDemoSettings(*simulator);

    // Yes and No of the questions in the program's own words and language.
    oxel::gui::frmTransfer window(ctx, *client, oxel::gui::Prompts::standard(&ctx.texts));
    if (simulator)
        oxel::gui::AddDemoMenu(window, *simulator);
    QObject::connect(&instance, &oxel::gui::SingleInstance::activated, &window,
                     [&window](const QStringList& files) { oxel::gui::OpenFromOutside(window, files); });
    window.show();
    if (!options.files.isEmpty())
        QTimer::singleShot(0, &window, [&window, files = options.files] {
            oxel::gui::OpenFromOutside(window, files, false);
        });
    return app.exec();
}
