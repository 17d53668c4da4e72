// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/desktop_main.h"

#include "app/app.h"
#include "app/base/log.h"
#include "app/screens/desktop_shell.h"
#include "app/screens/main_window.h"
#include "app/screens/single_instance.h"
#include "host/gui_platform.h"
#include "host/process_setup.h"
#include "host/window_updates.h"
#include "host/wiring.h"
#include "printer/printer_channel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>

namespace korvel {
namespace {

// At login the desktop may start its programs before the panel that holds the tray; a window
// started hidden waits a little for it rather than settling for a minimised window.
void waitForTray(std::chrono::milliseconds atMost)
{
    QElapsedTimer waited;
    waited.start();
    while (!QSystemTrayIcon::isSystemTrayAvailable() && waited.elapsed() < atMost.count()) {
        QEventLoop loop;
        QTimer::singleShot(250, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

VelmoraApp::Dependencies appDependencies(const std::shared_ptr<printer::PrinterChannel>& channel)
{
    const PrinterPlatform printers = osPrinterBridge(channel);
    VelmoraApp::Dependencies deps;
    deps.service = serviceDependencies(printers);
    deps.printers = PrinterAccess::of(printers);
    deps.makeUpdateOffer = windowUpdates();
    return deps;
}

} // namespace

int runDesktop(int argc, char** argv, bool hidden)
{
    const win32::ComApartment com;

    chooseGuiPlatform(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvel"));
    QApplication::setApplicationName(QStringLiteral("korvel-print"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvel Print"));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvel-print"));
    // Hidden to the tray is still running.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::defaultKey());
    if (hidden && instance.isAnotherRunning()) {
        logLine(QStringLiteral("[Window] Korvel Print is already running; left it as it is"));
        return 0;
    }
    if (!hidden && instance.askRunningToShow()) {
        logLine(QStringLiteral("[Window] Korvel Print is already running; brought it to the front"));
        return 0;
    }
    instance.listen();

    // Built before every part that prints, so it goes after them; going, it lets a print in
    // progress finish.
    const auto printerChannel = std::make_shared<printer::PrinterChannel>();

    if (hidden) {
        waitForTray(std::chrono::seconds(10));
    }
    VelmoraApp::Dependencies dependencies = appDependencies(printerChannel);
    DesktopShell shell(std::make_unique<SettingsService>(), std::move(dependencies), DesktopShell::Options{});
    win32::followSystemTheme(*shell.window());
    QObject::connect(&instance, &SingleInstance::showRequested, &shell, [&shell] {
        logLine(QStringLiteral("[Window] Brought to the front by a second start"));
        shell.showWindow();
        shell.focusWindow();
    });
    // Shown once the event loop runs and the first layout is done.
    QTimer::singleShot(0, &shell, [&shell, hidden] {
        if (hidden) {
            shell.startHidden();
        } else {
            shell.showWhenReady();
        }
    });
    return QApplication::exec();
}

} // namespace korvel
