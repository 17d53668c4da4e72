// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/login_start.h"

#include "app/base/data_files.h"
#include "app/services/posix/xdg_autostart.h"

namespace korvel {

std::unique_ptr<LoginStart> createPlatformLoginStart()
{
    return std::make_unique<XdgAutostart>(XdgAutostart::defaultAutostartDir(), programFilePath());
}

} // namespace korvel
