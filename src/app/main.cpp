// oxel-connect: the windowed program.
//
//   oxel-connect                    talks to instruments over Bluetooth LE
//   oxel-connect --demo [MODEL]     simulated instrument of a model (default ThicknessA)
//   oxel-connect --demo FILE.json   simulated instrument from a definition file
#include "DemoMode.h"
#include "Pictures.h"
#include "SingleInstance.h"
#include "frmTransfer.h"

#include "app/AppContext.h"
#include "app/AppInfo.h"
#include "link/QtBleClient.h"
#include "sim/SimBleClient.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QTextStream>
#include <memory>

namespace {

struct Options {
    bool demo = false;
    QString demoChoice;  // model code or .json file
    bool help = false;
    QString error;
};

Options parseArguments(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--demo")) {
            o.demo = true;
            if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--")))
                o.demoChoice = args.at(++i);
        } else if (a.startsWith(QLatin1String("--demo="))) {
            o.demo = true;
            o.demoChoice = a.mid(7);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else {
            o.error = QStringLiteral("unknown argument: ") + a;
        }
    }
    return o;
}

void printUsage(QTextStream& out)
{
    out << "usage: oxel-connect [--demo [MODEL|FILE.json]]\n"
           "  --demo            simulated instrument instead of Bluetooth (default model ThicknessA)\n"
           "  --demo MODEL      ThicknessA, ThicknessB, ThickLayerA, FerriteA, FerriteB, PermeabilityA,\n"
           "                    FieldmeterA, FieldmeterB, FieldmeterC, FieldmeterD, FluxmeterA\n"
           "  --demo FILE.json  simulated instrument from a definition file\n";
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(oxel::ProgramTitle());
    QApplication::setApplicationVersion(oxel::ProgramVersion());
    QApplication::setWindowIcon(oxel::LoadIcon(oxel::DataFolder() + QStringLiteral("/Oxel.ico")));

    QTextStream err(stderr);
    const Options options = parseArguments(QApplication::arguments());
    if (options.help) {
        QTextStream out(stdout);
        printUsage(out);
        return 0;
    }
    if (!options.error.isEmpty()) {
        err << options.error << "\n";
        printUsage(err);
        return 2;
    }

    // Before anything touches the shared event log: a second instance ends here.
    oxel::gui::SingleInstance instance(oxel::AppDataPath());
    if (!instance.acquire()) {
        QMessageBox::information(nullptr, oxel::WindowTitle(), oxel::gui::SingleInstance::alreadyRunningText());
        return 1;
    }

    std::unique_ptr<oxel::BleClient> client;
    oxel::sim::SimBleClient* simulator = nullptr;
    if (options.demo) {
        auto sim = std::make_unique<oxel::sim::SimBleClient>();
        QString problem;
        if (!oxel::gui::AddDemoInstrument(*sim, options.demoChoice, &problem)) {
            err << problem << "\n";
            printUsage(err);
            return 2;
        }
        simulator = sim.get();
        client = std::move(sim);
    } else {
        client = std::make_unique<oxel::QtBleClient>();
    }

    oxel::AppContext ctx;
    if (!ctx.productsError.isEmpty())
        err << "product data: " << ctx.productsError << "\n";
    if (simulator)
        oxel::gui::PrepareDemoSettings(*simulator);

    // Yes and No of the questions in the program's own words and language.
    oxel::gui::frmTransfer window(ctx, *client, oxel::gui::Prompts::standard(&ctx.texts));
    if (simulator)
        oxel::gui::AddDemoMenu(window, *simulator);
    window.show();
    return app.exec();
}
