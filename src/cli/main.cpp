// oxel-connect-cli: headless front end over the core.
#include "cli/CliApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Writing a PDF needs fonts, hence a GUI application; without a display it
    // runs on the offscreen platform.
    bool wantsPdf = false;
    for (int i = 1; i < argc; ++i)
        wantsPdf = wantsPdf || std::strncmp(argv[i], "--pdf", 5) == 0;
    std::unique_ptr<QCoreApplication> app;
    if (wantsPdf) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QFile out, err;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    oxel::cli::Console console;
    console.out = &out;
    console.err = &err;
    console.outIsTerminal = isatty(fileno(stdout)) != 0;
    console.errIsTerminal = isatty(fileno(stderr)) != 0;
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return oxel::cli::Run(args, console);
}
