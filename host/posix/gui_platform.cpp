// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/gui_platform.h"

#include <QByteArray>
#include <QtGlobal>

namespace korvel {

void chooseGuiPlatform(bool hasWindow)
{
    // A platform set by the user, or a window being wanted, keeps Qt's default choice.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || hasWindow) {
        return;
    }
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

bool displayReachable()
{
    // A set QT_QPA_PLATFORM counts as reachable, so a user-chosen platform such as offscreen still
    // leads to the desktop mode.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace korvel
