// oxel-connect-cli: headless front end over the core.
#include "cli/CliApp.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return oxel::cli::Run(args, out, err);
}
