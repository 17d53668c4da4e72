// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/services/background_service.h"
#include "app/services/service_manager.h"

namespace korvel {

// The real parts the program runs with, wired in one place: the billing backend's client and
// the printer bridge. Tests hand the same Dependencies fakes instead.
ServiceManager::Dependencies defaultServiceDependencies();
BackgroundService::Dependencies defaultBackgroundDependencies();

} // namespace korvel
