#include "host/command_line.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvel"));
    QCoreApplication::setApplicationName(QStringLiteral("korvel-print"));

    const korvel::CommandLine commandLine = korvel::parseCommandLine(QCoreApplication::arguments());
    switch (commandLine.mode) {
    case korvel::CommandLine::Mode::Help:
        std::fputs(korvel::helpText().toUtf8().constData(), stdout);
        return 0;
    case korvel::CommandLine::Mode::Version:
        std::puts(korvel::versionText().toUtf8().constData());
        return 0;
    default:
        break;
    }
    return app.exec();
}
