// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/gui_platform.h"

#include <QByteArray>
#include <QtGlobal>

namespace korvel {

void chooseGuiPlatform(bool hasWindow)
{
    // A platform the user set, even to an empty value, wins over every choice below.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        return;
    }
#if defined(Q_OS_WIN)
    Q_UNUSED(hasWindow);
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("windows:fontengine=freetype"));
#else
    // Outside Windows a window needs Qt's default platform; only the windowless modes are sent
    // offscreen.
    if (!hasWindow) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
#endif
}

} // namespace korvel
