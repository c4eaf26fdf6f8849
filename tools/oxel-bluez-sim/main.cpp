// oxel-bluez-sim: a BlueZ stand-in on a D-Bus bus serving the simulated
// instruments (see BluezSim.h and --help).
#include "BluezSim.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Qt Bluetooth runs the owner of org.bluez with --version and uses its
    // D-Bus LE backend only from 5.42 on.
    if (args.contains(QStringLiteral("--version"))) {
        out << "5.66\n";
        return 0;
    }
    if (args.contains(QStringLiteral("--help"))) {
        out << oxel::bluezsim::BluezSimUsage();
        return 0;
    }
    QCoreApplication app(argc, argv);
    oxel::bluezsim::BluezSimOptions o;
    QString error;
    if (!oxel::bluezsim::ParseBluezSimArguments(args, &o, &error)) {
        err << error << "\n" << oxel::bluezsim::BluezSimUsage();
        return 1;
    }
    QDBusConnection bus = o.busAddress.isEmpty()
                              ? QDBusConnection::systemBus()
                              : QDBusConnection::connectToBus(o.busAddress, QStringLiteral("oxel-bluez-sim"));
    oxel::bluezsim::BluezSim standin(o, bus);
    if (!standin.start(&error)) {
        err << error << "\n";
        return 2;
    }
    out << "ready" << Qt::endl;
    return app.exec();
}
