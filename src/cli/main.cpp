// oxel-connect-cli: headless front end over the core.
#include "app/AppInfo.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << oxel::WindowTitle() << "\n";
    out << "AppDataPath = " << oxel::AppDataPath() << "\n";
    out << "MessDataPath = " << oxel::MessDataPath() << "\n";
    out << "Data = " << oxel::DataFolder() << "\n";
    return 0;
}
