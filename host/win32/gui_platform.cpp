// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/gui_platform.h"

#include <QByteArray>
#include <QtGlobal>

namespace korvel {

void chooseGuiPlatform(bool)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        return;
    }
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("windows:fontengine=freetype"));
}

// Every Windows session a user starts the program in has its desktop.
bool displayReachable()
{
    return true;
}

} // namespace korvel
