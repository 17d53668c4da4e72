// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/cashier_text.h"

namespace korvel::platform_hints {

// The settings path, as text, where Windows lists its printers and scanners.
QString printerSettings()
{
    return QStringLiteral("Windows Settings → Bluetooth & devices → Printers & scanners");
}

} // namespace korvel::platform_hints
