// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/cashier_text.h"

namespace korvel::platform_hints {

QString printerSettings()
{
    // The desktop's printer settings are a front end to CUPS; its own pages are the same place.
    return QStringLiteral("the printer settings (CUPS, http://localhost:631)");
}

} // namespace korvel::platform_hints
