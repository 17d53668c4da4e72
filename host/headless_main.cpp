// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/headless_main.h"

#include "app/base/log.h"
#include "app/services/service_manager.h"
#include "app/services/settings_service.h"
#include "host/gui_platform.h"
#include "host/headless_status.h"
#include "host/wiring.h"
#include "printer/printer_channel.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace korvel {
namespace {

QCoro::Task<void> loadSettings(SettingsService& settings)
{
    try {
        co_await settings.load();
    } catch (const std::exception& e) {
        logLine(QStringLiteral("[Settings] Could not load the settings: ") + errorText(e));
    }
}

} // namespace

int runHeadless(int argc, char** argv)
{
    chooseGuiPlatform(false);
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvel"));
    QCoreApplication::setApplicationName(QStringLiteral("korvel-print"));

    // Built before every part that prints, so it goes after them; going, it lets a print in
    // progress finish.
    const auto printerChannel = std::make_shared<printer::PrinterChannel>();

    SettingsService settings;
    ServiceManager manager(settings, defaultServiceDependencies(printerChannel));
    HeadlessStatus status(settings, manager);

    // Loading is not awaited here; the manager waits for it before its first start attempt.
    loadSettings(settings);
    manager.initialize();
    return app.exec();
}

} // namespace korvel
