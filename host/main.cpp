#include "app/base/log.h"
#include "app/services/service_manager.h"
#include "app/services/settings_service.h"
#include "host/command_line.h"
#include "host/headless_status.h"
#include "host/printer/printer_channel.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QCoro::Task<void> loadSettings(korvel::SettingsService& settings)
{
    try {
        co_await settings.load();
    } catch (const std::exception& e) {
        korvel::logLine(QStringLiteral("[Settings] Could not load the settings: ") + korvel::errorText(e));
    }
}

} // namespace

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
    case korvel::CommandLine::Mode::Error:
        std::fprintf(stderr, "%s\n", commandLine.errorText.toUtf8().constData());
        return 2;
    default:
        break;
    }

    // The printer channel lives in its process-wide slot until the process exits.
    korvel::printer::RegisterPrinterChannel();

    korvel::SettingsService settings;
    korvel::ServiceManager manager(settings, korvel::defaultServiceDependencies());
    korvel::HeadlessStatus status(settings, manager);

    // Loading is not awaited here; the manager waits for it before its first start attempt.
    loadSettings(settings);
    manager.initialize();
    return app.exec();
}
