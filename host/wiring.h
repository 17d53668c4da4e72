// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/platform/printer_platform.h"
#include "app/services/background_service.h"
#include "app/services/service_manager.h"

#include <memory>

namespace korvel::printer {
class PrinterChannel;
}

namespace korvel {

// The real parts the program runs with, wired in one place: the billing backend's client and
// the printer bridge on the host's own printer channel (the window adds its updates,
// window_updates.h). Each builds one bridge, which every part that prints shares, so
// all prints of the process take turns at the one printer: a mode calls one of these, once.
// The mode's main owns the channel and keeps it until what these return is gone. Tests hand
// the same Dependencies fakes instead.
ServiceManager::Dependencies defaultServiceDependencies(const std::shared_ptr<printer::PrinterChannel>& channel);
BackgroundService::Dependencies defaultBackgroundDependencies(const std::shared_ptr<printer::PrinterChannel>& channel);

// The pieces the window's wiring builds on: one bridge, and the print service on it.
PrinterPlatform osPrinterBridge(const std::shared_ptr<printer::PrinterChannel>& channel);
ServiceManager::Dependencies serviceDependencies(const PrinterPlatform& printers);

} // namespace korvel
