// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/login_start.h"

#include "app/services/posix/xdg_autostart.h"

#include <QCoreApplication>

namespace korvel {

std::unique_ptr<LoginStart> createPlatformLoginStart()
{
    // The entry starts the executable this process was run from, placed in the user's autostart
    // folder.
    return std::make_unique<XdgAutostart>(XdgAutostart::defaultAutostartDir(), QCoreApplication::applicationFilePath());
}

} // namespace korvel
