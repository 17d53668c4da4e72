// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/background_main.h"

#include "app/base/log.h"
#include "app/services/background_service.h"
#include "host/background_input.h"
#include "host/gui_platform.h"
#include "host/json_line_channel.h"
#include "host/wiring.h"
#include "printer/printer_channel.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace korvel {

int runBackground(int argc, char** argv)
{
    // Standard output carries the events only.
    setLogStream(stderr);
    chooseGuiPlatform(false);
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvel"));
    QCoreApplication::setApplicationName(QStringLiteral("korvel-print"));

    // Built before every part that prints, so it goes after them; going, it lets a print in
    // progress finish.
    const auto printerChannel = std::make_shared<printer::PrinterChannel>();

    JsonLineChannel channel;
    const std::unique_ptr<BackgroundInput> input = BackgroundInput::start(channel);
    if (!input) {
        return 1;
    }

    BackgroundService service(defaultBackgroundDependencies(printerChannel));

    service.backgroundMain(&channel);
    return app.exec();
}

} // namespace korvel
